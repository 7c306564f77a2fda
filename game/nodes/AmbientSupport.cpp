/*
 * Supplies the ambient movers with one shared table of interned names, in which a direction and
 * its flap state have the same index, along with random number access and a clamped
 * float-to-integer conversion.
 */
#include "game/nodes/AmbientSupport.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"

#include <cmath>

namespace game {

AmbientNames::AmbientNames()
{
    const char* const names[8] = {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"};
    for (u32 i = 0; i < 8; ++i) {
        directions[i] = NameId(names[i]);
        flaps[i] = NameId(core::stringc(names[i]) + "_Flap");
    }
}

NameId AmbientNames::flapOf(NameId direction) const
{
    for (u32 i = 0; i < 8; ++i) {
        if (directions[i] == direction)
            return flaps[i];
    }
    return NameId();
}

const AmbientNames& ambientNames()
{
    static const AmbientNames table;
    return table;
}

RandomGenerator* ambientRandom()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

s32 truncToS32(f64 value)
{
    // Only NaN differs from itself; it would pass both range tests below and reach the cast.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<s32>(std::trunc(value));
}

} // namespace game
