#include "engine/device/DeviceHeadless.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/SystemServices.h"
#include "engine/core/Timer.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/PlatformDevice.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/NullVideoDriver.h"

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

bool DeviceHeadless::createVideoDriver()
{
    switch (creationParameters.driverType) {
    case EDT_NULL:
        videoDriver = createNullVideoDriver();
        break;
    case EDT_DIRECT3D8:
        logError("Could not create DIRECT3D8 Driver: the headless device has no window.");
        break;
    case EDT_DIRECT3D9:
        logError("Could not create DIRECT3D9 Driver: the headless device has no window.");
        break;
    case EDT_OPENGL:
        logError("Could not create OpenGL driver: the headless device has no window.");
        break;
    default:
        logUnbuiltVideoDriver(creationParameters.driverType);
        break;
    }
    if (!videoDriver)
        return false;
    announceVideoDriver();
    return true;
}

void DeviceHeadless::createFileSystem()
{
    fileSystem = createPlatformFileSystem();
    // The user folders are named by the PublisherName and TitleName settings.
    if (fileSystem)
        fileSystem->setSettings(settings);
}

IVideoDriver* DeviceHeadless::createNullVideoDriver()
{
    return EngineDevice::createNullVideoDriver(creationParameters);
}

EngineDevice* createHeadlessDevice(const DeviceCreationParameters& params)
{
    return new DeviceHeadless(params);
}

} // namespace engine
