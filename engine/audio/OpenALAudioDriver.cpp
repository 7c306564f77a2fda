// OpenALAudioDriver
//   - creation and init
//   - destruction
//   - sounds
//   - update and the update thread
//   - pools and stream lists
//   - name and activity

#include "engine/audio/OpenALAudioDriver.h"

#include "engine/audio/SoundSources.h"
#include "engine/audio/decoders/SoundDecoderRegistry.h"
#include "engine/audio/decoders/SoundStream.h"
#include "engine/core/Logger.h"
#include "engine/core/Mutex.h"

namespace engine {

namespace {

// Generates OpenAL names one at a time, at most max, up to the first that
// fails.
void generateNames(const OpenALFunctions* al, LPALGENSOURCES generate, u32 max, core::array<u32>& out)
{
    for (u32 i = 0; i < max; ++i) {
        ALuint id = 0;
        generate(1, &id);
        if (al->alGetError() != AL_NO_ERROR || id == 0)
            break;
        out.push_back(id);
    }
}

// Removes the first occurrence; the last entry takes its place.
void removeFirst(core::array<StreamedSound*>& list, StreamedSound* sound)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == sound) {
            list[i] = list[list.size() - 1];
            list.erase(list.size() - 1);
            return;
        }
    }
}

} // namespace

// ---- Creation and init -------------------------------------------------------

OpenALAudioDriver::OpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                     SoundDecoderRegistry* registry)
    : NullAudioDriver(params, fs, registry), threaded(params.threaded), sourcesLock(new Mutex),
      buffersLock(new Mutex), pendingLock(new Mutex), activeLock(new Mutex)
{
}

bool OpenALAudioDriver::init()
{
    const OpenALFunctions* al = getOpenALFunctions();
    if (!al) {
        logInfo("Failed to open the OpenAL best audio device: no OpenAL library");
        return false;
    }

    device = al->alcOpenDevice("Generic Software");
    if (!device) {
        Logger::getLogger()->log("Failed to open the OpenAL \"Generic Software\" audio device",
                                 al->genericSoftwareDeviceExpected ? ELL_ERROR : ELL_INFORMATION);
        device = al->alcOpenDevice(nullptr);
        if (!device) {
            // A machine without sound: what follows is the caller's fallback.
            logInfo("OpenAL found no sound device to open");
            return false;
        }
    }

    context = al->alcCreateContext(device, nullptr);
    if (!context) {
        al->alcCloseDevice(device);
        device = nullptr;
        logError("Failed to create the OpenAL audio context");
        return false;
    }

    running = true;
    bufferDataStatic = reinterpret_cast<BufferDataStaticFunction>(al->alcGetProcAddress(nullptr, "alBufferDataStatic"));
    if (al->alcMakeContextCurrent(context))
        active = true;

    if (threaded) {
        if (!start()) {
            running = false;
            logError("Failed to create the OpenAL update thread");
            return false;
        }
        setPriority(EATP_LOWEST);
    }

    al->alGetError();
    generateNames(al, al->alGenSources, MaxSources, allSources);
    generateNames(al, al->alGenBuffers, MaxBuffers, allBuffers);
    {
        MutexLock lock(*sourcesLock);
        freeSources = allSources;
    }
    {
        MutexLock lock(*buffersLock);
        freeBuffers = allBuffers;
    }
    return true;
}

IAudioDriver* createOpenALAudioDriver(const AudioCreationParameters& params, VirtualFileSystem* fs,
                                      SoundDecoderRegistry* registry)
{
    OpenALAudioDriver* driver = new OpenALAudioDriver(params, fs, registry);
    if (!driver->init()) {
        driver->drop();
        return nullptr;
    }
    return driver;
}

// ---- Destruction -------------------------------------------------------------

OpenALAudioDriver::~OpenALAudioDriver()
{
    running = false;
    join();
    const OpenALFunctions* al = getOpenALFunctions();
    if (al && context) {
        for (u32 i = 0; i < allSources.size(); ++i) {
            ALuint id = allSources[i];
            al->alDeleteSources(1, &id);
        }
        for (u32 i = 0; i < allBuffers.size(); ++i) {
            ALuint id = allBuffers[i];
            al->alDeleteBuffers(1, &id);
        }
        al->alcMakeContextCurrent(nullptr);
        al->alcDestroyContext(context);
    }
    if (al && device)
        al->alcCloseDevice(device);
    sourcesLock->drop();
    buffersLock->drop();
    pendingLock->drop();
    activeLock->drop();
}

// ---- Sounds ------------------------------------------------------------------

ISoundSource* OpenALAudioDriver::createSound(IReadFile* file, const ContentId& key)
{
    if (!running || !soundDecoders)
        return nullptr;
    SoundStream* stream = soundDecoders->createSoundStream(file, ContentId());
    if (!stream)
        return nullptr;

    ISoundSource* sound = nullptr;
    if (getDecodedSize(*stream) > u64(streamingThreshold)) {
        sound = new StreamedSound(key, this, stream, StreamedSound::DefaultChunkFrames);
    } else {
        SoundSample* sample = new SoundSample(stream);
        if (sample->hasData()) {
            SoundBuffer* buffer = new SoundBuffer(this, sample);
            sound = new StaticSound(key, this, buffer);
            buffer->drop();
        }
        sample->drop();
    }
    stream->drop();
    return sound;
}

// ---- Update and the update thread ------------------------------------------------

bool OpenALAudioDriver::onUpdate(CEventSystemFlowUpdate* event)
{
    if (!threaded)
        update();
    return false;
}

void OpenALAudioDriver::run()
{
    while (running.load()) {
        update();
        sleepMs(UpdateIntervalMs);
    }
}

void OpenALAudioDriver::update()
{
    {
        MutexLock pending(*pendingLock);
        MutexLock activeStreamsLocked(*activeLock);
        for (u32 i = 0; i < pendingStreams.size(); ++i)
            activeStreams.push_back(pendingStreams[i]);
        pendingStreams.clear();
    }
    core::array<StreamedSound*> streams;
    {
        MutexLock lock(*activeLock);
        streams = activeStreams;
    }
    for (u32 i = 0; i < streams.size(); ++i) {
        MutexLock lock(*activeLock);
        StreamedSound* sound = streams[i];
        bool present = false;
        for (u32 j = 0; j < activeStreams.size() && !present; ++j)
            present = activeStreams[j] == sound;
        if (present && sound->isPlayingFlagSet())
            sound->service();
    }
}

// ---- Pools and stream lists ----------------------------------------------------

u32 OpenALAudioDriver::acquireSource()
{
    MutexLock lock(*sourcesLock);
    if (freeSources.empty())
        return 0;
    const u32 id = freeSources[freeSources.size() - 1];
    freeSources.erase(freeSources.size() - 1);
    return id;
}

void OpenALAudioDriver::releaseSource(u32 id)
{
    if (id == 0)
        return;
    MutexLock lock(*sourcesLock);
    freeSources.push_back(id);
}

bool OpenALAudioDriver::acquireBuffers(u32 n, u32* ids)
{
    MutexLock lock(*buffersLock);
    if (freeBuffers.size() < n)
        return false;
    for (u32 i = 0; i < n; ++i) {
        ids[i] = freeBuffers[freeBuffers.size() - 1];
        freeBuffers.erase(freeBuffers.size() - 1);
    }
    return true;
}

void OpenALAudioDriver::releaseBuffers(u32 n, const u32* ids)
{
    MutexLock lock(*buffersLock);
    for (u32 i = 0; i < n; ++i) {
        if (ids[i] != 0)
            freeBuffers.push_back(ids[i]);
    }
}

void OpenALAudioDriver::addStream(StreamedSound* sound)
{
    MutexLock lock(*pendingLock);
    pendingStreams.push_back(sound);
}

void OpenALAudioDriver::removeStream(StreamedSound* sound)
{
    {
        MutexLock lock(*pendingLock);
        removeFirst(pendingStreams, sound);
    }
    MutexLock lock(*activeLock);
    removeFirst(activeStreams, sound);
}

u32 OpenALAudioDriver::getFreeSourceCount() const
{
    MutexLock lock(*sourcesLock);
    return freeSources.size();
}

u32 OpenALAudioDriver::getFreeBufferCount() const
{
    MutexLock lock(*buffersLock);
    return freeBuffers.size();
}

u32 OpenALAudioDriver::getActiveStreamCount() const
{
    MutexLock lock(*activeLock);
    return activeStreams.size();
}

// ---- Name and activity ---------------------------------------------------------

core::stringc OpenALAudioDriver::getName() const
{
    const OpenALFunctions* al = getOpenALFunctions();
    core::stringc name = "OpenAL\r";
    if (!al)
        return name;
    const ALCchar* specifier = device ? al->alcGetString(device, ALC_DEVICE_SPECIFIER) : nullptr;
    name += " Device: ";
    name += specifier ? specifier : "";
    name += "\r";
    if (al->alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
        name += " Available devices: ";
        const ALCchar* list = al->alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        if (!list || !*list) {
            name += "none";
        } else {
            for (const ALCchar* entry = list; *entry; entry += core::stringc(entry).size() + 1) {
                name += entry;
                name += " ";
            }
        }
        name += "\r";
    }
    return name;
}

void OpenALAudioDriver::setActive(bool makeActive)
{
    const OpenALFunctions* al = getOpenALFunctions();
    if (!al || !context)
        return;
    if (makeActive) {
        if (al->alcMakeContextCurrent(context)) {
            al->alcProcessContext(context);
            active = true;
        }
    } else {
        al->alcMakeContextCurrent(nullptr);
        al->alcSuspendContext(context);
        active = false;
    }
}

} // namespace engine
