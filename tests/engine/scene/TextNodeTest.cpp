// Texts: splitting into lines and word wrap, the layout of glyph quads
// with alignment, justification, kerning and scale, drawing through the
// quad batch, translation, the editing operations, properties and scene
// files.

#include "engine/scene/TextNode.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/resources/ContentPropertyData.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

// Glyphs a and b: 6 x 10 pixels with 1 before, 2 above and 1 after (an
// advance of 8); the space: 4 x 1 (advance 4); the hyphen: 4 x 10; x on a
// page without texture; c on a page of its own. The pair (a, b) is kerned
// by -2. The line height is 12. Pages are 64 x 32.
class TextFixture : public testing::Test {
protected:
    // Three pages share one picture but not one texture. A page's number is its place among the
    // addPage calls, so their order must match the numbers given to addGlyph: a, b, the space and
    // the hyphen on 0, x on 1, c on 2.
    TextFixture()
    {
        picture = makePicture(64, 32, [](u32, u32) { return 0xFFFFFFFFu; });
        pageTexture = makeTextureItem(picture.get());
        otherTexture = makeTextureItem(picture.get());
        untextured = makeTextureItem(picture.get(), false);
        const core::rectf whole(0.f, 0.f, 1.f, 1.f);
        font = RefPtr<TestFont>(new TestFont());
        font->addPage(makeFrame(pageTexture.get(), whole).get());
        font->addPage(makeFrame(untextured.get(), whole).get());
        font->addPage(makeFrame(otherTexture.get(), whole).get());
        const core::vector2df before(1.f, 2.f), after(1.f, 0.f), none(0.f, 0.f);
        font->addGlyph(L'a', 0, core::rectf(0.f, 0.f, 6.f, 10.f), before, after);
        font->addGlyph(L'b', 0, core::rectf(8.f, 0.f, 14.f, 10.f), before, after);
        font->addGlyph(L' ', 0, core::rectf(16.f, 0.f, 20.f, 1.f), none, none);
        font->addGlyph(L'-', 0, core::rectf(24.f, 0.f, 28.f, 10.f), core::vector2df(0.f, 2.f), none);
        font->addGlyph(L'x', 1, core::rectf(0.f, 0.f, 6.f, 10.f), before, after);
        font->addGlyph(L'c', 2, core::rectf(0.f, 0.f, 6.f, 10.f), before, after);
        font->addKerning(L'a', L'b', -2);
    }

    // Sets the text last, so that the first split and layout already see the bounds and the font.
    // Alignment, wrapping, scale and kerning keep their defaults; a test that needs them at the
    // first split builds its node by hand.
    RefPtr<TextNode> makeText(const wchar_t* text, f32 width = 100.f, f32 height = 100.f, BitmapFont* withFont = nullptr)
    {
        RefPtr<TextNode> node(new TextNode(noContent(), nullptr, nullptr));
        node->setBounds(point3(width, height, 0.f));
        node->setFont(withFont ? withFont : font.get());
        node->setText(text);
        return node;
    }

    static std::vector<std::string> linesOf(const TextNode& node)
    {
        std::vector<std::string> result;
        for (u32 i = 0; i < node.getLineCount(); ++i)
            result.push_back(enginetest::narrow(node.getLine(i)));
        return result;
    }
    // Tells for each line whether a line break in the text ended it; a line ended by wrapping or
    // by the end of the text gives false.
    static std::vector<bool> breaksOf(const TextNode& node)
    {
        std::vector<bool> result;
        for (u32 i = 0; i < node.getLineCount(); ++i)
            result.push_back(node.endsWithLineBreak(i));
        return result;
    }
    // Reads corner 0, the top left; the corners run clockwise, so corner 2 is the bottom right.
    // The corner lies half a pixel outside the glyph: an a at the origin, with 1 before and 2
    // above, gives 0.5, 1.5.
    static core::vector2df topLeft(const TextNode& node, u32 quad)
    {
        const core::vector3df& corner = node.getGlyphQuad(quad).vertices[0].position;
        return core::vector2df(corner.X, corner.Y);
    }

    RefPtr<CImage> picture;
    RefPtr<CImageTexture> pageTexture;
    RefPtr<CImageTexture> otherTexture;
    RefPtr<CImageTexture> untextured;
    RefPtr<TestFont> font;
};

} // namespace

// The pair \r\n counts as one break. Without wrapping there is one line more than there are
// breaks, so an empty text still has one empty line and a trailing break opens an empty last line.
TEST_F(TextFixture, SplitsAtEveryKindOfLineBreak)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::string> lines;
        std::vector<bool> breaks;
    };
    const Case cases[] = {
        {L"", {""}, {false}},
        {L"a\r\nb", {"a", "b"}, {true, false}},
        {L"a\rb", {"a", "b"}, {true, false}},
        {L"a\nb", {"a", "b"}, {true, false}},
        {L"a\r\n\r\nb", {"a", "", "b"}, {true, true, false}},
        {L"ab\n", {"ab", ""}, {true, false}},
    };
    for (const Case& c : cases) {
        RefPtr<TextNode> node = makeText(c.text);
        EXPECT_EQ(linesOf(*node), c.lines) << enginetest::narrow(c.text);
        EXPECT_EQ(breaksOf(*node), c.breaks) << enginetest::narrow(c.text);
    }
    RenderList items;
    makeText(L"")->render(items);
    EXPECT_EQ(items.size(), 0u) << "an empty text is not queued";
    EXPECT_EQ(makeText(L"")->getGlyphQuadCount(), 0u);

    // The bounds are far too narrow for this text and wrapping is on, so only the absent font can
    // keep the line whole. Line breaks still split, since they need no glyph widths.
    RefPtr<TextNode> fontless(new TextNode(noContent(), nullptr, nullptr));
    fontless->setBounds(point3(10.f, 10.f, 0.f));
    fontless->setWordWrap(true);
    fontless->setKerning(core::vector2df(0.f, 5.f));
    fontless->setFontScale(2.f);
    fontless->setText(L"aaaa aaaa\nb");
    EXPECT_EQ(linesOf(*fontless), (std::vector<std::string>{"aaaa aaaa", "b"})) << "no font: nothing wraps";
    EXPECT_EQ(fontless->getGlyphQuadCount(), 0u);
    EXPECT_EQ(fontless->getTextHeight(), 20.f) << "lines x FontScale x Kerning.y";
    fontless->render(items);
    EXPECT_EQ(items.size(), 0u) << "nothing to draw without a font";
}

// A line ends at the last space or hyphen before the glyph that would pass the width. For aaa bbb
// in 30, the letters and the space reach 28 and the next b would reach 36, so the line ends at the
// space. A line may fill the width exactly, and one with no place to break runs over.
TEST_F(TextFixture, WrapsWordsAtSpacesAndHyphensWithinTheWidth)
{
    struct Case {
        const char* what;
        f32 width;
        const wchar_t* text;
        f32 scale;
        std::vector<std::string> lines;
    };
    // The scaled case wraps because 2 x (16 + 4 + 16) = 72 passes 40, where the unscaled 36 would
    // fit. In the last case 24 + 4 + 8 = 36 equals the width, so a break that took any room would
    // force a wrap.
    const Case cases[] = {
        {"the space at the wrap disappears", 30.f, L"aaa bbb", 1.f, {"aaa", "bbb"}},
        {"a hyphen stays at the end of its line", 30.f, L"aaa-bbb", 1.f, {"aaa-", "bbb"}},
        {"a space after the first letter is no break", 30.f, L"a bbbbbbb", 1.f, {"a bbbbbbb"}},
        {"a word longer than the width overflows whole", 20.f, L"aaaaa", 1.f, {"aaaaa"}},
        {"a space first on a line breaks before everything", 30.f, L" aaaa", 1.f, {"", "aaaa"}},
        {"wrapping measures scaled glyphs", 40.f, L"aa aa", 2.f, {"aa", "aa"}},
        {"wrapped lines and line breaks together", 30.f, L"aaa bbb\nab", 1.f, {"aaa", "bbb", "ab"}},
        {"a line break takes no room: a line that fits stays whole", 36.f, L"aaa b\nab", 1.f, {"aaa b", "ab"}},
    };
    for (const Case& c : cases) {
        RefPtr<TextNode> node(new TextNode(noContent(), nullptr, nullptr));
        node->setBounds(point3(c.width, 50.f, 0.f));
        node->setFont(font.get());
        node->setFontScale(c.scale);
        node->setWordWrap(true);
        node->setText(c.text);
        EXPECT_EQ(linesOf(*node), c.lines) << c.what;
    }
    // Here the text is split before wrapping is turned on, so the wrapped lines show that
    // setWordWrap splits again by itself.
    RefPtr<TextNode> node = makeText(L"aaa bbb\nab", 30.f);
    node->setWordWrap(true);
    EXPECT_EQ(breaksOf(*node), (std::vector<bool>{false, true, false})) << "only the line that ended in a break";
    RefPtr<TextNode> fits = makeText(L"aaa b\nab", 36.f);
    fits->setWordWrap(true);
    EXPECT_EQ(breaksOf(*fits), (std::vector<bool>{true, false}));
}

// Centred and justified lines drop the blanks at their ends when the text is split. The other two
// alignments keep them as glyphs with quads, so quad 0 is the space there and the a otherwise.
// Right-aligned, 4 + 14 + 4 = 22 units start at 78, with the quad's edge half a pixel before.
TEST_F(TextFixture, CentredAndJustifiedLinesLoseTheirBlanks)
{
    struct Case {
        s32 align;
        std::string line;
        f32 firstLeft;
    };
    // "ab" measures 14: centred in 100 it starts at 43, right-aligned at 86
    // and with its blanks at 74 (the space is 4 wide).
    const Case cases[] = {{TextNode::ETA_LEFT, " ab ", -0.5f},
                          {TextNode::ETA_CENTER, "ab", 43.5f},
                          {TextNode::ETA_RIGHT, " ab ", 78.f - 0.5f},
                          {TextNode::ETA_JUSTIFY, "ab", 0.5f}};
    for (const Case& c : cases) {
        // No bounds are set, so the positions rest on the default width of 100: centred, (100 -
        // 14) / 2 = 43. The alignment is set before the text because the trim belongs to the
        // split.
        RefPtr<TextNode> node(new TextNode(noContent(), nullptr, nullptr));
        node->setFont(font.get());
        node->setTextHAlign(c.align);
        node->setText(L" ab ");
        EXPECT_EQ(enginetest::narrow(node->getLine(0)), c.line) << "align " << c.align;
        EXPECT_EQ(topLeft(*node, 0).X, c.firstLeft) << "align " << c.align;
    }
    RefPtr<TextNode> node = makeText(L" ab ");
    node->setTextHAlign(TextNode::ETA_CENTER);
    EXPECT_EQ(enginetest::narrow(node->getLine(0)), " ab ") << "the trim follows at the next split";
    // Zero spacing moves no glyph; the call matters because it makes the node split its text
    // again.
    node->setKerning(core::vector2df(0.f, 0.f));
    EXPECT_EQ(enginetest::narrow(node->getLine(0)), "ab");
}

// A quad covers its glyph and half a pixel more on each side, in position and in texture alike.
// For the a, x runs from 1 - 0.5 to 7 + 0.5 and the texture coordinate from -0.5 / 64 to 6.5 / 64.
TEST_F(TextFixture, LaysOutOneQuadPerGlyphWithAlignmentKerningAndScale)
{
    RefPtr<TextNode> node = makeText(L"ab");
    ASSERT_EQ(node->getGlyphQuadCount(), 2u);
    const S2DVertex* v = node->getGlyphQuad(0).vertices;
    EXPECT_EQ(v[0], S2DVertex(0.5f, 1.5f, 0.f, video::SColor(0xFFFFFFFF), -0.5f / 64.f, -0.5f / 32.f));
    EXPECT_EQ(v[1], S2DVertex(7.5f, 1.5f, 0.f, video::SColor(0xFFFFFFFF), 6.5f / 64.f, -0.5f / 32.f));
    EXPECT_EQ(v[2], S2DVertex(7.5f, 12.5f, 0.f, video::SColor(0xFFFFFFFF), 6.5f / 64.f, 10.5f / 32.f));
    EXPECT_EQ(v[3], S2DVertex(0.5f, 12.5f, 0.f, video::SColor(0xFFFFFFFF), -0.5f / 64.f, 10.5f / 32.f));
    // The left edge is 8 - 2 + 1 - 0.5 = 6.5: a's advance, the kerning, b's own 1 before and the
    // border.
    EXPECT_EQ(topLeft(*node, 1), core::vector2df(6.5f, 1.5f)) << "kerned by the pair (a, b)";
    EXPECT_EQ(node->getGlyphQuad(1).vertices[2].texCoord, core::vector2df(14.5f / 64.f, 10.5f / 32.f));
    EXPECT_EQ(node->getTextWidth(), 14.f);

    struct Case {
        const char* what;
        s32 hAlign, vAlign;
        core::vector2df kerning;
        f32 scale;
        core::vector2df global;
        core::vector2df line0, line1;
        f32 width, height;
    };
    // Bottom right puts the text's corner at 86, 76, since it measures 14 by 24 in 100 by 100.
    // Extra spacing counts for the last glyph and line too: 14 + 2 x 2 = 18 wide and 2 x (12 + 3)
    // = 30 high. The half-pixel border is not scaled, so at scale 2 the a starts at 2 x 1 - 0.5 =
    // 1.5.
    const Case cases[] = {
        {"top left", 1, 1, {0, 0}, 1.f, {0, 0}, {0.5f, 1.5f}, {0.5f, 13.5f}, 14.f, 24.f},
        {"bottom right", 3, 3, {0, 0}, 1.f, {0, 0}, {86.5f, 77.5f}, {86.5f, 89.5f}, 14.f, 24.f},
        {"centred both ways", 2, 2, {0, 0}, 1.f, {0, 0}, {43.5f, 39.5f}, {43.5f, 51.5f}, 14.f, 24.f},
        {"unknown alignments are top left", 7, -1, {0, 0}, 1.f, {0, 0}, {0.5f, 1.5f}, {0.5f, 13.5f}, 14.f, 24.f},
        {"extra letter and line spacing", 1, 1, {2, 3}, 1.f, {0, 0}, {0.5f, 1.5f}, {0.5f, 16.5f}, 18.f, 30.f},
        {"scaled twice", 1, 1, {0, 0}, 2.f, {0, 0}, {1.5f, 3.5f}, {1.5f, 27.5f}, 28.f, 48.f},
        {"the font's own spacing, right-aligned", 3, 1, {0, 0}, 1.f, {1, 4}, {85.5f, 1.5f}, {85.5f, 17.5f}, 16.f,
         32.f},
    };
    for (const Case& c : cases) {
        // The cases share one font, so each sets the font's spacing anew, before its node is laid
        // out for the first time.
        font->setGlobalKerning(c.global);
        RefPtr<TextNode> text(new TextNode(noContent(), nullptr, nullptr));
        text->setFont(font.get());
        text->setTextHAlign(c.hAlign);
        text->setTextVAlign(c.vAlign);
        text->setKerning(c.kerning);
        text->setFontScale(c.scale);
        text->setText(L"ab\nab");
        ASSERT_EQ(text->getGlyphQuadCount(), 4u) << c.what;
        EXPECT_EQ(topLeft(*text, 0), c.line0) << c.what;
        EXPECT_EQ(topLeft(*text, 2), c.line1) << c.what;
        EXPECT_EQ(text->getTextWidth(), c.width) << c.what;
        EXPECT_EQ(text->getTextHeight(), c.height) << c.what;
    }
    font->setGlobalKerning(core::vector2df(0.f, 0.f));
}

// The room left on a wrapped line goes to its spaces in whole units. Rounding one space up leaves
// less for the next, so the line still ends exactly at the width. The last line and lines ended by
// a break keep their natural spacing.
TEST_F(TextFixture, JustifiedLinesFillTheWidthInWholeUnits)
{
    struct Case {
        const char* what;
        f32 width;
        f32 scale;
        core::vector2df kerning;
        const wchar_t* text;
        std::vector<std::string> lines;
        // Counts quads over the whole text. A space has a quad, but the one lost at a wrap has
        // none, so in the first case the third word is quads 6 and 7 and the last line quads 8 and
        // 9.
        u32 quad;
        f32 left;
        f32 right;
    };
    // At width 61 the third word starts at 16 + 4 + 3 + 16 + 4 + 2 = 45, so its quad starts at
    // 45.5. With letter spacing 1, the glyph of quad 4 starts at 38 and its advance of 8 ends at
    // 46, so the spacing after the last letter falls outside the width.
    const Case cases[] = {
        // 61 - 56 = 5 units for two spaces: 3 (2.5 rounded) and what is left.
        {"the third word moves by both widened spaces", 61.f, 1.f, {0, 0}, L"aa aa aa aa", {"aa aa aa", "aa"}, 6,
         45.5f, 52.5f},
        {"the last glyph ends at the right edge, less its bearing", 61.f, 1.f, {0, 0}, L"aa aa aa aa",
         {"aa aa aa", "aa"}, 7, 53.5f, 60.5f},
        {"the last line keeps its spaces", 61.f, 1.f, {0, 0}, L"aa aa aa aa", {"aa aa aa", "aa"}, 9, 8.5f, 15.5f},
        // 122 - 112 = 10 units for two spaces at scale 2: 5 each.
        {"scaled glyphs share the room that is left, scaled once", 122.f, 2.f, {0, 0}, L"aa aa aa aa",
         {"aa aa aa", "aa"}, 3, 46.5f, 59.5f},
        {"and end at the right edge", 122.f, 2.f, {0, 0}, L"aa aa aa aa", {"aa aa aa", "aa"}, 7, 107.5f, 120.5f},
        {"letter spacing is part of the measure", 46.f, 1.f, {1, 0}, L"aa aa aa", {"aa aa", "aa"}, 4, 38.5f,
         45.5f},
        {"a line ending in a line break keeps its spaces", 100.f, 1.f, {0, 0}, L"aa aa\naa aa", {"aa aa", "aa aa"},
         3, 20.5f, 27.5f},
    };
    for (const Case& c : cases) {
        RefPtr<TextNode> node(new TextNode(noContent(), nullptr, nullptr));
        node->setBounds(point3(c.width, 100.f, 0.f));
        node->setFont(font.get());
        node->setTextHAlign(TextNode::ETA_JUSTIFY);
        node->setWordWrap(true);
        node->setFontScale(c.scale);
        node->setKerning(c.kerning);
        node->setText(c.text);
        EXPECT_EQ(linesOf(*node), c.lines) << c.what;
        ASSERT_LT(c.quad, node->getGlyphQuadCount()) << c.what;
        EXPECT_EQ(node->getGlyphQuad(c.quad).vertices[0].position.X, c.left) << c.what;
        EXPECT_EQ(node->getGlyphQuad(c.quad).vertices[2].position.X, c.right) << c.what;
    }
}

TEST_F(TextFixture, GlyphsWithoutAPageTextureTakeNoRoomAndPagesDrawTogether)
{
    RefPtr<TextNode> node = makeText(L"axb");
    ASSERT_EQ(node->getGlyphQuadCount(), 2u) << "x has no texture to draw from";
    // The 8.5 is a's full advance plus 0.5. With the kerning of the pair it would be 6.5, so the
    // x, though it has no quad, still keeps a and b from being a pair.
    EXPECT_EQ(topLeft(*node, 1).X, 8.5f) << "b follows a as if x were not there";

    // Glyph quads stay in text order, while drawn quads are grouped by material. Which page is
    // drawn first depends on where its material lies in memory, so the checks compare the two
    // groups and do not say which page leads.
    RefPtr<TextNode> pages = makeText(L"acac");
    ASSERT_EQ(pages->getDrawCount(), 4u);
    const SMaterial* first = pages->getDrawnQuad(0).material;
    EXPECT_EQ(pages->getDrawnQuad(1).material, first) << "the quads of one page reach the batch together";
    EXPECT_NE(pages->getDrawnQuad(2).material, first);
    EXPECT_EQ(pages->getDrawnQuad(3).material, pages->getDrawnQuad(2).material);
    EXPECT_LT(pages->getDrawnQuad(0).material, pages->getDrawnQuad(2).material) << "by material address";
    const SMaterial* a = pages->getGlyphQuad(0).material;
    const SMaterial* c = pages->getGlyphQuad(1).material;
    EXPECT_EQ(a->layers[0].texture, pageTexture.get());
    EXPECT_EQ(c->layers[0].texture, otherTexture.get());
    EXPECT_EQ(a->materialType, u32(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA));
    EXPECT_EQ(a->layers[0].textureWrap, ETC_CLAMP_TO_BORDER);
    EXPECT_TRUE(a->layers[0].bilinearFilter);
    EXPECT_EQ(a->layerCount, 1u);
    EXPECT_FALSE(a->lighting || a->zWriteEnable);
    EXPECT_TRUE(a->gouraudShading) << "one colour at every corner: smooth shading draws the same pixels, faster";
    EXPECT_EQ(a->zBuffer, ECFN_NEVER);
}

// Editing finds characters by their quads, so a glyph without pixels must keep its quad in the
// layout and is left out of the drawn quads alone.
TEST_F(TextFixture, BlankGlyphsKeepTheirQuadForEditingButAreNotDrawn)
{
    // A blank as baked fonts give the space: no pixels, an advance of 3.
    font->addGlyph(L'~', 0, core::rectf(30.f, 0.f, 30.f, 0.f), core::vector2df(0.f, 0.f), core::vector2df(3.f, 0.f));
    RefPtr<TextNode> node = makeText(L"a~b\n~");
    ASSERT_EQ(node->getGlyphQuadCount(), 4u) << "every character has its quad";
    ASSERT_EQ(node->getDrawCount(), 2u) << "the blanks draw nothing";
    std::vector<f32> drawnLefts = {node->getDrawnQuad(0).vertices[0].position.X,
                                   node->getDrawnQuad(1).vertices[0].position.X};
    std::sort(drawnLefts.begin(), drawnLefts.end());
    EXPECT_EQ(drawnLefts, (std::vector<f32>{topLeft(*node, 0).X, topLeft(*node, 2).X})) << "those of a and b";
    EXPECT_EQ(node->getCharRect(0, 1), core::rectf(7.5f, -0.5f, 8.5f, 0.5f)) << "the blank's place after a";
    // That is 8 for a, 3 for the blank and b's 1 before, less 0.5. The blank parts a from b, so
    // their kerning is not applied.
    EXPECT_EQ(topLeft(*node, 2).X, 11.5f) << "b follows the blank's advance";
    EXPECT_EQ(node->getCharRect(1, 0), core::rectf(-0.5f, 11.5f, 0.5f, 12.5f)) << "a line of a blank alone";
    // The result counts quads from the start of the text, while column names the last glyph whose
    // middle lies left of the point. At x = 6 the a, with its middle at 4, is passed and the
    // blank, with its middle at 9.5, is not, which gives index 1 and column 0.
    s32 line = -1;
    s32 column = -1;
    EXPECT_EQ(node->getCharIndexAt(core::vector2df(6.f, 40.f), line, column), 1) << "the blank is under the point";
    EXPECT_EQ(column, 0);
    EXPECT_EQ(node->getCharIndexAt(core::vector2df(10.f, 40.f), line, column), 2) << "past the blank's middle";
    EXPECT_EQ(column, 1);

    RefPtr<BatchRecordingDriver> driver(new BatchRecordingDriver());
    driver->getQuadBatch()->begin();
    node->draw(driver.get(), nullptr);
    driver->getQuadBatch()->flush();
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertexCount, 8u) << "the quads of a and b";

    const core::rect<s32> clip(0, 0, 50, 50);
    driver->draws.clear();
    // Under a clip rectangle the node draws at once, so no flush is needed before the check.
    node->draw(driver.get(), &clip);
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertexCount, 8u) << "and so under a clip rectangle";
}

// Follows a text from queueing to the driver on both of its paths. With a clip rectangle it
// empties the batch, sets a transform and four planes, draws, and then undoes both. Without one it
// only adds quads, already moved into place, and the flush draws them. The steps share the nodes,
// the list and the driver, so their order matters.
TEST_F(TextFixture, DrawsItsQuadsThroughTheBatchInWholePixels)
{
    RefPtr<BaseNode> parent(new BaseNode(noContent(), nullptr, nullptr));
    parent->setTintColor(video::SColor(0x80FF8040));
    RefPtr<TextNode> node = makeText(L"ac");
    parent->addChild(node.get());
    node->setPosition(point3(10.4f, 20.6f, 7.f));
    node->setTintColor(video::SColor(0xFF808080));
    RenderList items;
    parent->render(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].node, node.get());
    EXPECT_EQ(items[0].texture, nullptr);
    EXPECT_EQ(items[0].depth, 7.f);
    for (u32 q = 0; q < node->getGlyphQuadCount(); ++q)
        for (const S2DVertex& vertex : node->getGlyphQuad(q).vertices)
            EXPECT_EQ(vertex.color, video::SColor(0x80804020)) << "quads follow the absolute colour";
    node->setText(L"aca");
    EXPECT_EQ(node->getGlyphQuad(2).vertices[0].color, video::SColor(0x80804020)) << "and new quads take it";
    EXPECT_EQ(topLeft(*node, 0), core::vector2df(0.5f, 1.5f))
        << "in local coordinates";

    RefPtr<BatchRecordingDriver> driver(new BatchRecordingDriver());
    // The batch holds the quad until something flushes it, and the quad only points at its
    // material, so this object has to outlive the draw below.
    SMaterial other;
    SQuad batched;
    batched.material = &other;
    driver->getQuadBatch()->addQuad(batched);
    const core::rect<s32> clip(0, 0, 100, 50);
    node->draw(driver.get(), &clip);
    const std::vector<RecordedState>& s = driver->states;
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[0].what, "draw") << "what the batch held goes first";
    EXPECT_EQ(s[1].what, "world");
    EXPECT_EQ(s[1].matrix.getTranslation(), core::vector3df(10.f, 21.f, 0.f)) << "whole pixels, no depth";
    // A plane keeps the points where normal times position plus distance is not negative. With the
    // text at 10, 21, the clip from 0, 0 to 100, 50 becomes x from -10 to 90 and y from -21 to 29.
    const core::plane3df planes[4] = {
        core::plane3df(core::vector3df(0.f, 1.f, 0.f), 21.f), core::plane3df(core::vector3df(0.f, -1.f, 0.f), 29.f),
        core::plane3df(core::vector3df(1.f, 0.f, 0.f), 10.f), core::plane3df(core::vector3df(-1.f, 0.f, 0.f), 90.f)};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(s[2 + i].what, "plane");
        EXPECT_EQ(s[2 + i].plane, planes[i]) << "the clip rectangle in local coordinates, plane " << i;
    }
    EXPECT_EQ(s[6].what, "draw");
    EXPECT_EQ(s[7].what, "draw") << "one draw per page";
    EXPECT_EQ(s[8].what, "world");
    EXPECT_TRUE(s[8].matrix.isIdentity());
    for (u32 i = 9; i < 13; ++i)
        EXPECT_FALSE(s[i].enabled) << "planes off";
    ASSERT_EQ(driver->draws.size(), 3u);
    EXPECT_EQ(driver->draws[1].vertexCount + driver->draws[2].vertexCount, 12u) << "three glyphs";
    EXPECT_EQ(driver->draws[1].primitiveType, EPT_TRIANGLES);
    EXPECT_EQ(driver->draws[1].material, *node->getDrawnQuad(0).material);

    // Without a clip rectangle the quads join the batch placed by the
    // transform, so that texts of one page share draws.
    RefPtr<TextNode> second = makeText(L"aa");
    // This text keeps its default white tint and so shows the parent's colour unchanged, which
    // tells its vertices from the first text's in the shared draw.
    parent->addChild(second.get());
    second->setPosition(point3(50.f, 60.2f, 3.f));
    parent->render(items);
    driver->draws.clear();
    driver->states.clear();
    // The c has to go, since it lies on another page and would need a draw of its own.
    node->setText(L"aa");
    node->draw(driver.get(), nullptr);
    second->draw(driver.get(), nullptr);
    driver->getQuadBatch()->flush();
    ASSERT_EQ(driver->draws.size(), 1u) << "two texts of one page, one draw";
    EXPECT_EQ(driver->states.size(), 1u) << "no transform or plane was set";
    const RecordedDraw& shared = driver->draws[0];
    ASSERT_EQ(shared.vertexCount, 16u);
    for (u32 q = 0; q < 2; ++q) {
        for (u32 v = 0; v < 4; ++v) {
            EXPECT_EQ(shared.vertices[q * 4 + v].position,
                      node->getDrawnQuad(q).vertices[v].position + core::vector3df(10.f, 21.f, 0.f))
                << "moved to whole pixels, quad " << q;
            // The first text fills vertices 0 to 7 and the second 8 to 15, in the order of the
            // draw calls. Its y of 60.2 is rounded to 60.
            EXPECT_EQ(shared.vertices[8 + q * 4 + v].position,
                      second->getDrawnQuad(q).vertices[v].position + core::vector3df(50.f, 60.f, 0.f));
        }
    }
    EXPECT_EQ(shared.vertices[0].color, video::SColor(0x80804020)) << "each in its own colour";
    EXPECT_EQ(shared.vertices[8].color, video::SColor(0x80FF8040));
    node->setPosition(point3(30.f, 20.f, 0.f));
    parent->render(items);
    driver->draws.clear();
    node->draw(driver.get(), nullptr);
    driver->getQuadBatch()->flush();
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertices[0].position,
              node->getDrawnQuad(0).vertices[0].position + core::vector3df(30.f, 20.f, 0.f))
        << "and follow a move";

    node->setTintColor(video::SColor(0x00FFFFFF));
    items.clear();
    parent->render(items);
    ASSERT_EQ(items.size(), 1u) << "a transparent text is not queued";
    EXPECT_EQ(items[0].node, second.get());
    // The box runs from 30 to 130 in x and from 20 to 120 in y. Zero alpha keeps the text out of
    // the list but not out of hit tests.
    EXPECT_TRUE(node->hitTest(core::vector2df(50.f, 50.f))) << "texts are hit inside their box";
    EXPECT_FALSE(node->hitTest(core::vector2df(5.f, 50.f)));
}

// The node keeps apart the source text with its tags, the display text after translation, and the
// layout. Each step changes one input and checks what is rebuilt: a repeated setText renews
// nothing, while a language event renews the display text and the layout.
TEST_F(TextFixture, TranslatesTagsAndRebuildsOnlyWhenSomethingChanged)
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    dictionary->setText("TextNodeTestGreeting", L"ab");
    RefPtr<TextNode> node = makeText(L"%TextNodeTestGreeting% a");
    EXPECT_EQ(enginetest::narrow(node->getDisplayText()), "ab a");
    EXPECT_EQ(enginetest::narrow(node->getText()), "%TextNodeTestGreeting% a") << "the source text is kept";
    node->setTextHAlign(TextNode::ETA_CENTER);
    const f32 centred = topLeft(*node, 0).X;
    // New bounds do not move the glyphs by themselves. The old position after setText shows that
    // neither call laid the text out.
    node->setBounds(point3(200.f, 100.f, 0.f));
    node->setText(L"%TextNodeTestGreeting% a");
    EXPECT_EQ(topLeft(*node, 0).X, centred) << "the same text rebuilds nothing";

    dictionary->setText("TextNodeTestGreeting", L"abab");
    RefPtr<CEvent> changed(new CEventLanguageChanged());
    EXPECT_FALSE(node->onEvent(changed.get())) << "the language change goes on to other nodes";
    EXPECT_EQ(enginetest::narrow(node->getDisplayText()), "abab a") << "a new language translates the same text again";
    EXPECT_EQ(node->getGlyphQuadCount(), 6u);
    // The new text measures 14 + 14 + 4 + 8 = 40 and is centred in 200, so it starts at 80;
    // before, 26 units in 100 started at 37.
    EXPECT_NE(topLeft(*node, 0).X, centred) << "and lays it out again in the new width";

    // No event follows this change, so a copy that translated the source text itself would show "b
    // a".
    dictionary->setText("TextNodeTestGreeting", L"b");
    RefPtr<TextNode> copy(static_cast<TextNode*>(node->clone(nullptr, nullptr)));
    EXPECT_EQ(enginetest::narrow(copy->getDisplayText()), "abab a") << "a copy takes the display text as it is";
    EXPECT_EQ(copy->getFont(), font.get());
    EXPECT_EQ(copy->getTextHAlign(), TextNode::ETA_CENTER);
    ASSERT_EQ(copy->getGlyphQuadCount(), node->getGlyphQuadCount());
    for (u32 i = 0; i < copy->getGlyphQuadCount(); ++i)
        EXPECT_EQ(topLeft(*copy, i), topLeft(*node, i));
    EXPECT_NE(copy->getGlyphQuad(0).material, node->getGlyphQuad(0).material) << "each node has its page materials";
}

// A copy lays its text out once, after every property is in place; what
// it shows must be what its source shows, whatever the settings.
TEST_F(TextFixture, ACopyShowsItsSourcesLayoutWhateverItsSettings)
{
    struct Case {
        const wchar_t* text;
        s32 hAlign;
        s32 vAlign;
        bool wrap;
        f32 scale;
        core::vector2df kerning;
        f32 width;
    };
    // Between them the cases have wrapping at spaces and hyphens, blanks at line ends, extra
    // spacing of both signs, scales above and below 1, a glyph without a quad and an empty text.
    const Case cases[] = {
        {L"ab ab-ab a b", TextNode::ETA_LEFT, TextNode::ETVA_TOP, true, 1.f, core::vector2df(), 30.f},
        {L"  ab ab  \nab ", TextNode::ETA_CENTER, TextNode::ETVA_CENTER, true, 1.f, core::vector2df(1.f, 2.f), 40.f},
        {L"ab ab ab ab", TextNode::ETA_JUSTIFY, TextNode::ETVA_BOTTOM, true, 2.f, core::vector2df(), 60.f},
        {L"ab\r\nba c x", TextNode::ETA_RIGHT, TextNode::ETVA_TOP, false, 0.5f, core::vector2df(-1.f, 0.f), 50.f},
        {L"", TextNode::ETA_CENTER, TextNode::ETVA_CENTER, true, 1.f, core::vector2df(), 20.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enginetest::narrow(core::stringw(c.text)));
        RefPtr<TextNode> source = makeText(c.text, c.width, 80.f);
        source->setTextHAlign(c.hAlign);
        source->setTextVAlign(c.vAlign);
        source->setWordWrap(c.wrap);
        source->setFontScale(c.scale);
        // This last setter splits the source again with every other setting in place. Without a
        // new split, a centred source could still show blanks that the copy has already lost.
        source->setKerning(c.kerning);
        RefPtr<TextNode> copy(static_cast<TextNode*>(source->clone(nullptr, nullptr)));
        EXPECT_EQ(linesOf(*copy), linesOf(*source));
        EXPECT_EQ(breaksOf(*copy), breaksOf(*source));
        EXPECT_EQ(copy->getTextWidth(), source->getTextWidth());
        EXPECT_EQ(copy->getTextHeight(), source->getTextHeight());
        ASSERT_EQ(copy->getGlyphQuadCount(), source->getGlyphQuadCount());
        for (u32 q = 0; q < copy->getGlyphQuadCount(); ++q) {
            for (u32 v = 0; v < 4; ++v) {
                EXPECT_TRUE(copy->getGlyphQuad(q).vertices[v] == source->getGlyphQuad(q).vertices[v])
                    << "quad " << q << " corner " << v;
            }
        }
        // A copy that changes afterwards lays out again at once.
        copy->setText(L"ba");
        EXPECT_EQ(linesOf(*copy), std::vector<std::string>{"ba"});
        EXPECT_EQ(copy->getGlyphQuadCount(), 2u);
    }
}

// Line and column lead to a quad by counting the quads of the lines before, where line breaks have
// none. Inserting and removing work on the source text instead, where a break does take one or two
// characters.
TEST_F(TextFixture, EditingCountsTheQuadsEachLineLaidOut)
{
    RefPtr<TextNode> node = makeText(L"ab\nab");
    ASSERT_EQ(node->getGlyphQuadCount(), 4u);
    EXPECT_EQ(node->getCharRect(1, 0), node->getCharRect(2)) << "the first glyph of line 1 is quad 2";
    EXPECT_EQ(node->getCharRect(1, 1), node->getCharRect(3));
    EXPECT_EQ(node->getCharRect(0, 1), node->getCharRect(1));
    EXPECT_EQ(node->getCharRect(1, 2), core::rectf(0.f, 12.f, 0.f, 12.f)) << "past the line: its start";
    EXPECT_EQ(node->getCharRect(7), core::rectf(0.f, 0.f, 0.f, 0.f)) << "past the quads: the first line's start";
    RefPtr<TextNode> gap = makeText(L"ab\n\nab");
    EXPECT_EQ(gap->getCharRect(1, 0), core::rectf(0.f, 12.f, 0.f, 12.f)) << "an empty line has its own start";
    EXPECT_EQ(gap->getCharRect(2, 0), gap->getCharRect(2));

    // Taken as centred in the height of 100: the lines start at 38 and 50.
    struct Probe {
        f32 x, y;
        s32 line, column, index;
    };
    const Probe probes[] = {
        {9.f, 55.f, 1, 0, 3},   {2.f, 55.f, 1, -1, 2}, {50.f, 55.f, 1, 1, 4},
        {2.f, 40.f, 0, -1, 0},  {5.f, 20.f, 0, -1, -1}, {5.f, 90.f, 1, 1, 4},
    };
    for (const Probe& p : probes) {
        // No probe expects these start values, so the checks prove that both references are
        // written.
        s32 line = 9, column = 9;
        EXPECT_EQ(node->getCharIndexAt(core::vector2df(p.x, p.y), line, column), p.index) << p.x << ", " << p.y;
        EXPECT_EQ(line, p.line) << p.x << ", " << p.y;
        EXPECT_EQ(column, p.column) << p.x << ", " << p.y;
    }

    struct Edit {
        const wchar_t* text;
        bool insert;
        s32 line, column;
        const wchar_t* result;
    };
    // An insert goes before the named column and may also stand right after the last glyph.
    // Removing at the column past a line's end, or at -1 of the next line, takes the break between
    // them, and \r\n goes as a whole. An insert further out, or a removal at the end of the last
    // line, leaves the text alone.
    const Edit edits[] = {
        {L"ab\nab", true, 1, 1, L"ab\naXb"},      {L"ab\nab", true, 0, 0, L"Xab\nab"},
        {L"ab\nab", true, 1, 2, L"ab\nabX"},      {L"ab\nab", true, 1, 3, L"ab\nab"},
        {L"ab\r\nab", false, 1, 0, L"ab\r\nb"},   {L"ab\r\nab", false, 0, 2, L"abab"},
        {L"ab\r\nab", false, 1, -1, L"abab"},     {L"ab\nab", false, 1, -1, L"abab"},
        {L"ab\nab", false, 1, 2, L"ab\nab"},
    };
    for (const Edit& e : edits) {
        RefPtr<TextNode> edited = makeText(e.text);
        if (e.insert)
            edited->insertChar(L'X', e.line, e.column);
        else
            edited->removeChar(e.line, e.column);
        EXPECT_EQ(enginetest::narrow(edited->getText()), enginetest::narrow(e.result))
            << (e.insert ? "insert at " : "remove at ") << e.line << ", " << e.column << " in " << enginetest::narrow(e.text);
    }
    RefPtr<TextNode> fontless(new TextNode(noContent(), nullptr, nullptr));
    s32 line = 9, column = 9;
    EXPECT_EQ(fontless->getCharIndexAt(core::vector2df(1.f, 1.f), line, column), -1);
}

// Goes from a scene file to nodes, back to a file and to nodes again, so properties must survive
// both reading and writing. The font is named relative to the scene and the page relative to the
// font, so the folders in the memory file system must fit both.
TEST_F(TextFixture, SceneFilesNameTheFontAndKeepOnlyWhatDiffers)
{
    DrawingContent content;
    MemoryFileSystem* files = content.files.get();
    CContentManager* manager = content.manager.get();
    files->addFile("scenes/fonts/page.png", pngBytes(64, 32));
    files->addFile("scenes/fonts/small.vfnt", "<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\">\n"
                                              "<Texture Filename=\"page.png\"/>\n"
                                              "<c c=\"a\" i=\"0\" r=\"0;0;6;10\" b=\"1;2\" a=\"1;0\"/>\n"
                                              "<c c=\" \" i=\"0\" r=\"16;0;20;1\"/>\n"
                                              "</Font>\n");
    // Title gives its properties in their own types. Flat gives FontScale and Text as int, to show
    // how each setter takes a value of another type.
    files->addFile("scenes/text.vscn",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<SceneNode Type=\"BaseNode\">"
                   "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Title\" />"
                   "<vector3d Name=\"Bounds\" Value=\"40;30;0\" />"
                   "<vector2d Name=\"Kerning\" Value=\"1;2\" />"
                   "<int Name=\"TextHAlign\" Value=\"3\" />"
                   "<bool Name=\"WordWrap\" Value=\"true\" />"
                   "<font Name=\"Font\" Value=\"fonts/small.vfnt\" />"
                   "<stringw Name=\"Text\" Value=\"aa aa\" />"
                   "</Properties></SceneNode>"
                   "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Flat\" />"
                   "<int Name=\"FontScale\" Value=\"2\" />"
                   "<font Name=\"Font\" Value=\"fonts/small.vfnt\" />"
                   "<int Name=\"Text\" Value=\"5\" />"
                   "</Properties></SceneNode></SceneNode>\n");
    {
        RefPtr<BaseNode> root(manager->getSceneNode(L"scenes/text.vscn"));
        ASSERT_TRUE(root);
        // This is a plain pointer into the tree and holds only as long as root does, which is to
        // the end of the block.
        TextNode* title = nodeCast<TextNode>(root->findChild(NameId("Title")));
        ASSERT_TRUE(title) << "the factory makes texts by class name";
        ASSERT_TRUE(title->getFont()) << "the font is found relative to the scene file";
        EXPECT_EQ(title->getKerning(), core::vector2df(1.f, 2.f));
        EXPECT_EQ(title->getTextHAlign(), TextNode::ETA_RIGHT);
        // Each glyph takes one unit more, so 4 x 9 + 5 = 41 passes 40, where the 36 without
        // spacing would fit. The space goes at the wrap, so quad 2 is the first letter of the
        // second line.
        EXPECT_EQ(linesOf(*title), (std::vector<std::string>{"aa", "aa"})) << "wrapped in 40 with the kerning";
        EXPECT_EQ(topLeft(*title, 2).Y, 15.5f) << "the second line 12 + 2 lower";

        TextNode* flat = nodeCast<TextNode>(root->findChild(NameId("Flat")));
        ASSERT_TRUE(flat);
        EXPECT_EQ(flat->getFontScale(), 0.f) << "a scale that is no float is 0";
        EXPECT_EQ(enginetest::narrow(flat->getText()), "5") << "any value gives its text";
        const S2DVertex* v = flat->getGlyphQuad(0).vertices;
        // The border is not scaled, so 0 + 0.5 + 0.5 = 1 is left of the width.
        EXPECT_EQ(v[2].position.X - v[0].position.X, 1.f) << "the glyphs collapse to their half-pixel borders";

        const PropertyTable& table = title->getPropertyTable();
        RefPtr<CPropertyData> got;
        table[u32(table.find("Font"))].getter(got, title);
        ASSERT_TRUE(propertyDataAs<CPropertyDataFont>(got));
        EXPECT_EQ(propertyDataAs<CPropertyDataFont>(got)->getFont(), title->getFont());
        // The copy goes into the same folder as the original, so the relative font name still
        // leads to the font.
        ASSERT_TRUE(manager->saveContent(ECT_SCENE_NODE, root.get(), L"scenes/saved.vscn", nullptr));
    }
    const std::string saved = asciiOf(files->files["scenes/saved.vscn"]);
    const size_t font = saved.find("<font Name=\"Font\" Value=\"fonts/small.vfnt\"");
    const size_t text = saved.find("<stringw Name=\"Text\" Value=\"aa aa\"");
    EXPECT_NE(font, std::string::npos) << saved;
    EXPECT_NE(text, std::string::npos) << saved;
    EXPECT_LT(font, text) << "the font is written before the text";
    EXPECT_EQ(saved.find("TextVAlign"), std::string::npos) << "defaults are not written: " << saved;
    // This is Flat's scale: read from an int, it became 0 and is now written as a float, because
    // it differs from the default.
    EXPECT_NE(saved.find("<float Name=\"FontScale\" Value=\"0.000000\""), std::string::npos) << saved;

    RefPtr<BaseNode> again(manager->getSceneNode(L"scenes/saved.vscn"));
    ASSERT_TRUE(again);
    TextNode* title = nodeCast<TextNode>(again->findChild(NameId("Title")));
    ASSERT_TRUE(title);
    EXPECT_EQ(linesOf(*title), (std::vector<std::string>{"aa", "aa"}));
    EXPECT_EQ(topLeft(*title, 2).Y, 15.5f);
}
