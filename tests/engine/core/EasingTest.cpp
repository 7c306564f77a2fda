#include "engine/core/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct CurveValues {
    u32 index;
    const char* name;
    // f (t, 2, 5) at t = 0, 0.25, 0.5, 0.75 and 1, worked out at double
    // precision from the textbook forms of the curves.
    f32 values[5];
};

const CurveValues kCurveTable[] = {
    {0, "linear", {2.0f, 3.25f, 4.5f, 5.75f, 7.0f}},
    {1, "quad in", {2.0f, 2.3125f, 3.25f, 4.8125f, 7.0f}},
    {2, "quad out", {2.0f, 4.1875f, 5.75f, 6.6875f, 7.0f}},
    {3, "quad in-out", {2.0f, 2.625f, 4.5f, 6.375f, 7.0f}},
    {4, "cubic in", {2.0f, 2.078125f, 2.625f, 4.109375f, 7.0f}},
    {5, "cubic out", {2.0f, 4.890625f, 6.375f, 6.921875f, 7.0f}},
    {6, "cubic in-out", {2.0f, 2.3125f, 4.5f, 6.6875f, 7.0f}},
    {7, "quart in", {2.0f, 2.019531f, 2.3125f, 3.582031f, 7.0f}},
    {8, "quart out", {2.0f, 5.417969f, 6.6875f, 6.980469f, 7.0f}},
    {9, "quart in-out", {2.0f, 2.15625f, 4.5f, 6.84375f, 7.0f}},
    {10, "quint in", {2.0f, 2.004883f, 2.15625f, 3.186523f, 7.0f}},
    {11, "quint out", {2.0f, 5.813477f, 6.84375f, 6.995117f, 7.0f}},
    {12, "quint in-out", {2.0f, 2.078125f, 4.5f, 6.921875f, 7.0f}},
    {13, "expo in", {2.0f, 2.027621f, 2.15625f, 2.883883f, 7.0f}},
    {14, "expo out", {2.0f, 6.116117f, 6.84375f, 6.972379f, 7.0f}},
    {15, "expo in-out", {2.0f, 2.078125f, 4.5f, 6.921875f, 7.0f}},
    {16, "sine in", {2.0f, 2.380602f, 3.464466f, 5.086583f, 7.0f}},
    {17, "sine out", {2.0f, 3.913417f, 5.535534f, 6.619398f, 7.0f}},
    {18, "sine in-out", {2.0f, 2.732233f, 4.5f, 6.267767f, 7.0f}},
    {19, "circ in", {2.0f, 2.158771f, 2.669873f, 3.692811f, 7.0f}},
    {20, "circ out", {2.0f, 5.307189f, 6.330127f, 6.841229f, 7.0f}},
    {21, "circ in-out", {2.0f, 2.334936f, 4.5f, 6.665064f, 7.0f}},
    {22, "elastic in", {2.0f, 1.972379f, 1.921875f, 2.441942f, 7.0f}},
    {23, "elastic out", {2.0f, 6.558058f, 7.078125f, 7.027621f, 7.0f}},
    {24, "elastic in-out", {2.0f, 2.059847f, 4.5f, 6.940153f, 7.0f}},
    {25, "bounce in", {2.0f, 2.136719f, 3.171875f, 4.636719f, 7.0f}},
    {26, "bounce out", {2.0f, 4.363281f, 5.828125f, 6.863281f, 7.0f}},
    {27, "bounce in-out", {2.0f, 2.585938f, 4.5f, 6.414062f, 7.0f}},
    {28, "back in", {2.0f, 1.679317f, 1.561512f, 2.912952f, 7.0f}},
    {29, "back out", {2.0f, 6.087048f, 7.438487f, 7.320683f, 7.0f}},
    {30, "back in-out", {2.0f, 1.501591f, 4.5f, 7.498409f, 7.0f}},
};

const f32 kPoints[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

} // namespace

TEST(Easing, CurvesMatchIndependentlyComputedValues)
{
    ASSERT_EQ(sizeof(kCurveTable) / sizeof(kCurveTable[0]), size_t(EEASE_COUNT)) << "the table covers all 31 curves";
    for (const CurveValues& curve : kCurveTable) {
        const EasingFunction f = getEasingFunction(curve.index);
        ASSERT_NE(f, nullptr) << "curve " << curve.name << " exists";
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(f(kPoints[i], 2.0f, 5.0f), curve.values[i], 2e-5f)
                << curve.name << " at t = " << kPoints[i] << " matches its formula";
            EXPECT_EQ(evaluateEasing(curve.index, kPoints[i], 2.0f, 5.0f), f(kPoints[i], 2.0f, 5.0f))
                << "evaluateEasing runs the same curve as getEasingFunction for " << curve.name;
        }
    }
}

TEST(Easing, EveryCurveStartsAtBeginAndEndsAtBeginPlusChange)
{
    const f32 begins[] = {0.0f, -3.5f, 100.0f};
    const f32 changes[] = {1.0f, -7.25f, 640.0f};
    for (u32 index = 0; index < EEASE_COUNT; ++index) {
        const bool explicitEnds = (index >= EEASE_EXPO_IN && index <= EEASE_EXPO_IN_OUT) ||
                                  (index >= EEASE_ELASTIC_IN && index <= EEASE_ELASTIC_IN_OUT);
        for (f32 b : begins) {
            for (f32 c : changes) {
                const f32 tolerance = 1e-6f * (std::fabs(b) + std::fabs(c));
                const f32 start = evaluateEasing(index, 0.0f, b, c);
                const f32 end = evaluateEasing(index, 1.0f, b, c);
                EXPECT_NEAR(start, b, tolerance) << "curve " << index << " gives b at t = 0";
                EXPECT_NEAR(end, b + c, tolerance) << "curve " << index << " gives b + c at t = 1";
                if (explicitEnds) {
                    EXPECT_EQ(start, b) << "curve " << index << " returns b exactly at t = 0";
                    EXPECT_EQ(end, b + c) << "curve " << index << " returns b + c exactly at t = 1";
                }
            }
        }
    }
}

TEST(Easing, NumbersAbove30HaveNoCurveAndLeaveTheBeginValue)
{
    const u32 indices[] = {31u, 40u, 1000u, u32(-1)};
    const f32 points[] = {0.0f, 0.3f, 1.0f, 2.0f};
    for (u32 index : indices) {
        EXPECT_EQ(getEasingFunction(index), nullptr) << "curve " << index << " does not exist";
        for (f32 t : points)
            EXPECT_EQ(evaluateEasing(index, t, 4.0f, 9.0f), 4.0f) << "curve " << index << " returns b unchanged";
    }
}

TEST(Easing, BackCurvesOvershootAndProgressIsNotClamped)
{
    f32 lowest = 0.0f;
    f32 highest = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const f32 t = f32(i) / 1000.0f;
        lowest = std::fmin(lowest, evaluateEasing(EEASE_BACK_IN, t, 0.0f, 1.0f));
        highest = std::fmax(highest, evaluateEasing(EEASE_BACK_OUT, t, 0.0f, 1.0f));
    }
    EXPECT_NEAR(lowest, -0.1f, 1e-3f) << "back in dips about a tenth of the change below b";
    EXPECT_NEAR(highest, 1.1f, 1e-3f) << "back out rises about a tenth of the change above b + c";
    EXPECT_LT(evaluateEasing(EEASE_BACK_IN, 0.1f, 0.0f, 1.0f), 0.0f) << "back in starts below b";

    // Outside 0 to 1 the formulas run as written.
    EXPECT_NEAR(evaluateEasing(EEASE_LINEAR, 2.0f, 2.0f, 5.0f), 12.0f, 1e-5f) << "linear extrapolates past t = 1";
    EXPECT_NEAR(evaluateEasing(EEASE_QUAD_IN, -1.0f, 2.0f, 5.0f), 7.0f, 1e-5f) << "quadratic in is not clamped below 0";
    EXPECT_NEAR(evaluateEasing(EEASE_BOUNCE_OUT, 1.2f, 2.0f, 5.0f), 9.2f, 1e-4f) << "bounce out keeps its last arc past 1";
}
