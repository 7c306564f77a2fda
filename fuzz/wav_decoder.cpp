// Decodes arbitrary bytes as a WAV file: every frame the stream reports is
// read, twice (after a rewind), and never more than its length.

#include "engine/audio/decoders/WavSoundStream.h"

#include "fuzz/FuzzSupport.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"fuzz.wav");
    RefPtr<WavSoundStream> stream(new WavSoundStream(input.file.get()));
    if (stream->getLength() == 0)
        return 0;
    if (stream->getFormat() < ESSF_MONO8 || stream->getFormat() > ESSF_STEREO16)
        __builtin_trap();
    const WavDescription& d = stream->getDescription();
    // The samples lie inside the file.
    if (d.dataPosition <= 0 || uint64_t(d.dataPosition) + d.dataSize > size)
        __builtin_trap();
    u8 block[4096];
    const u32 frames = sizeof(block) / stream->getBytesPerFrame();
    for (int pass = 0; pass < 2; ++pass) {
        if (!stream->rewind())
            __builtin_trap();
        uint64_t total = 0;
        while (u32 got = stream->read(block, frames)) {
            if (got > frames)
                __builtin_trap();
            total += got;
        }
        if (total != stream->getLength())
            __builtin_trap();
    }
    return 0;
}
