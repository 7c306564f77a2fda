#pragma once
// Writing files that must survive a failing disk or a crash in the middle
// of a save (player profiles):
//
//   DurableWriteFile  a disk file that counts every write and whose finish()
//                     reports whether all of it reached the disk;
//   replaceDiskFile   puts a finished file in place of another in one step.
//
// The usual sequence writes "<name>.tmp", finishes it and replaces "<name>"
// with it, so that "<name>" is at every moment either the old or the new
// file, never a part of one. The system calls are platform code
// (posix/DurableFilePosix.cpp, win32/DurableFileWin32.cpp).

#include "engine/core/IWriteFile.h"

#include <cstdio>

namespace engine {

// A disk file created (or emptied) for writing. A write that falls short
// marks the file as failed. finish() flushes the C runtime's buffer, has the
// system put the data on the disk, closes the file and answers whether every
// write and each of those steps succeeded; writes after it fail. A file
// dropped without finish() is closed without that check.
class DurableWriteFile : public IWriteFile {
public:
    explicit DurableWriteFile(const core::stringw& name);
    ~DurableWriteFile() override;
    DurableWriteFile(const DurableWriteFile&) = delete;
    DurableWriteFile& operator=(const DurableWriteFile&) = delete;

    s32 write(const void* buffer, u32 count) override;
    bool seek(s32 position, bool relative = false) override;
    s32 getPos() const override;
    const core::stringw& getFileName() const override;
    bool isOpen() const { return stream != nullptr; }

    virtual bool finish();

protected:
    core::stringw fileName;
    std::FILE* stream = nullptr;
    bool failed = false;
};

// Creates (empties) a disk file for durable writing; null when it cannot be
// created (nothing is logged).
DurableWriteFile* openDurableWriteFile(const core::stringw& name);

// ---------------------------------------------------------------------------
// Platform calls

// Asks the system to write the stream's file data to the disk (the C
// runtime's buffer must have been flushed already); true on success.
bool syncFileStream(std::FILE* stream);

// Renames source to target, replacing target when it exists, as one step of
// the file system. True on success; on failure both files are as they were.
bool replaceDiskFile(const core::stringw& source, const core::stringw& target);

} // namespace engine
