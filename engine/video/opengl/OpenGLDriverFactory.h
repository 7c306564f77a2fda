#pragma once
// createOpenGLDriver: the OpenGL video driver (driver type 3) over a context
// the device has made for its window with createOpenGLContext.
//
// The driver takes over the context in every case: on success it deletes
// the context when it dies, on failure createOpenGLDriver has deleted it
// already. The caller owns the returned driver; null (logged at level 3)
// when the driver could not start. The driver grabs the file system.
//
// Of the parameters the driver reads width and height (the screen size),
// vsync and what the context reports it obtained (stencil, samples).

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class IVideoDriver;
class OpenGLContext;
class VirtualFileSystem;

IVideoDriver* createOpenGLDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem,
                                 OpenGLContext* context);

} // namespace engine
