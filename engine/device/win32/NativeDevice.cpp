#include "engine/device/PlatformDevice.h"
#include "engine/device/win32/DeviceWin32.h"

namespace engine {

EngineDevice* createNativeDevice(const DeviceCreationParameters& params)
{
    return new DeviceWin32(params);
}

} // namespace engine
