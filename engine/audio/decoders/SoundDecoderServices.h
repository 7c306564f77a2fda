#pragma once
// The registration list of engine_audio_decoders: what the library adds to
// the services hub. Every program that links the library hands it to the
// hub at start-up (engine_library_services in engine/CMakeLists.txt), so
// the hub runs it wherever and whenever it is made; nothing else calls it.

namespace engine {

class EngineServices;

// The sound decoder registry, which the hub holds from then on.
void registerSoundDecoderServices(EngineServices& hub);

} // namespace engine
