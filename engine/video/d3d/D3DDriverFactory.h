#pragma once
// Creation functions of the Direct3D 9 and Direct3D 8 video drivers. Each
// returns the constructed and initialised driver (the caller owns the
// reference; the driver grabs the file system), or null after the driver
// has logged its errors. Where Direct3D does not exist they return null.
//
// The drivers read fullscreen, width, height, bits, vsync, antiAlias,
// stencilBuffer, highPrecisionFpu and windowHandle of the parameters.

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class IVideoDriver;
class VirtualFileSystem;

IVideoDriver* createDirectX9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs);
IVideoDriver* createDirectX8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs);

} // namespace engine
