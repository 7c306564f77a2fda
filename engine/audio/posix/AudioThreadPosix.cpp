#include "engine/audio/AudioThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace engine {

namespace {

// The thread's own record: the pthread handle and its kernel id, which the
// nice value (the priority of a normal Linux thread) is set on.
struct PosixThread {
    pthread_t thread;
    std::atomic<long> kernelId{0};
    AudioThread* owner = nullptr;
    void (*entry)(AudioThread*) = nullptr;
};

void* threadEntry(void* argument)
{
    auto* record = static_cast<PosixThread*>(argument);
    record->kernelId.store(long(syscall(SYS_gettid)));
    record->entry(record->owner);
    return nullptr;
}

} // namespace

bool AudioThread::startPlatformThread()
{
    auto* record = new PosixThread;
    record->owner = this;
    record->entry = &AudioThread::threadMain;
    if (pthread_create(&record->thread, nullptr, &threadEntry, record) != 0) {
        delete record;
        return false;
    }
    handle = record;
    return true;
}

bool AudioThread::applyPriority()
{
    auto* record = static_cast<PosixThread*>(handle);
    // The thread notes its kernel id as its first step.
    long id;
    while ((id = record->kernelId.load()) == 0)
        sched_yield();
    const int nice = priority == EATP_LOWEST ? 19 : priority == EATP_HIGHEST ? -20 : 0;
    return setpriority(PRIO_PROCESS, id_t(id), nice) == 0;
}

void AudioThread::joinPlatformThread()
{
    auto* record = static_cast<PosixThread*>(handle);
    pthread_join(record->thread, nullptr);
    delete record;
}

void AudioThread::sleepMs(u32 ms)
{
    timespec wait = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace engine
