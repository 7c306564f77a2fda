#pragma once
// The engine's file objects, the implementations of IReadFile and IWriteFile:
//
//   ReadFile / MountReadFile  a disk file opened for reading ("rb");
//   WriteFile                 a disk file opened for writing ("wb" or "ab");
//   MemoryFile                a fixed-size caller's buffer, read and written
//                             in place, never grown;
//   LimitReadFile             a read window [start, start + size) on another
//                             read file, which it grabs;
//   ChunkedMemoryFile         a growing in-memory file kept in chunks of a
//                             fixed size.
//
// Every creation hands the caller the first reference. Positions and sizes
// are bytes. Reads past the end return fewer bytes, down to 0; no object
// reads or writes outside its buffer, chunks or window.

#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"

#include <cstdio>
#include <vector>

namespace engine {

// A disk file read through the C runtime. The size is measured at opening.
class ReadFile : public IReadFile {
public:
    explicit ReadFile(const core::stringw& name);
    ~ReadFile() override;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    s32 read(void* buffer, u32 count) override;
    bool seek(s32 position, bool relative = false) override;
    s32 getSize() const override;
    s32 getPos() const override;
    const core::stringw& getFileName() const override;
    virtual bool isOpen() const;

protected:
    core::stringw fileName;
    std::FILE* stream = nullptr;
    s32 fileSize = 0;
};

// A file below a mounted folder: opened by its full path, named as the
// caller asked for it.
class MountReadFile : public ReadFile {
public:
    MountReadFile(const core::stringw& fullPath, const core::stringw& askedName);

    const core::stringw& getFileName() const override;

private:
    core::stringw reportedName;
};

// A disk file written through the C runtime; append keeps what is there.
class WriteFile : public IWriteFile {
public:
    WriteFile(const core::stringw& name, bool append);
    ~WriteFile() override;
    WriteFile(const WriteFile&) = delete;
    WriteFile& operator=(const WriteFile&) = delete;

    s32 write(const void* buffer, u32 count) override;
    bool seek(s32 position, bool relative = false) override;
    s32 getPos() const override;
    const core::stringw& getFileName() const override;
    bool isOpen() const { return stream != nullptr; }
    // The file's size when it was opened (0 unless appending).
    s32 getSizeAtOpening() const { return fileSize; }

private:
    core::stringw fileName;
    std::FILE* stream = nullptr;
    s32 fileSize = 0;
};

// What the in-memory files share: a name, a size and a position that seeks
// keep within [0, size] (a seek outside fails and leaves the position).
class MemoryFileBase : public IReadFile, public IWriteFile {
public:
    bool seek(s32 position, bool relative = false) override;
    s32 getSize() const override { return size; }
    s32 getPos() const override { return position; }
    const core::stringw& getFileName() const override { return fileName; }

protected:
    MemoryFileBase(const core::stringw& name, s32 initialSize) : fileName(name), size(initialSize) {}
    // Hands copy the number of bytes from the position on that count asks
    // for and the file holds, moves the position past them and answers the
    // number; 0, and no copy, for a null buffer or none left.
    template <class Copy>
    s32 transfer(const void* buffer, u32 count, Copy copy);

    core::stringw fileName;
    s32 size;
    s32 position = 0;
};

// A file over a caller's buffer of a fixed size. With delete-when-done the
// file owns the buffer and frees it with array delete (allocate it as
// new u8[] or new char[]). A null buffer or a negative size is an empty file.
class MemoryFile : public MemoryFileBase {
public:
    MemoryFile(void* buffer, s32 size, const core::stringw& name, bool deleteWhenDone);
    ~MemoryFile() override;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    s32 read(void* buffer, u32 count) override;
    s32 write(const void* buffer, u32 count) override;

private:
    u8* data;
    bool deleteWhenDone;
};

// A read window on a parent file. The parent is grabbed and sought to the
// window's position on every read, so several windows may share one parent.
// Seeks are clamped to the window and always succeed.
class LimitReadFile : public IReadFile {
public:
    LimitReadFile(const core::stringw& name, IReadFile* parent, s32 start, s32 size);
    ~LimitReadFile() override;
    LimitReadFile(const LimitReadFile&) = delete;
    LimitReadFile& operator=(const LimitReadFile&) = delete;

    s32 read(void* buffer, u32 count) override;
    bool seek(s32 position, bool relative = false) override;
    s32 getSize() const override;
    s32 getPos() const override;
    const core::stringw& getFileName() const override;

private:
    core::stringw fileName;
    s32 areaStart;
    s32 areaEnd;
    s32 position = 0;
    IReadFile* parent;
};

// A growing in-memory file. Writing past the end adds chunks of chunkSize
// bytes; the size is the highest position ever written. The chunk that holds
// the end position always exists.
class ChunkedMemoryFile : public MemoryFileBase {
public:
    ChunkedMemoryFile(const core::stringw& name, s32 chunkSize);
    ~ChunkedMemoryFile() override;
    ChunkedMemoryFile(const ChunkedMemoryFile&) = delete;
    ChunkedMemoryFile& operator=(const ChunkedMemoryFile&) = delete;

    s32 read(void* buffer, u32 count) override;
    // Writes all of count or, when memory for it cannot be had, nothing (0).
    s32 write(const void* buffer, u32 count) override;

    u32 getChunkCount() const { return static_cast<u32>(chunks.size()); }

private:
    bool addChunks(size_t count);
    // Calls visit(bytes, length) for each chunk's piece of the count bytes
    // from position from, in order; the chunks must exist.
    template <class Visit>
    void forEachPiece(s32 from, u32 count, Visit visit) const;

    std::vector<u8*> chunks;
    s32 chunkSize;
};

// Opens a disk file for reading; null when the name is empty or the file
// cannot be opened (nothing is logged).
ReadFile* openReadFile(const core::stringw& name);

// Opens a disk file for writing, emptying it unless append is set; null when
// the name is empty or the file cannot be opened.
WriteFile* openWriteFile(const core::stringw& name, bool append);

// A window [start, start + size) on parent (may be null: reads give 0).
LimitReadFile* createLimitReadFile(const core::stringw& name, IReadFile* parent, s32 start, s32 size);

} // namespace engine
