#pragma once
// The OpenAL driver's sounds and the decoded data behind them.
//
// SoundSample: a sound decoded whole (name, channels, rate, format, length
// in frames and length x bytes-per-frame bytes), or no bytes when decoding
// failed or memory for it could not be had.
//
// SoundBuffer: one OpenAL buffer (id 0 = none) filled from a sample. With the
// library's "alBufferDataStatic" the buffer uses the sample's bytes in place
// and keeps the sample; otherwise the bytes are copied into OpenAL and the
// sample is let go at once.
//
// StaticSound (content flags 0: the content manager caches the first one of
// a file and hands out clones): plays one shared buffer. It takes an OpenAL
// source from the driver's pool when it starts and gives it back when it
// stops.
//
// StreamedSound (content flags 2: never cached, every request opens the file
// anew): decodes while it plays. It takes four buffers from the pool when it
// is made and a source at its first play, and keeps both until it dies. The
// driver's update fills chunks of 22050 frames into the buffers queued on
// its source (about two seconds of sound ahead at 44.1 kHz) and starts the
// source; a looping sound rewinds its decoder, the source itself never
// loops. play, stop and setPaused hold the driver's active-streams lock, so
// they never interleave with the servicing on the driver's thread; the
// playing, paused and needs-start flags are read by both threads.
//
// Every sound and buffer holds a reference to the driver that made it.

#include "engine/audio/ISoundSource.h"

#include <atomic>
#include <memory>

namespace engine {

class OpenALAudioDriver;
class SoundStream;

// The OpenAL format of an engine sample format; 0 for none.
u32 getOpenALFormat(s32 sampleFormat);

class SoundSample : public ReferenceCounted {
public:
    explicit SoundSample(SoundStream* stream);

    bool hasData() const { return data != nullptr; }
    const u8* getData() const { return data.get(); }
    // length x bytes per frame.
    u64 getByteCount() const;
    const core::stringc& getName() const { return name; }
    s32 getChannels() const { return channels; }
    s32 getSampleRate() const { return sampleRate; }
    s32 getFormat() const { return format; }
    u32 getLength() const { return length; }

private:
    core::stringc name;
    s32 channels = 0;
    s32 sampleRate = 0;
    s32 format = 0;
    u32 length = 0;
    std::unique_ptr<u8[]> data;
};

class SoundBuffer : public ReferenceCounted {
public:
    SoundBuffer(OpenALAudioDriver* driver, SoundSample* sample);
    ~SoundBuffer() override;
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    u32 getId() const { return bufferId; }

private:
    OpenALAudioDriver* driver;
    u32 bufferId = 0;
    SoundSample* sample = nullptr;
};

class StaticSound : public SoundSource {
public:
    // Grabs the buffer.
    StaticSound(const ContentId& key, OpenALAudioDriver* driver, SoundBuffer* buffer);
    ~StaticSound() override;
    StaticSound(const StaticSound&) = delete;
    StaticSound& operator=(const StaticSound&) = delete;

    ISoundSource* clone() override;
    s32 getState() override;
    bool play() override;
    void stop() override;
    void setPaused(bool paused) override;
    f32 getVolume() const override { return volume; }
    void setVolume(f32 volume) override;
    bool isLooping() const override { return loop; }
    void setLooping(bool loop) override;

    SoundBuffer* getBuffer() const { return buffer; }
    u32 getSourceId() const { return source; }

private:
    OpenALAudioDriver* driver;
    SoundBuffer* buffer;
    u32 source = 0;
    f32 volume = 1.0f;
    bool loop = false;
    f32 position[3] = {0.0f, 0.0f, 0.0f};
};

class StreamedSound : public SoundSource {
public:
    static const u32 DefaultChunkFrames = 22050;
    static const u32 BufferCount = 4;

    // Grabs the decoder.
    StreamedSound(const ContentId& key, OpenALAudioDriver* driver, SoundStream* decoder, u32 chunkSize);
    ~StreamedSound() override;
    StreamedSound(const StreamedSound&) = delete;
    StreamedSound& operator=(const StreamedSound&) = delete;

    // A new sound of the same file through the content manager of the key.
    ISoundSource* clone() override;
    s32 getState() override;
    // False without a decoder, with a format OpenAL cannot take ("Failed to
    // play streamed sound" is logged), without buffers, without a free
    // source or when the decoder cannot rewind.
    bool play() override;
    void stop() override;
    void setPaused(bool paused) override;
    f32 getVolume() const override { return volume; }
    void setVolume(f32 volume) override;
    bool isLooping() const override { return loop.load(); }
    void setLooping(bool loop) override;

    // Called by the driver's update while it holds its active-streams lock,
    // for a registered sound whose playing flag is set.
    void service();

    bool isPlayingFlagSet() const { return playing.load(); }
    bool hasBuffers() const { return buffers[0] != 0; }
    u32 getSourceId() const { return source; }
    SoundStream* getDecoder() const { return decoder; }

private:
    // One chunk from the decoder (rewinding when looping); true when it
    // holds at least one frame.
    bool fill();
    bool queueBuffer(u32 id);
    void stopSource();

    OpenALAudioDriver* driver;
    bool registered = false;
    u32 source = 0;
    u32 alFormat = 0;
    u32 buffers[BufferCount] = {};
    SoundStream* decoder;
    std::unique_ptr<u8[]> chunk;
    u32 chunkFrames = 0;
    u32 chunkSize;
    f32 volume = 1.0f;
    std::atomic<bool> loop{false};
    std::atomic<bool> playing{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> needsStart{false};
};

} // namespace engine
