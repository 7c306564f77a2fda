#pragma once
// OpenGLContext: an OpenGL rendering context on a window of the platform's
// window system, made the way the OpenGL driver needs it: a double-buffered
// pixel format with the requested colour, depth and stencil bits, a
// multisample format when anti-aliasing is asked for (stepped down until
// the implementation accepts one), and the swap interval from vsync. Each
// platform implements createOpenGLContext in its own folder.
//
// The context is created, kept current and destroyed on the main thread.
// Ownership: createOpenGLContext hands the caller the only owner; deleting
// the context releases it (and whatever it took of the window) but never
// destroys the window.

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class OpenGLContext {
public:
    virtual ~OpenGLContext() = default;

    // Makes the context current on the calling thread.
    virtual bool makeCurrent() = 0;
    // Releases the context from the calling thread (no context current).
    virtual void doneCurrent() = 0;
    // Shows the back buffer; false when the window system refused.
    virtual bool swapBuffers() = 0;
    // 0 no vertical sync, 1 every retrace; false when not supported.
    virtual bool setSwapInterval(s32 interval) = 0;

    // What the context really got: the requested parameters with
    // stencilBuffer cleared when the format has no stencil bits, and
    // antiAlias the sample count the multisample search settled on (0 when
    // none was asked for or the implementation lists no such formats).
    virtual const DeviceCreationParameters& getParameters() const = 0;
    // The native window it draws into, as given at creation.
    virtual void* getNativeWindow() const = 0;
    // The platform's handles, for the driver's exposed video data: on
    // Windows the device context and the rendering context; elsewhere what
    // the context API has (null where it has nothing of the kind).
    virtual void* getNativeDisplay() const = 0;
    virtual void* getNativeContext() const = 0;
};

// Creates a context for the window (the platform's window handle) with the
// parameters' bits, depthBits, stencilBuffer, antiAlias and vsync, and
// leaves it current. Null, with the reason logged at level 3, when no
// context could be made; fallbacks (no stencil, fewer samples) are logged
// at level 2.
OpenGLContext* createOpenGLContext(void* nativeWindow, const DeviceCreationParameters& params);

} // namespace engine
