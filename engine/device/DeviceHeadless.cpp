#include "engine/device/DeviceHeadless.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/SystemServices.h"
#include "engine/core/Timer.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/PlatformDevice.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

DeviceHeadless::DeviceHeadless(const DeviceCreationParameters& params, const TimerClockFunctions& clock)
    : EngineDevice(params, clock)
{
    systemServices = createSystemServices();
    logInfo(systemServices->getOSVersion());
    createFileSystem();
    createAudioDriver();
    createVideoDriver();
    createSubsystems();
}

bool DeviceHeadless::setCreationParameters(const DeviceCreationParameters& params)
{
    // The audio fields stay: setAudioDriverType changes them.
    const u32 audioType = creationParameters.audioDriverType;
    const bool audioThreaded = creationParameters.audioThreaded;
    creationParameters = params;
    creationParameters.audioDriverType = audioType;
    creationParameters.audioThreaded = audioThreaded;
    dropVideoDriver();
    return createVideoDriver();
}

bool DeviceHeadless::setAudioDriverType(const AudioCreationParameters& params)
{
    return replaceAudioDriver(params);
}

bool DeviceHeadless::run()
{
    if (closed)
        return false;
    timer->tick();
    tick(true, false, minUpdateInterval, updateStep, MaxLag);
    return true;
}

void DeviceHeadless::closeDevice()
{
    EngineDevice::closeDevice();
    closed = true;
}

bool DeviceHeadless::prepareVideoDriver(EDriverType type, VideoDriverTarget& target)
{
    if (type == EDT_NULL)
        return true;
    logWarning("The headless device has no window to draw into.");
    return false;
}

void DeviceHeadless::createFileSystem()
{
    fileSystem = createPlatformFileSystem();
    // The user folders are named by the PublisherName and TitleName settings.
    if (fileSystem)
        fileSystem->setSettings(settings);
}

EngineDevice* createHeadlessDevice(const DeviceCreationParameters& params)
{
    return new DeviceHeadless(params);
}

} // namespace engine
