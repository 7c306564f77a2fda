#include "engine/core/Mutex.h"

#include <windows.h>

namespace engine {

Mutex::Mutex()
{
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    section = cs;
}

Mutex::~Mutex()
{
    auto* cs = static_cast<CRITICAL_SECTION*>(section);
    DeleteCriticalSection(cs);
    delete cs;
}

void Mutex::lock() { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section)); }

void Mutex::unlock() { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section)); }

} // namespace engine
