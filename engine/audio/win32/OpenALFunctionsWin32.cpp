#include "engine/audio/OpenALFunctions.h"

#include "engine/core/Logger.h"

#include <windows.h>

namespace engine {

namespace {

template <class Pointer>
bool resolve(HMODULE library, const char* name, Pointer& out)
{
    out = reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!out)
        logError(core::stringc("OpenAL32.dll has no entry point ") + name);
    return out != nullptr;
}

// The system's OpenAL32.dll, loaded once and kept until process exit.
const OpenALFunctions* loadTable()
{
    static OpenALFunctions table;
    HMODULE library = LoadLibraryW(L"OpenAL32.dll");
    if (!library) {
        // Many systems have no OpenAL: the audio driver's fallback says so.
        logInfo("OpenAL32.dll could not be loaded");
        return nullptr;
    }
    bool ok = true;
    ok &= resolve(library, "alcOpenDevice", table.alcOpenDevice);
    ok &= resolve(library, "alcCloseDevice", table.alcCloseDevice);
    ok &= resolve(library, "alcCreateContext", table.alcCreateContext);
    ok &= resolve(library, "alcDestroyContext", table.alcDestroyContext);
    ok &= resolve(library, "alcMakeContextCurrent", table.alcMakeContextCurrent);
    ok &= resolve(library, "alcProcessContext", table.alcProcessContext);
    ok &= resolve(library, "alcSuspendContext", table.alcSuspendContext);
    ok &= resolve(library, "alcGetProcAddress", table.alcGetProcAddress);
    ok &= resolve(library, "alcGetString", table.alcGetString);
    ok &= resolve(library, "alcIsExtensionPresent", table.alcIsExtensionPresent);
    ok &= resolve(library, "alGetError", table.alGetError);
    ok &= resolve(library, "alGenSources", table.alGenSources);
    ok &= resolve(library, "alDeleteSources", table.alDeleteSources);
    ok &= resolve(library, "alGenBuffers", table.alGenBuffers);
    ok &= resolve(library, "alDeleteBuffers", table.alDeleteBuffers);
    ok &= resolve(library, "alBufferData", table.alBufferData);
    ok &= resolve(library, "alSourcei", table.alSourcei);
    ok &= resolve(library, "alSourcef", table.alSourcef);
    ok &= resolve(library, "alSource3f", table.alSource3f);
    ok &= resolve(library, "alGetSourcei", table.alGetSourcei);
    ok &= resolve(library, "alSourcePlay", table.alSourcePlay);
    ok &= resolve(library, "alSourceStop", table.alSourceStop);
    ok &= resolve(library, "alSourcePause", table.alSourcePause);
    ok &= resolve(library, "alSourceQueueBuffers", table.alSourceQueueBuffers);
    ok &= resolve(library, "alSourceUnqueueBuffers", table.alSourceUnqueueBuffers);
    table.genericSoftwareDeviceExpected = true;
    if (!ok) {
        FreeLibrary(library);
        return nullptr;
    }
    return &table;
}

} // namespace

const OpenALFunctions* getOpenALFunctions()
{
    static const OpenALFunctions* const table = loadTable();
    return table;
}

} // namespace engine
