#include "engine/core/TimerClock.h"

#include <windows.h>

namespace engine {

namespace {

bool queryFrequency(s64* frequency)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceFrequency(&value) || value.QuadPart <= 0)
        return false;
    *frequency = s64(value.QuadPart);
    return true;
}

// Some older multi-processor systems give each processor a counter of its
// own; pinning the read to the first one keeps the readings in step.
bool readCounter(s64* counter, bool pinToFirstProcessor)
{
    HANDLE thread = GetCurrentThread();
    DWORD_PTR previousMask = 0;
    if (pinToFirstProcessor)
        previousMask = SetThreadAffinityMask(thread, 1);
    LARGE_INTEGER value;
    const BOOL ok = QueryPerformanceCounter(&value);
    if (pinToFirstProcessor && previousMask != 0)
        SetThreadAffinityMask(thread, previousMask);
    if (!ok)
        return false;
    *counter = s64(value.QuadPart);
    return true;
}

u32 readTickCount() { return u32(GetTickCount()); }

const TimerClockFunctions platformClock = {&queryFrequency, &readCounter, &readTickCount};

} // namespace

const TimerClockFunctions& getPlatformTimerClock() { return platformClock; }

} // namespace engine
