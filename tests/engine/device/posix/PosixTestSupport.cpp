// Kept apart from the tests: the X11 headers that SDL_syswm.h brings in
// define macros (None, Bool) that collide with GoogleTest's names.

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace enginetest {

std::string x11WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::string();
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

} // namespace enginetest
