#pragma once
// The Ogg Vorbis decoder: OggSoundStream decodes through libvorbisfile,
// which reads the engine's file through callbacks (read, seek, tell; close
// does nothing, the stream releases the file itself). Streams of one or two
// channels decode to signed 16-bit little-endian samples; others are
// refused. The length counts the frames of every chained bitstream of the
// file. A decoding error, or a chained bitstream whose channel count differs
// from the first one's, ends the stream early, like the end of the file.
// The file is grabbed for the stream's life.

#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"

#include <memory>

namespace engine {

class OggSoundStream : public SoundStream {
public:
    explicit OggSoundStream(IReadFile* file);
    ~OggSoundStream() override;

    bool rewind() override;
    u32 read(void* buffer, u32 frames) override;

private:
    struct Decoder;
    IReadFile* file;
    std::unique_ptr<Decoder> decoder;
    bool open = false;
};

class OggSoundDecoderFactory : public ISoundDecoderFactory {
public:
    bool isExtension(const core::stringc& ext) const override { return ext == "ogg"; }
    bool canDecode(IReadFile* file) override;
    SoundStream* create(IReadFile* file, const ContentId& key) override;
};

} // namespace engine
