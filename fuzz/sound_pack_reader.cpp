// Reads arbitrary bytes as a sound pack file through its content processor,
// registers its cues and plays and stops each one. Sound files are found
// nowhere, so no disk file is read.

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"

#include "fuzz/FuzzSupport.h"

using namespace engine;

namespace {

class NoFiles : public VirtualFileSystem {
public:
    IReadFile* createAndOpenFile(const core::stringw&) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static NoFiles* files = new NoFiles;
    static NullAudioDriver* driver = new NullAudioDriver(AudioCreationParameters(), files, nullptr);
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(nullptr, files, nullptr));
    addAudioContentProcessors(*processors, driver);
    RefPtr<CContentManager> content(new CContentManager(nullptr, files, processors.get()));

    enginefuzz::InputFile input(data, size, L"sounds/SoundPack.xml");
    RefPtr<IContent> item(content->getContentFromFile(ECT_SOUND_PACK, input.file.get()));
    SoundPack* pack = dynamic_cast<SoundPack*>(item.get());
    if (!pack)
        return 0;
    if (content->getDirectoryDepth() != 1 || driver->getStreamingThreshold() != NullAudioDriver::DefaultStreamingThreshold)
        __builtin_trap();
    RefPtr<SoundManager> manager(new SoundManager(driver));
    pack->registerCues(*manager);
    for (u32 i = 0; i < pack->getCueCount(); ++i) {
        SoundCue* cue = pack->getCue(i);
        manager->playCue(cue->getName(), false, 0);
        manager->stopCue(cue->getName(), 0);
    }
    return 0;
}
