#pragma once
// OpenALFunctions: the OpenAL entry points that the OpenAL driver and its
// sounds call, gathered in one table so that every platform reaches them the
// same way. On Linux the table holds the addresses of the linked library's
// functions; on Windows the system's OpenAL32.dll is loaded at run time and
// the table is filled through GetProcAddress.
//
// getOpenALFunctions loads the table on its first call (thread-safe) and
// keeps it until process exit; null when the library or one of its entry
// points is missing (the reason is logged once: a missing library at the
// information level, since many systems have none, a missing entry point
// at the error level).

#include "engine/core/Types.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace engine {

struct OpenALFunctions {
    LPALCOPENDEVICE alcOpenDevice;
    LPALCCLOSEDEVICE alcCloseDevice;
    LPALCCREATECONTEXT alcCreateContext;
    LPALCDESTROYCONTEXT alcDestroyContext;
    LPALCMAKECONTEXTCURRENT alcMakeContextCurrent;
    LPALCPROCESSCONTEXT alcProcessContext;
    LPALCSUSPENDCONTEXT alcSuspendContext;
    LPALCGETPROCADDRESS alcGetProcAddress;
    LPALCGETSTRING alcGetString;
    LPALCISEXTENSIONPRESENT alcIsExtensionPresent;
    LPALGETERROR alGetError;
    LPALGENSOURCES alGenSources;
    LPALDELETESOURCES alDeleteSources;
    LPALGENBUFFERS alGenBuffers;
    LPALDELETEBUFFERS alDeleteBuffers;
    LPALBUFFERDATA alBufferData;
    LPALSOURCEI alSourcei;
    LPALSOURCEF alSourcef;
    LPALSOURCE3F alSource3f;
    LPALGETSOURCEI alGetSourcei;
    LPALSOURCEPLAY alSourcePlay;
    LPALSOURCESTOP alSourceStop;
    LPALSOURCEPAUSE alSourcePause;
    LPALSOURCEQUEUEBUFFERS alSourceQueueBuffers;
    LPALSOURCEUNQUEUEBUFFERS alSourceUnqueueBuffers;

    // Whether this platform's OpenAL is expected to offer the device named
    // "Generic Software": where it is, its absence is an error; OpenAL Soft
    // has no such device and its default device is the normal choice.
    bool genericSoftwareDeviceExpected;
};

const OpenALFunctions* getOpenALFunctions();

} // namespace engine
