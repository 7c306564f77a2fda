#pragma once
// CEventSoundCueFinished (EET_SOUND_CUE_FINISHED, category EEC_SOUND, kinds EET_SOUND and EET_ROOT): the sound
// manager offers it to a playing cue instance whose sound has ended, just
// before it lets the instance go. The instance is not a counted reference of
// the event.

#include "engine/core/Event.h"

namespace engine {

class SoundCue;

enum ESoundEventType : u32 {
    EET_SOUND_CUE_FINISHED = 86,
};

class CEventSoundCueFinished : public EventType<CEvent, EET_SOUND_CUE_FINISHED, EET_SOUND> {
public:
    explicit CEventSoundCueFinished(SoundCue* instance) : EventType(EEC_SOUND), cue(instance) {}
    SoundCue* getCue() const { return cue; }

private:
    SoundCue* cue;
};

} // namespace engine
