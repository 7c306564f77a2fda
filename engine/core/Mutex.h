#pragma once
// Mutex: a reference-counted, recursive lock (a critical section). The
// platform's lock object lives in storage of its own, made in the
// constructor and freed in the destructor.
//
// MutexLock: holds a mutex for one scope.
//
// SingletonLock: the process-wide lock that serialises the creation of
// singletons on first use and their destruction at exit.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class Mutex : public ReferenceCounted {
public:
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // A thread may lock again a mutex it holds.
    void lock();
    void unlock();

private:
    void* section;
};

class MutexLock {
public:
    explicit MutexLock(Mutex& m) : mutex(m) { mutex.lock(); }
    ~MutexLock() { mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex;
};

class SingletonLock {
public:
    SingletonLock();
    ~SingletonLock();
    Mutex& mutex() { return *lockMutex; }
    void lock() { lockMutex->lock(); }
    void unlock() { lockMutex->unlock(); }

private:
    Mutex* lockMutex;
};

SingletonLock& getSingletonLock();

} // namespace engine
