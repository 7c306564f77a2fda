#pragma once
// IPropertiesSerializable: the face through which a reflected object stores
// its state in a Properties collection and takes it back (nodes, animation
// items, particle emitters). They save only the values that differ from
// their defaults and load only the keys they know; a key that is absent
// leaves its field as it is. The base versions do nothing.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class Properties;

class IPropertiesSerializable : public virtual ReferenceCounted {
public:
    ~IPropertiesSerializable() override = default;

    // Appends the object's values to properties.
    virtual void saveProperties(Properties* properties) {}
    // Takes the values that properties holds for the object's keys.
    virtual void loadProperties(Properties* properties) {}
};

} // namespace engine
