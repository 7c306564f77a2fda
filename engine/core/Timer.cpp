#include "engine/core/Timer.h"

#include "engine/core/TimerClock.h"

namespace engine {

struct Timer::Clock {
    const TimerClockFunctions* functions;
    // Counts per second of the performance counter.
    s64 frequency = 0;
    bool usePerformanceCounter = false;
    bool pinToFirstProcessor = false;
};

Timer::Timer() : Timer(getPlatformTimerClock()) {}

Timer::Timer(const TimerClockFunctions& clockFunctions) : clock(new Clock)
{
    clock->functions = &clockFunctions;
    s64 frequency = 0;
    clock->usePerformanceCounter = clockFunctions.queryFrequency(&frequency) && frequency > 0;
    clock->frequency = clock->usePerformanceCounter ? frequency : 0;
    startTime = lastRealTime = getRealTime();
}

Timer::~Timer() { delete clock; }

u32 Timer::getRealTime() const
{
    s64 counter = 0;
    if (clock->usePerformanceCounter && clock->functions->readCounter(&counter, clock->pinToFirstProcessor)) {
        // Whole seconds and the remainder apart, so that counter x 1000
        // cannot overflow however long the machine has been up.
        const s64 frequency = clock->frequency;
        const s64 ms = (counter / frequency) * 1000 + (counter % frequency) * 1000 / frequency;
        return u32(u64(ms));
    }
    return clock->functions->readTickCount();
}

void Timer::tick() { lastRealTime = getRealTime(); }

u32 Timer::getTime() const
{
    if (stopCounter > 0)
        return accumulated;
    return accumulated + (lastRealTime - startTime);
}

void Timer::stop()
{
    if (stopCounter <= 0)
        accumulated += lastRealTime - startTime;
    ++stopCounter;
}

void Timer::start()
{
    --stopCounter;
    if (stopCounter <= 0)
        startTime = lastRealTime = getRealTime();
}

} // namespace engine
