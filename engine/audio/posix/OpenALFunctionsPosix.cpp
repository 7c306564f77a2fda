#include "engine/audio/OpenALFunctions.h"

namespace engine {

// The library is linked: the table holds its functions' addresses.
const OpenALFunctions* getOpenALFunctions()
{
    static const OpenALFunctions table = {
        &alcOpenDevice,   &alcCloseDevice,    &alcCreateContext, &alcDestroyContext,      &alcMakeContextCurrent,
        &alcProcessContext, &alcSuspendContext, &alcGetProcAddress, &alcGetString,         &alcIsExtensionPresent,
        &alGetError,      &alGenSources,      &alDeleteSources,  &alGenBuffers,           &alDeleteBuffers,
        &alBufferData,    &alSourcei,         &alSourcef,        &alSource3f,             &alGetSourcei,
        &alSourcePlay,    &alSourceStop,      &alSourcePause,    &alSourceQueueBuffers,   &alSourceUnqueueBuffers,
        false,
    };
    return &table;
}

} // namespace engine
