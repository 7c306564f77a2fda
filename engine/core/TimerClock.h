#pragma once
// The platform's clock reads behind the Timer: a high-resolution counter
// with its frequency, and the system's millisecond tick count as fallback.
// Each platform folder implements getPlatformTimerClock; tests hand a Timer
// a table of their own.

#include "engine/core/Types.h"

namespace engine {

struct TimerClockFunctions {
    // Counts per second of the high-resolution counter; false when the
    // system has none.
    bool (*queryFrequency)(s64* frequency);
    // The counter's current value; false when the read failed. With
    // pinToFirstProcessor the calling thread runs on the first processor
    // for the read and gets its own affinity back afterwards.
    bool (*readCounter)(s64* counter, bool pinToFirstProcessor);
    // Milliseconds from a system-chosen origin; wraps after 2^32 ms.
    u32 (*readTickCount)();
};

const TimerClockFunctions& getPlatformTimerClock();

} // namespace engine
