#pragma once
// BitmapFont: a set of glyph rectangles on page textures (atlas textures),
// with per-glyph spacing, kerning pairs and a global spacing; it measures
// texts. TextureFont, its concrete class, reads itself from a font file
// (".vfnt"): a document whose root "Font" (Type="Bitmap") holds
//   <Properties> the font's properties ("GlobalKerning", a vector2d);
//   <Texture Filename="..."/> one page, in page order, relative to the file;
//   <c c="A" i="page" r="x1;y1;x2;y2" b="x;y" a="x;y"/> one glyph: its page,
//       its rectangle on the page, the space before it (and its vertical
//       offset), the space after it (and extra height);
//   <k c="AV" k="-2"/> the kerning of a pair of characters.
// Units are pixels. A character without a glyph measures as the default
// glyph: the space, or glyph 0 when the font has no space. A glyph whose
// page index names no page of the font is logged when the font is read and
// draws from no page (getPage answers null for it).
//
// Content type "font", shared. The font holds its pages (one reference
// each; a page that could not be loaded is null).

#include "engine/core/PropertyTable.h"
#include "engine/core/TreeMap.h"
#include "engine/resources/IContent.h"

#include <utility>

namespace engine {

class CAtlasTexture;
class Properties;
class XmlReader;

struct SFontGlyph {
    s32 page = 0;
    f32 x1 = 0.f, y1 = 0.f, x2 = 0.f, y2 = 0.f;
    core::vector2df before;
    core::vector2df after;
    f32 width = 0.f;
    f32 height = 0.f;
};

class BitmapFont : public PropertyObject, public IContent {
public:
    explicit BitmapFont(const ContentId& id);
    ~BitmapFont() override;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    u32 getContentType() const override { return ECT_FONT; }

    // Adds "GlobalKerning" when it is not (0, 0).
    virtual void saveProperties(Properties& properties) const;
    // Reads "GlobalKerning": a value of another kind sets (0, 0), a missing
    // one changes nothing.
    virtual void loadProperties(const Properties& properties);
    // With sizeOnly the glyph's (width, height); otherwise (before.x + width
    // + after.x + global kerning x, height).
    virtual core::vector2df getCharacterDimension(u32 character, bool sizeOnly) const;
    // The size of a block of text; lines end at CR, LF or CR LF.
    virtual core::vector2df getTextExtent(const wchar_t* text, const core::vector2df& extraKerning) const;
    // Reads the font from a reader placed after the start of its "Font"
    // element, to the end of the document.
    virtual bool loadXml(XmlReader* reader, u32 flags) = 0;

    // The character's glyph, or the default glyph's.
    const SFontGlyph& getGlyph(u32 character) const;
    // The pair's kerning in pixels; 0 when the pair is not listed.
    s32 getKerning(u32 first, u32 second) const;
    // The page, lent; null for an index out of range or a page that could
    // not be loaded.
    CAtlasTexture* getPage(s32 index) const;
    u32 getPageCount() const { return pages.size(); }
    u32 getGlyphCount() const { return glyphs.size(); }
    s32 getDefaultGlyphIndex() const { return defaultGlyph; }
    f32 getLineHeight() const { return lineHeight; }
    const core::vector2df& getGlobalKerning() const { return globalKerning; }
    void setGlobalKerning(const core::vector2df& kerning) { globalKerning = kerning; }

protected:
    void clearFont();

    core::vector2df globalKerning;
    f32 lineHeight = 0.f;
    core::array<CAtlasTexture*> pages;
    core::array<SFontGlyph> glyphs;
    TreeMap<u32, s32> glyphMap;
    TreeMap<std::pair<u32, u32>, s32> kerningMap;
    s32 defaultGlyph = 0;

private:
    static const SFontGlyph NoGlyph;
};

class TextureFont : public BitmapFont {
public:
    explicit TextureFont(const ContentId& id) : BitmapFont(id) {}

    bool loadXml(XmlReader* reader, u32 flags) override;
};

} // namespace engine
