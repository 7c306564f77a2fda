#include "engine/audio/AudioThread.h"

#include <windows.h>

#include <process.h>

namespace engine {

namespace {

struct ThreadStart {
    AudioThread* owner;
    void (*entry)(AudioThread*);
};

unsigned __stdcall threadEntry(void* argument)
{
    const ThreadStart start = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);
    start.entry(start.owner);
    _endthreadex(0);
    return 0;
}

} // namespace

bool AudioThread::startPlatformThread()
{
    auto* start = new ThreadStart{this, &AudioThread::threadMain};
    const uintptr_t thread = _beginthreadex(nullptr, 0, &threadEntry, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        return false;
    }
    handle = reinterpret_cast<void*>(thread);
    return true;
}

bool AudioThread::applyPriority()
{
    const int level = priority == EATP_LOWEST    ? THREAD_PRIORITY_LOWEST
                      : priority == EATP_HIGHEST ? THREAD_PRIORITY_HIGHEST
                                                 : THREAD_PRIORITY_NORMAL;
    return SetThreadPriority(static_cast<HANDLE>(handle), level) != 0;
}

void AudioThread::joinPlatformThread()
{
    WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    CloseHandle(static_cast<HANDLE>(handle));
}

void AudioThread::sleepMs(u32 ms)
{
    Sleep(ms);
}

} // namespace engine
