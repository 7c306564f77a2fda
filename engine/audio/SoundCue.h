#pragma once
// SoundCue: a named sound event of the game ("ButtonClick", "MenuMusic"):
// one or more sounds, a group, a volume and a loop flag, read from a sound
// pack. A cue registered with the SoundManager is a prototype; every play
// makes a playing instance, a copy with clones of the prototype's sounds,
// which picks one sound, fades in and out, follows the end of its sound and
// moves on to another sound when it loops.
//
// The effective volume is volume x master volume x group volume (the group
// factor only for a cue of a group other than -1); without a manager it is
// the volume alone. Fades are in milliseconds of frame updates and keep
// running while the cue is paused.
//
// Ownership: the cue holds one reference to each of its sounds; its manager
// is a plain pointer, set while the manager keeps the cue. play hands no
// reference to the caller: the manager's playing list holds the instance.
// Main thread only.

#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"

namespace engine {

class CContentManager;
class ISoundSource;
class SoundManager;
class XmlReader;

enum ESoundCueFade : s32 {
    ESCF_NONE = 0,
    ESCF_IN = 1,
    ESCF_OUT = 2,
};

// What a cue's "StreamingType" asks of its sounds' loading.
enum ESoundCueStreaming : s32 {
    ESCS_THRESHOLD = 0,
    ESCS_ALWAYS = 1,
    ESCS_NEVER = 2,
};

class SoundCue : public EventReceiver {
public:
    // An instance must have sounded this long before a fade-out is honoured.
    static const u32 MinimumSoundedForFadeMs = 50;

    explicit SoundCue(const NameId& name);
    ~SoundCue() override;
    SoundCue(const SoundCue&) = delete;
    SoundCue& operator=(const SoundCue&) = delete;

    // Handles no event itself; its pre- and post-handlers hear the finished
    // event of the instance.
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    // Reads the attributes of the current "SoundCue" element and its
    // "Sound" children up to its end; sounds are loaded as "isnd" content
    // relative to the file being read. On the Null audio driver, which
    // creates no sounds, none is asked for: the result is the number of
    // sounds left out so (0 on any other driver).
    u32 loadXml(XmlReader& reader, CContentManager* manager);

    // On a prototype: a new playing instance, or null.
    SoundCue* play(s32 fadeInMs);
    // On an instance: fades out over fadeOutMs or stops at once.
    void stop(s32 fadeOutMs);
    void setPaused(bool paused);
    // 0 no current sound, 1 its sound is paused, 2 otherwise.
    s32 getState();
    // Advances fades and follows the end of the current sound.
    void update(u32 dtMs);
    // Computes the effective volume and sets it on every sound.
    void updateVolume();

    // Appends a sound (grabbed); ignores null.
    void addSound(ISoundSource* sound);

    SoundManager* getOwner() const { return owner; }
    void setOwner(SoundManager* manager) { owner = manager; }
    const NameId& getName() const { return name; }
    s32 getGroup() const { return group; }
    void setGroup(s32 id) { group = id; }
    f32 getVolume() const { return volume; }
    void setVolume(f32 value) { volume = value; }
    f32 getEffectiveVolume() const { return effectiveVolume; }
    bool isLooping() const { return loop; }
    void setLooping(bool value) { loop = value; }
    u32 getElapsed() const { return elapsed; }
    s32 getFadeState() const { return fadeState; }
    s32 getFadePosition() const { return fadePosition; }
    s32 getFadeLength() const { return fadeLength; }
    u32 getSoundCount() const { return sounds.size(); }
    ISoundSource* getSound(u32 index) const { return index < sounds.size() ? sounds[index] : nullptr; }
    s32 getCurrentIndex() const { return current; }
    ISoundSource* getCurrentSound() const { return current >= 0 ? sounds[u32(current)] : nullptr; }

private:
    f32 computeEffectiveVolume() const;
    // Picks a sound (never the one that just ended when there is a choice)
    // and starts it; false when there is none or it cannot start.
    bool pickAndPlay();

    SoundManager* owner = nullptr;
    NameId name;
    s32 group = -1;
    f32 volume = 1.0f;
    f32 effectiveVolume = 1.0f;
    bool loop = false;
    u32 elapsed = 0;
    s32 fadeState = ESCF_NONE;
    s32 fadePosition = 0;
    s32 fadeLength = 0;
    core::array<ISoundSource*> sounds;
    s32 current = -1;
};

} // namespace engine
