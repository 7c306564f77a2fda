/*
 * Exercises the OpenAL driver with the static and streamed sounds it makes, asking OpenAL itself
 * for the state of their sources. The driver keeps a pool of 64 sources and 512 buffers which
 * sounds borrow and return, so the free counts reveal a leak. Its streaming threshold at the time
 * of createSound decides which kind of sound results. A streamed sound gets its data on the
 * driver's updates and not in play, so the usual order is create, play, sendUpdate, then check.
 * Those updates come from the driver's own thread if it has one, and otherwise from the frame
 * update event.
 */
#include "OpenALTestSupport.h"

#include "engine/audio/OpenALFunctions.h"
#include "engine/audio/SoundSources.h"
#include "engine/audio/decoders/SoundDecoderRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace engine;
using namespace enginetest;

namespace {

// Runs the bytes through the driver as a file of the given name. The result is null when no
// decoder takes them.
RefPtr<ISoundSource> createSound(OpenALAudioDriver* driver, const std::string& bytes, const std::string& name = "t.wav")
{
    RefPtr<IReadFile> file(memoryReadFile(bytes, name));
    return RefPtr<ISoundSource>(driver->createSound(file.get(), ContentId()));
}

// A streamed sound of the file: the driver streams every sound from then on.
RefPtr<ISoundSource> createStreamed(OpenALAudioDriver* driver, const std::string& bytes)
{
    // Sounds stream when their decoded size exceeds the threshold, so 0 catches even the shortest
    // one.
    driver->setStreamingThreshold(0);
    return createSound(driver, bytes);
}

ALint sourceValue(u32 source, ALenum what)
{
    // The preset gives a defined result when OpenAL rejects the query and writes nothing.
    ALint value = 0;
    getOpenALFunctions()->alGetSourcei(source, what, &value);
    return value;
}

void sendUpdate(OpenALAudioDriver* driver)
{
    const RefPtr<CEvent> event(new CEventSystemFlowUpdate(10));
    // False means that the event is not used up; returning true would keep the frame update from
    // whoever comes after the driver.
    EXPECT_FALSE(driver->onEvent(event.get())) << "the update goes on to other receivers";
}

// Updates every 10 ms until the sound's state is 0; false after limitMs.
bool updateUntilStopped(OpenALAudioDriver* driver, ISoundSource* sound, int limitMs)
{
    // Counts the sleeps and not the clock, so the real wait can be longer than limitMs. The state
    // is read right after the update, since that is the step which can end a sound.
    for (int waited = 0; waited < limitMs; waited += 10) {
        sendUpdate(driver);
        if (sound->getState() == ESSS_STOPPED)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(OpenALAudioDriver, OpensTheDefaultDeviceAndPoolsItsSources)
{
    // Filled while the driver is being made, so that a failure to open the device can print its
    // reason.
    std::string log;
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false, &log));
    ASSERT_TRUE(driver) << log;
    EXPECT_NE(log.find("INF: Failed to open the OpenAL \"Generic Software\" audio device"), std::string::npos)
        << "without that device the default one is the normal choice";
    EXPECT_EQ(log.find("ERR:"), std::string::npos);
    EXPECT_TRUE(driver->isActive());
    EXPECT_FALSE(driver->isStarted()) << "no thread without the threaded flag";
    // The prefix is 16 characters long, with \r counting as one.
    EXPECT_EQ(driver->getName().subString(0, 16), core::stringc("OpenAL\r Device: "));
    // find gives -1 when the text is absent, so any index from 0 up means that it was found.
    EXPECT_GE(driver->getName().find("Available devices: "), 0);
    EXPECT_EQ(driver->getSourceCount(), 64u) << "at most 64 sources";
    EXPECT_EQ(driver->getFreeBufferCount(), 512u) << "at most 512 buffers";

    // The prototype is not played here and so takes no source: all 64 are left for its clones. It
    // does hold the one buffer that they share.
    RefPtr<ISoundSource> prototype = createSound(driver.get(), sineWav(4410, 440));
    ASSERT_TRUE(dynamic_cast<StaticSound*>(prototype.get()));
    std::vector<RefPtr<ISoundSource>> sounds;
    for (int i = 0; i < 65; ++i)
        sounds.emplace_back(prototype->clone());
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(sounds[i]->play()) << i;
    EXPECT_FALSE(sounds[64]->play()) << "the 65th sound finds no free source";
    EXPECT_EQ(static_cast<StaticSound*>(sounds[1].get())->getBuffer(), static_cast<StaticSound*>(prototype.get())->getBuffer())
        << "clones share the decoded buffer";
    EXPECT_EQ(driver->getFreeBufferCount(), 511u) << "one buffer for all of them";
    // Frees a single source, which the 65th clone then takes in the play below.
    sounds[0]->stop();
    EXPECT_EQ(driver->getFreeSourceCount(), 1u) << "a stopped static sound gives its source back";
    EXPECT_TRUE(sounds[64]->play());
    // Destroys the clones while they still hold sources; the full count afterwards shows that
    // dying returns a source just as stop does.
    sounds.clear();
    EXPECT_EQ(driver->getFreeSourceCount(), 64u);
    // The three are the test's own RefPtr, the prototype and the buffer.
    EXPECT_EQ(driver->getReferenceCount(), 3) << "the prototype and its buffer still hold the driver";
    // The device lets its driver go before the cues that hold sounds: the
    // driver lives on until the last of them.
    driver.reset();
    EXPECT_TRUE(prototype->play()) << "a sound of a released driver still plays";
    prototype.reset();
}

namespace {

// A decoder of a valid layout whose every read gives nothing.
class SilentStream : public SoundStream {
public:
    // Reports a length and a format like a real decoder but supplies no read of its own, so it
    // takes what the base class does. Any layout other than ESSF_MONO16 counts as two channels.
    explicit SilentStream(u32 frames = 1000, s32 layout = ESSF_MONO16)
    {
        channels = layout == ESSF_MONO16 ? 1 : 2;
        sampleRate = 44100;
        format = layout;
        length = frames;
    }
};

} // namespace

TEST(StreamedSound, ADecoderThatGivesNothingEndsTheSoundAtOnce)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    RefPtr<SoundStream> silent(new SilentStream);
    // The stream claims 1000 frames, so the sound cannot tell from the length that nothing will
    // come. The last argument is the chunk size in frames.
    RefPtr<StreamedSound> sound(new StreamedSound(ContentId(), driver.get(), silent.get(), 22050));
    ASSERT_TRUE(sound->play());
    // Play succeeds because the sound has its buffers; it is the first update that finds nothing
    // to put into them.
    EXPECT_EQ(sound->getState(), ESSS_PLAYING);
    sendUpdate(driver.get());
    EXPECT_EQ(sound->getState(), ESSS_STOPPED) << "with nothing to queue the sound ends instead of playing on silently";
}

TEST(OpenALAudioDriver, StreamsSoundsWhoseDecodedSizeExceedsTheThreshold)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->getStreamingThreshold(), 0x40000u);
    // Decoded size is frames * channels * 2 bytes. 131072 mono frames make exactly 262144
    // (0x40000) bytes and stay static, as the size must exceed the threshold; one more frame makes
    // 262146 and streams. Three seconds of stereo are 529200 bytes, one second is 176400.
    const struct {
        const char* what;
        u32 threshold;
        unsigned frames;
        unsigned channels;
        bool streamed;
    } cases[] = {
        {"exactly 0x40000 bytes", 0x40000, 0x40000 / 2, 1, false},
        {"one frame more", 0x40000, 0x40000 / 2 + 1, 1, true},
        {"3 s of 44.1 kHz stereo", 0x40000, 3 * 44100, 2, true},
        {"1 s of 44.1 kHz stereo", 0x40000, 44100, 2, false},
        {"a tiny sound with threshold 0", 0, 100, 1, true},
        {"3 s with threshold 0xFFFFFFFF", 0xFFFFFFFF, 3 * 44100, 2, false},
    };
    for (const auto& c : cases) {
        driver->setStreamingThreshold(c.threshold);
        RefPtr<ISoundSource> sound = createSound(driver.get(), sineWav(c.frames, 440, c.channels));
        ASSERT_TRUE(sound) << c.what;
        EXPECT_EQ(dynamic_cast<StreamedSound*>(sound.get()) != nullptr, c.streamed) << c.what;
        // Static sounds can be copied because clones share one decoded buffer, whereas a streamed
        // sound has buffers of its own and is kept out of the cache.
        EXPECT_EQ(sound->getContentFlags(), c.streamed ? u32(ECFL_NEVER_CACHED) : u32(ECFL_COPIED)) << c.what;
    }
    EXPECT_FALSE(createSound(driver.get(), "not a sound")) << "a file no decoder takes gives no sound";
}

TEST(StreamedSound, ANonLoopingSoundFillsWhatItHasDrainsAndStops)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    // 30000 frames are one full chunk of 22050 and a rest of 7950, about 0.7 s in all, so the
    // limit of 3000 ms below is generous.
    RefPtr<ISoundSource> sound = createStreamed(driver.get(), sineWav(30000, 440));
    auto* streamed = dynamic_cast<StreamedSound*>(sound.get());
    ASSERT_TRUE(streamed);
    EXPECT_EQ(driver->getFreeBufferCount(), 508u) << "four buffers taken when the sound is made";
    ASSERT_TRUE(sound->play());
    // Play marks the sound as playing and takes a source, but reading and queueing are left to the
    // update.
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 0) << "nothing is queued before an update";
    sendUpdate(driver.get());
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 2) << "22050 and 7950 frames";
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sound->getState(), ESSS_PLAYING);
    EXPECT_TRUE(updateUntilStopped(driver.get(), sound.get(), 3000)) << "the sound drains and reports state 0";
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 0);
    EXPECT_TRUE(sound->play()) << "and plays again from the start";
    // The sound is dropped while playing, so its destructor has to take the buffers off the source
    // and leave the driver's list of streams.
    sound.reset();
    EXPECT_EQ(driver->getFreeBufferCount(), 512u) << "a dying streamed sound gives its buffers back";
    EXPECT_EQ(driver->getFreeSourceCount(), 64u) << "and its source";
    EXPECT_EQ(driver->getActiveStreamCount(), 0u);
}

TEST(StreamedSound, ALoopingSoundShorterThanAChunkFillsEveryChunkAndNeverStops)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    // 1000 frames at 441 Hz are ten whole periods. One chunk of 22050 frames holds the sound 22
    // times and 50 frames more, so the decoder has to be rewound many times within a single fill.
    RefPtr<ISoundSource> sound = createStreamed(driver.get(), sineWav(1000, 441));
    auto* streamed = dynamic_cast<StreamedSound*>(sound.get());
    ASSERT_TRUE(streamed);
    sound->setLooping(true);
    ASSERT_TRUE(sound->play());
    sendUpdate(driver.get());
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 4);
    // OpenAL does not report the buffers of a looping source as processed, so none would come free
    // for refilling. The loop is made by rewinding the decoder instead.
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_LOOPING), AL_FALSE) << "the source itself never loops";
    // Four chunks of half a second last 2 s; waiting 2.5 s is only survived if chunks are
    // refilled.
    EXPECT_FALSE(updateUntilStopped(driver.get(), sound.get(), 2500)) << "past the four chunks it goes on";
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 4) << "every processed chunk is refilled";
    sound->stop();
    EXPECT_EQ(sound->getState(), ESSS_STOPPED);
}

TEST(StreamedSound, PausedBeforeItsFirstUpdateItQueuesButWaitsForResume)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    // Four chunks take 88200 of the 100000 frames, so every buffer is filled and the sound is not
    // yet at its end.
    RefPtr<ISoundSource> sound = createStreamed(driver.get(), sineWav(100000, 440));
    auto* streamed = dynamic_cast<StreamedSound*>(sound.get());
    ASSERT_TRUE(streamed && sound->play());
    sound->setPaused(true);
    EXPECT_EQ(sound->getState(), ESSS_PAUSED);
    sendUpdate(driver.get());
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 4) << "the buffers are queued";
    // Checked as "not playing" and not as AL_PAUSED, because a source that was never started may
    // still be in its initial state.
    EXPECT_NE(sourceValue(streamed->getSourceId(), AL_SOURCE_STATE), AL_PLAYING) << "but the source waits";
    // Resuming starts the source by itself; no update is sent before the check.
    sound->setPaused(false);
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sound->getState(), ESSS_PLAYING);
}

TEST(StreamedSound, ASoundWithoutBuffersRefusesToPlay)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    driver->setStreamingThreshold(0);
    std::vector<u32> taken(512);
    // Empties the pool, so that the sound made next cannot get its four buffers. The driver still
    // makes it, and it reports the lack through hasBuffers and a failing play.
    ASSERT_TRUE(driver->acquireBuffers(512, taken.data()));
    RefPtr<ISoundSource> sound = createSound(driver.get(), sineWav(1000, 440));
    ASSERT_TRUE(dynamic_cast<StreamedSound*>(sound.get()));
    EXPECT_FALSE(static_cast<StreamedSound*>(sound.get())->hasBuffers());
    EXPECT_FALSE(sound->play()) << "no buffers: play fails instead of reporting a silent sound as playing";
    EXPECT_EQ(sound->getState(), ESSS_STOPPED);
    // These buffers are plain ids with no owner, so the test must hand them back itself.
    driver->releaseBuffers(512, taken.data());
}

TEST(OpenALAudioDriver, UpdatesStreamsOnTheFrameUpdateOnlyWithoutItsThread)
{
    RefPtr<OpenALAudioDriver> threaded(createTestDriver(true));
    ASSERT_TRUE(threaded);
    EXPECT_TRUE(threaded->isStarted()) << "the threaded driver runs its update thread";
    // Destroyed before the second driver is made, so the two are not open side by side.
    threaded.reset();

    RefPtr<OpenALAudioDriver> driver(createTestDriver(false));
    ASSERT_TRUE(driver);
    RefPtr<ISoundSource> sound = createStreamed(driver.get(), sineWav(100000, 440));
    auto* streamed = static_cast<StreamedSound*>(sound.get());
    ASSERT_TRUE(sound->play());
    // Gives an unwanted update thread ample time to show itself by queueing something.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 0) << "no second thread services it";
    // Another event of the system flow, sent to show that the driver picks out the update and does
    // not act on the whole family.
    const RefPtr<CEvent> render(new CEventSystemFlowRender());
    driver->onEvent(render.get());
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 0) << "only the update event does";
    sendUpdate(driver.get());
    EXPECT_EQ(sourceValue(streamed->getSourceId(), AL_BUFFERS_QUEUED), 4);
}

// Creates and destroys streamed sounds on this thread while the driver's thread is filling them. A
// sound has to be out of the driver's lists before its memory goes, or the thread would work on a
// dead object.
TEST(OpenALAudioDriver, StreamedSoundsDieSafelyWhileTheUpdateThreadServicesThem)
{
    RefPtr<OpenALAudioDriver> driver(createTestDriver(true));
    ASSERT_TRUE(driver);
    driver->setStreamingThreshold(0);
    const std::string bytes = sineWav(20000, 440);
    for (int round = 0; round < 30; ++round) {
        std::vector<RefPtr<ISoundSource>> sounds;
        for (int i = 0; i < 8; ++i) {
            sounds.push_back(createSound(driver.get(), bytes));
            // Mixes looping sounds, which are refilled on and on, with others of 20000 frames that
            // fit into a single chunk and then drain.
            sounds.back()->setLooping(i % 2 == 0);
            EXPECT_TRUE(sounds.back()->play());
        }
        // Waits 0, 15 or 30 ms in turn, so that the sounds die at different points of the thread's
        // work: before, during or after their first fill.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 15));
        // Pausing one sound and playing another a second time puts different states in front of
        // the destructors; which sounds they are changes with the round.
        sounds[round % 8]->setPaused(true);
        sounds[(round + 1) % 8]->play();
        sounds.clear();
        // Read at once, with no wait: leaving the lists must be complete when clear() returns and
        // not be put off to the next update.
        EXPECT_EQ(driver->getActiveStreamCount(), 0u) << "every dead sound has left the driver's lists";
    }
    // The rounds use 240 sounds with four buffers each, 960 in all, so even a partial leak would
    // show here or make an earlier play fail.
    EXPECT_EQ(driver->getFreeBufferCount(), 512u);
    EXPECT_EQ(driver->getFreeSourceCount(), 64u);
}
