#pragma once
// The OpenAL audio driver's creation function. It returns the constructed
// and initialised driver (the caller owns the reference), or null after the
// driver has logged why it could not start. With params.threaded set the
// driver services its streamed sounds from its own update thread.

#include "engine/audio/IAudioDriver.h"

namespace engine {

class SoundDecoderRegistry;
class VirtualFileSystem;

IAudioDriver* createOpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                      SoundDecoderRegistry* registry);

} // namespace engine
