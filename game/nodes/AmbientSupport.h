#pragma once
// What the ambient movers share: the names they play and look up (interned
// once, on first use), the services' random generator and whole-number
// conversions of drawn or loaded values.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"

namespace engine {
class RandomGenerator;
}

namespace game {

struct AmbientNames {
    const NameId body{"Body"};
    const NameId start{"Start"};
    const NameId die{"Die"};
    const NameId wave{"Wave"};
    const NameId star{"Star"};
    const NameId normal{"Normal"};
    const NameId blink{"Blink"};
    // "Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down",
    // "RightDown", and each followed by "_Flap".
    NameId directions[8];
    NameId flaps[8];

    AmbientNames();
    // The "_Flap" state of a direction state; empty for any other name.
    NameId flapOf(NameId direction) const;
};

const AmbientNames& ambientNames();

RandomGenerator* ambientRandom();

// trunc(value) as an s32, clamped to the s32 range (0 for NaN): drawn or
// loaded values far out of range must not overflow the conversion.
s32 truncToS32(f64 value);

} // namespace game
