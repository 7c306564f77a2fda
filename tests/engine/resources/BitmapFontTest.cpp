#include "engine/resources/BitmapFont.h"

#include "engine/core/Properties.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"

#include "tests/engine/resources/TextureTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::ContentSetup;
using enginetest::LogCapture;

namespace {

// Glyph A: before 1, width 10, after 2, height 12; B: width 8, height 10 with
// before.y 3 (line height 13); space: width 4. Kerning (A, B) = -3.
std::string fontFile(const std::string& extra = "", const char* properties = "")
{
    return std::string("<?xml version=\"1.0\"?>\n<Font Type=\"Bitmap\">\n") + properties +
           "<Texture Filename=\"page.png\"/>\n"
           "<c c=\"A\" i=\"0\" r=\"0;0;10;12\" b=\"1;0\" a=\"2;0\"/>\n"
           "<c c=\"B\" i=\"0\" r=\"10,0,18,10\" b=\"0;3\" a=\"0;0\"/>\n"
           "<c c=\" \" i=\"0\" r=\"20;0;24;2\"/>\n"
           "<k c=\"AB\" k=\"-3\"/>\n" +
           extra + "</Font>\n";
}

RefPtr<BitmapFont> loadFont(ContentSetup& setup, const std::string& text, const char* name = "fonts/f.vfnt")
{
    setup.files->addFile(name, text);
    return RefPtr<BitmapFont>(dynamic_cast<BitmapFont*>(setup.manager->getContent(ECT_FONT, name, false)));
}

} // namespace

TEST(TextureFont, ReadsGlyphsKerningAndPagesRelativeToTheFontFile)
{
    ContentSetup setup;
    setup.files->addFile("fonts/page.png", enginetest::pngBytes(32, 16));
    RefPtr<BitmapFont> font = loadFont(setup, fontFile("<c c=\"A\" i=\"0\" r=\"0;0;99;5\"/>\n<k c=\"A\" k=\"5\"/>\n"
                                                       "<k c=\"AB\" k=\"-4\"/>\n"));
    ASSERT_TRUE(font);
    ASSERT_EQ(font->getPageCount(), 1u);
    ASSERT_TRUE(font->getPage(0)) << "the page is found beside the font file";
    EXPECT_EQ(font->getPage(0)->getImageTexture()->getTexture()->getImage(), nullptr)
        << "the page's texture lets its image go";
    EXPECT_EQ(font->getGlyph(L'A').width, 10.f) << "the first glyph of a character is kept";
    EXPECT_EQ(font->getGlyph(L'B').width, 8.f) << "any separator between numbers";
    EXPECT_EQ(font->getKerning(L'A', L'B'), -4) << "a later pair replaces an earlier one";
    EXPECT_EQ(font->getKerning(L'B', L'A'), 0) << "pairs are ordered";
    EXPECT_EQ(font->getLineHeight(), 13.f) << "the largest height + before.y + after.y";
    EXPECT_EQ(font->getGlyph(L'Z').width, 4.f) << "a character without glyph is the space";
}

TEST(BitmapFont, MeasuresTextsLineByLine)
{
    ContentSetup setup;
    setup.files->addFile("fonts/page.png", enginetest::pngBytes(32, 16));
    RefPtr<BitmapFont> font = loadFont(setup, fontFile());
    ASSERT_TRUE(font);
    const f32 a = 13.f, b = 8.f, h = 13.f;
    struct Case {
        const wchar_t* text;
        core::vector2df kerning;
        core::vector2df extent;
    };
    const Case cases[] = {
        {L"", {0, 0}, {0, h}},
        {L"A", {0, 0}, {a, h}},
        {L"A\r\nB", {0, 0}, {a, h + h}},
        {L"A\rB\nB", {0, 0}, {a, h * 3}},
        {L"AB", {0, 0}, {a + b - 3, h}},
        {L"AB", {1, 2}, {a + 1 + b - 3, h}},
        {L"A\nB", {1, 2}, {a, h + (h + 2)}},
        {L"AB\n", {0, 0}, {a + b - 3, h + h}},
    };
    for (const Case& c : cases) {
        const core::vector2df extent = font->getTextExtent(c.text, c.kerning);
        EXPECT_EQ(extent, c.extent) << "extent of text #" << (&c - cases) << " with extra kerning " << c.kerning.X;
    }
    EXPECT_EQ(font->getCharacterDimension(L'A', true), core::vector2df(10.f, 12.f));
    EXPECT_EQ(font->getCharacterDimension(L'A', false), core::vector2df(13.f, 12.f));

    // Global kerning comes from the font's properties and adds to the extra.
    RefPtr<BitmapFont> kerned = loadFont(setup, fontFile("", "<Properties><vector2d Name=\"GlobalKerning\" "
                                                             "Value=\"1;2\"/></Properties>\n"),
                                         "fonts/k.vfnt");
    ASSERT_TRUE(kerned);
    EXPECT_EQ(kerned->getGlobalKerning(), core::vector2df(1.f, 2.f));
    EXPECT_EQ(kerned->getTextExtent(L"AB", core::vector2df(0, 0)), core::vector2df(a + 1 + b - 3, h))
        << "one spacing between the glyphs, none after the last";
    RefPtr<Properties> saved(new Properties());
    kerned->saveProperties(*saved);
    EXPECT_EQ(saved->getString("GlobalKerning"), core::stringc("1.000000;2.000000"));
}

TEST(TextureFont, WithoutASpaceTheDefaultGlyphIsTheFirst)
{
    ContentSetup setup;
    LogCapture log; // the glyphs name page 0 of a font without pages
    RefPtr<BitmapFont> font =
        loadFont(setup, "<Font Type=\"Bitmap\"><c c=\"x\" r=\"0;0;6;6\"/><c c=\"y\" r=\"0;0;3;3\"/></Font>");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getDefaultGlyphIndex(), 0);
    EXPECT_EQ(font->getGlyph(L'q').width, 6.f);
}

TEST(CFontProcessor, RefusesFilesWithoutABitmapFontAndGlyphsOnMissingPages)
{
    ContentSetup setup;
    {
        LogCapture log;
        EXPECT_FALSE(loadFont(setup, "<Font Type=\"Vector\"><c c=\"x\"/></Font>", "a.vfnt"))
            << "a font of another type gives nothing";
        EXPECT_FALSE(loadFont(setup, "not a font", "b.vfnt"));
    }
    LogCapture log;
    RefPtr<BitmapFont> font = loadFont(setup,
                                       "<Font Type=\"Bitmap\"><Texture Filename=\"missing.png\"/>"
                                       "<c c=\"x\" i=\"0\" r=\"0;0;6;6\"/><c c=\"y\" i=\"7\" r=\"0;0;3;3\"/>"
                                       "<c c=\"z\" i=\"-1\"/></Font>",
                                       "c.vfnt");
    ASSERT_TRUE(font) << "a font whose page is missing still loads";
    EXPECT_EQ(font->getPageCount(), 1u);
    EXPECT_EQ(font->getPage(0), nullptr) << "the missing page stays a null entry";
    EXPECT_EQ(font->getGlyph(L'y').page, -1) << "a glyph on a page the font lacks draws from none";
    EXPECT_EQ(font->getPage(font->getGlyph(L'y').page), nullptr);
    EXPECT_EQ(font->getGlyph(L'x').page, 0) << "a glyph on a font page keeps it";
    EXPECT_TRUE(log.contains("Font glyphs on pages the font does not have: 2")) << log.text();
}
