// Lays out arbitrary text in a text node with arbitrary bounds, scale,
// kerning, alignments and wrapping (numbers that are no numbers among
// them), on a font whose glyphs sit on a page with a texture and on pages
// without, then asks for character rectangles and the character under
// points, edits the text at lines and columns from the input, and collects
// and hit-tests the node. Nothing may crash, hang or read out of bounds.
//
// Input: 16 bytes of four little-endian f32 (width, height, scale,
// kerning x), one byte each of kerning y (signed), horizontal and vertical
// alignment and flags (bit 0 wrap), then the text as UTF-16 units.

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/TextNode.h"

#include "fuzz/FuzzSupport.h"
#include "tests/support/SizeOnlyTexture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace engine;

namespace {

// Glyphs for a to z, digits, space and hyphen on page 0 (textured), X and
// Y on page 1 (no texture) and Z on page 7 (none); kerning pairs for a few
// letters.
class FuzzFont : public BitmapFont {
public:
    FuzzFont() : BitmapFont(ContentId())
    {
        RefPtr<ITexture> texture(new enginetest::SizeOnlyTexture({64, 64}));
        RefPtr<CImageTexture> textured(new CImageTexture(ContentId(), texture.get(), L"page", true));
        RefPtr<CImageTexture> bare(new CImageTexture(ContentId(), nullptr, L"bare", true));
        pages.push_back(new CAtlasTexture(ContentId(), textured.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));
        pages.push_back(new CAtlasTexture(ContentId(), bare.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));
        add(L' ', 0, 0.f, 0.f);
        add(L'-', 0, 4.f, 8.f);
        for (wchar_t c = L'a'; c <= L'z'; ++c)
            add(c, 0, f32(c - L'a') * 2.f, 6.f);
        for (wchar_t c = L'0'; c <= L'9'; ++c)
            add(c, 0, f32(c - L'0') * 3.f, 5.f);
        add(L'X', 1, 1.f, 6.f);
        add(L'Y', 1, 2.f, 6.f);
        add(L'Z', 7, 3.f, 6.f);
        kerningMap.insert(std::make_pair(u32(L'a'), u32(L'b')), -2);
        kerningMap.insert(std::make_pair(u32(L'v'), u32(L'a')), -3);
        kerningMap.insert(std::make_pair(u32(L'-'), u32(L'-')), 4);
        defaultGlyph = 0;
    }
    bool loadXml(XmlReader*, u32) override { return false; }

private:
    void add(wchar_t c, s32 page, f32 x, f32 width)
    {
        SFontGlyph glyph;
        glyph.page = page;
        glyph.x1 = x;
        glyph.x2 = x + width;
        glyph.y2 = 10.f;
        glyph.width = width;
        glyph.height = 10.f;
        glyph.before = core::vector2df(1.f, 2.f);
        glyph.after = core::vector2df(1.f, 0.f);
        glyphMap.insert(u32(c), s32(glyphs.size()));
        glyphs.push_back(glyph);
        lineHeight = core::max_(lineHeight, 12.f);
    }
};

f32 readFloat(const uint8_t* data)
{
    f32 value;
    std::memcpy(&value, data, 4);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    if (size < 20)
        return 0;
    static BitmapFont* font = new FuzzFont();

    RefPtr<TextNode> node(new TextNode(ContentId(), nullptr, nullptr));
    node->setBounds(core::vector3df(readFloat(data), readFloat(data + 4), 0.f));
    node->setFont(font);
    node->setFontScale(readFloat(data + 8));
    node->setKerning(core::vector2df(readFloat(data + 12), f32(s8(data[16]))));
    node->setTextHAlign(data[17] % 6);
    node->setTextVAlign(data[18] % 5);
    node->setWordWrap((data[19] & 1) != 0);
    core::stringw text;
    for (size_t i = 20; i + 1 < size; i += 2)
        text.append(wchar_t(u32(data[i]) | (u32(data[i + 1]) << 8)));
    node->setText(text);

    const s32 lines = s32(node->getLineCount());
    volatile f32 sink = node->getTextWidth() + node->getTextHeight();
    for (s32 line = -1; line <= lines; ++line)
        sink = sink + node->getLineOffsetX(line) + node->getLineOffsetY(line) + node->getCharRect(line, line).getWidth();
    for (s32 index = -1; index <= s32(node->getGlyphQuadCount()); ++index)
        sink = sink + node->getCharRect(index).getHeight();
    s32 line = 0, column = 0;
    for (size_t i = 20; i + 8 <= size && i < 84; i += 8) {
        node->getCharIndexAt(core::vector2df(readFloat(data + i), readFloat(data + i + 4)), line, column);
        node->getCharRect(line, column);
    }

    // Edits at places from the input, inside and outside the text.
    for (size_t i = 20; i + 2 <= size && i < 60; i += 2) {
        const s32 editLine = s32(data[i] % 8) - 1;
        const s32 editColumn = s32(data[i + 1] % 24) - 2;
        if (data[i] & 0x80)
            node->removeChar(editLine, editColumn);
        else
            node->insertChar(wchar_t(data[i + 1] & 1 ? L'\n' : L'a' + data[i + 1] % 26), editLine, editColumn);
    }
    RenderList items;
    node->render(items);
    node->hitTest(core::vector2df(10.f, 10.f));
    (void)sink;
    return 0;
}
