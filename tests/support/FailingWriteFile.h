#pragma once
// A durable write file that accepts a given number of bytes and then fails,
// as a full disk would (a budget below 0: no limit); or one whose final sync
// fails.

#include "engine/core/DurableFile.h"

#include <algorithm>

namespace enginetest {

class FailingWriteFile : public engine::DurableWriteFile {
public:
    FailingWriteFile(const engine::core::stringw& name, engine::s32 budget, bool failFinish)
        : DurableWriteFile(name), remaining(budget), finishFails(failFinish)
    {
    }
    // One of the name, or null (none left to drop) when it does not open.
    static engine::DurableWriteFile* open(const engine::core::stringw& name, engine::s32 budget, bool failFinish)
    {
        FailingWriteFile* file = new FailingWriteFile(name, budget, failFinish);
        if (!file->isOpen()) {
            file->drop();
            return nullptr;
        }
        return file;
    }

    engine::s32 write(const void* buffer, engine::u32 count) override
    {
        const engine::u32 allowed =
            remaining < 0 ? count : std::min<engine::u32>(count, static_cast<engine::u32>(remaining));
        const engine::s32 written = allowed ? DurableWriteFile::write(buffer, allowed) : 0;
        if (remaining >= 0)
            remaining -= written;
        return written;
    }
    bool finish() override
    {
        const bool ok = DurableWriteFile::finish();
        return ok && !finishFails;
    }

private:
    engine::s32 remaining;
    bool finishFails;
};

} // namespace enginetest
