/*
 * Keeps at most one platform thread per wrapper by testing the handle; join clears it, so the
 * wrapper can be started again.
 */
#include "engine/audio/AudioThread.h"

#include "engine/core/Logger.h"

namespace engine {

AudioThread::~AudioThread()
{
    // A derived class that overrides run must join in its own destructor, as its part is already
    // destroyed here.
    join();
}

bool AudioThread::start()
{
    if (handle)
        return false;
    if (!startPlatformThread()) {
        logError("Failed to create thread.");
        return false;
    }
    applyPriority();
    return true;
}

bool AudioThread::setPriority(s32 kind)
{
    priority = kind;
    return !handle || applyPriority();
}

void AudioThread::join()
{
    if (handle)
        joinPlatformThread();
    handle = nullptr;
}

void AudioThread::run()
{
    if (runFunction)
        runFunction(runData);
}

} // namespace engine
