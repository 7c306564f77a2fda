#pragma once
// SoundDecoderRegistry: the table of sound decoders (WAV, Ogg Vorbis) through
// which the audio drivers turn sound files into sample streams. The services
// hub creates the one registry and holds the only reference until process
// exit; the audio drivers grab it while they live.
//
// The decoders come with the sound subsystem; until then the registry is an
// empty table.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class SoundDecoderRegistry : public ReferenceCounted {
public:
    SoundDecoderRegistry() = default;
    ~SoundDecoderRegistry() override = default;
};

} // namespace engine
