/*
 * Tests the packing from single rectangles up to whole atlases, and the colour bleeding of images.
 * The pictures are made in code, with pixel values that depend on a seed and on the position, so a
 * shifted or mixed-up copy shows as a wrong pixel. The overlap helper serves both the packer test
 * and the atlas test.
 */
#include "tools/content/AtlasPacking.h"
#include "tools/content/RectPacker.h"

#include <gtest/gtest.h>

#include <random>

using namespace content;

namespace {

// A w x h picture with a filled h2 x w2 block at (x, y), coloured by seed.
Image picture(int w, int h, int x, int y, int w2, int h2, std::uint8_t seed)
{
    // Pixels outside the block stay as the constructor leaves them; the trimming tests count on
    // these being transparent.
    Image image(w, h);
    // The products wrap at 256 (column 37 gives 259, stored as 3), but 7 and 5 are odd, so values
    // repeat only after 256 columns or rows.
    for (int j = 0; j < h2; ++j)
        for (int i = 0; i < w2; ++i)
            image.at(x + i, y + j) = Pixel{seed, static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(j * 5), 255};
    return image;
}

bool overlap(const Box& a, const Box& b)
{
    // The right and bottom sides are exclusive: a box ending at x 10 and one starting at x 10
    // touch without overlapping.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

} // namespace

TEST(RectPacker, PlacesRectanglesInsideThePageWithoutOverlap)
{
    // A fixed seed gives the same rectangles on every run and platform.
    std::mt19937 random(7);
    RectPacker packer(512, 512);
    std::vector<Box> placed;
    for (int i = 0; i < 200; ++i) {
        // Sides run from 4 to 63.
        const int w = 4 + static_cast<int>(random() % 60), h = 4 + static_cast<int>(random() % 60);
        Box box;
        // A refusal is no failure: the page fills up, and a smaller rectangle may still fit later.
        if (!packer.insert(w, h, box))
            continue;
        EXPECT_EQ(box.w, w);
        EXPECT_EQ(box.h, h);
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.right() <= 512 && box.bottom() <= 512) << "inside the page";
        for (const Box& other : placed)
            ASSERT_FALSE(overlap(box, other)) << "rectangle " << i << " overlaps an earlier one";
        placed.push_back(box);
    }
    // The mean side is 33.5, so 200 rectangles cover about 224,000 of the page's 262,144 pixels; a
    // bound of 80 leaves the packer much slack.
    EXPECT_GT(placed.size(), 80u) << "a 512 page takes a good share of 200 small rectangles";
    Box none;
    EXPECT_FALSE(packer.insert(600, 10, none)) << "wider than the page";
}

TEST(AtlasPacking, CutsBordersKeepsMarginsAndCopiesThePixels)
{
    std::vector<AtlasInput> inputs(3);
    inputs[0] = {"a.png", picture(100, 80, 10, 20, 30, 40, 1), true};
    inputs[1] = {"b.png", picture(64, 64, 0, 0, 64, 64, 2), true};  // opaque to its edges
    inputs[2] = {"c.png", picture(50, 50, 5, 5, 10, 10, 3), false}; // a nine-grid keeps its border
    AtlasResult atlas;
    std::string error;
    ASSERT_TRUE(packAtlas(inputs, AtlasOptions{}, atlas, error)) << error;
    ASSERT_EQ(atlas.pages.size(), 1u);
    const Image& page = atlas.pages[0];
    // Clearing the lowest set bit leaves 0 only for a power of two: 128 & 127 is 0, while 96 & 95
    // is 64.
    EXPECT_EQ(page.width() & (page.width() - 1), 0) << "the page side is a power of two";
    EXPECT_EQ(page.height() & (page.height() - 1), 0);

    // Frames stand in the order of the inputs, whatever order the packer placed them in.
    const AtlasFrame& a = atlas.frames[0];
    EXPECT_EQ(a.rect.w, 30);
    EXPECT_EQ(a.rect.h, 40);
    EXPECT_EQ(a.marginLeft, 10);
    EXPECT_EQ(a.marginTop, 20);
    // The picture's width less the left margin and the block: 100 - 10 - 30 = 60. The bottom is
    // likewise 80 - 20 - 40 = 20.
    EXPECT_EQ(a.marginRight, 60);
    EXPECT_EQ(a.marginBottom, 20);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(page.at(a.rect.x + i, a.rect.y + j) == inputs[0].image.at(10 + i, 20 + j)) << "pixel " << i << "," << j;
    EXPECT_EQ(page.at(a.rect.x - 1, a.rect.y).a, 0) << "a cut side stays transparent beside the rectangle";

    const AtlasFrame& b = atlas.frames[1];
    EXPECT_EQ(b.rect.w, 64);
    EXPECT_EQ(b.marginLeft + b.marginTop + b.marginRight + b.marginBottom, 0);
    // The repeated edge keeps filtered sampling at the border from mixing in transparent or
    // foreign pixels.
    EXPECT_TRUE(page.at(b.rect.x - 1, b.rect.y + 5) == inputs[1].image.at(0, 5)) << "an edge of the picture is repeated outward";

    const AtlasFrame& c = atlas.frames[2];
    EXPECT_EQ(c.rect.w, 50) << "trim=no keeps the whole picture";
    EXPECT_EQ(c.marginLeft, 0);
    // Comparing without a page check is right only because all frames are on one page and no two
    // pictures are equal.
    for (size_t i = 0; i < atlas.frames.size(); ++i)
        for (size_t k = i + 1; k < atlas.frames.size(); ++k)
            EXPECT_FALSE(overlap(atlas.frames[i].rect, atlas.frames[k].rect));
}

TEST(AtlasPacking, SharesEqualPicturesAndSpillsOntoMorePages)
{
    std::vector<AtlasInput> inputs;
    inputs.push_back({"same1.png", picture(40, 40, 4, 4, 20, 20, 9), true});
    inputs.push_back({"same2.png", picture(60, 30, 8, 2, 20, 20, 9), true}); // the same pixels, other margins
    AtlasResult atlas;
    std::string error;
    ASSERT_TRUE(packAtlas(inputs, AtlasOptions{}, atlas, error)) << error;
    EXPECT_EQ(atlas.frames[0].rect.x, atlas.frames[1].rect.x) << "equal pixels share one rectangle";
    EXPECT_EQ(atlas.frames[0].rect.y, atlas.frames[1].rect.y);
    EXPECT_EQ(atlas.frames[1].marginLeft, 8) << "each keeps its own margins";
    // 60 - 8 - 20 = 32.
    EXPECT_EQ(atlas.frames[1].marginRight, 32);

    AtlasOptions small;
    small.maxPageSize = 128;
    std::vector<AtlasInput> many;
    // Each picture needs its own seed; equal ones would share one rectangle and fill a single
    // page.
    for (int i = 0; i < 6; ++i)
        many.push_back({"big" + std::to_string(i) + ".png", picture(100, 100, 0, 0, 100, 100, static_cast<std::uint8_t>(i)), true});
    // The atlas still holds the earlier result, so the exact page count also shows that packing
    // replaces it.
    ASSERT_TRUE(packAtlas(many, small, atlas, error)) << error;
    EXPECT_EQ(atlas.pages.size(), 6u) << "one 100 x 100 picture per page of 128";
    for (const AtlasFrame& frame : atlas.frames)
        EXPECT_LE(frame.rect.right(), 128);

    // 200 is wider than a page of 128, and this one picture makes the whole call fail although the
    // other six fit.
    many.push_back({"huge.png", picture(200, 20, 0, 0, 200, 20, 1), true});
    EXPECT_FALSE(packAtlas(many, small, atlas, error));
    EXPECT_NE(error.find("huge.png"), std::string::npos) << "the error names the picture that does not fit: " << error;
}

TEST(ContentImage, BleedsColourIntoTransparentNeighbours)
{
    Image image(5, 1);
    image.at(2, 0) = Pixel{200, 100, 50, 255};
    // From column 2 the first ring reaches columns 1 and 3, the second 0 and 4, so both ends take
    // the colour.
    image.bleedColour(Box{0, 0, 5, 1}, 2);
    EXPECT_EQ(image.at(0, 0).r, 200) << "two rings deep";
    EXPECT_EQ(image.at(0, 0).a, 0) << "alpha stays 0";
    EXPECT_EQ(image.at(4, 0).g, 100);
}
