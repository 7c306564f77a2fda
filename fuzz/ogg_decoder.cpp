// Decodes arbitrary bytes as an Ogg Vorbis file: a stream the decoder hands
// out reads at most its length, and reads again after a rewind. Reading
// stops after a bounded number of blocks, since a damaged file may claim a
// length of hours.

#include "engine/audio/decoders/OggSoundStream.h"

#include "fuzz/FuzzSupport.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"fuzz.ogg");
    OggSoundDecoderFactory factory;
    const bool accepted = factory.canDecode(input.file.get());
    input.file->seek(0);
    RefPtr<SoundStream> stream(factory.create(input.file.get(), ContentId()));
    if (!stream)
        return 0;
    if (!accepted || stream->getChannels() < 1 || stream->getChannels() > 2)
        __builtin_trap();
    u8 block[8192];
    const u32 frames = sizeof(block) / stream->getBytesPerFrame();
    for (int pass = 0; pass < 2; ++pass) {
        uint64_t total = 0;
        for (int blocks = 0; blocks < 256; ++blocks) {
            const u32 got = stream->read(block, frames);
            if (got > frames)
                __builtin_trap();
            if (got == 0)
                break;
            total += got;
        }
        if (total > stream->getLength() && stream->getLength() != 0xFFFFFFFFu)
            __builtin_trap();
        if (!stream->rewind())
            break;
    }
    return 0;
}
