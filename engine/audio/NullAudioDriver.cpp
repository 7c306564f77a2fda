#include "engine/audio/NullAudioDriver.h"

#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/core/IReadFile.h"
#include "engine/core/VirtualFileSystem.h"

#include <typeinfo>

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

ISoundSource* NullAudioDriver::createSound(const core::stringw& fileName, const ContentId& key)
{
    IReadFile* file = fileSystem ? fileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file)
        return nullptr;
    ISoundSource* sound = createSound(file, key);
    file->drop();
    return sound;
}

core::stringc NullAudioDriver::getName() const
{
    return "Null audio device";
}

bool isNullAudioDriver(const IAudioDriver* driver)
{
    return driver && typeid(*driver) == typeid(NullAudioDriver);
}

} // namespace engine
