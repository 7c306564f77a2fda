// Drawing nodes for real: scenes of sprites and texts drawn by the OpenGL
// driver through a render pass, their pixels checked where they say
// something and the whole picture compared with a committed reference.

#include "engine/core/FileObjects.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"
#include "engine/video/ITexture.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"
#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"
#include "engine/scene/SceneTestSupport.h"
#include "tests/engine/resources/ContentTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Colours are alpha, red, green, blue. These are opaque; quadrants() swaps the alpha of Yellow for
// 0x80.
const u32 Red = 0xFFE02020;
const u32 Green = 0xFF20C040;
const u32 Blue = 0xFF2040E0;
const u32 Yellow = 0xFFF0E020;
const u32 Background = 0xFF203040;

class NodesOnOpenGLTest : public NodeDrawingOnOpenGLFixture {
protected:
    static constexpr u32 Width = 128;
    static constexpr u32 Height = 96;

    NodesOnOpenGLTest() : NodeDrawingOnOpenGLFixture(Width, Height) {}

    // The parent keeps the new sprite alive, so the creator's reference is dropped at once. The
    // returned pointer is borrowed and lasts as long as the parent holds the node; a null parent
    // would leave nobody to hold it.
    SpriteNode* addSprite(BaseNode* parent, CAtlasTexture* frame, f32 x, f32 y, f32 z = 0.f)
    {
        SpriteNode* sprite = new SpriteNode(noContent(), parent, nullptr);
        sprite->drop();
        sprite->setAtlasTexture(frame);
        sprite->setPosition(point3(x, y, z));
        return sprite;
    }

};

// 16 x 16 in four quadrants: red, green above; blue, yellow below; the
// yellow one half transparent.
RefPtr<CImage> quadrants()
{
    return makePicture(16, 16, [](u32 x, u32 y) {
        if (y < 8)
            return x < 8 ? Red : Green;
        // The | binds tighter than the ?:, so the half alpha goes to the yellow alone: 0xFFF0E020
        // becomes 0x80F0E020, and Blue stays opaque.
        return x < 8 ? Blue : (Yellow & 0x00FFFFFFu) | 0x80000000u;
    });
}

// A pixel of the screenshot that shows what a scene means.
struct Probe {
    const char* what;
    u32 x, y;
    u32 colour;
    // Used when a probe names no tolerance of its own.
    s32 tolerance = 8;
};

void checkProbes(IImage* shot, std::initializer_list<Probe> probes)
{
    // A failed probe does not stop the loop, so one run names each wrong spot by its text.
    for (const Probe& p : probes)
        EXPECT_TRUE(coloursNear(shot->getPixel(p.x, p.y), video::SColor(p.colour), p.tolerance)) << p.what;
}

// A pixel font of 5 x 7 glyphs (advance 7, the space 3, line height 8)
// on a 64 x 16 page, as a font file and its page in PNG.
const char* const PixelGlyphs[][7] = {
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}, // T
    {"#####", "#....", "####.", "#....", "#....", "#....", "#####"}, // E
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}, // X
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}, // B
};
// The order must match the rows of PixelGlyphs: one index picks the character, its glyph and its
// cell on the page.
const char PixelCharacters[] = "TEXAB";

std::string pixelPagePng()
{
    RefPtr<CImage> page = makePicture(64, 16, [](u32 x, u32 y) {
        // Cells are 8 pixels wide, so x = 9 is column 1 of glyph 1, the E. The page has room for
        // eight cells but there are five glyphs; the tests on glyph, column and row come before
        // the table is read and keep the index inside it.
        const u32 glyph = x / 8;
        const bool set = glyph < 5 && x % 8 < 5 && y < 7 && PixelGlyphs[glyph][y][x % 8] == '#';
        // Empty pixels are white with alpha 0, so filtering at a glyph's edge fades it out without
        // mixing in a dark colour.
        return set ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"pixel.png", 4096));
    getImageLoaderRegistry()->writeImage(page.get(), file.get(), nullptr);
    std::string bytes(size_t(file->getSize()), '\0');
    // Writing leaves the position behind the last byte, so it goes back to the start before the
    // read.
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    return bytes;
}

std::string pixelFont()
{
    std::string text = "<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\">\n<Texture Filename=\"pixel.png\"/>\n";
    for (u32 i = 0; i < 5; ++i) {
        const std::string x = std::to_string(i * 8);
        // The E, at i = 1, gets the rectangle 8;0;13;7. Its width of 5 with 1 before and 1 after
        // makes the advance of 7.
        text += std::string("<c c=\"") + PixelCharacters[i] + "\" i=\"0\" r=\"" + x + ";0;" +
                std::to_string(i * 8 + 5) + ";7\" b=\"1;1\" a=\"1;0\"/>\n";
    }
    // The space takes x = 48 to 51, in a cell that pixelPagePng leaves empty, and advances by its
    // 3 pixels. The pair T, A moves 1 closer together.
    text += "<c c=\" \" i=\"0\" r=\"48;0;51;7\" b=\"0;1\"/>\n<k c=\"TA\" k=\"-1\"/>\n</Font>\n";
    return text;
}

} // namespace

TEST_F(NodesOnOpenGLTest, SpritesDrawFlippedTiledCroppedTintedClippedAndInDepthOrder)
{
    RefPtr<CImage> picture = quadrants();
    RefPtr<CAtlasTexture> frame = makeFrame(upload(picture.get()), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<CImage> stripes = makePicture(8, 8, [](u32 x, u32) { return x < 4 ? Red : Blue; });
    RefPtr<CAtlasTexture> stripe = makeFrame(upload(stripes.get()), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<CImage> white = makePicture(8, 8, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CAtlasTexture> blank = makeFrame(upload(white.get()), core::rectf(0.f, 0.f, 1.f, 1.f));

    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    addSprite(root.get(), frame.get(), 4.f, 4.f);
    addSprite(root.get(), frame.get(), 24.f, 4.f)->setFlipX(true);
    addSprite(root.get(), frame.get(), 44.f, 4.f)->setFlipY(true);
    // The pivot is the picture's middle, so the turned sprite still covers 64 to 80 across and 4
    // to 20 down. Its blue bottom left corner moves to the top left.
    SpriteNode* turned = addSprite(root.get(), frame.get(), 72.f, 12.f);
    turned->setImagePivotPoint(core::vector2df(8.f, 8.f));
    turned->setRotation(point3(0.f, 0.f, 90.f));
    SpriteNode* large = addSprite(root.get(), frame.get(), 88.f, 4.f);
    large->setScale(point3(2.f, 2.f, 1.f));

    // 40 pixels hold five copies of the 8 pixel picture. The fifth starts at x = 4 + 32 = 36 and
    // its blue half at 40, where the probe at 42 looks.
    SpriteNode* tiled = addSprite(root.get(), stripe.get(), 4.f, 28.f);
    tiled->setWrapType(ETC_REPEAT);
    tiled->setBounds(point3(40.f, 8.f, 0.f));
    tiled->setImageStretchX(SpriteNode::EIS_STRETCH);
    SpriteNode* tinted = addSprite(root.get(), blank.get(), 4.f, 40.f);
    tinted->setTintColor(video::SColor(0x80FF0000));
    SpriteNode* added = addSprite(root.get(), blank.get(), 16.f, 40.f);
    added->setTintColor(video::SColor(0xFF404040));
    // With this blend type the tint is added, not multiplied: 0xFF + 0x40 stays at full white,
    // where a product would give a dark 0x40.
    added->setBlendType(1);
    SpriteNode* dark = addSprite(root.get(), stripe.get(), 28.f, 40.f);
    dark->setTintColor(video::SColor(0xFF404040));

    // With a pivot of 8 the picture would start at x = 4 - 8 = -4. The crop cuts the part left of
    // the node's position, so green covers 4 to 12.
    SpriteNode* cropped = addSprite(root.get(), frame.get(), 4.f, 56.f);
    cropped->setImagePivotPoint(core::vector2df(8.f, 0.f));
    cropped->setImageStretchX(SpriteNode::EIS_CROP);
    BaseNode* group = new BaseNode(noContent(), root.get(), nullptr);
    group->drop();
    group->setPosition(point3(24.f, 56.f, 0.f));
    group->setBounds(point3(12.f, 12.f, 0.f));
    // The group covers x = 24 to 36 and its sprite 22 to 38. The probes at 23 and 37 lie on the
    // sprite but outside the group, so without the clipping they would not show the background.
    group->setChildrenClipped(true);
    addSprite(group, frame.get(), -2.f, -2.f);
    // Children order puts the stripes first; the lower depth draws first,
    // so they end up on top.
    addSprite(root.get(), stripe.get(), 48.f, 56.f, 5.f)->setTintColor(video::SColor(0xFFFFFFFF));
    // Added last but with the lower depth, so drawing in child order would put it on top. The two
    // overlap from (52, 60) to (56, 64); the probe at (53, 61) must show the blue stripe there.
    SpriteNode* under = addSprite(root.get(), blank.get(), 52.f, 60.f, -5.f);
    under->setTintColor(video::SColor(Green));

    // The blends below depend on this colour, so the frame is cleared to it before anything is
    // drawn.
    beginFrame(video::SColor(Background));
    runRenderPass(root.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);

    checkProbes(shot.get(), {
        {"plain: red at the top left", 6, 6, Red},
        {"plain: green at the top right", 17, 6, Green},
        {"plain: blue at the bottom left", 6, 17, Blue},
        {"flipped left-right: green at the top left", 26, 6, Green},
        {"flipped top-bottom: blue at the top left", 46, 6, Blue},
        {"turned a quarter clockwise: blue at the top left", 66, 6, Blue},
        {"turned a quarter clockwise: red at the top right", 77, 6, Red},
        {"scaled twice: green in its right half", 109, 6, Green},
        {"tiled: the first red stripe", 5, 30, Red},
        {"tiled: the fifth blue stripe", 42, 30, Blue},
        {"cropped: its left half gone, green at its first column", 5, 58, Green},
        {"cropped: nothing right of its right half", 13, 58, Background},
        {"clipped: nothing left of the group", 23, 58, Background},
        {"clipped: the group's box shows red", 25, 58, Red},
        {"clipped: nothing right of the group", 37, 58, Background},
        {"depth: the higher depth on top", 53, 61, Blue},
        {"depth: the lower one below it, where it shows", 57, 66, Green},
    });
    // The blends, worked out from the background (0x20, 0x30, 0x40).
    EXPECT_TRUE(coloursNear(shot->getPixel(6, 42), video::SColor(0xFF8F1820), 3)) << "red at half alpha";
    EXPECT_TRUE(coloursNear(shot->getPixel(18, 42), video::SColor(0xFFFFFFFF), 3))
        << "added: white plus the dark tint";
    // The tint 0x40 is about a quarter, so red 0xE0 becomes 0x38 and 0x20 becomes 0x08.
    EXPECT_TRUE(coloursNear(shot->getPixel(29, 42), video::SColor(0xFF380808), 3)) << "red times the dark tint";
    // Halfway between yellow and the background: (0xF0 + 0x20) / 2 and (0xE0 + 0x30) / 2 are both
    // 0x88, and (0x20 + 0x40) / 2 is 0x30.
    EXPECT_TRUE(coloursNear(shot->getPixel(19, 19), video::SColor(0xFF888830), 3)) << "yellow at half alpha";

    // The probes say which feature broke; the comparison catches changes at the pixels no probe
    // looks at.
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "sprites_opengl"));
}

TEST_F(NodesOnOpenGLTest, TextsDrawAlignedJustifiedScaledKernedAndClipped)
{
    RefPtr<MemoryFileSystem> files(new MemoryFileSystem());
    // The font names its page as plain "pixel.png", so the page is stored in the same folder as
    // the font.
    files->addFile("fonts/pixel.png", pixelPagePng());
    files->addFile("fonts/pixel.vfnt", pixelFont());
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(driver, files.get(), nullptr));
    RefPtr<CContentManager> manager(new CContentManager(driver, files.get(), processors.get()));
    RefPtr<IContent> loaded(manager->getContent(ECT_FONT, L"fonts/pixel.vfnt", false));
    // This pointer is borrowed: loaded holds the content while the texts are set up and drawn.
    BitmapFont* font = dynamic_cast<BitmapFont*>(loaded.get());
    ASSERT_TRUE(font) << "the font file and its page load on the OpenGL driver";

    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    const auto addText = [&](BaseNode* parent, const wchar_t* text, f32 x, f32 y, f32 w, f32 h) {
        TextNode* node = new TextNode(noContent(), parent, nullptr);
        // The same ownership as in addSprite: the parent holds the node after this.
        node->drop();
        node->setPosition(point3(x, y, 0.f));
        node->setBounds(point3(w, h, 0.f));
        node->setFont(font);
        node->setText(text);
        return node;
    };
    addText(root.get(), L"TEXT", 2.f, 2.f, 60.f, 10.f);
    // With the pair T, A 1 closer the text is 7 + 6 + 7 = 20 wide and starts at 124 - 20 = 104. B
    // starts at 117, so its last column is at 117 + 1 + 4 = 122.
    TextNode* right = addText(root.get(), L"TAB", 64.f, 2.f, 60.f, 10.f);
    right->setTextHAlign(TextNode::ETA_RIGHT);
    right->setTintColor(video::SColor(Red));
    TextNode* justified = addText(root.get(), L"", 2.f, 14.f, 60.f, 30.f);
    justified->setWordWrap(true);
    justified->setTextHAlign(TextNode::ETA_JUSTIFY);
    // Three ABs take 3 x 14 + 2 x 3 = 48 of the 60 pixels; a fourth would need 65 and wraps. The
    // 12 left over widen the two spaces to 9 each, so the third AB starts at 2 + 2 x 23 = 48
    // instead of 36. The last line is not widened, and its second AB starts at 2 + 17 = 19.
    justified->setText(L"AB AB AB AB AB");
    TextNode* large = addText(root.get(), L"TEXT", 64.f, 14.f, 60.f, 30.f);
    large->setTextHAlign(TextNode::ETA_CENTER);
    large->setTextVAlign(TextNode::ETVA_CENTER);
    // At twice the size the text is 56 x 16, so centring in 60 x 30 puts it at (66, 21). The bar
    // of the first T then covers x = 68 to 78 and y = 23 to 25.
    large->setFontScale(2.f);
    large->setTintColor(video::SColor(Green));
    TextNode* spaced = addText(root.get(), L"EX\nAB", 2.f, 48.f, 40.f, 20.f);
    // The 2 is added to the line height of 8, so the second line starts at y = 48 + 10 = 58.
    spaced->setKerning(core::vector2df(1.f, 2.f));
    BaseNode* group = new BaseNode(noContent(), root.get(), nullptr);
    group->drop();
    group->setPosition(point3(64.f, 48.f, 0.f));
    group->setBounds(point3(30.f, 10.f, 0.f));
    group->setChildrenClipped(true);
    // The text starts at x = 60, so the stem of its first T is at 63, just left of the group, and
    // would show there without the clipping.
    addText(group, L"TEXTTEXT", -4.f, 0.f, 80.f, 10.f);
    RefPtr<TextNode> cut(new TextNode(noContent(), nullptr, nullptr));
    cut->setPosition(point3(2.f, 72.f, 0.f));
    cut->setFont(font);
    cut->setText(L"BEAT BEAT");
    RenderList items;
    // The filled list is not used further: this text has no parent and is drawn by hand below, to
    // pass it a clip rectangle.
    cut->render(items);

    beginFrame(video::SColor(Background));
    runRenderPass(root.get(), driver);
    // Clip planes cut what the text draws, given in screen coordinates
    // (the text maps them into its own).
    const core::rect<s32> clip(12, 72, 40, 90);
    // This draw is outside runRenderPass, so the quad batch is opened and closed by hand around
    // it, before the screenshot is taken.
    driver->getQuadBatch()->begin();
    cut->draw(driver, &clip);
    driver->getQuadBatch()->end();
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);

    // Glyph pixels are at x + 1 + column, y + 1 + row of their text.
    checkProbes(shot.get(), {
        {"T's bar", 5, 3, 0xFFFFFFFF},
        {"T's stem", 5, 6, 0xFFFFFFFF},
        {"beside T's stem", 4, 6, Background},
        {"the right-aligned B's last column ends 2 short of the right", 122, 4, Red},
        {"after it, nothing", 123, 4, Background},
        {"justified: the third AB moved by the widened spaces", 50, 18, 0xFFFFFFFF},
        {"justified: the last line keeps its spaces", 20, 26, 0xFFFFFFFF},
        {"scaled and centred: T's bar, two pixels high (filtered)", 76, 24, Green, 16},
        {"line spacing: the second line 8 + 2 lower", 3, 60, 0xFFFFFFFF},
        {"clipped group: nothing left of it", 63, 51, Background},
        {"clipped group: the second T shows", 84, 49, 0xFFFFFFFF},
        {"clip planes: nothing left of the rectangle, E's first columns neither", 11, 73, Background},
        {"clip planes: inside, the rest of E's bar", 12, 73, 0xFFFFFFFF},
        {"clip planes: nothing right of it", 41, 76, Background},
    });
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "texts_opengl"));

    // The texts that use the font are released first, then the content itself, and the cache is
    // emptied last. The borrowed font pointer must not be used after this.
    root.reset();
    cut.reset();
    loaded.reset();
    manager->clearCache();
}
