#include "engine/core/Mutex.h"

#include <pthread.h>

namespace engine {

Mutex::Mutex()
{
    auto* m = new pthread_mutex_t;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section = m;
}

Mutex::~Mutex()
{
    auto* m = static_cast<pthread_mutex_t*>(section);
    pthread_mutex_destroy(m);
    delete m;
}

void Mutex::lock() { pthread_mutex_lock(static_cast<pthread_mutex_t*>(section)); }

void Mutex::unlock() { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(section)); }

} // namespace engine
