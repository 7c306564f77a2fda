#pragma once
// The engine archive (".vca"): one file holding many named files, stored
// whole, everything after a plain 16-byte header scrambled with a repeating
// key.
//
// Layout (little-endian):
//   0   "VCA" and a zero byte
//   4   u32 directory offset (absolute)
//   8   u32 entry count
//   12  u32 reserved (written 0, not read)
//   16  entry data and the directory, in any order; the directory holds one
//       record per entry: u16 name length N, N name bytes (Latin-1), u32
//       data offset (absolute), u32 data size.
// Every byte at offset o >= 16 is stored as plain XOR key[(o - 16) mod L],
// L the key's length; without a key (null or "") nothing is scrambled.
// Nothing is verified beyond the magic: a wrong key gives a directory that
// does not parse (no entries) or names that nothing looks up.
//
// VcaArchiveReader reads the directory once, in its constructor (the
// records alone, wherever the data lies), and keeps the archive file open
// (grabbed) until it is destroyed. A file without the magic, or a directory
// that does not fit the file, gives a reader without entries; entries whose
// data lies outside the file are left out. All three are logged, and a
// reader left without entries by them is no usable archive (isUsable): the
// loader refuses it rather than mount it empty. Opened entries are
// memory files that outlive the reader; an entry of size 0 is found but
// does not open. The key is a setting of the game, handed in by the caller.
//
// VcaArchiveWriter writes such a file: the data of each entry in the order
// added, then the directory, then the header.

#include "engine/core/ArchiveIndex.h"
#include "engine/core/IFileArchive.h"
#include "engine/core/IWriteFile.h"

#include <vector>

namespace engine {

class VirtualFileSystem;

struct VcaEntry {
    core::stringw name;
    // Kept empty.
    core::stringw unused;
    u32 dataOffset = 0;
    u32 dataSize = 0;
};

class VcaArchiveReader : public ArchiveReader<VcaEntry, &VcaEntry::name> {
public:
    // file stands at position 0; key may be null.
    VcaArchiveReader(IReadFile* file, const char* key);

    using ArchiveReader::openFile;
    IReadFile* openFile(u32 index) override;

    const VcaEntry* getVcaEntry(u32 index) const { return entryAt(index); }

private:
    void readDirectory();
    // Unscrambles bytes that were stored at the given file offset (>= 16).
    void unscramble(u8* bytes, u32 count, u32 fileOffset) const;

    core::stringc key;
    s32 archiveSize = 0;
};

class VcaArchiveLoader : public IArchiveLoader {
public:
    explicit VcaArchiveLoader(VirtualFileSystem* fileSystem);

    // The magic at the start of the file.
    bool isALoadableFileFormat(IReadFile* file) override;
    // The extension "vca", in any letter case.
    bool isALoadableFileFormat(const core::stringw& name) override;
    IFileArchive* createArchive(IReadFile* file, const char* key) override;
    IFileArchive* createArchive(const core::stringw& name, const char* key) override;

private:
    VirtualFileSystem* fileSystem;
};

class VcaArchiveWriter {
public:
    // Writes the header's room at once; file (grabbed) must be able to seek
    // back to 0. key may be null.
    VcaArchiveWriter(IWriteFile* file, const char* key);
    ~VcaArchiveWriter();
    VcaArchiveWriter(const VcaArchiveWriter&) = delete;
    VcaArchiveWriter& operator=(const VcaArchiveWriter&) = delete;

    // Appends one entry. False (and nothing recorded) when the name is
    // longer than 65535 bytes, the archive would pass 2 GB, or the write
    // fails; after a failed write the archive is unusable.
    bool addEntry(const core::stringc& name, const void* data, u32 size);
    // Writes the directory and the header; false when a write fails.
    bool finish();

    bool isGood() const { return good; }

private:
    bool writeScrambled(const void* data, u32 size);

    IWriteFile* file;
    core::stringc key;
    struct Record {
        core::stringc name;
        u32 offset;
        u32 size;
    };
    std::vector<Record> records;
    u32 position = 0;
    long long directoryBytes = 0;
    bool good = true;
};

} // namespace engine
