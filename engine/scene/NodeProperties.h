#pragma once
// How nodes take their values out of a Properties collection in
// loadProperties: through the same conversions as their property tables, so
// that a value of another kind gives that kind's zero.

#include "engine/core/Properties.h"
#include "engine/core/PropertyTable.h"

namespace engine {

// Sets member from the value stored under key; false, leaving member, when
// the key is absent.
template <class Member>
bool loadPropertyValue(Properties* properties, const core::stringc& key, Member& member)
{
    const s32 index = properties->findIndex(key);
    if (index < 0)
        return false;
    member = PropertyConversion<Member>::fromValue(properties->getValueAt(index));
    return true;
}

} // namespace engine
