// Zip archives. Sections: records and fields, the entry files (stored and
// deflated), listing (central directory, local header walk), opening
// entries, the loader.

#include "engine/core/ZipArchive.h"

#include "engine/core/ArchiveIndex.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

using s64 = long long;

constexpr u32 kLocalHeaderSignature = 0x04034B50u;
constexpr u32 kCentralHeaderSignature = 0x02014B50u;
constexpr u32 kEndOfCentralSignature = 0x06054B50u;
constexpr u32 kZip64EndSignature = 0x06064B50u;
constexpr u32 kZip64LocatorSignature = 0x07064B50u;
constexpr u32 kLocalHeaderSize = 30;
constexpr u32 kCentralHeaderSize = 46;
constexpr u32 kEndOfCentralSize = 22;
constexpr u32 kZip64EndSize = 56;
constexpr u32 kZip64LocatorSize = 20;
constexpr u16 kZip64ExtraId = 0x0001;
constexpr u32 kSaturated32 = 0xFFFFFFFFu;
constexpr u16 kSaturated16 = 0xFFFFu;
constexpr u16 kFlagEncrypted = 1u << 0;
constexpr u16 kFlagSizesAfterData = 1u << 3;
constexpr u16 kFlagUtf8Name = 1u << 11;
// The largest entry an engine file can hold (sizes are s32).
constexpr u64 kMaxEntrySize = 0x7FFFFFFF;
// Deflate never does better than 1032 to 1 (a 258-byte match in 2 bits), so
// a stated size beyond that cannot be the data's.
constexpr u64 kMaxDeflateRatio = 1032;
// Compressed input read per step while inflating.
constexpr u32 kInflateInputChunk = 256u << 10;

ZipLocalHeader parseLocalHeader(const u8* p)
{
    ZipLocalHeader h;
    h.signature = readU32(p);
    h.versionNeeded = readU16(p + 4);
    h.generalFlags = readU16(p + 6);
    h.compressionMethod = readU16(p + 8);
    h.lastModTime = readU16(p + 10);
    h.lastModDate = readU16(p + 12);
    h.crc32 = readU32(p + 14);
    h.compressedSize = readU32(p + 18);
    h.uncompressedSize = readU32(p + 22);
    h.nameLength = readU16(p + 26);
    h.extraLength = readU16(p + 28);
    return h;
}

// Replaces the values that are saturated (0xFFFFFFFF) by those of the Zip64
// extra block, which keeps them in this order: uncompressed size,
// compressed size, local header offset. Without such a block the values
// stay as they are; false when the block lacks one of them.
bool applyZip64Extra(const u8* extra, u32 length, u64& uncompressed, u64& compressed, u64* offset)
{
    const bool wantUncompressed = uncompressed == kSaturated32;
    const bool wantCompressed = compressed == kSaturated32;
    const bool wantOffset = offset && *offset == kSaturated32;
    if (!wantUncompressed && !wantCompressed && !wantOffset)
        return true;
    for (u32 at = 0; length - at >= 4;) {
        const u16 id = readU16(extra + at);
        const u32 size = readU16(extra + at + 2);
        at += 4;
        if (size > length - at)
            break;
        if (id == kZip64ExtraId) {
            const u8* p = extra + at;
            u32 left = size;
            auto take = [&](u64& value) {
                if (left < 8)
                    return false;
                value = readU64(p);
                p += 8;
                left -= 8;
                return true;
            };
            return (!wantUncompressed || take(uncompressed)) && (!wantCompressed || take(compressed))
                && (!wantOffset || take(*offset));
        }
        at += size;
    }
    return true;
}

// Names flagged as UTF-8 decode as such; others widen as Latin-1.
core::stringw decodeName(const u8* bytes, u32 length, u16 flags)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    return (flags & kFlagUtf8Name) ? fromUtf8(text, length) : widen(text, length);
}

bool failEntry(const wchar_t* message, const core::stringw& name)
{
    logError(core::stringw(message) + name);
    return false;
}

// ---------------------------------------------------------------------------
// Entry files

// A stored entry: a window on the archive file that checks the CRC-32 of
// the bytes read in order from the start; the read that completes the entry
// gives 0 bytes when they do not match, and so does every read after it.
class ZipStoredFile : public LimitReadFile {
public:
    ZipStoredFile(const core::stringw& name, IReadFile* archive, s32 start, s32 size, u32 crc)
        : LimitReadFile(name, archive, start, size), expectedCrc(crc)
    {
    }

    s32 read(void* buffer, u32 count) override
    {
        if (failed)
            return 0;
        const s32 before = getPos();
        const s32 got = LimitReadFile::read(buffer, count);
        if (got <= 0 || before != checked)
            return got;
        crc = static_cast<u32>(::crc32(crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
        checked += got;
        if (checked < getSize() || crc == expectedCrc)
            return got;
        failEntry(L"Zip entry fails its CRC-32 check: ", getFileName());
        failed = true;
        std::memset(buffer, 0, static_cast<size_t>(got));
        return 0;
    }

private:
    u32 expectedCrc;
    u32 crc = 0;
    s32 checked = 0; // bytes from the start covered by crc
    bool failed = false;
};

// A deflated entry, inflated on its first read (see the header) and checked
// against its size and CRC-32 before any byte of it counts as read. After a
// failed check every read gives 0 bytes. Seeks behave as a memory file's.
class ZipDeflatedFile : public IReadFile {
public:
    ZipDeflatedFile(IReadFile* archiveFile, const ZipFileEntry& entry)
        : archive(archiveFile), name(entry.fullStoredName), dataOffset(entry.dataOffset),
          compressedSize(static_cast<u32>(entry.compressedSize)), size(static_cast<s32>(entry.uncompressedSize)),
          expectedCrc(entry.header.crc32)
    {
        archive->grab();
    }
    ~ZipDeflatedFile() override { archive->drop(); }
    ZipDeflatedFile(const ZipDeflatedFile&) = delete;
    ZipDeflatedFile& operator=(const ZipDeflatedFile&) = delete;

    s32 read(void* buffer, u32 count) override
    {
        if (failed || !buffer || count == 0 || position >= size)
            return 0;
        u8* target = static_cast<u8*>(buffer);
        if (!data && position == 0 && count >= static_cast<u32>(size)) {
            if (!inflateInto(target)) {
                std::memset(target, 0, static_cast<size_t>(size));
                return 0;
            }
            position = size;
            return size;
        }
        if (!data) {
            data.reset(new (std::nothrow) u8[static_cast<size_t>(size)]);
            if (!data) {
                failed = true;
                failEntry(L"Not enough memory to read zip entry: ", name);
                return 0;
            }
            if (!inflateInto(data.get())) {
                data.reset();
                return 0;
            }
        }
        const u32 amount = core::min_<u32>(count, static_cast<u32>(size - position));
        std::memcpy(target, data.get() + position, amount);
        position += static_cast<s32>(amount);
        return static_cast<s32>(amount);
    }

    bool seek(s32 offset, bool relative) override
    {
        const s64 target = relative ? s64(position) + offset : s64(offset);
        if (target < 0 || target > size)
            return false;
        position = static_cast<s32>(target);
        return true;
    }

    s32 getSize() const override { return size; }
    s32 getPos() const override { return position; }
    const core::stringw& getFileName() const override { return name; }

private:
    // Inflates the whole entry (size bytes, at least 1) into out and checks
    // it; on a mismatch logs, marks the file failed and returns false.
    bool inflateInto(u8* out)
    {
        const u32 chunk = core::min_<u32>(compressedSize, kInflateInputChunk);
        std::unique_ptr<u8[]> input(new (std::nothrow) u8[chunk ? chunk : 1]);
        if (!input)
            return fail(L"Not enough memory to read zip entry: ");
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return fail(L"Could not decompress zip entry: ");
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(size);
        uLong crc = ::crc32(0, Z_NULL, 0);
        u32 remaining = compressedSize;
        s64 at = dataOffset;
        int result = Z_OK;
        for (;;) {
            if (stream.avail_in == 0 && remaining > 0) {
                const u32 part = core::min_<u32>(remaining, chunk);
                if (!readAt(archive, at, input.get(), part)) {
                    inflateEnd(&stream);
                    return fail(L"Could not read zip entry: ");
                }
                stream.next_in = input.get();
                stream.avail_in = part;
                at += part;
                remaining -= part;
            }
            Bytef* const produced = stream.next_out;
            result = inflate(&stream, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
            crc = ::crc32(crc, produced, static_cast<uInt>(stream.next_out - produced));
            if (result != Z_OK)
                break;
        }
        const bool complete = result == Z_STREAM_END && stream.total_out == static_cast<uLong>(size);
        inflateEnd(&stream);
        if (!complete)
            return fail(L"Could not decompress zip entry: ");
        if (static_cast<u32>(crc) != expectedCrc)
            return fail(L"Zip entry fails its CRC-32 check: ");
        return true;
    }

    bool fail(const wchar_t* message)
    {
        failed = true;
        return failEntry(message, name);
    }

    IReadFile* archive;
    core::stringw name;
    s32 dataOffset;
    u32 compressedSize;
    s32 size;
    u32 expectedCrc;
    s32 position = 0;
    std::unique_ptr<u8[]> data; // the inflated entry, once a read needed it
    bool failed = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Listing

CVirtualFilesReaderZip::CVirtualFilesReaderZip(IReadFile* archiveFile) : ArchiveReader(archiveFile, L"zip")
{
    if (!file)
        return;
    archiveSize = core::max_<s32>(file->getSize(), 0);
    switch (readCentralDirectory()) {
    case Directory::Read:
        break;
    case Directory::Damaged:
        logError(core::stringw(L"Damaged zip central directory in: ") + archiveName);
        walkLocalHeaders();
        break;
    case Directory::Missing: {
        // Content that does not even start like a zip archive is simply not
        // one; the caller says so.
        u8 signature[4];
        if (readAt(file, 0, signature, 4) && readU32(signature) == kLocalHeaderSignature)
            logError(core::stringw(L"Zip central directory not found in: ") + archiveName);
        walkLocalHeaders();
        break;
    }
    }
    sortByName(entries, &ZipFileEntry::simpleName);
    index.build(entries, &ZipFileEntry::simpleName);
}

CVirtualFilesReaderZip::CVirtualFilesReaderZip(const core::stringw& name, const core::stringw& type)
    : ArchiveReader(name, type)
{
}

bool CVirtualFilesReaderZip::addEntry(ZipFileEntry& entry, const u8* name, u64 dataOffset)
{
    entry.fullStoredName = decodeName(name, entry.header.nameLength, entry.header.generalFlags);
    entry.simpleName = entry.fullStoredName;
    const s32 slash = entry.fullStoredName.findLast(L'/');
    if (slash >= 0)
        entry.folderPart = entry.fullStoredName.subString(0, static_cast<u32>(slash) + 1);
    if (dataOffset > u64(archiveSize) || entry.compressedSize > u64(archiveSize) - dataOffset) {
        logError(core::stringw(L"Zip entry reaches past the end of the archive: ") + entry.fullStoredName);
        return false;
    }
    entry.dataOffset = static_cast<s32>(dataOffset);
    entries.push_back(std::move(entry));
    return true;
}

CVirtualFilesReaderZip::Directory CVirtualFilesReaderZip::readCentralDirectory()
{
    // The end record sits in the last 22 bytes plus a comment of at most
    // 65535 bytes.
    const s64 tailSize = core::min_<s64>(archiveSize, kEndOfCentralSize + 0xFFFF);
    if (tailSize < kEndOfCentralSize)
        return Directory::Missing;
    std::vector<u8> tail(static_cast<size_t>(tailSize));
    const s64 tailStart = archiveSize - tailSize;
    if (!readAt(file, tailStart, tail.data(), static_cast<u32>(tailSize)))
        return Directory::Missing;
    s64 found = -1;
    for (s64 i = tailSize - kEndOfCentralSize; i >= 0; --i) {
        const u8* p = tail.data() + i;
        if (readU32(p) == kEndOfCentralSignature && i + kEndOfCentralSize + readU16(p + 20) <= tailSize) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return Directory::Missing;
    const u8* end = tail.data() + found;
    u64 count = readU16(end + 10);
    u64 directorySize = readU32(end + 12);
    u64 directoryOffset = readU32(end + 16);
    // The directory ends where the end record, or its Zip64 form, begins.
    u64 directoryEnd = u64(tailStart + found);

    // Zip64: a locator right before the end record points to a larger end
    // record, whose values stand wherever the plain ones are saturated.
    u8 locator[kZip64LocatorSize];
    if (directoryEnd >= kZip64LocatorSize
        && readAt(file, s64(directoryEnd) - kZip64LocatorSize, locator, kZip64LocatorSize)
        && readU32(locator) == kZip64LocatorSignature) {
        const u64 recordOffset = readU64(locator + 8);
        u8 record[kZip64EndSize];
        if (recordOffset > directoryEnd - kZip64LocatorSize
            || !readAt(file, s64(recordOffset), record, kZip64EndSize) || readU32(record) != kZip64EndSignature)
            return Directory::Damaged;
        if (count == kSaturated16)
            count = readU64(record + 32);
        if (directorySize == kSaturated32)
            directorySize = readU64(record + 40);
        if (directoryOffset == kSaturated32)
            directoryOffset = readU64(record + 48);
        directoryEnd = recordOffset;
    } else if (directoryOffset == kSaturated32 && directorySize <= directoryEnd) {
        // Zip writing Zip64 form to a pipe saturates the offset but writes
        // no Zip64 end record; the directory then ends at the end record.
        directoryOffset = directoryEnd - directorySize;
    }
    if (directoryOffset > directoryEnd || directorySize > directoryEnd - directoryOffset
        || count > directorySize / kCentralHeaderSize)
        return Directory::Damaged;

    // The whole directory parses before any of it is believed.
    std::unique_ptr<u8[]> directory(new (std::nothrow) u8[directorySize ? directorySize : 1]);
    if (!directory || !readAt(file, s64(directoryOffset), directory.get(), static_cast<u32>(directorySize)))
        return Directory::Damaged;
    std::vector<u32> records;
    records.reserve(static_cast<size_t>(count));
    u64 at = 0;
    for (u64 n = 0; n < count; ++n) {
        if (directorySize - at < kCentralHeaderSize)
            return Directory::Damaged;
        const u8* p = directory.get() + at;
        if (readU32(p) != kCentralHeaderSignature)
            return Directory::Damaged;
        const u64 recordSize = u64(kCentralHeaderSize) + readU16(p + 28) + readU16(p + 30) + readU16(p + 32);
        if (directorySize - at < recordSize)
            return Directory::Damaged;
        records.push_back(static_cast<u32>(at));
        at += recordSize;
    }

    bool allKept = true;
    for (const u32 recordAt : records) {
        const u8* p = directory.get() + recordAt;
        ZipFileEntry entry;
        ZipLocalHeader& h = entry.header;
        h.versionNeeded = readU16(p + 6);
        h.generalFlags = readU16(p + 8);
        h.compressionMethod = readU16(p + 10);
        h.lastModTime = readU16(p + 12);
        h.lastModDate = readU16(p + 14);
        h.crc32 = readU32(p + 16);
        h.compressedSize = readU32(p + 20);
        h.uncompressedSize = readU32(p + 24);
        h.nameLength = readU16(p + 28);
        const u32 extraLength = readU16(p + 30);
        const u8* name = p + kCentralHeaderSize;
        entry.compressedSize = h.compressedSize;
        entry.uncompressedSize = h.uncompressedSize;
        u64 localOffset = readU32(p + 42);
        const bool sized = applyZip64Extra(name + h.nameLength, extraLength, entry.uncompressedSize,
                                           entry.compressedSize, &localOffset);

        u8 local[kLocalHeaderSize];
        if (!sized || localOffset > u64(archiveSize)
            || !readAt(file, s64(localOffset), local, kLocalHeaderSize) || readU32(local) != kLocalHeaderSignature) {
            logError(core::stringw(sized ? L"Damaged zip local header of: " : L"Damaged zip directory record of: ")
                     + decodeName(name, h.nameLength, h.generalFlags));
            allKept = false;
            continue;
        }
        const ZipLocalHeader localHeader = parseLocalHeader(local);
        h.signature = localHeader.signature;
        h.extraLength = localHeader.extraLength;
        // The data follows the local header's own name and extra field.
        const u64 dataOffset = localOffset + kLocalHeaderSize + localHeader.nameLength + localHeader.extraLength;
        if (!addEntry(entry, name, dataOffset))
            allKept = false;
    }
    intact = allKept;
    return Directory::Read;
}

void CVirtualFilesReaderZip::walkLocalHeaders()
{
    std::vector<u8> variable;
    s64 position = 0;
    for (;;) {
        u8 raw[kLocalHeaderSize];
        if (!readAt(file, position, raw, kLocalHeaderSize)) {
            if (position > 0 && position < archiveSize)
                logError(core::stringw(L"Truncated zip header in: ") + archiveName);
            break;
        }
        const u32 signature = readU32(raw);
        if (signature != kLocalHeaderSignature) {
            // A directory record or an end record ends the entries; anything
            // else after the first entry is a header that is broken.
            if (position > 0 && signature != kCentralHeaderSignature && signature != kEndOfCentralSignature
                && signature != kZip64EndSignature)
                logError(core::stringw(L"Damaged zip local header in: ") + archiveName);
            break;
        }
        ZipFileEntry entry;
        entry.header = parseLocalHeader(raw);
        const ZipLocalHeader& h = entry.header;
        variable.resize(size_t(h.nameLength) + h.extraLength);
        if (!readAt(file, position + kLocalHeaderSize, variable.data(), static_cast<u32>(variable.size()))) {
            logError(core::stringw(L"Truncated zip header in: ") + archiveName);
            break;
        }
        entry.compressedSize = h.compressedSize;
        entry.uncompressedSize = h.uncompressedSize;
        if (h.generalFlags & kFlagSizesAfterData) {
            // Only a central directory knows these sizes.
            logError(core::stringw(L"Zip entry sizes not found in the central directory: ")
                     + decodeName(variable.data(), h.nameLength, h.generalFlags));
            break;
        }
        if (!applyZip64Extra(variable.data() + h.nameLength, h.extraLength, entry.uncompressedSize,
                             entry.compressedSize, nullptr)) {
            logError(core::stringw(L"Damaged zip local header in: ") + archiveName);
            break;
        }
        const u64 dataOffset = u64(position) + kLocalHeaderSize + variable.size();
        const u64 next = dataOffset + entry.compressedSize;
        if (!addEntry(entry, variable.data(), dataOffset))
            break;
        position = static_cast<s64>(next);
    }
}

// ---------------------------------------------------------------------------
// Opening entries

IReadFile* CVirtualFilesReaderZip::openFile(u32 index)
{
    if (index >= entries.size())
        return nullptr;
    const ZipFileEntry& entry = entries[index];
    if (entry.header.generalFlags & kFlagEncrypted) {
        logError(core::stringw(L"File is encrypted: ") + entry.fullStoredName);
        return nullptr;
    }
    if (entry.uncompressedSize > kMaxEntrySize) {
        logError(core::stringw(L"Zip entry is too large to open: ") + entry.fullStoredName);
        return nullptr;
    }
    switch (entry.header.compressionMethod) {
    case 0:
        // The listing keeps every entry's data inside the archive, so its
        // compressed size fits.
        return new ZipStoredFile(entry.simpleName, file, entry.dataOffset, static_cast<s32>(entry.compressedSize),
                                 entry.header.crc32);
    case 8:
        if (entry.uncompressedSize > entry.compressedSize * kMaxDeflateRatio) {
            logError(core::stringw(L"Zip entry states more data than it holds: ") + entry.fullStoredName);
            return nullptr;
        }
        return new ZipDeflatedFile(file, entry);
    default:
        logError(core::stringw(L"File has unsupported compression method: ") + entry.fullStoredName);
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Loader

ZipArchiveLoader::ZipArchiveLoader(VirtualFileSystem* owner) : fileSystem(owner) {}

bool ZipArchiveLoader::isALoadableFileFormat(IReadFile* file)
{
    u8 signature[4];
    return file && readAt(file, 0, signature, 4) && readU32(signature) == kLocalHeaderSignature;
}

bool ZipArchiveLoader::isALoadableFileFormat(const core::stringw& name)
{
    const core::stringw extension = getFileExtension(name);
    return equalsIgnoringAsciiCase(extension, L"zip") || equalsIgnoringAsciiCase(extension, L"pk3");
}

IFileArchive* ZipArchiveLoader::createArchive(IReadFile* file, const char* key)
{
    if (!file)
        return nullptr;
    file->seek(0);
    CVirtualFilesReaderZip* reader = new CVirtualFilesReaderZip(file);
    if (!reader->isUsable()) {
        reader->drop();
        return nullptr;
    }
    return reader;
}

IFileArchive* ZipArchiveLoader::createArchive(const core::stringw& name, const char* key)
{
    if (!fileSystem)
        return nullptr;
    RefPtr<IReadFile> file(fileSystem->createAndOpenFile(name));
    return file ? createArchive(file.get(), key) : nullptr;
}

} // namespace engine
