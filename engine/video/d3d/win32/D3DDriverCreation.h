#pragma once
// The two driver factories, declared apart from the drivers: the Direct3D 9
// and Direct3D 8 headers cannot meet in one file. See D3DDriverFactory.h.

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class IVideoDriver;
class VirtualFileSystem;

IVideoDriver* createDirectX9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs);
IVideoDriver* createDirectX8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs);

} // namespace engine
