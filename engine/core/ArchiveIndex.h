#pragma once
// Helpers the archive readers share: little-endian fields and reads at an
// absolute position, exact name order, a sort by name, a hash index for
// lookups, the case-blind comparison of extensions, and the readers' common
// base.
// Names compare code unit by code unit as unsigned values, zero characters
// included; a name that is a prefix of another sorts first. Sorting is
// stable, so of two entries with the same name the first stored comes first.

#include "engine/core/IFileArchive.h"
#include "engine/core/IReadFile.h"

#include <algorithm>
#include <vector>

namespace engine {

inline u16 readU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline u32 readU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16)
        | (static_cast<u32>(p[3]) << 24);
}
inline u64 readU64(const u8* p) { return static_cast<u64>(readU32(p)) | (static_cast<u64>(readU32(p + 4)) << 32); }

// Reads count bytes at an absolute position; false unless all arrive.
// Archives end at 2 GB, where the file positions end.
inline bool readAt(IReadFile* file, long long position, void* buffer, u32 count)
{
    if (position < 0 || position > 0x7FFFFFFF || !file->seek(static_cast<s32>(position)))
        return false;
    return count == 0 || file->read(buffer, count) == static_cast<s32>(count);
}

inline bool nameLess(const core::stringw& a, const core::stringw& b)
{
    const u32 common = core::min_(a.size(), b.size());
    for (u32 i = 0; i < common; ++i) {
        const u32 x = static_cast<u32>(a[i]);
        const u32 y = static_cast<u32>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

inline bool nameEqual(const core::stringw& a, const core::stringw& b)
{
    if (a.size() != b.size())
        return false;
    for (u32 i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// ASCII letters compared without regard to case, everything else exactly.
inline bool equalsIgnoringAsciiCase(const core::stringw& a, const wchar_t* b)
{
    u32 i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// Sorts entries by the name that member points to.
template <class Entry>
void sortByName(std::vector<Entry>& entries, core::stringw Entry::*name)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [name](const Entry& a, const Entry& b) { return nameLess(a.*name, b.*name); });
}

// A hash index over the names of an entry array, so that a lookup costs
// the same whatever the number of entries. Of equal names the lowest index
// is found. Build it again whenever the array changes.
class NameIndex {
public:
    template <class Entry>
    void build(const std::vector<Entry>& entries, core::stringw Entry::*name)
    {
        hashes.resize(entries.size());
        u32 size = 16;
        while (size < entries.size() * 2 && size < 0x80000000u)
            size *= 2;
        slots.assign(size, 0);
        mask = size - 1;
        for (u32 i = 0; i < entries.size(); ++i) {
            hashes[i] = hashName(entries[i].*name);
            u32 slot = hashes[i] & mask;
            for (; slots[slot] != 0; slot = (slot + 1) & mask) {
                const u32 other = slots[slot] - 1;
                if (hashes[other] == hashes[i] && nameEqual(entries[other].*name, entries[i].*name))
                    break;
            }
            if (slots[slot] == 0)
                slots[slot] = i + 1;
        }
    }

    // The index of the entry of that name, or -1.
    template <class Entry>
    s32 find(const std::vector<Entry>& entries, core::stringw Entry::*name, const core::stringw& wanted) const
    {
        if (slots.empty())
            return -1;
        const u32 hash = hashName(wanted);
        for (u32 slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
            const u32 index = slots[slot] - 1;
            if (hashes[index] == hash && nameEqual(entries[index].*name, wanted))
                return static_cast<s32>(index);
        }
        return -1;
    }

private:
    // FNV-1a over the code units.
    static u32 hashName(const core::stringw& text)
    {
        u32 hash = 2166136261u;
        for (u32 i = 0; i < text.size(); ++i) {
            hash ^= static_cast<u32>(text[i]);
            hash *= 16777619u;
        }
        return hash;
    }

    std::vector<u32> slots; // entry index + 1; 0 marks a free slot
    std::vector<u32> hashes; // of each entry's name
    u32 mask = 0;
};

// What the archive readers share: the archive file (grabbed for the
// reader's lifetime), its name and type, the entries in lookup order with
// their name index, and the lookups by index and by name. Entry is the
// kind's entry record, Name the field that names are looked up in.
template <class Entry, core::stringw Entry::*Name>
class ArchiveReader : public IFileArchive {
public:
    ~ArchiveReader() override
    {
        if (file)
            file->drop();
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const core::stringw& getArchiveName() const override { return archiveName; }
    const core::stringw& getArchiveType() const override { return archiveType; }
    u32 getFileCount() const override { return static_cast<u32>(entries.size()); }
    using IFileArchive::openFile;
    IReadFile* openFile(const core::stringw& name) override
    {
        const s32 found = findFile(name);
        return found < 0 ? nullptr : openFile(static_cast<u32>(found));
    }
    s32 findFile(const core::stringw& name) override { return index.find(entries, Name, name); }
    const void* getEntry(u32 position) const override { return entryAt(position); }

    // False when the file is no archive of the kind, or one so damaged that
    // not one entry could be kept from it.
    bool isUsable() const { return intact || !entries.empty(); }
    // False when the file is no archive of the kind or part of its
    // directory had to be left out: the archive is damaged.
    bool isIntact() const { return intact; }

protected:
    // Grabs the file (may be null) and takes its name, with "/" separators.
    ArchiveReader(IReadFile* archiveFile, const core::stringw& type) : file(archiveFile), archiveType(type)
    {
        if (!file)
            return;
        file->grab();
        archiveName = file->getFileName();
        archiveName.replace(L'\\', L'/');
    }
    // A reader without a file.
    ArchiveReader(const core::stringw& name, const core::stringw& type) : archiveType(type), archiveName(name) {}

    // Null when the position is not below the count.
    const Entry* entryAt(u32 position) const { return position < entries.size() ? &entries[position] : nullptr; }

    IReadFile* file = nullptr;
    std::vector<Entry> entries;
    NameIndex index;
    // The whole directory was read and every entry kept.
    bool intact = false;
    core::stringw archiveType;
    core::stringw archiveName;
};

} // namespace engine
