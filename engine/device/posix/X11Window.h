#pragma once
// What the SDL device does with its window through Xlib itself, where SDL
// leaves it to others:
//
// watchX11Window and isX11WindowLost notice that another program destroyed
// one of the device's windows (a window manager's kill, "xdotool windowclose"). Xlib's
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
// Destroys the SDL window and waits for the server's answers to its
// requests while the handler is in place: SDL puts Xlib's default handler
// back when its video quits, and a late BadWindow from the destroy would
// otherwise end the process there.
void destroyWatchedWindow(SDL_Window* window);

// SDL's full screen on X11 asks the window manager for it: without one the
// window keeps its size and place. Where no window manager runs, the X11
// window is moved and sized over the rectangle itself (of the display it
// is on) and raised; nothing otherwise, and nothing on another back end.
void coverDisplayWithoutWindowManager(SDL_Window* window, const SDL_Rect& display);

} // namespace engine
