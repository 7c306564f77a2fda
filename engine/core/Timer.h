#pragma once
// Timer: the device's millisecond clock. Real time comes from the
// platform's high-resolution counter (or, when it is missing or a read
// fails, from the system's millisecond tick count; the two have different
// origins, so the real time jumps when the source changes). Virtual time is
// the real time that passed while the timer was running; it is sampled at
// each tick, so it moves only when the device ticks.
//
// Stops nest: each stop must be matched by a start, and the virtual time
// runs again only with the last one. All times are u32 milliseconds and
// wrap. The device owns one timer for its lifetime; main thread only.

#include "engine/core/ReferenceCounted.h"

namespace engine {

struct TimerClockFunctions;

class Timer : public ReferenceCounted {
public:
    // Reads the platform's clock.
    Timer();
    // Reads the given clock, which must outlive the timer.
    explicit Timer(const TimerClockFunctions& clockFunctions);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The clock's current time, read now.
    u32 getRealTime() const;
    // Samples the real time; the device calls it at the start of every run step.
    void tick();
    // The virtual time as of the last tick (or start).
    u32 getTime() const;
    void stop();
    void start();

private:
    struct Clock;

    Clock* clock;
    s32 stopCounter = 0;
    u32 startTime = 0;
    u32 accumulated = 0;
    u32 lastRealTime = 0;
};

} // namespace engine
