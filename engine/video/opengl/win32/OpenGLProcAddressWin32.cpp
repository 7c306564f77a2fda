#include "engine/video/opengl/OpenGLProcAddress.h"

#include <windows.h>

#include <cstdint>

namespace engine {

void* getOpenGLProcAddress(const char* name)
{
    PROC proc = wglGetProcAddress(name);
    // Some implementations answer small numbers instead of null for names
    // they do not know.
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(proc);
    if (value >= -1 && value <= 3) {
        // wglGetProcAddress knows only extension entry points; the OpenGL 1.1
        // functions are exported by opengl32.dll itself.
        HMODULE library = GetModuleHandleW(L"opengl32.dll");
        proc = library ? GetProcAddress(library, name) : nullptr;
    }
    return reinterpret_cast<void*>(proc);
}

} // namespace engine
