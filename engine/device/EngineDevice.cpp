// EngineDevice
//   - construction and destruction
//   - receivers and dispatch
//   - frame step
//   - audio driver
//   - base operations of the platform slots
//   - singleton
//   - the services the device creates

#include "engine/device/EngineDevice.h"

#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/Image.h"

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/Properties.h"
#include "engine/core/SystemServices.h"
#include "engine/core/Timer.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/Version.h"
#include "engine/device/AudioDriverTable.h"
#include "engine/device/CursorControl.h"
#include "engine/device/PlatformDevice.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/device/VideoModeList.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/NullVideoDriver.h"

#include <chrono>

namespace engine {

namespace {

EngineDevice* deviceInstance = nullptr;

template <class T>
void dropField(T*& field)
{
    if (field) {
        field->drop();
        field = nullptr;
    }
}

} // namespace

// ---- Construction and destruction ----------------------------------------

EngineDevice::EngineDevice(const DeviceCreationParameters& params, const TimerClockFunctions& clock)
    : creationParameters(params)
{
    eventMask = EEC_ALL;
    // The drivers make their screenshots and texture pictures as CImages.
    installImageFactory();

    settings = new Properties();
    settings->addStringW("PublisherName", L"VRK");
    settings->addStringW("TitleName", L"VRK Title");
    settings->addStringW("TitleCaption", L"VRK Title");

    videoModeList = new VideoModeList();
    timer = new Timer(clock);

    logInfo(getEngineVersionLine());
}

EngineDevice::~EngineDevice()
{
    dropField(audioDriver);
    dropField(videoDriver);
    releaseProfileStore();
    releaseSoundManager();
    releaseContentProcessorsManager();
    dropField(fileSystem);
    dropField(systemServices);
    releaseCursorControl();
    dropField(videoModeList);
    dropField(timer);
    dropField(settings);

    if (deviceInstance == this)
        deviceInstance = nullptr;
}

void EngineDevice::createSubsystems()
{
    // Scene files name the engine's node and animation classes.
    registerEngineClasses(*EngineServices::getInstance()->getNodeFactory());
    createProfileStore();
    createContentProcessorsManager();
    createSoundManager();
    lastUpdateTime = timer->getTime();
}

// ---- Video driver helpers of the concrete devices --------------------------

bool EngineDevice::createVideoDriver()
{
    const VideoDriverEntry* entry = findVideoDriver(creationParameters.driverType);
    if (!entry) {
        logError("Unable to create video driver of unknown type.");
        return false;
    }
    if (!entry->isBuilt()) {
        logError(entry->failure);
        return false;
    }
    VideoDriverTarget target;
    target.params = creationParameters;
    target.standIn = makingStandInDrivers;
    IVideoDriver* driver = nullptr;
    if (prepareVideoDriver(entry->type, target))
        driver = entry->create(target, fileSystem);
    if (!driver) {
        logError(entry->failure);
        return false;
    }
    if (auto* withTimer = dynamic_cast<NullVideoDriver*>(driver))
        withTimer->setTimer(timer);
    videoDriver = driver;
    videoDriverCreated(target);
    // The display's rate is read once a driver is made on its window (the
    // query can cost a system call; Windows asks the display driver), not
    // each frame; once the pacer paces, the rate it took stays.
    if (!framePacer.isPacing())
        framePacer.setRefreshRate(getDisplayRefreshRate());
    announceVideoDriver();
    return true;
}

bool EngineDevice::prepareVideoDriver(EDriverType type, VideoDriverTarget& target) { return type == EDT_NULL; }

bool EngineDevice::startVideoDriver(const DeviceCreationParameters& params)
{
    u32 count = 0;
    const VideoDriverEntry* table = getVideoDriverTable(count);
    u32 first = 0;
    while (first < count && u32(table[first].type) != u32(params.driverType))
        ++first;
    // A driver this program is built without (Direct3D on Linux) is no
    // failure: the chain starts at the first driver after it that it has.
    DeviceCreationParameters asked(params);
    if (first < count && !table[first].isBuilt()) {
        u32 next = first + 1;
        while (next < count && (!table[next].isBuilt() || table[next].type == EDT_NULL))
            ++next;
        if (next < count) {
            logDebug(core::stringc("This program has no ") + table[first].name + " driver; starting with " +
                     table[next].name);
            asked.driverType = table[next].type;
            first = next;
        }
    }
    if (setCreationParameters(asked))
        return true;
    for (u32 i = first + 1; i < count; ++i) {
        const VideoDriverEntry& entry = table[i];
        if (!entry.isBuilt() || entry.type == EDT_NULL)
            continue;
        logWarning(core::stringc("Falling back to the ") + entry.name + " driver.");
        DeviceCreationParameters fallback(params);
        fallback.driverType = entry.type;
        if (setCreationParameters(fallback))
            return true;
    }
    return false;
}

void EngineDevice::announceVideoDriver()
{
    const RefPtr<CEvent> created(new CEventDeviceVideoDriverCreated(videoDriver));
    postEvent(created.get());
}

void EngineDevice::dropVideoDriver()
{
    if (!videoDriver)
        return;
    const RefPtr<CEvent> releasing(new CEventDeviceVideoDriverReleasing());
    postEvent(releasing.get());
    videoDriver->drop();
    videoDriver = nullptr;
}

// ---- Receivers and dispatch ----------------------------------------------

bool EngineDevice::addEventReceiver(EventReceiver* receiver, s32 priority)
{
    if (!receiver || findReceiver(receiver) >= 0)
        return false;
    const ReceiverEntry entry = {receiver, priority};
    receivers.push_back(entry);
    receivers.sort();
    return true;
}

void EngineDevice::removeEventReceiver(EventReceiver* receiver)
{
    const s32 index = findReceiver(receiver);
    if (index >= 0)
        receivers.erase(static_cast<u32>(index));
}

s32 EngineDevice::findReceiver(const EventReceiver* receiver) const
{
    for (u32 i = 0; i < receivers.size(); ++i) {
        if (receivers[i].receiver == receiver)
            return static_cast<s32>(i);
    }
    return -1;
}

bool EngineDevice::routeToChildren(u32 phase, CEvent* event)
{
    // Handlers may add and remove receivers: walk a copy, and call only
    // those still registered.
    const core::array<ReceiverEntry> snapshot(receivers);
    for (u32 i = 0; i < snapshot.size(); ++i) {
        EventReceiver* receiver = snapshot[i].receiver;
        if (findReceiver(receiver) < 0 || !receiver->acceptsCategory(event))
            continue;
        if (receiver->deliver(phase, event))
            return true;
    }
    return false;
}

bool EngineDevice::postEvent(CEvent* event)
{
    return onEvent(event) || dispatchEvent(EEP_SELF_THEN_DOWN, event);
}

// ---- Frame step ----------------------------------------------------------

void EngineDevice::stopTimer()
{
    if (!timerStopped) {
        timer->stop();
        timerStopped = true;
    }
}

void EngineDevice::startTimer()
{
    if (timerStopped) {
        timer->start();
        timerStopped = false;
    }
}

void EngineDevice::tick(bool update, bool renderAlways, u32 minInterval, u32 step, u32 maxLag)
{
    if (!update && !renderAlways) {
        stopTimer();
        return;
    }
    refreshCursorPosition();
    if (!update) {
        stopTimer();
        postRender();
        return;
    }

    startTimer();
    const u32 now = timer->getTime();
    // Differences rather than sums, so that the comparisons survive the
    // wrap of the millisecond counter.
    if (now - lastUpdateTime > maxLag)
        lastUpdateTime = now - maxLag;
    u32 elapsed = now - lastUpdateTime;
    if (elapsed < minInterval) {
        if (renderAlways)
            postRender();
        return;
    }

    if (step == 0)
        step = 1;
    if (elapsed <= step) {
        postUpdate(elapsed);
        lastUpdateTime = now;
    } else {
        // Catch up in whole steps; the remainder waits for the next frame.
        do {
            postUpdate(step);
            lastUpdateTime += step;
            elapsed -= step;
        } while (elapsed >= step);
    }
    postRender();
}

void EngineDevice::postUpdate(u32 elapsedMs)
{
    const RefPtr<CEvent> event(new CEventSystemFlowUpdate(elapsedMs));
    postEvent(event.get());
}

void EngineDevice::postRender()
{
    // Closed during this frame's update (a Quit button): the window is
    // gone or going, and no frame is presented into it any more.
    if (closing)
        return;
    const RefPtr<CEvent> event(new CEventSystemFlowRender());
    postEvent(event.get());
    ++framesRendered;
}

u64 EngineDevice::takeFramePause()
{
    if (framesRendered == framesPaced)
        return 0;
    framesPaced = framesRendered;
    framePacer.setVSync(creationParameters.vsync && videoDriver && videoDriver->getDriverType() != EDT_NULL);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const u64 pause = framePacer.frameDone(u64(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    if (pause && !pacingLogged) {
        pacingLogged = true;
        logInfo(core::stringc("The swaps do not wait for the display: frames are paced to ") +
                core::stringc(s32(framePacer.getRefreshRate())) + " Hz");
    }
    return pause;
}

// ---- Audio driver ----------------------------------------------------------

bool EngineDevice::createAudioDriver()
{
    const AudioDriverEntry* entry = findAudioDriver(creationParameters.audioDriverType);
    if (!entry) {
        logError("Unable to create audio driver of unknown type.");
        return false;
    }
    AudioCreationParameters params;
    params.driverType = creationParameters.audioDriverType;
    params.threaded = creationParameters.audioThreaded;
    IAudioDriver* driver = entry->isBuilt() ? entry->create(params, fileSystem, getSoundDecoderRegistry()) : nullptr;
    if (!driver) {
        // A driver this program has but the machine cannot start (no sound
        // device) is expected, and a fallback follows: a warning. One this
        // program is built without is an error.
        if (entry->isBuilt())
            logWarning(entry->failure);
        else
            logError(entry->failure);
        return false;
    }

    audioDriver = driver;
    Logger::getLogger()->log(core::stringc("Using audio: ") + driver->getName(),
                             makingStandInDrivers ? ELL_DEBUG : ELL_INFORMATION);
    const RefPtr<CEvent> created(new CEventDeviceAudioDriverCreated(driver));
    postEvent(created.get());
    addEventReceiver(driver, 1);
    return true;
}

bool EngineDevice::replaceAudioDriver(const AudioCreationParameters& params)
{
    creationParameters.audioDriverType = params.driverType;
    creationParameters.audioThreaded = params.threaded;
    if (audioDriver) {
        const RefPtr<CEvent> releasing(new CEventDeviceAudioDriverReleasing());
        postEvent(releasing.get());
        removeEventReceiver(audioDriver);
        dropField(audioDriver);
    }
    return createAudioDriver();
}

bool EngineDevice::startAudioDriver(const AudioCreationParameters& params)
{
    if (setAudioDriverType(params))
        return true;
    u32 count = 0;
    const AudioDriverEntry* table = getAudioDriverTable(count);
    u32 first = 0;
    while (first < count && u32(table[first].type) != params.driverType)
        ++first;
    for (u32 i = first + 1; i < count; ++i) {
        if (!table[i].isBuilt())
            continue;
        AudioCreationParameters fallback(params);
        fallback.driverType = table[i].type;
        if (setAudioDriverType(fallback))
            return true;
    }
    return false;
}

SoundDecoderRegistry* EngineDevice::getSoundDecoderRegistry() const
{
    return EngineServices::getInstance()->getSoundDecoderRegistry();
}

// ---- Base operations of the platform slots ----------------------------------

bool EngineDevice::setCreationParameters(const DeviceCreationParameters& params)
{
    return false;
}

bool EngineDevice::setAudioDriverType(const AudioCreationParameters& params)
{
    return false;
}

bool EngineDevice::run()
{
    return false;
}

void EngineDevice::closeDevice()
{
    logInfo("closeDevice() was called");
    closing = true;
}

TimerManager* EngineDevice::createTimerManager()
{
    return new TimerManager();
}

void EngineDevice::setWindowCaption(const core::stringw& caption) {}

bool EngineDevice::isWindowActive()
{
    return false;
}

bool EngineDevice::isWindowMinimized()
{
    return false;
}

void EngineDevice::idle() {}

bool EngineDevice::isFullscreen()
{
    return creationParameters.fullscreen;
}

bool EngineDevice::setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast)
{
    return false;
}

bool EngineDevice::getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast)
{
    return false;
}

bool EngineDevice::openURL(const core::stringc& url)
{
    return false;
}

// ---- Singleton -------------------------------------------------------------

EngineDevice* getDevice()
{
    if (deviceInstance)
        return deviceInstance;
    return createDevice(DeviceCreationParameters());
}

EngineDevice* createDevice(const DeviceCreationParameters& params)
{
    EngineDevice* device = createPlatformDevice(params);
    if (!device)
        return nullptr;
    if (params.driverType != EDT_NULL && !device->getVideoDriver()) {
        device->closeDevice();
        device->run();
        device->drop();
        return nullptr;
    }
    deviceInstance = device;
    return device;
}

// ---- The services the device creates ----------------------------------------
//
// One pair per service: the profile store, the content processors manager
// and the sound manager are made and released here.

void EngineDevice::createProfileStore()
{
    profileStore = new ProfileStore(fileSystem, settings);
}

void EngineDevice::releaseProfileStore()
{
    dropField(profileStore);
}

void EngineDevice::createContentProcessorsManager()
{
    contentProcessorsManager =
        new CContentProcessorsManager(videoDriver, fileSystem, EngineServices::getInstance()->getNodeFactory());
    // The resources library knows nothing of scenes or audio: the scene node
    // processor and the sound and sound pack processors come from those
    // libraries' own lists.
    addSceneContentProcessors(*contentProcessorsManager);
    addAudioContentProcessors(*contentProcessorsManager, audioDriver);
    addEventReceiver(contentProcessorsManager, -1);
}

void EngineDevice::releaseContentProcessorsManager()
{
    if (contentProcessorsManager)
        removeEventReceiver(contentProcessorsManager);
    dropField(contentProcessorsManager);
}

void EngineDevice::createSoundManager()
{
    soundManager = new SoundManager(audioDriver);
    addEventReceiver(soundManager, 1);
}

void EngineDevice::releaseSoundManager()
{
    if (soundManager)
        removeEventReceiver(soundManager);
    dropField(soundManager);
}

// The window devices create the cursor control with their window.
void EngineDevice::releaseCursorControl()
{
    dropField(cursorControl);
}

void EngineDevice::refreshCursorPosition()
{
    if (cursorControl)
        cursorControl->updatePosition();
}

bool EngineDevice::getCursorPosition(core::vector2d<s32>& position) const
{
    if (!cursorControl)
        return false;
    position = cursorControl->getPosition();
    return true;
}

CContentManager* EngineDevice::createContentManager()
{
    return new CContentManager(videoDriver, fileSystem, contentProcessorsManager);
}

SceneManager* EngineDevice::createSceneManager()
{
    SceneManager* manager = new SceneManager(ContentId(), nullptr, nullptr);
    manager->setHost(this);
    return manager;
}

} // namespace engine
