#pragma once
// Zip archives: ZipArchiveLoader recognises them ("zip" and "pk3" names, or
// a local-header signature at the start) and CVirtualFilesReaderZip serves
// their entries.
//
// The reader walks the local headers from the start of the file up to the
// first thing that is not one (normally the central directory). Entries
// whose sizes follow their data (general-purpose flag bit 3) take their
// sizes from the central directory. An entry that reaches past the end of
// the archive, or whose sizes cannot be found, is logged and ends the walk;
// the entries found before it stay.
//
// Entry names are the stored bytes widened as Latin-1; the entries are
// sorted by name and lookups are exact (letter case and "/" separators as
// stored) through a hash index. Stored entries open as windows on the archive file (which they
// grab), deflated ones as memory files; CRC-32 values are not compared.
// The reader keeps its archive file open until it is destroyed.

#include "engine/core/ArchiveIndex.h"
#include "engine/core/IFileArchive.h"

#include <vector>

namespace engine {

class VirtualFileSystem;

// The 30-byte local file header as stored (little-endian).
struct ZipLocalHeader {
    u32 signature = 0;
    u16 versionNeeded = 0;
    u16 generalFlags = 0;
    u16 compressionMethod = 0;
    u16 lastModTime = 0;
    u16 lastModDate = 0;
    u32 crc32 = 0;
    u32 compressedSize = 0;
    u32 uncompressedSize = 0;
    u16 nameLength = 0;
    u16 extraLength = 0;
};

struct ZipFileEntry {
    // The lookup key; the same as the full stored name.
    core::stringw simpleName;
    // The stored name up to and including its last "/"; "" without one.
    core::stringw folderPart;
    core::stringw fullStoredName;
    // Position of the entry's data in the archive file.
    s32 dataOffset = 0;
    // As read, except that sizes kept after the data are filled in from the
    // central directory.
    ZipLocalHeader header;
};

class CVirtualFilesReaderZip : public IFileArchive {
public:
    // Reads the entries of the file, which stands at position 0 and is
    // grabbed for the reader's lifetime.
    explicit CVirtualFilesReaderZip(IReadFile* file);
    ~CVirtualFilesReaderZip() override;
    CVirtualFilesReaderZip(const CVirtualFilesReaderZip&) = delete;
    CVirtualFilesReaderZip& operator=(const CVirtualFilesReaderZip&) = delete;

    const core::stringw& getArchiveName() const override;
    const core::stringw& getArchiveType() const override;
    u32 getFileCount() const override;
    IReadFile* openFile(u32 index) override;
    IReadFile* openFile(const core::stringw& name) override;
    s32 findFile(const core::stringw& name) override;
    const void* getEntry(u32 index) const override;

    const ZipFileEntry* getZipEntry(u32 index) const;

protected:
    // A reader without a file and without entries (the mounted folder).
    CVirtualFilesReaderZip(const core::stringw& name, const core::stringw& type);

private:
    void scanLocalHeaders();
    IReadFile* openDeflated(const ZipFileEntry& entry);

    IReadFile* file = nullptr;
    s32 archiveSize = 0;
    std::vector<ZipFileEntry> entries;
    NameIndex index;
    core::stringw archiveType;
    core::stringw archiveName;
};

class ZipArchiveLoader : public IArchiveLoader {
public:
    explicit ZipArchiveLoader(VirtualFileSystem* fileSystem);

    bool isALoadableFileFormat(IReadFile* file) override;
    bool isALoadableFileFormat(const core::stringw& name) override;
    IFileArchive* createArchive(IReadFile* file, const char* key) override;
    IFileArchive* createArchive(const core::stringw& name, const char* key) override;

private:
    VirtualFileSystem* fileSystem;
};

} // namespace engine
