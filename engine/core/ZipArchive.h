#pragma once
// Zip archives: ZipArchiveLoader recognises them ("zip" and "pk3" names, or
// a local-header signature at the start) and CVirtualFilesReaderZip serves
// their entries.
//
// The reader lists the entries of the central directory, with the sizes and
// offsets that Zip64 archives keep in their extra fields, and checks the
// local header of each, which places its data. An entry whose local header
// is broken or whose data reaches past the end of the archive is logged and
// left out; the others stay. An archive without a central directory it can
// read (one cut short, say) is logged and read by walking its local headers
// from the start up to the first that is not one; an entry that keeps its
// sizes after its data cannot be placed that way and ends the walk.
// A file in which no entry and no intact central directory is found is no
// usable archive (isUsable): the loader refuses it, so that nothing damaged
// or foreign is ever mounted empty.
//
// Names flagged as UTF-8 (general-purpose bit 11) are decoded as UTF-8;
// other names widen byte by byte as Latin-1. Entries are sorted by name and
// lookups are exact (letter case and "/" separators as stored) through a
// hash index.
//
// Opening an entry reads none of its data. A stored entry is a window on the
// archive file (which it grabs). A deflated entry inflates on its first read:
// straight into the caller's buffer when that read asks for the whole entry
// from its start, otherwise once into a buffer of its own that later reads
// are served from. Every entry read whole is checked against the size and
// CRC-32 the directory states: a mismatch is logged and the read gives no
// data (0 bytes). Entries too large for an engine file (2 GB and more), or
// stated larger than their compressed data can inflate to, are refused with
// a logged error when opened, before anything is allocated for them.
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
    // The local header as read, except for the general-purpose flags, the
    // method, the time, the CRC-32 and the 32-bit sizes, which are the
    // central directory's when the archive has one (it also knows the sizes
    // of entries that keep them after their data). A 32-bit size of
    // 0xFFFFFFFF stands for one kept in Zip64 form.
    ZipLocalHeader header;
    // The sizes in full, Zip64 ones included.
    u64 compressedSize = 0;
    u64 uncompressedSize = 0;
};

class CVirtualFilesReaderZip : public ArchiveReader<ZipFileEntry, &ZipFileEntry::simpleName> {
public:
    // Reads the entries of the file, which stands at position 0 and is
    // grabbed for the reader's lifetime.
    explicit CVirtualFilesReaderZip(IReadFile* file);

    using ArchiveReader::openFile;
    IReadFile* openFile(u32 index) override;

    const ZipFileEntry* getZipEntry(u32 index) const { return entryAt(index); }

protected:
    // A reader without a file and without entries (the mounted folder).
    CVirtualFilesReaderZip(const core::stringw& name, const core::stringw& type);

private:
    enum class Directory { Missing, Damaged, Read };
    Directory readCentralDirectory();
    void walkLocalHeaders();
    // Decodes the name, places the data and appends the entry; false (and
    // logged) when its data reaches past the end of the archive.
    bool addEntry(ZipFileEntry& entry, const u8* name, u64 dataOffset);

    s32 archiveSize = 0;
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
