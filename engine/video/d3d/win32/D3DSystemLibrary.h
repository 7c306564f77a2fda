#pragma once
// The system libraries of the Direct3D drivers ("d3d9.dll", "d3d8.dll"):
// each is loaded once for the process, by name, and stays loaded; a driver
// made later takes the same module. Null when the library is not there (the
// next call tries again).

#include <windows.h>

#include <cstring>

namespace engine {

HMODULE loadSystemLibrary(const char* name);

// An exported function of a module as the function type it has; null when
// the module or the function is not there.
template <class Function>
Function procAddress(HMODULE module, const char* name)
{
    FARPROC address = module ? GetProcAddress(module, name) : nullptr;
    Function function;
    static_assert(sizeof function == sizeof address, "function pointers have one size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

} // namespace engine
