#pragma once
// OpenALAudioDriver: audio output through an OpenAL device and context. It
// keeps pools of OpenAL sources (at most 64) and buffers (at most 512), all
// generated once by init and recycled, so that no OpenAL object is made while
// sounds play; and it services the streamed sounds, from its own update
// thread every 30 ms at the lowest priority when created threaded, otherwise
// on every frame update.
//
// Sounds whose decoded size exceeds the streaming threshold are streamed
// (StreamedSound), the others decoded whole into a shared buffer
// (StaticSound); the size is reckoned in 64 bits, so threshold 0 streams
// every sound and 0xFFFFFFFF only those too large for memory.
//
// Locks (recursive): sources and buffers guard only their free lists;
// pending guards the streams registered since the last update; active guards
// the active streams and every service of one. Lock order: pending before
// active; only update holds both, while it moves the pending streams.
//
// createOpenALAudioDriver returns the constructed and initialised driver
// (the caller owns the reference), or null after the driver has logged why
// it could not start. The driver outlives the sounds it made: each holds a
// reference to it.

#include "engine/audio/AudioThread.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/OpenALFunctions.h"
#include "engine/core/Mutex.h"

#include <atomic>

namespace engine {

class StreamedSound;

class OpenALAudioDriver : public NullAudioDriver, public AudioThread {
public:
    static const u32 MaxSources = 64;
    static const u32 MaxBuffers = 512;
    static constexpr u32 UpdateIntervalMs = 30;

    OpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs, SoundDecoderRegistry* registry);
    ~OpenALAudioDriver() override;

    // Opens the device and the context, starts the update thread when
    // threaded and fills the pools; false (logged) on failure.
    bool init();

    void setActive(bool active) override;
    bool isActive() const override { return active; }
    ISoundSource* createSound(IReadFile* file, const ContentId& key) override;
    using NullAudioDriver::createSound;
    core::stringc getName() const override;
    bool onUpdate(CEventSystemFlowUpdate* event) override;

    // The update thread's loop: update, then sleep 30 ms, while running.
    void run() override;
    // Moves the pending streams to the active ones and services every
    // active stream whose playing flag is set.
    void update();

    // 0 when no source is free.
    u32 acquireSource();
    void releaseSource(u32 id);
    // All n ids or none.
    bool acquireBuffers(u32 n, u32* ids);
    void releaseBuffers(u32 n, const u32* ids);
    void addStream(StreamedSound* sound);
    // Returns only after a service of the sound in progress has ended; the
    // sound is never serviced afterwards.
    void removeStream(StreamedSound* sound);

    // The active-streams lock, which the streamed sounds hold while they
    // change what the update thread reads.
    Mutex& getActiveStreamsLock() const { return *activeLock; }

    using BufferDataStaticFunction = void (*)(ALint buffer, ALenum format, ALvoid* data, ALsizei size, ALsizei rate);
    BufferDataStaticFunction getBufferDataStatic() const { return bufferDataStatic; }
    bool isThreaded() const { return threaded; }
    bool isRunning() const { return running.load(); }
    u32 getSourceCount() const { return allSources.size(); }
    u32 getFreeSourceCount() const;
    u32 getFreeBufferCount() const;
    u32 getActiveStreamCount() const;

private:
    std::atomic<bool> running{false};
    bool active = false;
    bool threaded;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    Mutex* sourcesLock;
    core::array<u32> freeSources;
    core::array<u32> allSources;
    Mutex* buffersLock;
    core::array<u32> freeBuffers;
    core::array<u32> allBuffers;
    core::array<StreamedSound*> activeStreams;
    core::array<StreamedSound*> pendingStreams;
    Mutex* pendingLock;
    Mutex* activeLock;
    BufferDataStaticFunction bufferDataStatic = nullptr;
};

IAudioDriver* createOpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                      SoundDecoderRegistry* registry);

} // namespace engine
