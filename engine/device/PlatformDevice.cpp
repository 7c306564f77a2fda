#include "engine/device/PlatformDevice.h"

#include "engine/device/EngineDevice.h"

namespace engine {

namespace {

const PlatformDeviceEntry platformDevices[] = {
    {"native", &createNativeDevice},
    {"headless", &createHeadlessDevice},
};

} // namespace

EngineDevice* createPlatformDevice(const DeviceCreationParameters& params)
{
    for (const PlatformDeviceEntry& entry : platformDevices) {
        if (EngineDevice* device = entry.create(params))
            return device;
    }
    return nullptr;
}

} // namespace engine
