/*
 * Keeps a process-wide table of four modules, searched by name before LoadLibraryA is asked; a
 * failed load leaves no entry.
 */
#include "engine/video/d3d/win32/D3DSystemLibrary.h"

#include <cstring>

namespace engine {

HMODULE loadSystemLibrary(const char* name)
{
    struct Loaded {
        char name[32];
        HMODULE module;
    };
    // Only the drivers' own libraries come here: a handful at most.
    static Loaded loaded[4] = {};
    for (Loaded& entry : loaded) {
        if (entry.module && std::strcmp(entry.name, name) == 0)
            return entry.module;
    }
    HMODULE module = LoadLibraryA(name);
    if (!module)
        return nullptr;
    // A name of 32 characters or more, or a fifth library, still gets its module but no entry.
    for (Loaded& entry : loaded) {
        if (!entry.module && std::strlen(name) < sizeof entry.name) {
            std::strcpy(entry.name, name);
            entry.module = module;
            break;
        }
    }
    return module;
}

} // namespace engine
