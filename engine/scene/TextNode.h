#pragma once
// TextNode: text in a bitmap font. The text as set (the source text) is
// translated through the dictionary (every "%tag%" replaced) into the
// display text, split into lines at CR, LF and CR LF and, with WordWrap, at
// spaces and hyphens within the node's width, and laid out in the node's
// Bounds:
//   TextHAlign 1 left, 2 centred, 3 right, 4 justified (the spaces of every
//     line but the last and those ending in a line break are widened to
//     fill the width); any other value lays out as left;
//   TextVAlign 1 top, 2 centred, 3 bottom; any other value as top;
//   Kerning x is added after every character, Kerning y between lines, both
//     before FontScale scales every size and advance.
// Centred and justified lines lose their leading and trailing blanks.
//
// The layout is one textured quad per glyph, kept in the node's local
// coordinates and handed to the quad batch grouped by font page, placed by
// the absolute transform (again only when that changed); every setter
// rebuilds what it changes at once. The text is translated again
// when the language changes. Characters whose glyph's page has no texture
// produce no quad and take no room; glyphs without pixels (a space) have a
// quad but are not drawn.
//
// The editing operations (for the edit control) address characters by line
// and column of the display text's lines, which match the source text when
// it is cut only at line breaks; they count the quads each line laid out.
//
// The font is held with a reference. Class name "TextNode", type id 2.

#include "engine/scene/BaseNode.h"
#include "engine/video/QuadBatch.h"

namespace engine {

class BitmapFont;

class TextNode : public NodeClass<TextNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_TEXT_NODE;
    static constexpr char CLASS_NAME[] = "TextNode";

    enum ETextAlign : s32 {
        ETA_LEFT = 1,
        ETA_CENTER = 2,
        ETA_RIGHT = 3,
        ETA_JUSTIFY = 4,
    };
    enum ETextVAlign : s32 {
        ETVA_TOP = 1,
        ETVA_CENTER = 2,
        ETVA_BOTTOM = 3,
    };

    TextNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~TextNode() override;

    void render(RenderList& renderList) override;
    // Hands the glyph quads to the quad batch, placed by the node's absolute
    // transform moved to whole pixels, so that texts of one font page share
    // draw calls. With a clip rectangle (or a driver without batch) it
    // flushes the batch and draws the local quads under that transform
    // between clip planes.
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    // Inside the node's box.
    bool hitTest(const core::vector2df& point) override;
    void updateAbsoluteColor() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    // Translates the source text again; false, so that other nodes hear it.
    bool onLanguageChanged(CEventLanguageChanged* event) override;

    static const PropertyTable& getClassPropertyTable();

    // The same text changes nothing.
    void setText(const core::stringw& text);
    const core::stringw& getText() const { return sourceText; }
    const core::stringw& getDisplayText() const { return displayText; }
    // The same font changes nothing; null is allowed.
    void setFont(BitmapFont* font);
    BitmapFont* getFont() const { return font.get(); }
    void setKerning(const core::vector2df& kerning);
    const core::vector2df& getKerning() const { return kerning; }
    void setFontScale(f32 scale);
    f32 getFontScale() const { return fontScale; }
    void setWordWrap(bool wrap);
    bool isWordWrap() const { return wordWrap; }
    // Lay out again; the blanks trimmed for centred and justified lines
    // follow at the next split of the text.
    void setTextHAlign(s32 align);
    void setTextVAlign(s32 align);
    s32 getTextHAlign() const { return textHAlign; }
    s32 getTextVAlign() const { return textVAlign; }

    // The widest laid-out line, in node units.
    f32 getTextWidth() const { return textWidth; }
    f32 getTextHeight() const;
    // The rounded start of a line in node units.
    f32 getLineOffsetX(s32 line) const;
    f32 getLineOffsetY(s32 line) const;

    u32 getLineCount() const { return lines.size(); }
    const core::stringw& getLine(u32 index) const { return lines[index]; }
    // Whether the line ended with CR, LF or CR LF.
    bool endsWithLineBreak(u32 index) const { return hardBreaks[index]; }
    u32 getGlyphQuadCount() const { return glyphQuads.size(); }
    const SQuad& getGlyphQuad(u32 index) const { return glyphQuads[index]; }
    // The glyph quads drawn, in drawing order (grouped by page material).
    u32 getDrawCount() const { return drawList.size(); }
    const SQuad& getDrawnQuad(u32 index) const { return *drawList[index].quad; }

    // The rectangle of glyph quad index; an index out of range gives the
    // empty rectangle at the first line's start.
    core::rectf getCharRect(s32 index) const;
    // The rectangle of the character at column of line; a column past the
    // line's glyphs gives the empty rectangle at that line's start.
    core::rectf getCharRect(s32 line, s32 column) const;
    // The glyph quad under a point in local coordinates, with its line and
    // column (the column of the glyph before it); -1 without a font or above
    // the text.
    s32 getCharIndexAt(const core::vector2df& point, s32& line, s32& column) const;
    void insertChar(wchar_t character, s32 line, s32 column);
    // A CR LF pair is removed as one line break.
    void removeChar(s32 line, s32 column);

private:
    // A glyph quad in the draw list, ordered by its material's address.
    struct DrawEntry {
        SQuad* quad;
        bool operator<(const DrawEntry& other) const { return quad->material < other.quad->material; }
    };

    void translate();
    void splitLines();
    void layout();
    // The page material of a page texture, made from the template on first use.
    const SMaterial* getPageMaterial(CImageTexture* page);
    f32 lineExtent(u32 line, const core::vector2df& extraKerning) const;
    // The index in the source text of (line, column).
    s32 sourceIndex(s32 line, s32 column) const;
    // Splits and lays out again (layout alone: lays out again), or notes
    // that it is due while a copy's setters run.
    void rebuild();
    void relayout();
    void onPropertiesCopied() override;
    // The transform the quads are drawn with: the absolute one moved to
    // whole pixels, at depth 0.
    core::matrix4 getDrawingTransform() const;
    // The glyph quads in drawing order, placed by transform.
    void placeQuads(const core::matrix4& transform);

    RefPtr<BitmapFont> font;
    core::vector2df kerning;
    f32 fontScale = 1.f;
    core::stringw sourceText;
    f32 textWidth = 0.f;
    s32 textHAlign = ETA_LEFT;
    s32 textVAlign = ETVA_TOP;
    bool wordWrap = false;
    core::stringw displayText;
    core::array<core::stringw> lines;
    core::array<bool> hardBreaks;
    SMaterial material;
    core::array<SQuad> glyphQuads;
    // The first glyph quad of each line, and one entry past the last line.
    core::array<u32> lineQuadStarts;
    core::array<DrawEntry> drawList;
    TreeMap<CImageTexture*, SMaterial> pageMaterials;
    // The draw list's quads as placed for the batch, the transform they were
    // placed with, and whether they still match the layout.
    core::array<SQuad> placedQuads;
    core::matrix4 placedTransform;
    bool placedQuadsValid = false;
    // A copy's setters would each split and lay out the text again; the
    // copy does it once, with every property in place.
    bool rebuildDeferred = false;
    bool splitDue = false;
    bool layoutDue = false;
};

} // namespace engine
