#include "engine/device/AudioDriverTable.h"

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/OpenALAudioDriver.h"

namespace engine {

namespace {

IAudioDriver* makeNull(const AudioCreationParameters& params, VirtualFileSystem* fileSystem,
                       SoundDecoderRegistry* registry)
{
    return new NullAudioDriver(params, fileSystem, registry);
}

} // namespace

const AudioDriverEntry* getAudioDriverTable(u32& count)
{
    static const AudioDriverEntry table[] = {
        {EADT_OPENAL, "OpenAL", "Could not create the OpenAL audio driver.", &createOpenALAudioDriver},
        {EADT_QT, "Qt", "Qt Audio Driver was not compiled into this dll. Try another one.", nullptr},
        {EADT_NULL, "Null", "Could not create the Null audio driver.", &makeNull},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

const AudioDriverEntry* findAudioDriver(u32 type)
{
    u32 count = 0;
    const AudioDriverEntry* table = getAudioDriverTable(count);
    for (u32 i = 0; i < count; ++i) {
        if (u32(table[i].type) == type)
            return &table[i];
    }
    return nullptr;
}

} // namespace engine
