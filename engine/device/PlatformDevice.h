#pragma once
// The plug-in point of the concrete devices. createPlatformDevice tries the
// devices of one ordered table, first the platform's own (the window
// system's device), then the headless device, and returns the first that
// could be constructed; the caller owns it. A create function that returns
// null means "not available here"; a device that was constructed but could
// not make its video driver is returned all the same (createDevice decides).

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class EngineDevice;

using DeviceCreateFunction = EngineDevice* (*)(const DeviceCreationParameters& params);

struct PlatformDeviceEntry {
    const char* name;
    DeviceCreateFunction create;
};

EngineDevice* createPlatformDevice(const DeviceCreationParameters& params);

// The window system's device of this platform (DeviceWin32, DeviceSDL), or
// null where the window system cannot be reached (no display). Each
// platform folder defines it.
EngineDevice* createNativeDevice(const DeviceCreationParameters& params);

// The device without a window (DeviceHeadless).
EngineDevice* createHeadlessDevice(const DeviceCreationParameters& params);

} // namespace engine
