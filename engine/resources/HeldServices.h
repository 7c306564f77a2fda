#pragma once
// How the content managers hold the services they are handed: counted
// services (file system, audio driver, processors) are grabbed for as long
// as they are kept; the video driver is only lent.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class IVideoDriver;

template <class T>
void grabIfAny(T* object)
{
    if (object)
        object->grab();
}

template <class T>
void dropField(T*& field)
{
    if (field)
        field->drop();
    field = nullptr;
}

// Grabs the replacement before dropping the old one, which may be the same.
template <class T>
void replaceField(T*& field, T* replacement)
{
    grabIfAny(replacement);
    dropField(field);
    field = replacement;
}

// The video driver is lent by the device, which sends event 10 before it
// releases its driver; the pointer is let go then.
// HOOK(video link): once engine_resources links engine_video, include
// IVideoDriver.h and grab in holdVideoDriver, drop in releaseVideoDriver.
inline void holdVideoDriver(IVideoDriver*& field, IVideoDriver* driver) { field = driver; }
inline void releaseVideoDriver(IVideoDriver*& field) { field = nullptr; }

} // namespace engine
