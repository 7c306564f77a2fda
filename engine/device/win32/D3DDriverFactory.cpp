#include "engine/video/d3d/D3DDriverFactory.h"

namespace engine {

// The Direct3D drivers are not built yet: neither can be created.

IVideoDriver* createDirectX9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return nullptr;
}

IVideoDriver* createDirectX8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return nullptr;
}

} // namespace engine
