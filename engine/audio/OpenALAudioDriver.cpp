#include "engine/audio/OpenALAudioDriver.h"

namespace engine {

// OpenAL output is not built yet: no driver is available, and the device
// falls back to another type.
IAudioDriver* createOpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                      SoundDecoderRegistry* registry)
{
    return nullptr;
}

} // namespace engine
