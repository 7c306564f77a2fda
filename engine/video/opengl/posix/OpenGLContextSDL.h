#pragma once
// OpenGL windows and contexts over SDL. Under X11 the pixel format belongs
// to the window: SDL picks the visual when it creates the window, from the
// GL attributes set at that moment, and a context can only be made with a
// format that matches it. So the format tries happen here, at window
// creation, and createOpenGLContext (OpenGLContext.h) later makes the
// context with the format the window got. On this platform the native
// window handle of OpenGLContext is the SDL_Window.
//
// Format tries, in order, each a window creation: as asked; without the
// stencil buffer (only when one was asked, logged at level 2); depth 24;
// depth 16 (not for 16-bit colour). With anti-aliasing, a multisample
// format is then looked for from min(antiAlias, 16) samples down to 2; when
// none exists the single-sample format stays. Colour: 8 bits per channel
// for 24 and 32 bits, else 5-6-5; no alpha channel (an alpha visual would
// make the window translucent under a compositing window manager).

#include "engine/video/DeviceCreationParameters.h"

struct SDL_Window;

namespace engine {

// The format that an OpenGL window was made with.
struct OpenGLWindowFormat {
    s32 red = 8;
    s32 green = 8;
    s32 blue = 8;
    s32 depth = 0;
    s32 stencil = 0;
    // 0 without multisampling.
    s32 samples = 0;
};

// Creates an OpenGL window (SDL_WINDOW_OPENGL is added to flags), running
// the format tries. Null, with "Cannot create a GL device context: No
// suitable format." at level 3, when no try gave a window. The caller
// destroys the window with SDL_DestroyWindow.
SDL_Window* createOpenGLWindow(const char* title, s32 x, s32 y, s32 width, s32 height, u32 flags,
                               const DeviceCreationParameters& params);

// The format createOpenGLWindow gave the window; false for a window it did
// not make.
bool getOpenGLWindowFormat(SDL_Window* window, OpenGLWindowFormat& format);

// The first format the tries ask for.
OpenGLWindowFormat requestedOpenGLFormat(const DeviceCreationParameters& params);

} // namespace engine
