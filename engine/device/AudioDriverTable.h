#pragma once
// The table of audio drivers: every audio driver type the engine knows, in
// the order of the driver chain (OpenAL, the game's choice, then the Qt
// type that no build has, and last the Null driver, which always starts).
// Each entry gives the driver type, its name, the error logged when it
// cannot be made, and how this build makes it (none where the build does
// not have it). Every device makes its audio driver from here
// (EngineDevice::createAudioDriver), and startAudioDriver falls back along
// the chain.
//
// A create function hands the caller the new driver (count 1), or null
// when the driver is not available here (no OpenAL device, say); the driver
// grabs the file system.

#include "engine/audio/IAudioDriver.h"

namespace engine {

class SoundDecoderRegistry;
class VirtualFileSystem;

using AudioDriverCreateFunction = IAudioDriver* (*)(const AudioCreationParameters& params,
                                                    VirtualFileSystem* fileSystem, SoundDecoderRegistry* registry);

struct AudioDriverEntry {
    EAudioDriverType type;
    const char* name;
    const char* failure;
    AudioDriverCreateFunction create;

    bool isBuilt() const { return create != nullptr; }
};

// The entries in chain order; count receives their number.
const AudioDriverEntry* getAudioDriverTable(u32& count);
// The entry of a driver type, null for a number the engine does not know.
const AudioDriverEntry* findAudioDriver(u32 type);

} // namespace engine
