// The interface nodes drawn for real: a small scene of an ellipse bar, a
// sector, a polygon outline, a two-sprite bar and a counter part-way
// through its count on a test timer, drawn by the OpenGL driver through a
// render pass, its pixels checked where they say something and the whole
// picture compared with a committed reference.

#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GEllipseNodes.h"
#include "game/nodes/GPolygonNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"

#include "engine/core/FileObjects.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/video/ITexture.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"
#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"
#include "engine/scene/SceneTestSupport.h"
#include "tests/engine/resources/ContentTestSupport.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

// Colours are written as alpha, red, green and blue, and all six are opaque. The background
// differs from the shape colours, so an unfilled spot can be told from a filled one.
const u32 Background = 0xFF203040;
const u32 Orange = 0xFFF09020;
const u32 Blue = 0xFF3070F0;
const u32 Grey = 0xFF808080;
const u32 Green = 0xFF20C040;
const u32 White = 0xFFFFFFFF;

// Digits of 3 x 5 pixels, advance 4, on a 64 x 8 page.
const char* const DigitGlyphs[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

// Each digit takes a cell 6 pixels wide, 3 for the glyph and 3 left clear. The pixel at x 13, for
// example, is column 1 of digit 2.
std::string digitPagePng()
{
    RefPtr<CImage> page = makePicture(64, 8, [](u32 x, u32 y) {
        const u32 glyph = x / 6;
        // The range checks come first because the table has 10 digits of 5 rows, while the page
        // goes on to x 63, which would be cell 10, and to y 7.
        const bool set = glyph < 10 && x % 6 < 3 && y < 5 && DigitGlyphs[glyph][y][x % 6] == '#';
        // Clear pixels are white as well and differ only in alpha, so a filter that mixes
        // neighbours brings no dark fringe into the glyphs.
        return set ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
    return pngOf(page.get());
}

// The rectangles follow the 6 pixel cells of digitPagePng, so a change to one needs the other:
// digit 4 is at "24;0;27;5". The page is named without a folder and lies beside the font file.
std::string digitFont()
{
    std::string text = "<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\">\n<Texture Filename=\"digits.png\"/>\n";
    for (u32 i = 0; i < 10; ++i) {
        const std::string x = std::to_string(i * 6);
        text += "<c c=\"" + std::to_string(i) + "\" i=\"0\" r=\"" + x + ";0;" + std::to_string(i * 6 + 3) +
                ";5\" b=\"0;0\" a=\"1;0\"/>\n";
    }
    return text + "</Font>\n";
}

class InterfaceNodesOnOpenGLTest : public NodeDrawingOnOpenGLFixture {
protected:
    static constexpr u32 Width = 128;
    static constexpr u32 Height = 96;

    // The sizes are static constants and therefore usable here, before any member of this class
    // exists.
    InterfaceNodesOnOpenGLTest() : NodeDrawingOnOpenGLFixture(Width, Height) {}

};

// Whether some pixel within one of (x, y) has the colour: lines of one
// pixel fall on either side of a pixel edge.
testing::AssertionResult nearby(IImage* shot, s32 x, s32 y, u32 colour)
{
    // Tries the 3 x 3 block around the point. The point must lie at least one pixel inside the
    // picture, since a negative coordinate would wrap round in the cast to u32. The tolerance of
    // 24 is wider than the 8 used for filled areas.
    for (s32 dy = -1; dy <= 1; ++dy)
        for (s32 dx = -1; dx <= 1; ++dx)
            if (coloursNear(shot->getPixel(u32(x + dx), u32(y + dy)), video::SColor(colour), 24))
                return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no pixel near (" << x << ", " << y << ") has the colour";
}

} // namespace

TEST_F(InterfaceNodesOnOpenGLTest, EllipsesPolygonBarAndCounterDrawAtAFixedTime)
{
    // The font goes through the real loading path, from files in memory to a page texture on this
    // driver, so both files have to be there before getContent asks for the font.
    RefPtr<MemoryFileSystem> files(new MemoryFileSystem());
    files->addFile("fonts/digits.png", digitPagePng());
    files->addFile("fonts/digits.vfnt", digitFont());
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(driver, files.get(), nullptr));
    RefPtr<CContentManager> manager(new CContentManager(driver, files.get(), processors.get()));
    RefPtr<IContent> loaded(manager->getContent(ECT_FONT, L"fonts/digits.vfnt", false));
    // Null if the content failed to load or is no bitmap font. The pointer only borrows from
    // loaded, which therefore stays in scope until the end of the test.
    BitmapFont* font = dynamic_cast<BitmapFont*>(loaded.get());
    ASSERT_TRUE(font) << "the font file and its page load on the OpenGL driver";

    TestScene scene;
    BaseNode* root = new BaseNode(noContent(), nullptr, nullptr);
    scene.add(root);
    // Gives up the reference from new once the scene holds the node. The nodes below do the same
    // as soon as root or the triangle is their parent; their raw pointers stay good as long as
    // that parent keeps them.
    root->drop();

    GEllipseProgressBarNode* bar = new GEllipseProgressBarNode(noContent(), root, nullptr);
    bar->drop();
    bar->setPosition(point3(4, 4, 0));
    bar->setBounds(point3(40, 40, 0));
    bar->setFillColor(video::SColor(Orange));
    // 60 % of 360 degrees is 216, a little past 7 o'clock.
    bar->setValue(60.f);

    GEllipseSectorNode* sector = new GEllipseSectorNode(noContent(), root, nullptr);
    sector->drop();
    sector->setPosition(point3(48, 4, 0));
    sector->setBounds(point3(40, 30, 0));
    sector->setFillColor(video::SColor(Blue));
    sector->setAngle1(90);
    sector->setAngle2(300);

    GPolygonNode* triangle = new GPolygonNode(noContent(), root, nullptr);
    triangle->drop();
    triangle->setPosition(point3(94, 6, 0));
    // The outline takes its points from the positions of the child nodes, in child order. With the
    // triangle at (94, 6) the corners are (94, 6), (122, 6) and (94, 46). No colour is set, and
    // the checks expect white.
    for (const core::vector2df& p : {core::vector2df(0, 0), core::vector2df(28, 0), core::vector2df(0, 40)}) {
        BaseNode* marker = new BaseNode(noContent(), triangle, nullptr);
        marker->drop();
        marker->setPosition(point3(p.X, p.Y, 0));
    }

    GTwoSpritesProgressBarNode* sprites = new GTwoSpritesProgressBarNode(noContent(), root, nullptr);
    sprites->drop();
    sprites->setPosition(point3(4, 56, 0));
    sprites->setBounds(point3(80, 12, 0));
    sprites->setAtlasTexture1(solidFrameOf(80, 12, Grey));
    sprites->setAtlasTexture2(solidFrameOf(80, 12, Green));
    // Set after the bounds, because the sprites are laid out when a value arrives. A quarter of 80
    // is 20, so green covers x 4 to 24 and grey x 24 to 84.
    sprites->setValue(25.f);

    GCounterTextNode* counter = new GCounterTextNode(noContent(), root, nullptr);
    counter->drop();
    counter->setPosition(point3(4, 76, 0));
    counter->setBounds(point3(60, 16, 0));
    counter->setFont(font);
    counter->setFontScale(2.f);
    counter->setStartCounting(true);
    // The collected items are not used. This render comes before time runs, so that the nodes are
    // already in step with the test timer when the 15 ticks begin.
    RenderList attach;
    scene.scene->render(attach);
    scene.advance(450, 30);

    // Clears to the colour that the "not filled" checks look for.
    beginFrame(video::SColor(Background));
    runRenderPass(root, driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);

    // 450 of 1000 ms into a count of 100 is 45. The text is checked here, its glyphs only through
    // the reference picture.
    EXPECT_EQ(counter->getText(), core::stringw(L"45")) << "15 ticks of 30 ms into a count of 100 over a second";
    // The bar at 60 %: 12 o'clock clockwise to 216 degrees.
    EXPECT_TRUE(coloursNear(shot->getPixel(34, 24), video::SColor(Orange), 8)) << "3 o'clock of the bar is filled";
    // The bar's centre is (24, 24). This point is 12 below it, at 180 degrees and so inside the
    // 216; the next one, 12 to the left, is at 270 and outside.
    EXPECT_TRUE(coloursNear(shot->getPixel(24, 36), video::SColor(Orange), 8)) << "so is 6 o'clock";
    EXPECT_TRUE(coloursNear(shot->getPixel(12, 24), video::SColor(Background), 8)) << "9 o'clock is not";
    // The sector from 3 o'clock to 300 degrees.
    EXPECT_TRUE(coloursNear(shot->getPixel(80, 19), video::SColor(Blue), 8)) << "3 o'clock of the sector";
    // 11 above the sector's centre of (68, 19), at 0 degrees, while the filled part runs from 90
    // to 300.
    EXPECT_TRUE(coloursNear(shot->getPixel(68, 8), video::SColor(Background), 8)) << "12 o'clock is not";
    // The outline's three edges, the closing one too.
    EXPECT_TRUE(nearby(shot.get(), 108, 6, White)) << "the top edge";
    // The middle of the long edge: halfway between (122, 6) and (94, 46).
    EXPECT_TRUE(nearby(shot.get(), 108, 26, White)) << "the long edge";
    EXPECT_TRUE(nearby(shot.get(), 94, 36, White)) << "the edge back to the first point";
    // Well inside the triangle, whose long edge passes x 116 at this height.
    EXPECT_TRUE(coloursNear(shot->getPixel(100, 14), video::SColor(Background), 8)) << "not filled";
    // The two-sprite bar at 25 %.
    EXPECT_TRUE(coloursNear(shot->getPixel(10, 62), video::SColor(Green), 8)) << "the reached quarter";
    EXPECT_TRUE(coloursNear(shot->getPixel(50, 62), video::SColor(Grey), 8)) << "the rest";
    EXPECT_TRUE(coloursNear(shot->getPixel(90, 62), video::SColor(Background), 8)) << "nothing beyond the bar";

    // Comes last and covers what the single points leave out, such as the digits and the curved
    // edges.
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "GameInterfaceNodes"));
}
