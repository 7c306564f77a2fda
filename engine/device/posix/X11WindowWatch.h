#pragma once
// X11WindowWatch: notices that another program destroyed one of the
// device's windows (a window manager's kill, "xdotool windowclose"). Xlib's
// default answer to the errors that the next requests on such a window
// raise ends the process with exit code 1; watched windows' BadWindow and
// BadDrawable errors are taken as the window being gone instead, and every
// other error still goes to the handler that was there before.

#include <SDL.h>

namespace engine {

// Watches the X11 window under the SDL window (nothing on another video
// back end); installs the error handler on first use.
void watchX11Window(SDL_Window* window);
// True once a request on the SDL window's X11 window failed because the
// window does not exist any more.
bool isX11WindowLost(SDL_Window* window);

} // namespace engine
