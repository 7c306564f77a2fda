#pragma once
// The content processors of the audio library:
// - CSoundProcessor ("isnd", priority 1): asks its audio driver to create the
//   sound of a file. It follows the device's audio driver through the driver
//   events and, when the driver is about to be released, lets go of every
//   cached sound, so that later requests load them anew through the new one.
// - CSoundPackProcessor ("sndp"): reads a sound pack file; the sound file
//   names inside it are relative to the pack. Saving writes nothing.
//
// addAudioContentProcessors is the audio library's registration list: the
// processors manager of the resources library knows nothing of audio, so
// whoever makes a manager and links audio (the device) adds them after the
// standard ones, over its current audio driver; the sound processor follows
// the device's driver from then on.

#include "engine/resources/IContentProcessor.h"

namespace engine {

class CContentProcessorsManager;
class IAudioDriver;
class VirtualFileSystem;

class CSoundProcessor : public IContentProcessor {
public:
    // Grabs the driver (may be null: nothing loads then).
    explicit CSoundProcessor(IAudioDriver* driver);
    ~CSoundProcessor() override;

    s32 getPriority() const override { return 1; }
    u32 getContentType() const override { return ECT_SOUND; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    void onContentEvent(CEvent* event, ContentMap& items) override;
    bool onAudioDriverReleased(CEventDeviceAudioDriverReleasing* event) override;
    bool onAudioDriverCreated(CEventDeviceAudioDriverCreated* event) override;

    IAudioDriver* getAudioDriver() const { return audioDriver; }

private:
    IAudioDriver* audioDriver;
};

class CSoundPackProcessor : public IContentProcessor {
public:
    // Grabs the file system (may be null: nothing loads then).
    explicit CSoundPackProcessor(VirtualFileSystem* fileSystem);
    ~CSoundPackProcessor() override;

    u32 getContentType() const override { return ECT_SOUND_PACK; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option) override { return true; }

private:
    VirtualFileSystem* fileSystem;
};

// driver may be null: sounds do not load until a driver is announced.
void addAudioContentProcessors(CContentProcessorsManager& manager, IAudioDriver* driver);

} // namespace engine
