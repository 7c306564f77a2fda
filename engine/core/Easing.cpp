// The easing curves in their normalised form (duration 1). Every named
// intermediate (u = 2t, v, the power of two, the sine or cosine) is held in
// an f32 before it is used further, so the curves give the same floats on
// every platform and compiler.

#include "engine/core/Easing.h"

#include <cmath>

namespace engine {

namespace {

const f32 kHalfPi = 1.5707963267948966f;
const f32 kPi = 3.14159265358979323846f;
const f32 kTwoPi = 6.28318530717958647692f;

// Overshoot of the back curves, and its in-out form (1.70158 x 1.525).
const f32 kBack = 1.70158f;
const f32 kBackPlusOne = 2.70158f;
const f32 kBackInOut = 2.5949094f;
const f32 kBackInOutPlusOne = 3.5949094f;

f32 power2(f32 exponent) { return f32(std::pow(2.0, f64(exponent))); }
f32 sine(f32 x) { return f32(std::sin(f64(x))); }
f32 cosine(f32 x) { return f32(std::cos(f64(x))); }
f32 squareRoot(f32 x) { return f32(std::sqrt(f64(x))); }

// The bounce-out shape with begin 0 and change c.
f32 bounce(f32 x, f32 c)
{
    if (x < 1.0f / 2.75f)
        return c * (7.5625f * x * x);
    if (x < 2.0f / 2.75f) {
        const f32 v = x - 1.5f / 2.75f;
        return c * (7.5625f * v * v + 0.75f);
    }
    // This threshold is compared at double precision.
    if (f64(x) < 2.5 / 2.75) {
        const f32 v = x - 2.25f / 2.75f;
        return c * (7.5625f * v * v + 0.9375f);
    }
    const f32 v = x - 2.625f / 2.75f;
    return c * (7.5625f * v * v + 0.984375f);
}

f32 linear(f32 t, f32 b, f32 c) { return c * t + b; }

f32 quadIn(f32 t, f32 b, f32 c) { return c * t * t + b; }
f32 quadOut(f32 t, f32 b, f32 c) { return -c * t * (t - 2.0f) + b; }
f32 quadInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u + b;
    const f32 v = u - 1.0f;
    return -c / 2.0f * (v * (v - 2.0f) - 1.0f) + b;
}

f32 cubicIn(f32 t, f32 b, f32 c) { return c * t * t * t + b; }
f32 cubicOut(f32 t, f32 b, f32 c)
{
    const f32 v = t - 1.0f;
    return c * (v * v * v + 1.0f) + b;
}
f32 cubicInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u + b;
    const f32 v = u - 2.0f;
    return c / 2.0f * (v * v * v + 2.0f) + b;
}

f32 quartIn(f32 t, f32 b, f32 c) { return c * t * t * t * t + b; }
f32 quartOut(f32 t, f32 b, f32 c)
{
    const f32 v = t - 1.0f;
    return -c * (v * v * v * v - 1.0f) + b;
}
f32 quartInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u + b;
    const f32 v = u - 2.0f;
    return -c / 2.0f * (v * v * v * v - 2.0f) + b;
}

f32 quintIn(f32 t, f32 b, f32 c) { return c * t * t * t * t * t + b; }
f32 quintOut(f32 t, f32 b, f32 c)
{
    const f32 v = t - 1.0f;
    return c * (v * v * v * v * v + 1.0f) + b;
}
f32 quintInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * u * u * u * u * u + b;
    const f32 v = u - 2.0f;
    return c / 2.0f * (v * v * v * v * v + 2.0f) + b;
}

f32 expoIn(f32 t, f32 b, f32 c)
{
    if (t == 0.0f)
        return b;
    return c * power2(10.0f * (t - 1.0f)) + b;
}
f32 expoOut(f32 t, f32 b, f32 c)
{
    if (t == 1.0f)
        return b + c;
    return c * (1.0f - power2(-10.0f * t)) + b;
}
f32 expoInOut(f32 t, f32 b, f32 c)
{
    if (t == 0.0f)
        return b;
    if (t == 1.0f)
        return b + c;
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * power2(10.0f * (u - 1.0f)) + b;
    return c / 2.0f * (2.0f - power2(-10.0f * (u - 1.0f))) + b;
}

f32 sineIn(f32 t, f32 b, f32 c) { return c - c * cosine(t * kHalfPi) + b; }
f32 sineOut(f32 t, f32 b, f32 c) { return c * sine(t * kHalfPi) + b; }
f32 sineInOut(f32 t, f32 b, f32 c) { return -c / 2.0f * (cosine(kPi * t) - 1.0f) + b; }

f32 circIn(f32 t, f32 b, f32 c) { return -c * (squareRoot(1.0f - t * t) - 1.0f) + b; }
f32 circOut(f32 t, f32 b, f32 c)
{
    const f32 v = t - 1.0f;
    return c * squareRoot(1.0f - v * v) + b;
}
f32 circInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return -c / 2.0f * (squareRoot(1.0f - u * u) - 1.0f) + b;
    const f32 v = u - 2.0f;
    return c / 2.0f * (squareRoot(1.0f - v * v) + 1.0f) + b;
}

// Elastic curves: period 0.3 (0.45 for in-out), amplitude c.
f32 elasticIn(f32 t, f32 b, f32 c)
{
    if (t == 0.0f)
        return b;
    if (t == 1.0f)
        return b + c;
    const f32 v = t - 1.0f;
    return -(c * power2(10.0f * v) * sine((v - 0.075f) * kTwoPi / 0.3f)) + b;
}
f32 elasticOut(f32 t, f32 b, f32 c)
{
    if (t == 0.0f)
        return b;
    if (t == 1.0f)
        return b + c;
    return c * power2(-10.0f * t) * sine((t - 0.075f) * kTwoPi / 0.3f) + c + b;
}
f32 elasticInOut(f32 t, f32 b, f32 c)
{
    if (t == 0.0f)
        return b;
    if (t == 1.0f)
        return b + c;
    const f32 u = t * 2.0f;
    const f32 v = u - 1.0f;
    const f32 wave = sine((v - 0.1125f) * kTwoPi / 0.45f);
    if (u < 1.0f)
        return -(c / 2.0f * power2(10.0f * v) * wave) + b;
    return c / 2.0f * power2(-10.0f * v) * wave + c + b;
}

f32 bounceIn(f32 t, f32 b, f32 c) { return c - bounce(1.0f - t, c) + b; }
f32 bounceOut(f32 t, f32 b, f32 c) { return bounce(t, c) + b; }
f32 bounceInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return (c - bounce(1.0f - u, c)) / 2.0f + b;
    return bounce(u - 1.0f, c) / 2.0f + c / 2.0f + b;
}

f32 backIn(f32 t, f32 b, f32 c) { return c * t * t * (kBackPlusOne * t - kBack) + b; }
f32 backOut(f32 t, f32 b, f32 c)
{
    const f32 v = t - 1.0f;
    return c * (v * v * (kBackPlusOne * v + kBack) + 1.0f) + b;
}
f32 backInOut(f32 t, f32 b, f32 c)
{
    const f32 u = t * 2.0f;
    if (u < 1.0f)
        return c / 2.0f * (u * u * (kBackInOutPlusOne * u - kBackInOut)) + b;
    const f32 v = u - 2.0f;
    return c / 2.0f * (v * v * (kBackInOutPlusOne * v + kBackInOut) + 2.0f) + b;
}

// Indexed by curve number.
const EasingFunction kCurves[EEASE_COUNT] = {
    &linear,
    &quadIn, &quadOut, &quadInOut,
    &cubicIn, &cubicOut, &cubicInOut,
    &quartIn, &quartOut, &quartInOut,
    &quintIn, &quintOut, &quintInOut,
    &expoIn, &expoOut, &expoInOut,
    &sineIn, &sineOut, &sineInOut,
    &circIn, &circOut, &circInOut,
    &elasticIn, &elasticOut, &elasticInOut,
    &bounceIn, &bounceOut, &bounceInOut,
    &backIn, &backOut, &backInOut,
};

} // namespace

EasingFunction getEasingFunction(u32 index) { return index < EEASE_COUNT ? kCurves[index] : nullptr; }

f32 evaluateEasing(u32 index, f32 t, f32 b, f32 c)
{
    const EasingFunction curve = getEasingFunction(index);
    return curve ? curve(t, b, c) : b;
}

} // namespace engine
