#include "engine/core/Timer.h"

#include "engine/core/TimerClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace engine;

namespace {

// A clock the test sets by hand. Plain functions cannot capture, so the
// state is shared; each test resets it first.
struct FakeClock {
    static bool hasCounter;
    static bool counterReadFails;
    static s64 frequency;
    static s64 counter;
    static u32 ticks;

    static bool queryFrequency(s64* out)
    {
        if (!hasCounter)
            return false;
        *out = frequency;
        return true;
    }
    static bool readCounter(s64* out, bool)
    {
        if (counterReadFails)
            return false;
        *out = counter;
        return true;
    }
    static u32 readTickCount() { return ticks; }
};
bool FakeClock::hasCounter = true;
bool FakeClock::counterReadFails = false;
s64 FakeClock::frequency = 1000;
s64 FakeClock::counter = 0;
u32 FakeClock::ticks = 0;

const TimerClockFunctions kFakeClock = {&FakeClock::queryFrequency, &FakeClock::readCounter, &FakeClock::readTickCount};

// Puts the fake clock back to its starting state: a counter at 5000 counts
// of 1000 per second, and the tick count at 0.
void resetFakeClock()
{
    FakeClock::hasCounter = true;
    FakeClock::counterReadFails = false;
    FakeClock::frequency = 1000;
    FakeClock::counter = 5000;
    FakeClock::ticks = 0;
}

// Moves the fake counter (one count per ms) and ticks.
void advance(Timer& timer, s64 ms)
{
    FakeClock::counter += ms;
    timer.tick();
}

} // namespace

TEST(Timer, VirtualTimeRunsBetweenTicksAndFreezesWhileStopped)
{
    resetFakeClock();
    RefPtr<Timer> timer(new Timer(kFakeClock));
    EXPECT_EQ(timer->getRealTime(), 5000u) << "real time is counter x 1000 / frequency";
    EXPECT_EQ(timer->getTime(), 0u) << "virtual time starts at 0";

    FakeClock::counter += 40;
    EXPECT_EQ(timer->getTime(), 0u) << "virtual time moves only when the timer ticks";
    timer->tick();
    EXPECT_EQ(timer->getTime(), 40u);

    timer->stop();
    advance(*timer, 100);
    EXPECT_EQ(timer->getTime(), 40u) << "a stopped timer keeps its virtual time";
    timer->start();
    EXPECT_EQ(timer->getTime(), 40u) << "start resumes from the frozen value";
    advance(*timer, 25);
    EXPECT_EQ(timer->getTime(), 65u) << "the stopped interval is left out";
}

TEST(Timer, StopsNestAndUnmatchedStartRestartsTheRunningPart)
{
    resetFakeClock();
    Timer timer(kFakeClock);
    advance(timer, 10);

    timer.stop();
    timer.stop();
    timer.start();
    advance(timer, 50);
    EXPECT_EQ(timer.getTime(), 10u) << "one start after two stops leaves the timer frozen";
    timer.start();
    advance(timer, 5);
    EXPECT_EQ(timer.getTime(), 15u) << "the second start lets it run from the frozen value";

    // An unmatched start (counter -1) restarts the running part now: the
    // virtual time falls back to what was gathered before.
    Timer unbalanced(kFakeClock);
    advance(unbalanced, 30);
    unbalanced.stop();
    unbalanced.start();
    advance(unbalanced, 20);
    EXPECT_EQ(unbalanced.getTime(), 50u);
    unbalanced.start();
    EXPECT_EQ(unbalanced.getTime(), 30u) << "an unmatched start falls back to the time gathered by the last stop";
    unbalanced.stop();
    advance(unbalanced, 7);
    EXPECT_EQ(unbalanced.getTime(), 37u) << "a single stop after an unmatched start leaves the timer running";
}

TEST(Timer, RealTimeConvertsLargeCountersAndWrapsAt32Bits)
{
    resetFakeClock();
    // A 3 GHz counter after 46 days: counter x 1000 no longer fits 64 bits.
    FakeClock::frequency = 3000000000LL;
    FakeClock::counter = 3000000000LL * 4000000LL + 1500000000LL;
    Timer timer(kFakeClock);
    EXPECT_EQ(timer.getRealTime(), 4000000500u) << "large counters convert without overflow";

    FakeClock::counter = 3000000000LL * 5000000LL;
    EXPECT_EQ(timer.getRealTime(), u32(5000000000ULL & 0xFFFFFFFFu)) << "milliseconds are truncated to 32 bits";
}

TEST(Timer, FallsBackToTheTickCount)
{
    resetFakeClock();
    FakeClock::ticks = 777;

    FakeClock::hasCounter = false;
    Timer noCounter(kFakeClock);
    EXPECT_EQ(noCounter.getRealTime(), 777u) << "without a counter the tick count is the real time";

    FakeClock::hasCounter = true;
    Timer timer(kFakeClock);
    EXPECT_EQ(timer.getRealTime(), 5000u);
    FakeClock::counterReadFails = true;
    EXPECT_EQ(timer.getRealTime(), 777u) << "a failed counter read falls back to the tick count";
    FakeClock::counterReadFails = false;
    EXPECT_EQ(timer.getRealTime(), 5000u) << "the next good read uses the counter again";

    FakeClock::hasCounter = true;
    FakeClock::frequency = 0;
    Timer zeroFrequency(kFakeClock);
    EXPECT_EQ(zeroFrequency.getRealTime(), 777u) << "a zero frequency counts as no counter";
}

TEST(Timer, PlatformClockAdvancesInMilliseconds)
{
    Timer timer;
    const u32 before = timer.getRealTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const u32 elapsed = timer.getRealTime() - before;
    EXPECT_GE(elapsed, 25u) << "the real time advances with the wall clock";
    EXPECT_LT(elapsed, 5000u) << "the real time is in milliseconds";

    const TimerClockFunctions& platform = getPlatformTimerClock();
    const u32 ticksBefore = platform.readTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const u32 tickElapsed = platform.readTickCount() - ticksBefore;
    EXPECT_GE(tickElapsed, 15u) << "the tick count advances in milliseconds";
    EXPECT_LT(tickElapsed, 5000u);
}
