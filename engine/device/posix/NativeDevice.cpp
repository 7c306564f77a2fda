#include "engine/device/PlatformDevice.h"

namespace engine {

// The window system's device is not built yet; the headless device serves.
EngineDevice* createNativeDevice(const DeviceCreationParameters& params)
{
    return nullptr;
}

} // namespace engine
