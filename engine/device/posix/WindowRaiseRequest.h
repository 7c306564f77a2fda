#pragma once
// The request, made by a second copy of the program, that the first copy's
// window come to the front. The single-instance guard receives it on its
// listening thread and posts it into SDL's event queue (posting is safe
// from any thread); the device whose window it names restores the window
// when it is minimised and raises it.

#include "engine/core/Types.h"

namespace engine {

// SDL's event type of the request (registered on first use); its
// user.data1 is the window (SDL_Window).
u32 getWindowRaiseEventType();

// Posts the request for the window; false when SDL's event queue does not
// run or the window is null.
bool postWindowRaiseRequest(void* window);

} // namespace engine
