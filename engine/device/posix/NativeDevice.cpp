#include "engine/device/PlatformDevice.h"
#include "engine/device/posix/DeviceSDL.h"

namespace engine {

// The SDL device where SDL's video runs; elsewhere the headless device
// serves the Null driver.
EngineDevice* createNativeDevice(const DeviceCreationParameters& params)
{
    // The probe keeps the video subsystem up for the device, so that the
    // display is not opened twice.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    EngineDevice* device = DeviceSDL::isVideoAvailable() ? new DeviceSDL(params) : nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return device;
}

} // namespace engine
