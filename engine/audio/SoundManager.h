#pragma once
// SoundManager: the one place through which the program plays sounds. It
// keeps the registered sound cues by name id, the settings of the sound
// groups, and the playing cue instances in the order they were started,
// which it advances on every frame update and lets go once silent.
//
// Group -1 holds the cues that name no group; its volume is also the master
// volume of every cue. A group's record is made with the defaults on first
// use. At a group's instance limit the overflow policy decides: 0 refuses
// the new instance, 1 fades the oldest out (the group's default fade-out)
// and starts the new one, any other value starts it anyway. Fades in ms.
//
// Ownership: the audio driver is grabbed and follows the device's driver
// events; each registered cue and each playing instance holds one reference.
// The manager plays nothing through the driver itself: cues reach it through
// their sounds. Every event handler returns false. Main thread only.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"

namespace engine {

class IAudioDriver;
class SoundCue;

enum ESoundOverflowPolicy : s32 {
    ESOP_REFUSE = 0,
    ESOP_STOP_OLDEST = 1,
};

struct SoundGroupSettings {
    s32 overflowPolicy = ESOP_REFUSE;
    s32 defaultFadeOutMs = 0;
    s32 defaultFadeInMs = 0;
    // 0: no limit.
    u32 maxInstances = 0;
    f32 volume = 1.0f;
    // New and current instances of the group are paused.
    bool paused = false;
};

class SoundManager : public EventReceiver {
public:
    static const s32 MasterGroup = -1;

    explicit SoundManager(IAudioDriver* driver);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    // A new instance of the cue, or null (not registered, skipped because it
    // plays, refused, or no sound could start). fadeInMs 0 takes the group's
    // default, a negative value means none. No reference for the caller.
    SoundCue* playCue(const NameId& name, bool skipIfPlaying, s32 fadeInMs);
    // Stops the oldest playing instance of the cue; fadeOutMs 0 takes the
    // group's default.
    void stopCue(const NameId& name, s32 fadeOutMs);
    // Any instance, fading, paused or sounding.
    bool isCuePlaying(const NameId& name) const;
    // Stops every instance of the group (-1: all) at once.
    void stopGroup(s32 group);
    // For a group other than -1 the group's record keeps the flag too.
    void setGroupPaused(bool paused, s32 group);
    void setGroupVolume(f32 volume, s32 group);
    f32 getGroupVolume(s32 group);
    SoundGroupSettings& getGroup(s32 group);

    // Registers the cue under its name; false (nothing changed) for a null
    // cue or a name already registered.
    bool addCue(SoundCue* cue);
    SoundCue* findCue(const NameId& name) const;
    u32 getCueCount() const { return cues.size(); }

    // The admission of a new instance of the cue.
    bool canPlay(const SoundCue& cue);
    // Takes a reference and appends to the playing list.
    void addPlaying(SoundCue* instance);
    u32 getPlayingCount() const { return playing.size(); }
    SoundCue* getPlaying(u32 index) const { return index < playing.size() ? playing[index] : nullptr; }

    IAudioDriver* getAudioDriver() const { return audioDriver; }

    virtual bool onUpdate(CEventSystemFlowUpdate* event);
    virtual bool onAudioDriverReleasing(CEventDeviceAudioDriverReleasing* event);
    virtual bool onAudioDriverCreated(CEventDeviceAudioDriverCreated* event);

    // 17 -> onUpdate, 12 and 13 -> the driver handlers.
    static const EventMap& getEventMap();

private:
    IAudioDriver* audioDriver;
    TreeMap<s32, SoundGroupSettings> groups;
    TreeMap<NameId, SoundCue*> cues;
    core::array<SoundCue*> playing;
};

} // namespace engine
