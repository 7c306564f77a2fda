// Fitting the 1024 x 768 interface to screens of other sizes, and the
// aspect-ratio layouts of the scenes.

#include "game/app/ScreenFit.h"

#include "engine/core/NameId.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// Checks how fitScreen places a 1024 x 768 interface on other screens and which layout
// getAspectRatioStateName picks. Screens close to 4:3 are stretched on each axis by itself; wider
// ones keep one scale for both axes and get side bars, and narrower ones get bars above and below.
// The helpers build and judge the expected rectangles.
core::rect<s32> bar(s32 x1, s32 y1, s32 x2, s32 y2)
{
    return core::rect<s32>(x1, y1, x2, y2);
}

// Counts a rectangle with crossed edges as empty too, since a bar's width may come out negative.
bool isEmpty(const core::rect<s32>& r)
{
    return r.LowerRightCorner.X <= r.UpperLeftCorner.X || r.LowerRightCorner.Y <= r.UpperLeftCorner.Y;
}

} // namespace

TEST(GScreenFit, StretchesLetterboxesOrPillarboxesByTheAspectRatio)
{
    struct Case {
        s32 w, h;
        GScreenFit::EMode mode;
        s32 x, y;
        f32 sx, sy;
        core::rect<s32> first, second;
    };
    // On 1280 x 720 the scale is 720 / 768 = 0.9375, so the interface is 960 wide and starts at
    // (1280 - 960) / 2 = 160. The bars are narrower than that margin because they are measured
    // from a 16:10 picture: (1280 - 1152) / 2 = 64, and 2 more.
    for (const Case& c : {
             Case{1024, 768, GScreenFit::STRETCHED, 0, 0, 1.f, 1.f, bar(0, 0, 0, 768), bar(1024, 0, 1024, 768)},
             Case{1280, 1024, GScreenFit::STRETCHED, 0, 0, 1.25f, 1024.f / 768.f, bar(0, 0, 0, 1024),
                  bar(1280, 0, 1280, 1024)},
             // The half bar is 64.0000076 in single precision: 66 pixels.
             Case{1280, 720, GScreenFit::PILLARBOXED, 160, 0, 0.9375f, 0.9375f, bar(0, 0, 66, 720),
                  bar(1214, 0, 1280, 720)},
             Case{1024, 1024, GScreenFit::LETTERBOXED, 0, 128, 1.f, 1.f, bar(0, 0, 1024, 128),
                  bar(0, 895, 1024, 1024)},
             Case{1680, 1050, GScreenFit::PILLARBOXED, 140, 0, 1050.f / 768.f, 1050.f / 768.f, bar(0, 0, 2, 1050),
                  bar(1678, 0, 1680, 1050)},
         }) {
        const GScreenFit fit = fitScreen(c.w, c.h);
        const std::string screen = std::to_string(c.w) + " x " + std::to_string(c.h);
        EXPECT_EQ(fit.mode, c.mode) << screen;
        EXPECT_EQ(fit.position, core::vector2d<s32>(c.x, c.y)) << screen;
        EXPECT_FLOAT_EQ(fit.scale.X, c.sx) << screen;
        EXPECT_FLOAT_EQ(fit.scale.Y, c.sy) << screen;
        EXPECT_EQ(fit.bars[0], c.first) << screen;
        EXPECT_EQ(fit.bars[1], c.second) << screen;
    }
    // 1280 x 1024 is 1.25, which is 0.9375 of 4:3, and the difference is the remaining 0.0625.
    EXPECT_FLOAT_EQ(fitScreen(1280, 1024).difference, 0.0625f);
}

TEST(GScreenFit, BarsBelowSixteenTenthsHideNothingOnEitherSide)
{
    // 1440 x 1000 is pillarboxed (1.44) but narrower than 1.6.
    const GScreenFit fit = fitScreen(1500, 1000);
    EXPECT_EQ(fit.mode, GScreenFit::PILLARBOXED);
    // A 16:10 picture 1000 high would be 1600 wide, more than the 1500 there are, so no bar is
    // left to draw.
    EXPECT_TRUE(isEmpty(fit.bars[0]));
    EXPECT_TRUE(isEmpty(fit.bars[1])) << "the right bar is not turned inside out across the screen";
    EXPECT_EQ(fitScreen(800, 0).mode, GScreenFit::PILLARBOXED) << "a zero height does not divide by zero";
}

TEST(GScreenFit, AspectRatioStatesTakeTheNearestLayout)
{
    struct Case {
        s32 w, h;
        const char* state;
    };
    // 1400 x 1000 is 1.4, which lies 0.067 from 4:3 and 0.1 from 3:2, so it takes 4:3. Ratios
    // beyond either end take the end layout, as 2560 x 1080 does.
    for (const Case& c : {Case{1280, 1024, "Ratio_4/3"}, Case{1440, 900, "Ratio_16/10"},
                          Case{1680, 1050, "Ratio_16/10"}, Case{1920, 1080, "Ratio_16/9"},
                          Case{2560, 1080, "Ratio_16/9"}, Case{1366, 768, "Ratio_16/9"},
                          Case{1280, 960, "Ratio_4/3"}, Case{1400, 1000, "Ratio_4/3"},
                          Case{1500, 1000, "Ratio_3/2"}}) {
        EXPECT_EQ(getAspectRatioStateName(false, c.w, c.h), NameId(c.state)) << c.w << " x " << c.h;
    }
    EXPECT_EQ(getAspectRatioStateName(true, 1920, 1080), NameId("Ratio_4/3")) << "a window is always 4:3";
}
