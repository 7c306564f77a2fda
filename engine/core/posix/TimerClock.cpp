#include "engine/core/TimerClock.h"

#include <time.h>

namespace engine {

namespace {

// The monotonic clock is the counter, in nanoseconds.
bool queryFrequency(s64* frequency)
{
    struct timespec resolution;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return false;
    *frequency = 1000000000LL;
    return true;
}

// The monotonic clock reads the same on every processor, so pinning the
// thread would change nothing here.
bool readCounter(s64* counter, bool)
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    *counter = s64(now.tv_sec) * 1000000000LL + s64(now.tv_nsec);
    return true;
}

u32 readTickCount()
{
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0 && clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return u32(u64(now.tv_sec) * 1000u + u64(now.tv_nsec) / 1000000u);
}

const TimerClockFunctions platformClock = {&queryFrequency, &readCounter, &readTickCount};

} // namespace

const TimerClockFunctions& getPlatformTimerClock() { return platformClock; }

} // namespace engine
