// The OpenAL sounds
//   - formats and samples
//   - buffers
//   - static sounds
//   - streamed sounds

#include "engine/audio/SoundSources.h"

#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/OpenALFunctions.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/core/Logger.h"
#include "engine/core/Mutex.h"
#include "engine/resources/ContentManager.h"

#include <new>

namespace engine {

namespace {

const OpenALFunctions& al() { return *getOpenALFunctions(); }

} // namespace

// ---- Formats and samples -------------------------------------------------------

u32 getOpenALFormat(s32 sampleFormat)
{
    switch (sampleFormat) {
    case ESSF_MONO8:
        return AL_FORMAT_MONO8;
    case ESSF_STEREO8:
        return AL_FORMAT_STEREO8;
    case ESSF_MONO16:
        return AL_FORMAT_MONO16;
    case ESSF_STEREO16:
        return AL_FORMAT_STEREO16;
    default:
        return 0;
    }
}

SoundSample::SoundSample(SoundStream* stream)
{
    if (!stream || stream->getLength() == 0 || stream->getFormat() == ESSF_NONE || stream->getSampleRate() <= 0 ||
        stream->getChannels() <= 0 || !stream->rewind())
        return;
    const u64 bytes = getDecodedSize(*stream);
    if (bytes > u64(0x7FFFFFFF))
        return; // more than OpenAL takes in one buffer
    std::unique_ptr<u8[]> decoded(new (std::nothrow) u8[size_t(bytes)]);
    if (!decoded)
        return;
    if (stream->read(decoded.get(), stream->getLength()) != stream->getLength())
        return;
    data = std::move(decoded);
    channels = stream->getChannels();
    sampleRate = stream->getSampleRate();
    format = stream->getFormat();
    length = stream->getLength();
    name = stream->getName();
}

u64 SoundSample::getByteCount() const { return u64(length) * getBytesPerFrame(format, channels); }

// ---- Buffers -------------------------------------------------------------------

SoundBuffer::SoundBuffer(OpenALAudioDriver* owner, SoundSample* decoded) : driver(owner)
{
    driver->grab();
    const u32 format = decoded ? getOpenALFormat(decoded->getFormat()) : 0;
    if (format == 0) {
        logError("Unsupported OpenAL buffer format");
        return;
    }
    if (!driver->acquireBuffers(1, &bufferId))
        return;
    auto* bytes = const_cast<u8*>(decoded->getData());
    const ALsizei size = ALsizei(decoded->getByteCount());
    if (OpenALAudioDriver::BufferDataStaticFunction bufferStatic = driver->getBufferDataStatic()) {
        bufferStatic(ALint(bufferId), ALenum(format), bytes, size, decoded->getSampleRate());
        sample = decoded;
        sample->grab();
    } else {
        al().alBufferData(bufferId, ALenum(format), bytes, size, decoded->getSampleRate());
    }
}

SoundBuffer::~SoundBuffer()
{
    if (bufferId != 0)
        driver->releaseBuffers(1, &bufferId);
    if (sample)
        sample->drop();
    driver->drop();
}

// ---- Static sounds ---------------------------------------------------------------

StaticSound::StaticSound(const ContentId& key, OpenALAudioDriver* owner, SoundBuffer* sharedBuffer)
    : SoundSource(key, ECFL_COPIED), driver(owner), buffer(sharedBuffer)
{
    driver->grab();
    if (buffer)
        buffer->grab();
}

StaticSound::~StaticSound()
{
    stop();
    if (buffer)
        buffer->drop();
    driver->drop();
}

ISoundSource* StaticSound::clone()
{
    StaticSound* copy = new StaticSound(contentId, driver, buffer);
    copy->volume = volume;
    copy->loop = loop;
    return copy;
}

s32 StaticSound::getState()
{
    if (source == 0)
        return ESSS_STOPPED;
    ALint state = AL_STOPPED;
    al().alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return ESSS_PLAYING;
    if (state == AL_PAUSED)
        return ESSS_PAUSED;
    return ESSS_STOPPED;
}

bool StaticSound::play()
{
    if (source == 0) {
        source = driver->acquireSource();
        if (source == 0)
            return false;
        al().alSourcei(source, AL_BUFFER, ALint(buffer ? buffer->getId() : 0));
        al().alSourcef(source, AL_GAIN, volume);
        al().alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        al().alSource3f(source, AL_POSITION, position[0], position[1], position[2]);
    }
    al().alSourcePlay(source);
    return true;
}

void StaticSound::stop()
{
    if (source == 0)
        return;
    al().alSourceStop(source);
    al().alSourcei(source, AL_BUFFER, 0);
    driver->releaseSource(source);
    source = 0;
}

void StaticSound::setPaused(bool pause)
{
    if (source == 0)
        return;
    if (pause)
        al().alSourcePause(source);
    else
        al().alSourcePlay(source);
}

void StaticSound::setVolume(f32 gain)
{
    volume = gain;
    if (source != 0)
        al().alSourcef(source, AL_GAIN, volume);
}

void StaticSound::setLooping(bool looping)
{
    loop = looping;
    if (source != 0)
        al().alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

// ---- Streamed sounds ---------------------------------------------------------------

StreamedSound::StreamedSound(const ContentId& key, OpenALAudioDriver* owner, SoundStream* stream, u32 frames)
    : SoundSource(key, ECFL_NEVER_CACHED), driver(owner), decoder(stream), chunkSize(frames ? frames : 1)
{
    driver->grab();
    if (decoder)
        decoder->grab();
    alFormat = decoder ? getOpenALFormat(decoder->getFormat()) : 0;
    if (!driver->acquireBuffers(BufferCount, buffers)) {
        for (u32& id : buffers)
            id = 0;
    }
}

StreamedSound::~StreamedSound()
{
    if (registered)
        driver->removeStream(this);
    if (source != 0) {
        al().alSourceStop(source);
        al().alSourcei(source, AL_BUFFER, 0);
        driver->releaseSource(source);
        source = 0;
    }
    driver->releaseBuffers(BufferCount, buffers);
    if (decoder)
        decoder->drop();
    driver->drop();
}

ISoundSource* StreamedSound::clone()
{
    CContentManager* manager = contentId.manager;
    if (!manager)
        return nullptr;
    IContent* item = manager->getContent(ECT_SOUND, contentId.getName(), true);
    auto* copy = dynamic_cast<ISoundSource*>(item);
    if (!copy) {
        if (item)
            item->drop();
        return nullptr;
    }
    copy->setVolume(volume);
    copy->setLooping(loop.load());
    return copy;
}

s32 StreamedSound::getState()
{
    if (source == 0)
        return ESSS_STOPPED;
    if (paused.load())
        return ESSS_PAUSED;
    return playing.load() ? ESSS_PLAYING : ESSS_STOPPED;
}

bool StreamedSound::play()
{
    if (!decoder || alFormat == 0) {
        logError("Failed to play streamed sound");
        return false;
    }
    // A sound that got no buffers would sound nothing while it reports
    // itself playing.
    if (!hasBuffers())
        return false;
    // The source is taken at the first play, before the sound is registered
    // with the driver, and kept: the update thread never sees it change, and
    // no two of the driver's locks are held at once.
    if (source == 0) {
        source = driver->acquireSource();
        if (source == 0)
            return false;
    }
    {
        MutexLock lock(driver->getActiveStreamsLock());
        stopSource();
        al().alSourcef(source, AL_GAIN, volume);
        al().alSourcei(source, AL_LOOPING, AL_FALSE);
        if (!decoder->rewind())
            return false;
        paused = false;
        needsStart = true;
        playing = true;
    }
    // Outside the active-streams lock: the pending lock comes first.
    if (!registered) {
        driver->addStream(this);
        registered = true;
    }
    return true;
}

void StreamedSound::stop()
{
    MutexLock lock(driver->getActiveStreamsLock());
    stopSource();
}

void StreamedSound::stopSource()
{
    if (source == 0)
        return;
    playing = false;
    paused = false;
    needsStart = false;
    al().alSourceStop(source);
    al().alSourcei(source, AL_BUFFER, 0);
}

void StreamedSound::setPaused(bool pause)
{
    MutexLock lock(driver->getActiveStreamsLock());
    paused = pause;
    if (source == 0)
        return;
    if (pause)
        al().alSourcePause(source);
    else if (playing.load() && !needsStart.load())
        al().alSourcePlay(source);
}

void StreamedSound::setVolume(f32 gain)
{
    volume = gain;
    if (source != 0)
        al().alSourcef(source, AL_GAIN, volume);
}

void StreamedSound::setLooping(bool looping) { loop = looping; }

bool StreamedSound::fill()
{
    const u32 bytesPerFrame = decoder->getBytesPerFrame();
    u32 frames = decoder->read(chunk.get(), chunkSize);
    while (frames < chunkSize && loop.load()) {
        if (!decoder->rewind())
            break;
        const u32 more = decoder->read(chunk.get() + size_t(frames) * bytesPerFrame, chunkSize - frames);
        if (more == 0)
            break;
        frames += more;
    }
    chunkFrames = frames;
    return frames > 0;
}

bool StreamedSound::queueBuffer(u32 id)
{
    if (id == 0 || !chunk || !fill())
        return false;
    ALuint buffer = id;
    al().alBufferData(buffer, ALenum(alFormat), chunk.get(), ALsizei(chunkFrames * decoder->getBytesPerFrame()),
                      decoder->getSampleRate());
    al().alSourceQueueBuffers(source, 1, &buffer);
    return true;
}

void StreamedSound::service()
{
    if (source == 0)
        return;
    if (needsStart.exchange(false)) {
        if (!chunk)
            chunk.reset(new (std::nothrow) u8[size_t(chunkSize) * decoder->getBytesPerFrame()]);
        u32 queued = 0;
        while (chunk && queued < BufferCount && queueBuffer(buffers[queued]))
            ++queued;
        if (queued == 0)
            playing = false; // nothing to play: it ends like a sound that ran out
        else if (!paused.load())
            al().alSourcePlay(source);
    } else {
        ALint state = AL_STOPPED;
        ALint processed = 0;
        al().alGetSourcei(source, AL_SOURCE_STATE, &state);
        al().alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        bool refilled = false;
        for (ALint i = 0; i < processed; ++i) {
            ALuint id = 0;
            al().alSourceUnqueueBuffers(source, 1, &id);
            if (queueBuffer(id)) {
                // A source that ran dry (a late update) starts again as soon
                // as it has sound.
                if (!refilled && state == AL_STOPPED && !paused.load())
                    al().alSourcePlay(source);
                refilled = true;
            }
        }
        if (processed > 0 && !refilled) {
            ALint queued = 0;
            al().alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            if (queued == 0)
                playing = false;
        }
    }
    ALint state = AL_STOPPED;
    ALint queued = 0;
    al().alGetSourcei(source, AL_SOURCE_STATE, &state);
    al().alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_STOPPED && queued == 0 && !playing.load())
        stopSource();
}

} // namespace engine
