#pragma once
// EngineDevice: the process-wide owner of the engine's services and the
// source of its frame rhythm. getDevice reaches the one device from
// everywhere; the first call creates it on the null drivers, without a
// window. The concrete devices (one per platform, and a headless one for
// the null video driver) derive from this class; they create the window and
// the drivers and implement run.
//
// Ownership: every service field is a counted reference owned by the
// device and released in the destructor. Receivers are not grabbed: whoever
// adds one removes it before it dies. The create... operations hand the
// caller the new object (count 1); the caller registers it as a receiver if
// it wants events.
//
// Receivers stand in ascending priority; the list is heap-sorted again after
// every insertion, so receivers of equal priority end up in the order the
// heap sort leaves them in. Dispatch walks a copy of the list, skips
// receivers removed meanwhile and those whose event mask misses the event's
// category, and stops at the first receiver that handles the event.
//
// The frame step (tick) turns the timer's virtual milliseconds into update
// events (CEventSystemFlowUpdate, at most one per minimum interval; lag beyond maxLag is
// dropped, a backlog is caught up in fixed steps) followed by one render
// event (CEventSystemFlowRender). Defaults: minimum update interval 5 ms, update step 15 ms.
//
// The device is the scene host (ISceneHost) of the scene managers it makes:
// their scenes' timer managers are its receivers, and they read its cursor,
// sound manager and clock.

#include "engine/audio/IAudioDriver.h"
#include "engine/core/EventReceiver.h"
#include "engine/device/FramePacer.h"
#include "engine/core/TimerClock.h"
#include "engine/scene/SceneHost.h"
#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class CContentManager;
class CContentProcessorsManager;
class CursorControl;
class IVideoDriver;
class ProfileStore;
class Properties;
class SceneManager;
class SoundDecoderRegistry;
class SoundManager;
class SystemServices;
class Timer;
class TimerManager;
class VideoModeList;
class VirtualFileSystem;
struct VideoDriverTarget;

class EngineDevice : public EventReceiver, public ISceneHost {
public:
    ~EngineDevice() override;

    // Dispatch to the receivers (the device's own onEvent takes nothing).
    bool routeToChildren(u32 phase, CEvent* event) override;
    // Copies the head of the parameters and recreates the video driver.
    virtual bool setCreationParameters(const DeviceCreationParameters& params);
    // setCreationParameters; when the parameters' video driver cannot be
    // made, the drivers after it in the table of video drivers that this
    // build has (the Null driver aside) are tried in turn, each fallback
    // logged, until one starts. A driver this build does not have is passed
    // over quietly: the chain starts at the next one it has. False when
    // none started.
    bool startVideoDriver(const DeviceCreationParameters& params);
    // Replaces the audio driver by one of the given type.
    virtual bool setAudioDriverType(const AudioCreationParameters& params);
    // setAudioDriverType; when the parameters' audio driver cannot be made,
    // the drivers after it in the table of audio drivers that this build
    // has are tried in turn (the Null driver last), until one starts. False
    // when none did (as for a type the engine does not know).
    bool startAudioDriver(const AudioCreationParameters& params);
    // One pass of the main loop; false once the device has been closed.
    virtual bool run();
    virtual void closeDevice();
    // False for a null receiver or one already in the list (its priority is
    // not changed).
    bool addEventReceiver(EventReceiver* receiver, s32 priority) override;
    // Removes the first entry of the receiver; the others keep their order.
    void removeEventReceiver(EventReceiver* receiver) override;
    virtual CContentManager* createContentManager();
    virtual SceneManager* createSceneManager();
    TimerManager* createTimerManager() override;
    // The cursor control's position; false without one.
    bool getCursorPosition(core::vector2d<s32>& position) const override;
    virtual void setWindowCaption(const core::stringw& caption);
    virtual bool isWindowActive();
    virtual bool isWindowMinimized();
    virtual void idle();
    virtual bool isFullscreen();
    // Gammas per channel; brightness and contrast relative, 0 neutral.
    virtual bool setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast);
    virtual bool getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast);
    virtual bool openURL(const core::stringc& url);

    bool dispatchEvent(u32 phase, CEvent* event) { return routeToChildren(phase, event); }

    // 0 is stored as 1.
    void setMinUpdateInterval(u32 ms) { minUpdateInterval = ms == 0 ? 1 : ms; }
    u32 getMinUpdateInterval() const { return minUpdateInterval; }
    // 0 is stored as 1.
    void setUpdateStep(u32 ms) { updateStep = ms == 0 ? 1 : ms; }
    u32 getUpdateStep() const { return updateStep; }

    const DeviceCreationParameters& getCreationParameters() const { return creationParameters; }
    Properties* getSettings() const { return settings; }
    VirtualFileSystem* getFileSystem() const { return fileSystem; }
    Timer* getTimer() const override { return timer; }
    CursorControl* getCursorControl() const { return cursorControl; }
    SystemServices* getSystemServices() const { return systemServices; }
    CContentProcessorsManager* getContentProcessorsManager() const { return contentProcessorsManager; }
    VideoModeList* getVideoModeList() const { return videoModeList; }
    IVideoDriver* getVideoDriver() const { return videoDriver; }
    SoundManager* getSoundManager() const override { return soundManager; }
    IAudioDriver* getAudioDriver() const { return audioDriver; }
    ProfileStore* getProfileStore() const { return profileStore; }

    u32 getReceiverCount() const { return receivers.size(); }
    // The receiver list in dispatch order; null and 0 past its end.
    EventReceiver* getReceiver(u32 index) const
    {
        return index < receivers.size() ? receivers[index].receiver : nullptr;
    }
    s32 getReceiverPriority(u32 index) const { return index < receivers.size() ? receivers[index].priority : 0; }

protected:
    // Reads time from the platform's clock unless given another.
    explicit EngineDevice(const DeviceCreationParameters& params,
                          const TimerClockFunctions& clock = getPlatformTimerClock());

    // Offers an event that the device made: its own onEvent, then the
    // receivers in phase 1. The caller keeps its reference.
    bool postEvent(CEvent* event);

    // The frame step. Without update and renderAlways the timer stops and
    // nothing is sent; with renderAlways alone only a render is sent.
    void tick(bool update, bool renderAlways, u32 minInterval, u32 step, u32 maxLag);

    // The services that stand on the drivers: the profile store, the content
    // processors manager (priority -1), the sound manager (priority 1); then
    // the frame step starts from the timer's current time.
    void createSubsystems();

    // Creates the audio driver of creationParameters' audio type from the
    // table of audio drivers (AudioDriverTable.h), or logs the table's
    // error; on success logs its name, announces it (CEventDeviceAudioDriverCreated) and
    // registers it at priority 1.
    bool createAudioDriver();
    // Stores the audio parameters, announces the release of the current
    // driver (CEventDeviceAudioDriverReleasing), unregisters and drops it, then createAudioDriver.
    bool replaceAudioDriver(const AudioCreationParameters& params);

    // Makes the video driver of creationParameters.driverType from the
    // table of video drivers (VideoDriverTable.h) over what
    // prepareVideoDriver made ready, gives it the device's timer and
    // announces it; false, with the table's error, when it cannot be made.
    bool createVideoDriver();
    // While set, the drivers made are stand-ins, whose "Using ..." lines are
    // debug lines: a window device made for the Null driver holds Null
    // drivers in the place of the ones the program starts next.
    bool makingStandInDrivers = false;
    // Set by closeDevice: no render is sent after it.
    bool closing = false;
    // The device's part in making a driver of the type: its window in the
    // target's parameters, and for OpenGL the window's context. False when
    // this device cannot give the driver what it needs.
    virtual bool prepareVideoDriver(EDriverType type, VideoDriverTarget& target);
    // After a driver was made over target.
    virtual void videoDriverCreated(const VideoDriverTarget& target) {}
    // Announces a new video driver (CEventDeviceVideoDriverCreated).
    void announceVideoDriver();
    // Announces the release of the video driver (CEventDeviceVideoDriverReleasing), then drops it.
    void dropVideoDriver();

    // Stop and start the timer at most once each way. The timer's stops
    // nest, so the device keeps its own note of whether it stopped it.
    void stopTimer();
    void startTimer();
    bool isTimerStopped() const { return timerStopped; }

    // The services hub's registry, which the audio drivers receive.
    SoundDecoderRegistry* getSoundDecoderRegistry() const;

    // After a frame step: the microseconds to sleep before the next, so
    // that frames keep to the display's refresh while VSync is asked for
    // but the swaps do not wait for it (FramePacer); 0 when no frame was
    // drawn since the last call, with VSync off or on the Null driver.
    u64 takeFramePause();
    // The refresh rate of the window's display in hertz, 0 when unknown.
    virtual u32 getDisplayRefreshRate() const { return 0; }

    DeviceCreationParameters creationParameters;
    // "PublisherName", "TitleName", "TitleCaption" (wide texts).
    Properties* settings = nullptr;
    VirtualFileSystem* fileSystem = nullptr;
    Timer* timer = nullptr;
    CursorControl* cursorControl = nullptr;
    SystemServices* systemServices = nullptr;
    CContentProcessorsManager* contentProcessorsManager = nullptr;
    VideoModeList* videoModeList = nullptr;
    IVideoDriver* videoDriver = nullptr;
    SoundManager* soundManager = nullptr;
    IAudioDriver* audioDriver = nullptr;
    ProfileStore* profileStore = nullptr;
    u32 minUpdateInterval = 5;
    u32 updateStep = 15;
    // The virtual time up to which updates were sent.
    u32 lastUpdateTime = 0;
    // The window was adopted from creationParameters.windowHandle.
    bool externalWindow = false;

public:
    // Set by the game while it shows its logos and loading screens: an
    // inactive window then keeps rendering and updating in 200 ms steps.
    bool runWhileInactive = false;

private:
    struct ReceiverEntry {
        EventReceiver* receiver;
        s32 priority;
        bool operator<(const ReceiverEntry& other) const { return priority < other.priority; }
    };

    s32 findReceiver(const EventReceiver* receiver) const;
    void postUpdate(u32 elapsedMs);
    void postRender();

    // One pair per service the device creates; each fills or releases its
    // field.
    void createProfileStore();
    void releaseProfileStore();
    void createContentProcessorsManager();
    void releaseContentProcessorsManager();
    void createSoundManager();
    void releaseSoundManager();
    void releaseCursorControl();
    void refreshCursorPosition();

    core::array<ReceiverEntry> receivers;
    bool timerStopped = false;
    FramePacer framePacer;
    u32 framesRendered = 0;
    u32 framesPaced = 0;
    bool pacingLogged = false;
};

// The device singleton; the first call creates it with the default
// parameters (null drivers, no window). Null when that failed.
EngineDevice* getDevice();

// Creates a device of the platform for the parameters and makes it the
// singleton. Null, with the singleton unchanged, when a real video driver
// was asked for and none could be created.
EngineDevice* createDevice(const DeviceCreationParameters& params);

} // namespace engine
