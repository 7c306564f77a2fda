#pragma once
// ValueRange: the value between a minimum and a maximum that sliders and
// progress bars show (0, 100 and 50 at the start), with the rules their
// setters keep: the minimum stays below the maximum and the value between
// them. Loading and copying write the fields directly, so a range read
// from a file may break the rules; fraction then answers 0. The three
// values are saved as "MinValue", "MaxValue" and "Value" where they differ
// from the start.

#include "engine/core/Types.h"

namespace engine {

struct ValueRange {
    f32 minValue = 0.f;
    f32 maxValue = 100.f;
    f32 value = 50.f;

    // False, changing nothing, unless x is below the maximum.
    bool setMin(f32 x)
    {
        if (!(x < maxValue))
            return false;
        minValue = x;
        if (value < x)
            value = x;
        return true;
    }
    // False, changing nothing, unless x is above the minimum.
    bool setMax(f32 x)
    {
        if (!(x > minValue))
            return false;
        maxValue = x;
        if (value > x)
            value = x;
        return true;
    }
    // Clamped to the range; a value that is no number gives the minimum.
    void set(f32 x) { value = !(x >= minValue) ? minValue : (x > maxValue ? maxValue : x); }
    // Where the value stands, 0 at the minimum and 1 at the maximum; 0 when
    // the range is empty.
    f32 fraction() const { return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.f; }
};

} // namespace engine
