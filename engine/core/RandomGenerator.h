#pragma once
// RandomGenerator: two generators side by side in one object.
//
// - The Mersenne Twister MT19937 (next, nextFloatRange) serves the few draws
//   that want a long period: unique file names, sound cue variants, a few
//   game choices.
// - A pair of 16-bit multiply-with-carry generators (nextFast, randomInt,
//   randomFloat, randomFloatRange) serves nearly every other draw.
//
// Construction seeds the twister with 5489 and starts the pair from fixed
// words, so the fast draws repeat in every run until the game reseeds (which
// changes only the word w of the pair). Unlike the reference twister, seed
// leaves the state untwisted: the first 624 draws after a seed temper the
// seeded words, and the first twist comes with the 625th draw.
//
// The services hub owns the one instance. Main thread only; no lock.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class RandomGenerator : public ReferenceCounted {
public:
    RandomGenerator();
    ~RandomGenerator() override = default;

    // Seeds the twister and also overwrites the pair's word w with s.
    void seed(u32 s);
    // Twists all 624 state words; the next draw tempers word 0.
    void regenerate();

    // A 32-bit draw from the twister.
    u32 next();
    // a + (b - a) x (next / 2^32), from the twister. Returns a without
    // drawing when b - a is 0.
    f32 nextFloatRange(f32 a, f32 b);

    // A 32-bit draw from the multiply-with-carry pair.
    u32 nextFast();
    // A value from min to max inclusive; negative bounds work. Returns min
    // without drawing when the range covers all 2^32 values (min 0, max -1
    // and the like).
    s32 randomInt(s32 min, s32 max);
    // nextFast / 2^32 as a float: 0 to 1 inclusive (the top 128 draws round
    // to 1).
    f32 randomFloat();
    // a + (b - a) x randomFloat. Returns a without drawing when b - a is 0.
    f32 randomFloatRange(f32 a, f32 b);

    static const u32 kStateSize = 624;

private:
    u32 state[kStateSize];
    s32 index;
    // Multiply-with-carry words, multipliers 18000 (w) and 36969 (z).
    u32 w;
    u32 z;
};

} // namespace engine
