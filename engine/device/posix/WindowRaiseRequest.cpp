#include "engine/device/posix/WindowRaiseRequest.h"

#include <SDL.h>

namespace engine {

u32 getWindowRaiseEventType()
{
    static const u32 type = SDL_RegisterEvents(1);
    return type;
}

bool postWindowRaiseRequest(void* window)
{
    const u32 type = getWindowRaiseEventType();
    if (!window || type == u32(-1))
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.data1 = window;
    return SDL_PushEvent(&event) == 1;
}

} // namespace engine
