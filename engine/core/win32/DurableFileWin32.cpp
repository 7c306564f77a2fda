#include "engine/core/DurableFile.h"

#include <windows.h>

#include <cstdio>
#include <io.h>

namespace engine {

namespace {

bool hasNul(const core::stringw& name)
{
    for (u32 i = 0; i < name.size(); ++i) {
        if (name[i] == 0)
            return true;
    }
    return false;
}

} // namespace

bool syncFileStream(std::FILE* stream)
{
    if (!stream)
        return false;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1)
        return false;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool replaceDiskFile(const core::stringw& source, const core::stringw& target)
{
    if (source.empty() || target.empty() || hasNul(source) || hasNul(target))
        return false;
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace engine
