#include "engine/device/FramePacer.h"

namespace engine {

void FramePacer::setVSync(bool on)
{
    if (on == vsync)
        return;
    vsync = on;
    pacing = false;
    hasLast = false;
    fastFrames = 0;
}

void FramePacer::setRefreshRate(u32 hertz)
{
    refreshRate = hertz == 0 || hertz > 1000 ? DefaultRefreshRate : hertz;
}

u64 FramePacer::frameDone(u64 now)
{
    if (!vsync)
        return 0;
    const u64 step = period();
    if (!pacing) {
        fastFrames = hasLast && now >= last && now - last < step * 3 / 4 ? fastFrames + 1 : 0;
        hasLast = true;
        last = now;
        if (fastFrames < DetectFrames)
            return 0;
        pacing = true;
        deadline = now + step;
        return step;
    }
    if (now < deadline) {
        const u64 wait = deadline - now;
        deadline += step;
        return wait;
    }
    // Late: within a period the grid holds (the next frame makes up for
    // it), beyond one it starts again from this frame.
    deadline = now - deadline < step ? deadline + step : now + step;
    return 0;
}

} // namespace engine
