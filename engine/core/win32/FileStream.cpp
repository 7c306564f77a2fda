#include "engine/core/FileStream.h"

#include "engine/core/Unicode.h"

#include <wchar.h>

namespace engine {

std::FILE* openFileStream(const core::stringw& name, const char* mode)
{
    if (name.size() == 0 || !mode)
        return nullptr;
    for (u32 i = 0; i < name.size(); ++i) {
        if (name[i] == 0)
            return nullptr;
    }
    const core::stringw wideMode = widen(mode);
    return _wfopen(name.c_str(), wideMode.c_str());
}

} // namespace engine
