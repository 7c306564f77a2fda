#pragma once
// How this build makes its Direct3D 9 and Direct3D 8 video drivers, for the
// table of video drivers: each create function returns the constructed and
// initialised driver (the caller owns the reference; the driver grabs the
// file system), or null after the driver has logged its errors. Where the
// build has no Direct3D (every build but the Windows one) both are null.
//
// The drivers read fullscreen, width, height, bits, vsync, antiAlias,
// stencilBuffer, highPrecisionFpu and windowHandle of the parameters.

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class IVideoDriver;
class VirtualFileSystem;

using Direct3DCreateFunction = IVideoDriver* (*)(const DeviceCreationParameters& params, VirtualFileSystem* fs);

struct Direct3DDrivers {
    Direct3DCreateFunction createDirectX9Driver;
    Direct3DCreateFunction createDirectX8Driver;
};

const Direct3DDrivers& getDirect3DDrivers();

} // namespace engine
