#pragma once
// The Ogg Vorbis decoder: OggSoundStream decodes through libvorbisfile,
// which reads the engine's file through callbacks (read, seek, tell; close
// does nothing, the stream releases the file itself). Streams of one or two
// channels decode to signed 16-bit little-endian samples; others are
// refused. A file of chained bitstreams plays them one after the other as
// long as they keep the first one's channels and rate: the length counts
// those, and reading ends with them. The first that differs is logged (a
// warning) and it and the rest are left out. Reading never gives more
// frames than the length. A decoding error ends the
// stream early, like the end of the file.
// The file is grabbed for the stream's life.

#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"

#include <memory>

struct vorbis_info;

namespace engine {

class OggSoundStream : public SoundStream {
public:
    explicit OggSoundStream(IReadFile* file);
    ~OggSoundStream() override;

    bool rewind() override;
    u32 read(void* buffer, u32 frames) override;

private:
    // Logs the first link of another layout (info, null when unreadable).
    void logLeftOutLinks(const vorbis_info* info, long links) const;

    struct Decoder;
    IReadFile* file;
    std::unique_ptr<Decoder> decoder;
    bool open = false;
    // The leading chained bitstreams that are played.
    long playedLinks = 0;
    // Frames read since the start.
    u32 position = 0;
};

class OggSoundDecoderFactory : public ISoundDecoderFactory {
public:
    bool isExtension(const core::stringc& ext) const override { return ext == "ogg"; }
    bool canDecode(IReadFile* file) override;
    SoundStream* create(IReadFile* file, const ContentId& key) override;
};

} // namespace engine
