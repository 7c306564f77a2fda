// Zip archives. Sections: little-endian field readers, the central
// directory (sizes of entries that keep them after their data), the local
// header walk, opening entries, the loader.

#include "engine/core/ZipArchive.h"

#include "engine/core/ArchiveIndex.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace engine {

namespace {

using s64 = long long;

constexpr u32 kLocalHeaderSignature = 0x04034B50u;
constexpr u32 kCentralHeaderSignature = 0x02014B50u;
constexpr u32 kEndOfCentralSignature = 0x06054B50u;
constexpr u32 kDataDescriptorSignature = 0x08074B50u;
constexpr u32 kLocalHeaderSize = 30;
constexpr u32 kCentralHeaderSize = 46;
constexpr u32 kEndOfCentralSize = 22;
constexpr u16 kFlagEncrypted = 1u << 0;
constexpr u16 kFlagSizesAfterData = 1u << 3;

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

struct CentralSizes {
    u32 crc32;
    u32 compressedSize;
    u32 uncompressedSize;
};

// The sizes of every central directory record, keyed by the position of
// its local header. False when the directory is missing or damaged.
bool readCentralDirectory(IReadFile* file, s32 archiveSize, std::map<u32, CentralSizes>& sizes)
{
    // The end record sits in the last 22 bytes plus a comment of at most
    // 65535 bytes.
    const s64 tailSize = core::min_<s64>(archiveSize, kEndOfCentralSize + 0xFFFF);
    if (tailSize < kEndOfCentralSize)
        return false;
    std::vector<u8> tail(static_cast<size_t>(tailSize));
    const s64 tailStart = archiveSize - tailSize;
    if (!readAt(file, tailStart, tail.data(), static_cast<u32>(tailSize)))
        return false;
    s64 end = -1;
    for (s64 i = tailSize - kEndOfCentralSize; i >= 0; --i) {
        const u8* p = tail.data() + i;
        if (readU32(p) == kEndOfCentralSignature && i + kEndOfCentralSize + readU16(p + 20) <= tailSize) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return false;
    const u8* record = tail.data() + end;
    const u32 count = readU16(record + 10);
    const u32 directorySize = readU32(record + 12);
    const u32 directoryOffset = readU32(record + 16);
    if (s64(directoryOffset) + directorySize > tailStart + end)
        return false;

    std::vector<u8> directory(directorySize);
    if (!readAt(file, directoryOffset, directory.data(), directorySize))
        return false;
    size_t at = 0;
    for (u32 n = 0; n < count; ++n) {
        if (directory.size() - at < kCentralHeaderSize)
            return false;
        const u8* p = directory.data() + at;
        if (readU32(p) != kCentralHeaderSignature)
            return false;
        const size_t recordSize = size_t(kCentralHeaderSize) + readU16(p + 28) + readU16(p + 30) + readU16(p + 32);
        if (directory.size() - at < recordSize)
            return false;
        sizes[readU32(p + 42)] = CentralSizes{readU32(p + 16), readU32(p + 20), readU32(p + 24)};
        at += recordSize;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Reader

CVirtualFilesReaderZip::CVirtualFilesReaderZip(IReadFile* archiveFile) : file(archiveFile), archiveType(L"zip")
{
    if (!file)
        return;
    file->grab();
    archiveName = file->getFileName();
    archiveName.replace(L'\\', L'/');
    archiveSize = file->getSize();
    scanLocalHeaders();
    sortByName(entries, &ZipFileEntry::simpleName);
    index.build(entries, &ZipFileEntry::simpleName);
}

CVirtualFilesReaderZip::CVirtualFilesReaderZip(const core::stringw& name, const core::stringw& type)
    : archiveType(type), archiveName(name)
{
}

CVirtualFilesReaderZip::~CVirtualFilesReaderZip()
{
    if (file)
        file->drop();
}

void CVirtualFilesReaderZip::scanLocalHeaders()
{
    std::map<u32, CentralSizes> centralSizes;
    bool centralRead = false;
    bool centralUsable = false;
    std::vector<char> nameBytes;

    s64 position = 0;
    for (;;) {
        u8 raw[kLocalHeaderSize];
        if (!readAt(file, position, raw, kLocalHeaderSize) || readU32(raw) != kLocalHeaderSignature)
            break;
        ZipFileEntry entry;
        entry.header = parseLocalHeader(raw);
        const ZipLocalHeader& h = entry.header;

        nameBytes.resize(h.nameLength);
        if (s64(position) + kLocalHeaderSize + h.nameLength > archiveSize
            || !readAt(file, position + kLocalHeaderSize, nameBytes.data(), h.nameLength)) {
            logError(core::stringw(L"Truncated zip header in: ") + archiveName);
            break;
        }
        entry.fullStoredName = widen(nameBytes.data(), h.nameLength);
        entry.simpleName = entry.fullStoredName;
        const s32 slash = entry.fullStoredName.findLast(L'/');
        if (slash >= 0)
            entry.folderPart = entry.fullStoredName.subString(0, static_cast<u32>(slash) + 1);

        const s64 dataOffset = position + kLocalHeaderSize + h.nameLength + h.extraLength;
        s64 descriptorSize = 0;
        if (h.generalFlags & kFlagSizesAfterData) {
            if (!centralRead) {
                centralUsable = readCentralDirectory(file, archiveSize, centralSizes);
                centralRead = true;
                if (!centralUsable)
                    logError(core::stringw(L"Damaged zip central directory in: ") + archiveName);
            }
            const auto found = centralSizes.find(static_cast<u32>(position));
            if (!centralUsable || found == centralSizes.end()) {
                logError(core::stringw(L"Zip entry sizes not found in the central directory: ") + entry.fullStoredName);
                break;
            }
            entry.header.crc32 = found->second.crc32;
            entry.header.compressedSize = found->second.compressedSize;
            entry.header.uncompressedSize = found->second.uncompressedSize;
            descriptorSize = 12;
            u8 signature[4];
            if (readAt(file, dataOffset + entry.header.compressedSize, signature, 4)
                && readU32(signature) == kDataDescriptorSignature)
                descriptorSize = 16;
        }
        if (dataOffset + entry.header.compressedSize > archiveSize) {
            logError(core::stringw(L"Zip entry reaches past the end of the archive: ") + entry.fullStoredName);
            break;
        }
        entry.dataOffset = static_cast<s32>(dataOffset);
        position = dataOffset + entry.header.compressedSize + descriptorSize;
        entries.push_back(std::move(entry));
    }
}

const core::stringw& CVirtualFilesReaderZip::getArchiveName() const { return archiveName; }

const core::stringw& CVirtualFilesReaderZip::getArchiveType() const { return archiveType; }

u32 CVirtualFilesReaderZip::getFileCount() const { return static_cast<u32>(entries.size()); }

s32 CVirtualFilesReaderZip::findFile(const core::stringw& name)
{
    return index.find(entries, &ZipFileEntry::simpleName, name);
}

IReadFile* CVirtualFilesReaderZip::openFile(const core::stringw& name)
{
    const s32 index = findFile(name);
    return index < 0 ? nullptr : openFile(static_cast<u32>(index));
}

IReadFile* CVirtualFilesReaderZip::openFile(u32 index)
{
    if (index >= entries.size())
        return nullptr;
    const ZipFileEntry& entry = entries[index];
    if (entry.header.generalFlags & kFlagEncrypted) {
        logError(core::stringw(L"File is encrypted: ") + entry.fullStoredName);
        return nullptr;
    }
    switch (entry.header.compressionMethod) {
    case 0:
        return createLimitReadFile(entry.simpleName, file, entry.dataOffset,
                                   static_cast<s32>(entry.header.compressedSize));
    case 8:
        return openDeflated(entry);
    default:
        logError(core::stringw(L"File has unsupported compression method: ") + entry.fullStoredName);
        return nullptr;
    }
}

IReadFile* CVirtualFilesReaderZip::openDeflated(const ZipFileEntry& entry)
{
    const u32 inputSize = entry.header.compressedSize;
    const u32 outputSize = entry.header.uncompressedSize;
    std::unique_ptr<u8[]> input(new (std::nothrow) u8[inputSize ? inputSize : 1]);
    if (!input)
        return nullptr;
    if (!readAt(file, entry.dataOffset, input.get(), inputSize)) {
        logError(core::stringw(L"Could not read zip entry: ") + entry.fullStoredName);
        return nullptr;
    }

    // The stated size is only believed as far as the archive's own size;
    // beyond that the buffer grows with what the data really gives.
    u32 capacity = core::min_<u32>(outputSize, static_cast<u32>(archiveSize > 0 ? archiveSize : 0));
    // One byte at least, so that an entry stated empty that holds data is
    // caught as well.
    std::unique_ptr<u8[]> output(new (std::nothrow) u8[capacity ? capacity : 1]);
    if (!output)
        return nullptr;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = input.get();
    stream.avail_in = inputSize;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        logError(core::stringw(L"Could not decompress zip entry: ") + entry.fullStoredName);
        return nullptr;
    }
    bool complete = false;
    for (;;) {
        stream.next_out = output.get() + stream.total_out;
        stream.avail_out = (capacity ? capacity : 1) - static_cast<u32>(stream.total_out);
        const int result = inflate(&stream, capacity == outputSize ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            complete = stream.total_out == outputSize;
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
        if (stream.avail_out > 0 || capacity == outputSize)
            break; // input used up early, or more data than stated
        const u32 grown = capacity > outputSize / 2 ? outputSize
                                                    : core::min_<u32>(outputSize, core::max_<u32>(capacity * 2, 65536u));
        std::unique_ptr<u8[]> larger(new (std::nothrow) u8[grown]);
        if (!larger)
            break;
        std::memcpy(larger.get(), output.get(), capacity);
        output = std::move(larger);
        capacity = grown;
    }
    inflateEnd(&stream);
    if (!complete) {
        logError(core::stringw(L"Could not decompress zip entry: ") + entry.fullStoredName);
        return nullptr;
    }
    return new MemoryFile(output.release(), static_cast<s32>(outputSize), entry.fullStoredName, true);
}

const void* CVirtualFilesReaderZip::getEntry(u32 index) const { return getZipEntry(index); }

const ZipFileEntry* CVirtualFilesReaderZip::getZipEntry(u32 index) const
{
    return index < entries.size() ? &entries[index] : nullptr;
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
    return new CVirtualFilesReaderZip(file);
}

IFileArchive* ZipArchiveLoader::createArchive(const core::stringw& name, const char* key)
{
    if (!fileSystem)
        return nullptr;
    RefPtr<IReadFile> file(fileSystem->createAndOpenFile(name));
    return file ? createArchive(file.get(), key) : nullptr;
}

} // namespace engine
