#pragma once
// ISoundSource: a playable sound, content of type "isnd" that the content
// manager loads by file name through the audio driver and that sound cues
// play, stop, pause and fade. Sounds handle no events.
//
// clone is the content item's copy (createInstance): a new source for the
// same sound with the same volume and loop flag, owned by the caller.
// States: 0 stopped or never started, 1 paused, 2 playing. Volume is the
// OpenAL gain (1.0 unchanged).
//
// SoundSource is the common base of the OpenAL sounds: the content key and
// the content flags, and the content type "isnd".

#include "engine/resources/IContent.h"

namespace engine {

enum ESoundSourceState : s32 {
    ESSS_STOPPED = 0,
    ESSS_PAUSED = 1,
    ESSS_PLAYING = 2,
};

class ISoundSource : public IContent {
public:
    using IContent::IContent;

    IContent* createInstance() override { return clone(); }

    virtual ISoundSource* clone() = 0;
    u32 getContentType() const override { return ECT_SOUND; }
    virtual s32 getState() = 0;
    // Starts from the beginning; false when the sound cannot play.
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual f32 getVolume() const = 0;
    virtual void setVolume(f32 volume) = 0;
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool loop) = 0;
};

class SoundSource : public ISoundSource {
public:
    using ISoundSource::ISoundSource;
};

} // namespace engine
