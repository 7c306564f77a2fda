#include "engine/audio/OpenALFunctions.h"

#include <dlfcn.h>

#include <cstdlib>

namespace engine {

namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft probes ALSA, which on a machine without sound prints lines of
// its own on the standard error, and logs the failure once more itself; the
// driver says in its own log what came of the probe. ALSA's messages are
// passed over (its library stays loaded, with the handler set), and OpenAL
// Soft's log is off unless ALSOFT_LOGLEVEL asks for it.
bool quietenTheSoundLibraries()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&ignoreAlsaError);
    }
    return true;
}

} // namespace

// The library is linked: the table holds its functions' addresses.
const OpenALFunctions* getOpenALFunctions()
{
    static const bool quiet = quietenTheSoundLibraries();
    (void)quiet;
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
