#pragma once
// NullAudioDriver: the audio driver that plays nothing. The device starts
// with it and falls back to it; it cannot fail. It creates no sounds, is
// never active and ignores the update event. createSound by file name opens
// the file through the file system and hands it to createSound by file, which
// the OpenAL driver overrides. It holds a reference to the
// file system and to the sound decoder registry it was created with (either
// may be null). Streaming threshold: 0x40000 bytes.

#include "engine/audio/IAudioDriver.h"

namespace engine {

class SoundDecoderRegistry;
class VirtualFileSystem;

class NullAudioDriver : public IAudioDriver {
public:
    NullAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs, SoundDecoderRegistry* registry);
    ~NullAudioDriver() override;

    void setActive(bool active) override {}
    bool isActive() const override { return false; }
    void setStreamingThreshold(u32 bytes) override { streamingThreshold = bytes; }
    u32 getStreamingThreshold() const override { return streamingThreshold; }
    ISoundSource* createSound(IReadFile* file, const ContentId& key) override { return nullptr; }
    ISoundSource* createSound(const core::stringw& fileName, const ContentId& key) override;
    core::stringc getName() const override;
    bool onUpdate(CEventSystemFlowUpdate* event) override { return false; }

    VirtualFileSystem* getFileSystem() const { return fileSystem; }
    SoundDecoderRegistry* getSoundDecoderRegistry() const { return soundDecoders; }

    static const u32 DefaultStreamingThreshold = 0x40000;

protected:
    VirtualFileSystem* fileSystem;
    SoundDecoderRegistry* soundDecoders;
    u32 streamingThreshold = DefaultStreamingThreshold;
};

// Whether the driver is the Null driver itself, which creates no sounds
// (the drivers built on it create theirs).
bool isNullAudioDriver(const IAudioDriver* driver);

} // namespace engine
