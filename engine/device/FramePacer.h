#pragma once
// FramePacer: keeps frames to the display's refresh when VSync was asked
// for but the swap does not wait for it (an X server without a display,
// a driver that ignores the swap interval): the device tells it when each
// frame was done, and it answers how long to sleep before the next one.
//
// It starts pacing only once DetectFrames frames in a row came less than
// three quarters of a refresh period apart, which a swap that waits for the
// vertical blank never allows; on such a display it never sleeps. Paced frames keep
// to a grid of whole periods, so that sleeps in whole milliseconds still
// give the refresh rate on average; a frame later than a whole period
// starts the grid again from itself. With VSync off it never sleeps.
// Times in microseconds of a monotonic clock; rates in hertz (0 or an
// implausible rate stands for 60).

#include "engine/core/Types.h"

namespace engine {

class FramePacer {
public:
    static constexpr u32 DetectFrames = 8;
    static constexpr u32 DefaultRefreshRate = 60;

    void setVSync(bool on);
    void setRefreshRate(u32 hertz);
    u32 getRefreshRate() const { return refreshRate; }
    // Whether the swaps were found not to wait, so that frames are paced.
    bool isPacing() const { return pacing; }

    // A frame was done at now: the microseconds to wait before the next.
    u64 frameDone(u64 now);

private:
    u64 period() const { return 1000000u / refreshRate; }

    bool vsync = false;
    bool pacing = false;
    bool hasLast = false;
    u32 refreshRate = DefaultRefreshRate;
    u32 fastFrames = 0;
    u64 last = 0;
    u64 deadline = 0;
};

} // namespace engine
