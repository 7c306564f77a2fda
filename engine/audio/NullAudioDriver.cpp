#include "engine/audio/NullAudioDriver.h"

#include "engine/audio/SoundDecoderRegistry.h"
#include "engine/core/VirtualFileSystem.h"

namespace engine {

NullAudioDriver::NullAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                 SoundDecoderRegistry* registry)
    : fileSystem(fs), soundDecoders(registry)
{
    if (fileSystem)
        fileSystem->grab();
    if (soundDecoders)
        soundDecoders->grab();
}

NullAudioDriver::~NullAudioDriver()
{
    if (fileSystem)
        fileSystem->drop();
    if (soundDecoders)
        soundDecoders->drop();
}

core::stringc NullAudioDriver::getName() const
{
    return "Null audio device";
}

} // namespace engine
