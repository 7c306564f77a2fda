#include "engine/core/RandomGenerator.h"

namespace engine {

namespace {
const u32 kDefaultSeed = 5489u;
const u32 kInitialW = 0x29169588u;
const u32 kInitialZ = 0x38D4B27Cu;
const u32 kShift = 397u;
const u32 kMatrix = 0x9908B0DFu;
const f32 kTwoToMinus32 = 1.0f / 4294967296.0f;

f32 unitFloat(u32 draw)
{
    // Converting first and scaling by a power of two rounds only once.
    return f32(draw) * kTwoToMinus32;
}
} // namespace

RandomGenerator::RandomGenerator()
{
    seed(kDefaultSeed);
    w = kInitialW;
    z = kInitialZ;
}

void RandomGenerator::seed(u32 s)
{
    state[0] = s;
    for (u32 i = 1; i < kStateSize; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    index = 0;
    w = s;
}

void RandomGenerator::regenerate()
{
    for (u32 i = 0; i < kStateSize; ++i) {
        const u32 y = (state[i] & 0x80000000u) | (state[(i + 1) % kStateSize] & 0x7FFFFFFFu);
        u32 value = state[(i + kShift) % kStateSize] ^ (y >> 1);
        if (y & 1u)
            value ^= kMatrix;
        state[i] = value;
    }
    index = 0;
}

u32 RandomGenerator::next()
{
    if (index >= s32(kStateSize))
        regenerate();
    u32 y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

f32 RandomGenerator::nextFloatRange(f32 a, f32 b)
{
    const f32 d = b - a;
    if (d == 0.0f)
        return a;
    return a + d * unitFloat(next());
}

u32 RandomGenerator::nextFast()
{
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    return (z << 16) + w;
}

s32 RandomGenerator::randomInt(s32 min, s32 max)
{
    const u32 range = u32(max) - u32(min) + 1u;
    if (range == 0)
        return min;
    return s32(u32(min) + nextFast() % range);
}

f32 RandomGenerator::randomFloat() { return unitFloat(nextFast()); }

f32 RandomGenerator::randomFloatRange(f32 a, f32 b)
{
    const f32 d = b - a;
    if (d == 0.0f)
        return a;
    return a + d * randomFloat();
}

} // namespace engine
