#pragma once
// Easing curves: the 31 curves that shape an animation's way between two
// values, numbered 0 to 30 (the numbers are stored in scene files). Each is a
// plain function f (t, b, c) of the progress t (0 at the start, 1 at the
// end), the begin value b and the change c (end minus begin), giving b at
// t = 0 and b + c at t = 1. Arithmetic is in 32-bit floats throughout. t is
// not clamped: values outside 0 to 1 run the formulas as they stand.

#include "engine/core/Types.h"

namespace engine {

enum EEasingCurve : u32 {
    EEASE_LINEAR = 0,
    EEASE_QUAD_IN,
    EEASE_QUAD_OUT,
    EEASE_QUAD_IN_OUT,
    EEASE_CUBIC_IN,
    EEASE_CUBIC_OUT,
    EEASE_CUBIC_IN_OUT,
    EEASE_QUART_IN,
    EEASE_QUART_OUT,
    EEASE_QUART_IN_OUT,
    EEASE_QUINT_IN,
    EEASE_QUINT_OUT,
    EEASE_QUINT_IN_OUT,
    EEASE_EXPO_IN,
    EEASE_EXPO_OUT,
    EEASE_EXPO_IN_OUT,
    EEASE_SINE_IN,
    EEASE_SINE_OUT,
    EEASE_SINE_IN_OUT,
    EEASE_CIRC_IN,
    EEASE_CIRC_OUT,
    EEASE_CIRC_IN_OUT,
    EEASE_ELASTIC_IN,
    EEASE_ELASTIC_OUT,
    EEASE_ELASTIC_IN_OUT,
    EEASE_BOUNCE_IN,
    EEASE_BOUNCE_OUT,
    EEASE_BOUNCE_IN_OUT,
    EEASE_BACK_IN,
    EEASE_BACK_OUT,
    EEASE_BACK_IN_OUT,
    EEASE_COUNT
};

using EasingFunction = f32 (*)(f32 t, f32 b, f32 c);

// The curve of that number; null above 30.
EasingFunction getEasingFunction(u32 index);

// f (t, b, c) of that curve; b unchanged for a number above 30.
f32 evaluateEasing(u32 index, f32 t, f32 b, f32 c);

} // namespace engine
