// Engine archives. Sections: scrambling and the directory stream, the
// reader, the loader, the writer.

#include "engine/core/VcaArchive.h"

#include "engine/core/ArchiveIndex.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

using s64 = long long;

constexpr u32 kHeaderSize = 16;
constexpr u32 kRecordFixedSize = 2 + 4 + 4;
constexpr u8 kMagic[4] = {'V', 'C', 'A', 0};
constexpr s64 kMaxArchiveSize = 0x7FFFFFFF;

void putU16(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void putU32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<u8>(v >> (8 * i));
}

// XORs bytes stored from fileOffset on with the repeating key.
void applyKey(const core::stringc& key, u8* bytes, u32 count, u32 fileOffset)
{
    const u32 length = key.size();
    if (length == 0 || count == 0)
        return;
    const u8* k = reinterpret_cast<const u8*>(key.c_str());
    u32 at = (fileOffset - kHeaderSize) % length;
    for (u32 i = 0; i < count; ++i) {
        bytes[i] ^= k[at];
        if (++at == length)
            at = 0;
    }
}

// Reads the directory's records one after another, a block at a time, so
// that what is read is the directory and not the rest of the file after it.
class DirectoryStream {
public:
    DirectoryStream(IReadFile* archive, const core::stringc& archiveKey, u32 start, u32 end)
        : file(archive), key(archiveKey), next(start), fileEnd(end)
    {
    }

    // The next count bytes, unscrambled; null when the file ends before them.
    const u8* take(u32 count)
    {
        if (end - at < count && !fill(count))
            return nullptr;
        const u8* p = block.data() + at;
        at += count;
        return p;
    }

private:
    static constexpr u32 kBlockSize = 16u << 10;

    bool fill(u32 count)
    {
        const u32 kept = end - at;
        const u32 wanted = core::max_<u32>(count - kept, kBlockSize);
        const u32 part = core::min_<u32>(wanted, fileEnd - next);
        if (part < count - kept)
            return false;
        if (kept > 0)
            std::memmove(block.data(), block.data() + at, kept);
        // At most a block and the longest record.
        if (block.size() < size_t(kept) + part)
            block.resize(size_t(kept) + part);
        if (!readAt(file, next, block.data() + kept, part))
            return false;
        applyKey(key, block.data() + kept, part, next);
        next += part;
        at = 0;
        end = kept + part;
        return true;
    }

    IReadFile* file;
    const core::stringc& key;
    u32 next;    // file offset of the first byte not yet read
    u32 fileEnd;
    std::vector<u8> block;
    u32 at = 0;  // first unused byte of the block
    u32 end = 0; // end of the bytes held
};

} // namespace

// ---------------------------------------------------------------------------
// Reader

VcaArchiveReader::VcaArchiveReader(IReadFile* archiveFile, const char* archiveKey)
    : ArchiveReader(archiveFile, L"vca"), key(archiveKey ? archiveKey : "")
{
    if (!file)
        return;
    archiveSize = file->getSize();
    readDirectory();
    sortByName(entries, &VcaEntry::name);
    index.build(entries, &VcaEntry::name);
}

void VcaArchiveReader::unscramble(u8* bytes, u32 count, u32 fileOffset) const
{
    applyKey(key, bytes, count, fileOffset);
}

void VcaArchiveReader::readDirectory()
{
    u8 header[kHeaderSize];
    if (!readAt(file, 0, header, kHeaderSize) || std::memcmp(header, kMagic, 4) != 0) {
        logError(core::stringw(L"Not an engine archive: ") + archiveName);
        return;
    }
    const u32 directoryOffset = readU32(header + 4);
    const u32 count = readU32(header + 8);
    if (directoryOffset < kHeaderSize || directoryOffset > static_cast<u32>(archiveSize)) {
        logError(core::stringw(L"Engine archive directory lies outside the file: ") + archiveName);
        return;
    }
    // Every record takes at least its fixed part, so a count that cannot fit
    // is refused before anything is sized by it.
    const u32 available = static_cast<u32>(archiveSize) - directoryOffset;
    if (count > available / kRecordFixedSize) {
        logError(core::stringw(L"Engine archive entry count does not fit the file: ") + archiveName);
        return;
    }
    intact = true;
    if (count == 0)
        return;

    DirectoryStream directory(file, key, directoryOffset, static_cast<u32>(archiveSize));
    u32 outside = 0;
    for (u32 n = 0; n < count; ++n) {
        const u8* length = directory.take(2);
        const u32 nameLength = length ? readU16(length) : 0;
        const u8* record = length ? directory.take(nameLength + 8) : nullptr;
        if (!record) {
            // Without the whole directory none of it can be trusted.
            entries.clear();
            intact = false;
            logError(core::stringw(L"Truncated engine archive directory: ") + archiveName);
            return;
        }
        VcaEntry entry;
        entry.name = widen(reinterpret_cast<const char*>(record), nameLength);
        entry.dataOffset = readU32(record + nameLength);
        entry.dataSize = readU32(record + nameLength + 4);
        if (entry.dataSize > 0
            && (entry.dataOffset < kHeaderSize || s64(entry.dataOffset) + entry.dataSize > archiveSize)) {
            ++outside;
            continue;
        }
        entries.push_back(std::move(entry));
    }
    if (outside > 0) {
        intact = false;
        char text[64];
        std::snprintf(text, sizeof(text), "%u entries of ", outside);
        logError(widen(text) + archiveName + L" lie outside the file and are left out");
    }
}

IReadFile* VcaArchiveReader::openFile(u32 index)
{
    if (index >= entries.size() || entries[index].dataSize == 0)
        return nullptr;
    const VcaEntry& entry = entries[index];
    std::unique_ptr<u8[]> data(new (std::nothrow) u8[entry.dataSize]);
    if (!data || !readAt(file, entry.dataOffset, data.get(), entry.dataSize))
        return nullptr;
    unscramble(data.get(), entry.dataSize, entry.dataOffset);
    return new MemoryFile(data.release(), static_cast<s32>(entry.dataSize), entry.name, true);
}

// ---------------------------------------------------------------------------
// Loader

VcaArchiveLoader::VcaArchiveLoader(VirtualFileSystem* owner) : fileSystem(owner) {}

bool VcaArchiveLoader::isALoadableFileFormat(IReadFile* file)
{
    if (!file)
        return false;
    u8 header[kHeaderSize];
    const bool read = readAt(file, 0, header, kHeaderSize);
    file->seek(0);
    return read && std::memcmp(header, kMagic, 4) == 0;
}

bool VcaArchiveLoader::isALoadableFileFormat(const core::stringw& name)
{
    return equalsIgnoringAsciiCase(getFileExtension(name), L"vca");
}

IFileArchive* VcaArchiveLoader::createArchive(IReadFile* file, const char* key)
{
    if (!file)
        return nullptr;
    file->seek(0);
    VcaArchiveReader* reader = new VcaArchiveReader(file, key);
    if (!reader->isUsable()) {
        reader->drop();
        return nullptr;
    }
    return reader;
}

IFileArchive* VcaArchiveLoader::createArchive(const core::stringw& name, const char* key)
{
    if (!fileSystem)
        return nullptr;
    RefPtr<IReadFile> file(fileSystem->createAndOpenFile(name));
    return file ? createArchive(file.get(), key) : nullptr;
}

// ---------------------------------------------------------------------------
// Writer

VcaArchiveWriter::VcaArchiveWriter(IWriteFile* target, const char* archiveKey)
    : file(target), key(archiveKey ? archiveKey : "")
{
    if (!file) {
        good = false;
        return;
    }
    file->grab();
    u8 header[kHeaderSize] = {};
    good = file->write(header, kHeaderSize) == static_cast<s32>(kHeaderSize);
    position = kHeaderSize;
}

VcaArchiveWriter::~VcaArchiveWriter()
{
    if (file)
        file->drop();
}

bool VcaArchiveWriter::writeScrambled(const void* data, u32 size)
{
    u8 chunk[65536];
    const u8* source = static_cast<const u8*>(data);
    while (size > 0) {
        const u32 part = core::min_<u32>(size, sizeof(chunk));
        std::memcpy(chunk, source, part);
        applyKey(key, chunk, part, position);
        if (file->write(chunk, part) != static_cast<s32>(part)) {
            good = false;
            return false;
        }
        position += part;
        source += part;
        size -= part;
    }
    return true;
}

bool VcaArchiveWriter::addEntry(const core::stringc& name, const void* data, u32 size)
{
    if (!good || name.size() > 0xFFFF || (size > 0 && !data))
        return false;
    // Room is kept for this entry's record in the directory that follows.
    const s64 recordSize = 2 + s64(name.size()) + 8;
    if (s64(position) + size + directoryBytes + recordSize > kMaxArchiveSize)
        return false;
    const u32 offset = position;
    if (!writeScrambled(data, size))
        return false;
    records.push_back(Record{name, offset, size});
    directoryBytes += recordSize;
    return true;
}

bool VcaArchiveWriter::finish()
{
    if (!good)
        return false;
    const u32 directoryOffset = position;
    std::vector<u8> directory;
    for (const Record& record : records) {
        const size_t at = directory.size();
        directory.resize(at + 2 + record.name.size() + 8);
        u8* p = directory.data() + at;
        putU16(p, record.name.size());
        std::memcpy(p + 2, record.name.c_str(), record.name.size());
        putU32(p + 2 + record.name.size(), record.offset);
        putU32(p + 2 + record.name.size() + 4, record.size);
    }
    if (!directory.empty() && !writeScrambled(directory.data(), static_cast<u32>(directory.size())))
        return false;
    u8 header[kHeaderSize] = {};
    std::memcpy(header, kMagic, 4);
    putU32(header + 4, directoryOffset);
    putU32(header + 8, static_cast<u32>(records.size()));
    if (!file->seek(0) || file->write(header, kHeaderSize) != static_cast<s32>(kHeaderSize)) {
        good = false;
        return false;
    }
    file->seek(static_cast<s32>(position));
    return true;
}

} // namespace engine
