#include "engine/video/d3d/D3DDriverFactory.h"

namespace engine {

// No Direct3D outside Windows.

IVideoDriver* createDirectX9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return nullptr;
}

IVideoDriver* createDirectX8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return nullptr;
}

} // namespace engine
