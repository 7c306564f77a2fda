#pragma once
// IReadFile: a byte-oriented readable file with a position: a file on disk,
// a memory buffer, a window on another file or an archive entry.
// Implementations hold ReferenceCounted as a virtual base, so a class that
// implements IReadFile and IWriteFile has one count.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class IReadFile : public virtual ReferenceCounted {
public:
    // Copies up to count bytes into buffer; returns the number copied.
    virtual s32 read(void* buffer, u32 count) = 0;
    // Moves to position (from the start, or from the current position when
    // relative); false when the target is not reachable.
    virtual bool seek(s32 position, bool relative = false) = 0;
    virtual s32 getSize() const = 0;
    virtual s32 getPos() const = 0;
    virtual const core::stringw& getFileName() const = 0;
};

} // namespace engine
