#pragma once
// SoundStream: decoded PCM frames of one open sound file. A stream knows its
// channel count, sample rate (frames per second), sample format and length
// in frames, and can rewind to its first frame and read whole frames. The
// decoders (WAV, Ogg Vorbis) derive from it; the base reads nothing.
//
// A stream is created with a count of 1 for its creator. A stream of length
// 0 is invalid, and the decoder factories never hand one out. One thread at
// a time: the main thread decodes static sounds whole, the audio driver's
// update thread reads the decoder of a streamed sound while it services it.

#include "engine/core/ReferenceCounted.h"

namespace engine {

// Sample formats of every audio class. Samples of the 16-bit formats are
// signed little-endian, those of the 8-bit formats unsigned.
enum ESoundSampleFormat : s32 {
    ESSF_NONE = 0,
    ESSF_MONO8 = 1,
    ESSF_STEREO8 = 2,
    ESSF_MONO16 = 3,
    ESSF_STEREO16 = 4,
};

// (1 byte per sample for the formats below ESSF_MONO16, else 2) x channels.
inline u32 getBytesPerFrame(s32 format, s32 channels)
{
    return (format < ESSF_MONO16 ? 1u : 2u) * u32(channels > 0 ? channels : 0);
}

class SoundStream : public ReferenceCounted {
public:
    SoundStream() = default;
    ~SoundStream() override = default;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Back to the first frame; false when the file cannot be repositioned.
    virtual bool rewind() { return true; }
    // Reads up to frames whole frames into buffer (frames x bytes per frame
    // bytes); returns the frames read, 0 at the end.
    virtual u32 read(void* buffer, u32 frames) { return 0; }

    // The name of the file the stream reads.
    const core::stringc& getName() const { return name; }
    s32 getChannels() const { return channels; }
    s32 getSampleRate() const { return sampleRate; }
    s32 getFormat() const { return format; }
    u32 getLength() const { return length; }
    u32 getBytesPerFrame() const { return engine::getBytesPerFrame(format, channels); }

protected:
    core::stringc name;
    s32 channels = 0;
    s32 sampleRate = 0;
    s32 format = ESSF_NONE;
    u32 length = 0;
};

// length x bytes per frame, in 64 bits: a long stereo sound overflows 32.
inline u64 getDecodedSize(const SoundStream& stream)
{
    return u64(stream.getLength()) * stream.getBytesPerFrame();
}

// A new Stream over the file, or null (the stream released) when it is
// invalid: the factories' create.
template <class Stream, class File>
SoundStream* createValidStream(File* file)
{
    Stream* stream = new Stream(file);
    if (stream->getLength() == 0) {
        stream->drop();
        return nullptr;
    }
    return stream;
}

} // namespace engine
