#pragma once
// How the content managers hold the services they are handed: every counted
// service (video and audio driver, file system, processors) is grabbed for as
// long as it is kept, so that a manager that outlives the device's driver
// never points at a freed one.

#include "engine/core/ReferenceCounted.h"

namespace engine {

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

} // namespace engine
