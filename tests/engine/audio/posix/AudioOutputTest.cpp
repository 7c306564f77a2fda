// What the cues sound like: OpenAL Soft's wave back end records the mixed
// output, which these tests measure.

#include "OpenALTestSupport.h"

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/SoundSources.h"
#include "engine/resources/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace engine;
using namespace enginetest;

namespace {

// Samples per second of the recorded output; positions and lengths in the recording are counted in
// these samples.
const size_t Rate = 44100;
// Turns a duration into a number of samples and cuts off any fraction: ms(10) is 441 and ms(300)
// is 13230.
size_t ms(double milliseconds) { return size_t(milliseconds * Rate / 1000.0); }

// A driver and a manager with one cue "Tone" of one sound; plays the script
// with frame updates every 10 ms and hands back the recorded output once
// the device is closed.
class Recording {
public:
    // If no driver can be made, the constructor returns early and manager stays null, which is
    // what ready() tests. A test must check ready() before it touches the manager or calls run.
    Recording(bool threaded, u32 streamingThreshold, const std::string& wav, bool loop)
    {
        driver.reset(createTestDriver(threaded));
        if (!driver)
            return;
        // Must come before the sound is loaded, because the driver chooses between a static and a
        // streamed sound when it creates it.
        driver->setStreamingThreshold(streamingThreshold);
        manager.reset(new SoundManager(driver.get()));
        RefPtr<SoundCue> cue(new SoundCue(NameId("Tone")));
        cue->setLooping(loop);
        // Through the content manager, which makes the copies of a streamed
        // sound.
        files.reset(new MemoryFileSystem);
        files->addFile("tone.wav", wav);
        processors.reset(new CContentProcessorsManager(nullptr, files.get(), nullptr));
        addAudioContentProcessors(*processors, driver.get());
        content.reset(new CContentManager(nullptr, files.get(), processors.get()));
        RefPtr<IContent> sound(content->getContent(ECT_SOUND, L"tone.wav", false));
        cue->addSound(dynamic_cast<ISoundSource*>(sound.get()));
        manager->addCue(cue.get());
    }

    bool ready() const { return manager != nullptr; }

    // Frame updates to the manager and the driver for this long.
    void run(int milliseconds)
    {
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(milliseconds)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto now = std::chrono::steady_clock::now();
            // Carries the time really elapsed since the last update, as a sleep may take longer
            // than 10 ms. With a fixed 10 a timed fade would lag behind the recorded output.
            const RefPtr<CEvent> update(
                new CEventSystemFlowUpdate(u32(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count())));
            last = now;
            manager->onEvent(update.get());
            // A driver without its own thread refills streamed sounds on this event, so leaving it
            // out would starve them.
            driver->onEvent(update.get());
        }
    }

    // Closes the device (sounds first, then the driver) and reads the file.
    std::vector<float> finish()
    {
        // Sounds hold references to their driver, so the manager's cue and the content cache have
        // to let go of them first. Otherwise the last reset would not destroy the driver and the
        // device would still be open when the file is read. The recording cannot be run again
        // afterwards.
        manager.reset();
        content.reset();
        processors.reset();
        driver.reset();
        return readWaveOutput();
    }

    // Declared first and so destroyed last, which keeps the order of finish() when a failed ASSERT
    // leaves a test early.
    RefPtr<OpenALAudioDriver> driver;
    RefPtr<MemoryFileSystem> files;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
    RefPtr<SoundManager> manager;
};

} // namespace

TEST(AudioOutput, AToneCueIsHeardAtItsPitchAndFallsSilentWhenStopped)
{
    // 44100 frames of 16-bit sound stay below 0x40000 bytes, so this is a static sound. One second
    // at 440 Hz is 440 whole periods, so the loop point is smooth.
    Recording recording(false, 0x40000, sineWav(44100, 440), true);
    ASSERT_TRUE(recording.ready());
    ASSERT_NE(recording.manager->playCue(NameId("Tone"), false, -1), nullptr);
    recording.run(400);
    recording.manager->stopCue(NameId("Tone"), -1);
    recording.run(300);
    const std::vector<float> out = recording.finish();

    // The output may begin with silence, so times are measured from the first audible sample and
    // not from the start of the file.
    const size_t onset = firstSound(out);
    ASSERT_LT(onset + ms(300), out.size()) << "the cue was heard";
    EXPECT_NEAR(dominantFrequency(out, onset + ms(50), 8192), 440.0, 2.0) << "a 440 Hz cue sounds at 440 Hz";
    // The RMS of a sine is its amplitude divided by the square root of 2: 0.5 / 1.414 = 0.354.
    EXPECT_NEAR(rms(out, onset + ms(50), ms(200)), 0.354f, 0.03f) << "at full volume (a sine of amplitude 0.5)";
    // Walks back from the end to just past the last sample of 0.01 or more; everything from
    // lastLoud on is the silent tail.
    size_t lastLoud = out.size();
    while (lastLoud > 0 && std::fabs(out[lastLoud - 1]) < 0.01f)
        --lastLoud;
    // The stop comes about 400 ms after the start, which leaves some 150 ms for output still under
    // way.
    EXPECT_LT(lastLoud, onset + ms(550)) << "the sound ends soon after the stop";
    EXPECT_LT(rms(out, lastLoud, out.size() - lastLoud), 0.001f) << "and the output stays silent";
    // Makes sure that there is a tail to judge, since the silence check above would mean little on
    // a handful of samples.
    EXPECT_GT(out.size() - lastLoud, ms(100)) << "for the rest of the recording";
}

TEST(AudioOutput, AFadeInRisesToFullVolume)
{
    Recording recording(false, 0x40000, sineWav(88200, 440), true);
    ASSERT_TRUE(recording.ready());
    ASSERT_NE(recording.manager->playCue(NameId("Tone"), false, 1000), nullptr);
    recording.run(1900);
    const std::vector<float> out = recording.finish();

    // A fade begins almost inaudibly, so a lower limit than the default is passed to find its true
    // start.
    const size_t onset = firstSound(out, 0.0005f);
    ASSERT_LT(onset + ms(1300), out.size());
    float previous = 0.0f;
    // Five windows of 200 ms cover exactly the 1000 ms of the fade.
    for (int window = 0; window < 5; ++window) {
        const float level = rms(out, onset + ms(window * 200), ms(200));
        EXPECT_GT(level, previous) << "louder in every 200 ms of the fade, window " << window;
        previous = level;
    }
    // Measured 200 ms after the fade should have ended, clear of its last rise.
    const float full = rms(out, onset + ms(1200), ms(100));
    EXPECT_NEAR(full, 0.354f, 0.03f) << "it ends at full volume";
    EXPECT_LT(rms(out, onset, ms(100)), 0.3f * full) << "and starts quiet";
}

TEST(AudioOutput, AStreamedMusicCueLoopsWithoutAGap)
{
    // 308 whole periods of 441 Hz (0.7 s): a loop without a gap is one
    // unbroken sine, across the chunk boundaries and the loop points.
    Recording recording(true, 0, sineWav(30800, 441), true);
    ASSERT_TRUE(recording.ready());
    // Makes sure that the streamed path is under test; a static sound would pass the checks below
    // without any chunks.
    ASSERT_TRUE(dynamic_cast<StreamedSound*>(recording.manager->findCue(NameId("Tone"))->getSound(0)));
    ASSERT_NE(recording.manager->playCue(NameId("Tone"), false, -1), nullptr);
    recording.run(2600);
    recording.manager->stopGroup(-1);
    const std::vector<float> out = recording.finish();

    const size_t onset = firstSound(out);
    // 2300 ms of a 0.7 s sound is about 3.3 passes, so three loop points lie inside the range. The
    // run lasts 300 ms longer to leave room for a late start.
    const size_t end = onset + ms(2300);
    ASSERT_LT(end, out.size()) << "the music was heard for its whole length";
    float quietest = 1.0f;
    // Skips the first 20 ms, then measures windows of 441 samples. Each spans more than four
    // periods, so an unbroken sine keeps close to 0.354 in all of them.
    for (size_t at = onset + ms(20); at + ms(10) < end; at += ms(10))
        quietest = std::min(quietest, rms(out, at, ms(10)));
    EXPECT_GT(quietest, 0.3f) << "no 10 ms stretch of more than three loops falls quiet";
    float largestStep = 0.0f;
    for (size_t i = onset + 1; i < end; ++i)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
    // The steepest step of this sine is 0.5 * 2 * pi * 441 / 44100, about 0.031 per sample. The
    // limit leaves a margin above that, while a jump in phase can reach many times as much.
    EXPECT_LT(largestStep, 0.045f) << "no jump anywhere: the sine continues across every loop";
}
