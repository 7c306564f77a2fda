#pragma once
// AudioThread: a thread wrapper. start runs run() on a new thread (the C
// run-time's thread start, default stack); the base run calls the run
// function with its user data when one is set, and a derived class (the
// OpenAL driver) overrides it. join waits for the thread's end without a
// time-out and forgets it. The wrapper is started and joined by one thread,
// the one that owns it.
//
// Priority kinds: 1 lowest, 2 highest, any other value normal.

#include "engine/core/Types.h"

namespace engine {

enum EAudioThreadPriority : s32 {
    EATP_NORMAL = 0,
    EATP_LOWEST = 1,
    EATP_HIGHEST = 2,
};

class AudioThread {
public:
    using RunFunction = void (*)(void* userData);

    AudioThread() = default;
    AudioThread(RunFunction function, void* userData) : runFunction(function), runData(userData) {}
    // Joins a thread that is still running.
    virtual ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // False when a thread exists already or cannot be started ("Failed to
    // create thread." is logged); otherwise applies the stored priority.
    bool start();
    // Stores the kind and applies it to a running thread; false when the
    // system refuses it.
    bool setPriority(s32 kind);
    void join();
    bool isStarted() const { return handle != nullptr; }

    virtual void run();

    // Sleeps the calling thread.
    static void sleepMs(u32 ms);

private:
    // Platform parts: start the thread (entry calls threadMain), apply the
    // priority, wait and close.
    bool startPlatformThread();
    bool applyPriority();
    void joinPlatformThread();
    static void threadMain(AudioThread* thread) { thread->run(); }

    void* handle = nullptr;
    RunFunction runFunction = nullptr;
    void* runData = nullptr;
    s32 priority = EATP_NORMAL;
};

} // namespace engine
