#pragma once
// IWriteFile: a byte-oriented writable file with a position (see IReadFile).

#include "engine/core/ReferenceCounted.h"

namespace engine {

class IWriteFile : public virtual ReferenceCounted {
public:
    // Writes count bytes from buffer; returns the number written.
    virtual s32 write(const void* buffer, u32 count) = 0;
    virtual bool seek(s32 position, bool relative = false) = 0;
    virtual s32 getPos() const = 0;
    virtual const core::stringw& getFileName() const = 0;
};

} // namespace engine
