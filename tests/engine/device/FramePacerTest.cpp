// Frame pacing: frames are held to the display's refresh only when VSync is
// asked for and the swaps were seen not to wait.

#include "engine/device/FramePacer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Runs frames that take workUs each, sleeping what the pacer asks (in whole
// milliseconds when coarse, as a millisecond sleep would); returns the time
// at the end and the pauses asked for.
struct PacedRun {
    u64 end = 0;
    u64 totalPause = 0;
    u32 pauses = 0;
};

PacedRun runFrames(FramePacer& pacer, u64 start, u32 frames, u64 workUs, bool coarse = false)
{
    PacedRun run;
    u64 now = start;
    for (u32 i = 0; i < frames; ++i) {
        now += workUs;
        u64 pause = pacer.frameDone(now);
        if (coarse)
            pause = pause / 1000 * 1000;
        run.totalPause += pause;
        run.pauses += pause > 0;
        now += pause;
    }
    run.end = now;
    return run;
}

} // namespace

TEST(FramePacer, SleepsOnlyWhenVSyncIsAskedForAndTheSwapsDoNotWait)
{
    struct Case {
        const char* what;
        bool vsync;
        u64 frameUs;
        bool paces;
    };
    const Case cases[] = {
        {"VSync off, fast frames", false, 2000, false},
        {"VSync on, swaps that wait for a 60 Hz display", true, 16667, false},
        {"VSync on, frames slower than the display", true, 40000, false},
        {"VSync on, frames at 100 Hz, faster than a waiting swap allows", true, 10000, true},
        {"VSync on, swaps that return at once", true, 2000, true},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer.setVSync(c.vsync);
        const PacedRun run = runFrames(pacer, 1000000, 100, c.frameUs);
        EXPECT_EQ(pacer.isPacing(), c.paces) << c.what;
        EXPECT_EQ(run.pauses > 0, c.paces) << c.what;
    }
}

TEST(FramePacer, FindsTheFastSwapsAfterFramesInARowAndThenKeepsTheRefreshRate)
{
    FramePacer pacer;
    pacer.setVSync(true);
    // One slow frame among fast ones starts the count again.
    runFrames(pacer, 0, FramePacer::DetectFrames, 1000);
    runFrames(pacer, 8000, 1, 20000);
    EXPECT_FALSE(pacer.isPacing()) << "a frame slower than three quarters of a period is no proof";
    runFrames(pacer, 28000, FramePacer::DetectFrames - 1, 1000);
    EXPECT_FALSE(pacer.isPacing());
    runFrames(pacer, 35000, 1, 1000);
    EXPECT_TRUE(pacer.isPacing()) << "the swaps of that many frames in a row did not wait";

    // Sleeping whole milliseconds, 600 frames still take ten seconds at 60 Hz.
    const PacedRun paced = runFrames(pacer, 100000, 600, 3000, true);
    EXPECT_NEAR(double(paced.end - 100000), 10000000.0, 20000.0);

    FramePacer fast;
    fast.setVSync(true);
    fast.setRefreshRate(144);
    runFrames(fast, 0, FramePacer::DetectFrames + 1, 500);
    const PacedRun at144 = runFrames(fast, 10000, 144, 500);
    EXPECT_NEAR(double(at144.end - 10000), 1000000.0, 7000.0) << "a 144 Hz display";

    FramePacer unknown;
    unknown.setRefreshRate(0);
    EXPECT_EQ(unknown.getRefreshRate(), 60u) << "an unknown rate stands for 60 Hz";
}

TEST(FramePacer, ALateFrameStartsTheGridAgainInsteadOfRushingTheNextOnes)
{
    FramePacer pacer;
    pacer.setVSync(true);
    const PacedRun detect = runFrames(pacer, 0, FramePacer::DetectFrames + 1, 1000);
    ASSERT_TRUE(pacer.isPacing());
    u64 now = detect.end + 1000;
    pacer.frameDone(now);
    now += 16667;
    // A hitch of 200 ms (a texture upload, say).
    now += 200000;
    EXPECT_EQ(pacer.frameDone(now), 0u) << "a late frame does not sleep";
    const u64 next = pacer.frameDone(now + 1000);
    EXPECT_GT(next, 14000u) << "the next frame waits a whole period from the late one, not none to catch up";

    pacer.setVSync(false);
    EXPECT_EQ(pacer.frameDone(now + 2000), 0u);
    EXPECT_FALSE(pacer.isPacing()) << "turning VSync off stops the pacing";
}
