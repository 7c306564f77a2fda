/*
 * Creates the sound decoder registry, its tables already filled, and passes it to the hub.
 */
#include "engine/audio/decoders/SoundDecoderServices.h"

#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/core/EngineServices.h"

namespace engine {

void registerSoundDecoderServices(EngineServices& hub)
{
    hub.adoptSoundDecoderRegistry(new SoundDecoderRegistry);
}

} // namespace engine
