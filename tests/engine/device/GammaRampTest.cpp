#include "engine/device/GammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

TEST(GammaRamp, BuildsTheRampOfAGammaBrightnessAndContrast)
{
    u16 ramp[GammaRampSize];

    buildGammaRamp(ramp, 1.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < GammaRampSize; ++i)
        ASSERT_EQ(ramp[i], i * 257) << "gamma 1 maps entry " << i << " linearly onto 0..65535";

    buildGammaRamp(ramp, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(ramp[0], 0) << "black stays black";
    EXPECT_EQ(ramp[64], u16(std::sqrt(64.0 / 255.0) * 65535.0 + 0.5)) << "gamma 2 takes the square root";
    EXPECT_EQ(ramp[255], 65535) << "white stays white";

    buildGammaRamp(ramp, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(ramp[0], 16383) << "brightness 1 lifts every entry by a quarter of the range";
    EXPECT_EQ(ramp[255], 65535) << "entries are clamped at 65535";

    buildGammaRamp(ramp, 1.0f, -1.0f, 0.0f);
    EXPECT_EQ(ramp[0], 0) << "entries are clamped at 0";
    EXPECT_EQ(ramp[255], 65535 - 16383);

    buildGammaRamp(ramp, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(ramp[127], 65278) << "contrast 1 doubles the slope";
    EXPECT_EQ(ramp[128], 65535) << "and saturates past the middle of the ramp";

    buildGammaRamp(ramp, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ramp[0], 65535) << "gamma 0 gives a flat ramp at full intensity";
    EXPECT_EQ(ramp[200], 65535);

    // Contrast 2 divides by zero: the entries must still be defined values.
    buildGammaRamp(ramp, 1.0f, 0.0f, 2.0f);
    EXPECT_EQ(ramp[1], 65535) << "an infinite contrast saturates";
}

TEST(GammaRamp, ReadsTheGammaBackFromARamp)
{
    u16 ramp[GammaRampSize];
    for (f32 gamma : {0.5f, 1.0f, 2.2f, 3.0f}) {
        for (u32 j = 0; j < GammaRampSize; ++j)
            ramp[j] = u16(std::pow(j / 256.0, 1.0 / gamma) * 65535.0 + 0.5);
        EXPECT_NEAR(calculateGammaFromRamp(ramp), gamma, gamma * 0.002f) << "an exact ramp of gamma " << gamma;

        buildGammaRamp(ramp, gamma, 0.0f, 0.0f);
        EXPECT_NEAR(calculateGammaFromRamp(ramp), gamma, gamma * 0.025f) << "a built ramp of gamma " << gamma;
    }

    for (u32 j = 0; j < GammaRampSize; ++j)
        ramp[j] = j % 2 ? 65535 : 0;
    EXPECT_EQ(calculateGammaFromRamp(ramp), 1.0f) << "a ramp without usable entries reads as gamma 1";
}
