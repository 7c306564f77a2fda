// Bitmap fonts
//   glyphs, kerning and pages
//   properties
//   measuring text
//   reading a font file (TextureFont)

#include "engine/resources/BitmapFont.h"

#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Properties.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"

namespace engine {

// What a font without glyphs draws: nothing, from no page.
const SFontGlyph BitmapFont::NoGlyph = [] {
    // The other fields stay zero, so this glyph also measures as nothing. Page -1 is an index for
    // which getPage returns null.
    SFontGlyph glyph;
    glyph.page = -1;
    return glyph;
}();

BitmapFont::BitmapFont(const ContentId& id) : IContent(id, ECFL_SHARED) {}

BitmapFont::~BitmapFont() { clearFont(); }

// Returns the font to its state before loading; the destructor and loadXml both rely on it.
// globalKerning is not touched, so it survives a reload whose file has no value for it.
void BitmapFont::clearFont()
{
    for (u32 i = 0; i < pages.size(); ++i) {
        if (pages[i])
            pages[i]->drop();
    }
    pages.clear();
    glyphs.clear();
    glyphMap.clear();
    kerningMap.clear();
    defaultGlyph = 0;
    lineHeight = 0.f;
}

// ---------------------------------------------------------------------------
// glyphs, kerning and pages

const SFontGlyph& BitmapFont::getGlyph(u32 character) const
{
    TreeMap<u32, s32>::ConstIterator found = glyphMap.find(character);
    // An unknown character takes the default glyph. In a font without glyphs that index is 0 and
    // still out of range, so the next line answers with NoGlyph.
    const s32 index = found.atEnd() ? defaultGlyph : found.getValue();
    return index >= 0 && u32(index) < glyphs.size() ? glyphs[u32(index)] : NoGlyph;
}

s32 BitmapFont::getKerning(u32 first, u32 second) const
{
    // The order of the pair matters: "AV" and "VA" are separate keys.
    TreeMap<std::pair<u32, u32>, s32>::ConstIterator found = kerningMap.find(std::make_pair(first, second));
    return found.atEnd() ? 0 : found.getValue();
}

CAtlasTexture* BitmapFont::getPage(s32 index) const
{
    return index >= 0 && u32(index) < pages.size() ? pages[u32(index)] : nullptr;
}

// ---------------------------------------------------------------------------
// properties

void BitmapFont::saveProperties(Properties& properties) const
{
    if (globalKerning.X != 0.f || globalKerning.Y != 0.f)
        properties.addVector2d("GlobalKerning", globalKerning);
}

void BitmapFont::loadProperties(const Properties& properties)
{
    const RefPtr<CPropertyData> value = properties.get("GlobalKerning");
    if (!value)
        return;
    const CPropertyDataVector2d* vector = propertyDataAs<CPropertyDataVector2d>(value);
    globalKerning = vector ? vector->value : core::vector2df(0.f, 0.f);
}

// ---------------------------------------------------------------------------
// measuring text

core::vector2df BitmapFont::getCharacterDimension(u32 character, bool sizeOnly) const
{
    const SFontGlyph& glyph = getGlyph(character);
    if (sizeOnly)
        return core::vector2df(glyph.width, glyph.height);
    // The vertical spacing is left out of the height. A glyph 8 wide with 1 before, 2 after and a
    // global kerning of -1 measures 10 across.
    return core::vector2df(glyph.width + glyph.before.X + glyph.after.X + globalKerning.X, glyph.height);
}

core::vector2df BitmapFont::getTextExtent(const wchar_t* text, const core::vector2df& extra) const
{
    const f32 spacing = globalKerning.X + extra.X;
    const f32 lineGap = globalKerning.Y + extra.Y;
    // The height starts at one line, so a null or empty text is still one line high.
    core::vector2df extent(0.f, lineHeight);
    if (!text)
        return extent;
    f32 width = 0.f;
    u32 onLine = 0;
    // Closes a line and keeps the widest so far. Spacing was added after each glyph, so the one
    // behind the last glyph is taken off: two glyphs of 10 with spacing 2 add up to 24 and count
    // as 22.
    auto endLine = [&] {
        // An empty line has received no spacing, and subtracting it would make the width wrong.
        if (onLine > 0)
            width -= spacing;
        extent.X = core::max_(extent.X, width);
        width = 0.f;
        onLine = 0;
    };
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r' || *p == L'\n') {
            // Skipping the LF makes CR LF a single line break.
            if (*p == L'\r' && p[1] == L'\n')
                ++p;
            // The gap lies between lines: with line height 20 and gap 2, two lines are 42 high. A
            // break at the end of the text adds an empty line.
            extent.Y += lineHeight + lineGap;
            endLine();
            continue;
        }
        const SFontGlyph& glyph = getGlyph(u32(*p));
        width += glyph.before.X + glyph.width + glyph.after.X + spacing;
        // Kerning belongs to a character and its successor, so the last character of the text has
        // none.
        if (p[1])
            width += f32(getKerning(u32(p[0]), u32(p[1])));
        ++onLine;
    }
    endLine();
    return extent;
}

// ---------------------------------------------------------------------------
// reading a font file

namespace {

// The first UTF-16 unit of the text, as the font file names its characters
// whatever the width of wchar_t.
u32 firstUnit(const core::stringw& text)
{
    if (text.empty())
        return 0;
    const u32 c = u32(text[0]);
    // A character beyond 0xFFFF is reduced to its high surrogate, which is what a 16-bit wchar_t
    // would hold in first place. For 0x1F600 the offset is 0xF600, its upper bits are 0x3D, and
    // the result is 0xD83D.
    return c > 0xFFFF ? 0xD800 + ((c - 0x10000) >> 10) : c;
}

} // namespace

// Fills the font in one pass and then settles what depends on the whole document: page indices,
// the default glyph and the line height. It returns false just for a null reader; pages that fail
// to load do not make it fail.
bool TextureFont::loadXml(XmlReader* reader, u32)
{
    clearFont();
    if (!reader)
        return false;
    CContentManager* manager = getContentId().manager;
    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        const core::stringw& name = reader->getNodeName();
        if (name == L"Properties") {
            RefPtr<Properties> properties(new Properties(manager));
            properties->readXml(reader, false, L"Properties");
            loadProperties(*properties);
        } else if (name == L"Texture") {
            CAtlasTexture* page = manager ? manager->getAtlasTexture(reader->getAttributeValue(L"Filename")) : nullptr;
            if (page) {
                CImageTexture* texture = page->getImageTexture();
                if (texture && texture->getTexture())
                    texture->getTexture()->releaseImage();
            }
            // A failed page is stored as null, because glyphs name pages by position and a gap
            // would shift the later ones. The reference obtained above stays with the array until
            // clearFont.
            pages.push_back(page);
        } else if (name == L"c") {
            SFontGlyph glyph;
            glyph.page = reader->getAttributeValueAsInt(L"i", 0);
            f32 rect[4] = {0.f, 0.f, 0.f, 0.f};
            parseFloats4W(reader->getAttributeValue(L"r").c_str(), rect);
            glyph.x1 = rect[0];
            glyph.y1 = rect[1];
            glyph.x2 = rect[2];
            glyph.y2 = rect[3];
            glyph.before = parseVector2dW(reader->getAttributeValue(L"b").c_str());
            glyph.after = parseVector2dW(reader->getAttributeValue(L"a").c_str());
            // The size follows from the corners: 10;20;18;32 is a glyph 8 wide and 12 high.
            glyph.width = glyph.x2 - glyph.x1;
            glyph.height = glyph.y2 - glyph.y1;
            // The map stores the index the glyph is about to get, so this must come before the
            // push_back.
            glyphMap.insert(firstUnit(reader->getAttributeValue(L"c")), s32(glyphs.size()));
            glyphs.push_back(glyph);
        } else if (name == L"k") {
            const core::stringw& pair = reader->getAttributeValue(L"c");
            // Pairs are keyed on exactly two string elements; a text of another length is ignored.
            if (pair.size() != 2)
                continue;
            const std::pair<u32, u32> key{u32(pair[0]), u32(pair[1])};
            TreeMap<std::pair<u32, u32>, s32>::Iterator entry = kerningMap.insert(key, 0).iterator;
            entry.getValue() = reader->getAttributeValueAsInt(L"k", 0);
        }
    }

    // A glyph on a page the font does not have would be drawn from memory
    // that is no page: it draws from none.
    u32 strayGlyphs = 0;
    // This waits until the document is read, since a glyph may stand before its page. A page that
    // is listed but null passes the test, as its index is valid.
    for (u32 i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].page < 0 || u32(glyphs[i].page) >= pages.size()) {
            glyphs[i].page = -1;
            ++strayGlyphs;
        }
    }
    if (strayGlyphs > 0)
        logError(core::stringw(L"Font glyphs on pages the font does not have: ") + core::stringw(strayGlyphs) +
                 L" in " + getContentId().getName());

    TreeMap<u32, s32>::ConstIterator space = glyphMap.find(32);
    // Index 0 is used even when there are no glyphs; getGlyph checks the range.
    defaultGlyph = space.atEnd() ? 0 : space.getValue();
    // The tallest glyph including its vertical spacing sets the line height: 12 high with 3 before
    // and 1 after gives 16. clearFont has set the start value to 0.
    for (u32 i = 0; i < glyphs.size(); ++i)
        lineHeight = core::max_(lineHeight, glyphs[i].height + glyphs[i].before.Y + glyphs[i].after.Y);
    return true;
}

} // namespace engine
