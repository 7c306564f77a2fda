// The developer code word and the transparent screenshot.

#include "game/app/DeveloperKeys.h"

#include "engine/resources/Image.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// Types the text one character at a time and returns the answer to the last one, so a match in the
// middle of the text does not show. Empty text gives false.
bool typeText(GCodeWordMatcher& matcher, const char* text)
{
    bool matched = false;
    for (const char* c = text; *c; ++c)
        matched = matcher.type(static_cast<u16>(*c));
    return matched;
}

} // namespace

TEST(GCodeWordMatcher, MatchesTheLastEightCharactersTypedInAnyCase)
{
    GCodeWordMatcher matcher("quillgem");
    EXPECT_TRUE(typeText(matcher, "xyzQuillGem")) << "the last eight, lower-cased";
    EXPECT_FALSE(typeText(matcher, "m")) << "forgotten once matched";
    EXPECT_TRUE(typeText(matcher, "quillgem"));

    // Without the 0 the letters would add up to quillgem and match at the last m. The false after
    // gem shows that a key with no character breaks the word.
    EXPECT_FALSE(typeText(matcher, "quill"));
    EXPECT_FALSE(matcher.type(0)) << "an arrow key in between";
    EXPECT_FALSE(typeText(matcher, "gem"));
    EXPECT_FALSE(typeText(matcher, "quillge"));
    EXPECT_FALSE(matcher.type(0x00E9)) << "a character beyond ASCII breaks the word too";
    EXPECT_FALSE(typeText(matcher, "m"));

    // Words that are not eight characters long never match: neither the empty one after sixteen
    // letters nor abc typed three times over.
    GCodeWordMatcher none("");
    EXPECT_FALSE(typeText(none, "aaaaaaaaaaaaaaaa")) << "no word, no match";
    GCodeWordMatcher shortWord("abc");
    EXPECT_FALSE(typeText(shortWord, "abcabcabc"));
}

// Opacity comes from how far a pixel differs between the two backgrounds: no difference means
// opaque, the full 255 means nothing was drawn. The frames' sizes cross, 3 x 2 and 2 x 3, so
// neither holds the other and the result must take the smaller width and the smaller height, 2 x
// 2.
TEST(DeveloperScreenshot, TakesTheOpacityFromTheFrameOverWhite)
{
    RefPtr<CImage> onBlack(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(3, 2)));
    RefPtr<CImage> onWhite(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(2, 3)));
    // R8G8B8 images are not filled by fill: set every pixel.
    for (u32 y = 0; y < 3; ++y) {
        for (u32 x = 0; x < 3; ++x) {
            onBlack->setPixel(x, y, video::SColor(255, 0, 0, 0));
            onWhite->setPixel(x, y, video::SColor(255, 255, 255, 255));
        }
    }
    // An opaque red pixel, and a half-transparent grey one.
    onBlack->setPixel(0, 0, video::SColor(255, 200, 10, 20));
    onWhite->setPixel(0, 0, video::SColor(255, 200, 10, 20));
    // The grey differs by 191 - 64 = 127 between the frames, so its alpha is 255 - 127 = 128. The
    // colour stays 64 as it was over black, not divided by the opacity.
    onBlack->setPixel(1, 1, video::SColor(255, 64, 64, 64));
    onWhite->setPixel(1, 1, video::SColor(255, 191, 191, 191));
    RefPtr<CImage> shot(combineScreenshots(onBlack.get(), onWhite.get()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getColorFormat(), ECF_A8R8G8B8) << "an image that can hold the opacity";
    EXPECT_EQ(shot->getDimension(), core::dimension2d<u32>(2, 2)) << "the smaller of both sizes";
    EXPECT_EQ(shot->getPixel(0, 0), video::SColor(255, 200, 10, 20));
    EXPECT_EQ(shot->getPixel(1, 1), video::SColor(128, 64, 64, 64));
    EXPECT_EQ(shot->getPixel(1, 0).getAlpha(), 0u) << "nothing drawn there: clear";
    EXPECT_FALSE(combineScreenshots(onBlack.get(), nullptr));
}
