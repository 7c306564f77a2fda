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
    EEC_LINEAR = 0,
    EEC_QUAD_IN,
    EEC_QUAD_OUT,
    EEC_QUAD_IN_OUT,
    EEC_CUBIC_IN,
    EEC_CUBIC_OUT,
    EEC_CUBIC_IN_OUT,
    EEC_QUART_IN,
    EEC_QUART_OUT,
    EEC_QUART_IN_OUT,
    EEC_QUINT_IN,
    EEC_QUINT_OUT,
    EEC_QUINT_IN_OUT,
    EEC_EXPO_IN,
    EEC_EXPO_OUT,
    EEC_EXPO_IN_OUT,
    EEC_SINE_IN,
    EEC_SINE_OUT,
    EEC_SINE_IN_OUT,
    EEC_CIRC_IN,
    EEC_CIRC_OUT,
    EEC_CIRC_IN_OUT,
    EEC_ELASTIC_IN,
    EEC_ELASTIC_OUT,
    EEC_ELASTIC_IN_OUT,
    EEC_BOUNCE_IN,
    EEC_BOUNCE_OUT,
    EEC_BOUNCE_IN_OUT,
    EEC_BACK_IN,
    EEC_BACK_OUT,
    EEC_BACK_IN_OUT,
    EEC_COUNT
};

using EasingFunction = f32 (*)(f32 t, f32 b, f32 c);

// The curve of that number; null above 30.
EasingFunction getEasingFunction(u32 index);

// f (t, b, c) of that curve; b unchanged for a number above 30.
f32 evaluateEasing(u32 index, f32 t, f32 b, f32 c);

} // namespace engine
