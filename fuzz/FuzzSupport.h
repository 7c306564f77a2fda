#pragma once
// Helpers the fuzz targets share.

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace enginefuzz {

// Damaged input is logged as errors; this keeps the fuzzer's output
// readable. Call it first in every input; it acts once.
inline void silenceErrorLogs()
{
    static const bool quiet = [] {
        engine::Logger::getLogger()->setMinLevel(engine::ELL_ERROR + 1);
        return true;
    }();
    (void)quiet;
}

// The input as a named memory file over a copy of its bytes, which the
// file may change and which live as long as this object.
struct InputFile {
    InputFile(const uint8_t* data, size_t size, const wchar_t* name)
        : bytes(data, data + size),
          file(new engine::MemoryFile(bytes.data(), static_cast<engine::s32>(bytes.size()), name, false))
    {
    }

    std::vector<uint8_t> bytes;
    engine::RefPtr<engine::MemoryFile> file;
};

} // namespace enginefuzz
