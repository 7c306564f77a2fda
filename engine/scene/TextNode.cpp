// TextNode
//   - construction, identity and reflection
//   - setters
//   - splitting the text into lines
//   - measures and layout
//   - render, draw and hit test
//   - editing
//   - copying, saving and loading

#include "engine/scene/TextNode.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/ClipPlanes.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"

#include <cmath>

namespace engine {

// Lets the property table carry a BitmapFont pointer as a font property; it has to stand before
// the table below, which uses it for "Font".
template <>
struct PropertyConversion<BitmapFont*> : ContentPropertyConversion<CPropertyDataFont, BitmapFont, BitmapFont*> {};

namespace {

const wchar_t CR = L'\r';
const wchar_t LF = L'\n';

// Halves round up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
f32 roundToUnit(f32 value)
{
    return std::floor(value + 0.5f);
}

} // namespace

// ---- Construction, identity and reflection ----------------------------------

TextNode::TextNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // This material is a template: getPageMaterial copies it for each page texture and sets the
    // texture in the copy, so layer 0 has none here.
    material.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    material.layerCount = 1;
    material.layers[0].textureWrap = ETC_CLAMP_TO_BORDER;
    material.layers[0].bilinearFilter = true;
    material.lighting = false;
    // Every corner has the node's colour, so smooth shading gives the
    // pixels flat shading would; drivers draw it faster (Mesa's software
    // renderer takes flat-shaded quads off its fast path).
    material.gouraudShading = true;
    material.zWriteEnable = false;
    material.zBuffer = ECFN_NEVER;
    // The state an empty text has after a layout: one empty line without a line break, and two
    // quad starts because lineQuadStarts has one entry more than there are lines. The line methods
    // can index these arrays before the first layout.
    lines.push_back(core::stringw());
    hardBreaks.push_back(false);
    lineQuadStarts.push_back(0);
    lineQuadStarts.push_back(0);
}

TextNode::~TextNode() = default;

const PropertyTable& TextNode::getClassPropertyTable()
{
    // The font before the text: the text is laid out once, with its font.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&TextNode::setKerning, &TextNode::getKerning>("Kerning", core::vector2df())
            .add<&TextNode::setFontScale, &TextNode::getFontScale>("FontScale", 1.f)
            .add<&TextNode::setTextHAlign, &TextNode::getTextHAlign>("TextHAlign", s32(ETA_LEFT))
            .add<&TextNode::setTextVAlign, &TextNode::getTextVAlign>("TextVAlign", s32(ETVA_TOP))
            .add<&TextNode::setWordWrap, &TextNode::isWordWrap>("WordWrap", false)
            .add<&TextNode::setFont, &TextNode::getFont>("Font", nullptr)
            .add<&TextNode::setText, &TextNode::getText>("Text", core::stringw());
    return table;
}

// ---- Setters -----------------------------------------------------------------------

void TextNode::translate()
{
    // Changes displayText alone, so callers follow it with rebuild() to bring lines and quads up
    // to date. The source text stays untranslated, which lets a language change start from it
    // again.
    const Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    displayText = dictionary ? dictionary->translate(sourceText) : sourceText;
}

void TextNode::rebuild()
{
    if (rebuildDeferred) {
        splitDue = true;
        layoutDue = true;
        return;
    }
    splitLines();
    layout();
}

// For changes that move lines without altering where they are cut: the lines are kept and just the
// quads are made again.
void TextNode::relayout()
{
    if (rebuildDeferred) {
        layoutDue = true;
        return;
    }
    layout();
}

// Ends the deferral that copyFrom began and does the noted work once. The split goes first because
// layout reads lines and hardBreaks. Outside a copy there is nothing to do.
void TextNode::onPropertiesCopied()
{
    BaseNode::onPropertiesCopied();
    if (!rebuildDeferred)
        return;
    rebuildDeferred = false;
    const bool split = splitDue;
    const bool lay = layoutDue;
    splitDue = false;
    layoutDue = false;
    if (split)
        splitLines();
    if (lay)
        layout();
}

void TextNode::setText(const core::stringw& text)
{
    if (text == sourceText)
        return;
    sourceText = text;
    translate();
    rebuild();
}

void TextNode::setFont(BitmapFont* newFont)
{
    if (newFont == font.get())
        return;
    font = RefPtr<BitmapFont>::share(newFont);
    // The entries belong to the old font's page textures. Existing quads point at these materials,
    // so they must not be drawn until the layout has replaced them.
    pageMaterials.clear();
    rebuild();
}

void TextNode::setKerning(const core::vector2df& value)
{
    kerning = value;
    rebuild();
}

void TextNode::setFontScale(f32 scale)
{
    fontScale = scale;
    rebuild();
}

void TextNode::setWordWrap(bool wrap)
{
    wordWrap = wrap;
    rebuild();
}

void TextNode::setTextHAlign(s32 align)
{
    textHAlign = align;
    relayout();
}

void TextNode::setTextVAlign(s32 align)
{
    textVAlign = align;
    relayout();
}

bool TextNode::onLanguageChanged(CEventLanguageChanged*)
{
    translate();
    rebuild();
    return false;
}

// ---- Splitting the text into lines ------------------------------------------------

void TextNode::splitLines()
{
    // set_used would not destroy the strings it drops.
    lines.clear();
    hardBreaks.set_used(0);
    // Glyph widths come from the font, so without one the text is cut at line breaks alone.
    const bool wrapping = wordWrap && font;
    const f32 width = getBounds().X;
    f32 lineWidth = 0.f;
    // Every line is a run of the display text, taken whole when it ends
    // (appending character by character would copy long lines over and
    // over).
    u32 lineStart = 0;
    s32 lineLength = 0;
    // The line is cut after this many characters less one; 0 is no break
    // (so a space after the first character or a hyphen first on a line
    // is none), -1 a space first on the line.
    s32 breakPosition = 0;
    u32 breakIndex = 0;
    // Adds to lines and hardBreaks together, as both are indexed by line number. nextStart may lie
    // past the end of the run, which is how line breaks and the space at a cut are left out of
    // both lines.
    const auto endLine = [&](bool hardBreak, u32 nextStart) {
        lines.push_back(displayText.subString(lineStart, lineLength));
        hardBreaks.push_back(hardBreak);
        lineStart = nextStart;
        lineLength = 0;
        lineWidth = 0.f;
        breakPosition = 0;
    };

    const u32 length = displayText.size();
    for (u32 i = 0; i < length; ++i) {
        const wchar_t c = displayText[i];
        if (c == CR || c == LF) {
            // A line break ends its line whatever the width; it takes no
            // room of its own.
            if (c == CR && i + 1 < length && displayText[i + 1] == LF)
                ++i;
            endLine(true, i + 1);
            continue;
        }
        if (wrapping) {
            // The width is tested before this character can become a break, so a space that
            // overflows is cut at an earlier break. A word without any break runs past the width
            // until a space or hyphen lets a following character cut the line.
            lineWidth += (font->getCharacterDimension(u32(c), false).X + kerning.X) * fontScale;
            if (lineWidth > width && breakPosition != 0) {
                // Cut after the break and scan on from the character after it.
                lineLength = breakPosition + 1;
                // Steps back to the break, which is never before the start of the line, so each
                // cut uses up at least one character and the loop ends.
                i = breakIndex;
                endLine(false, i + 1);
                continue;
            }
            if (c == L' ') {
                breakPosition = lineLength - 1;
                breakIndex = i;
            } else if (c == L'-') {
                breakPosition = lineLength;
                breakIndex = i;
            }
        }
        ++lineLength;
    }
    // The rest is added even when it is empty, so there is always at least one line; a text ending
    // in a line break gets an empty last line.
    endLine(false, length);

    // Blanks at the ends would count in the measured width, shifting a centred line and taking a
    // share of the room in a justified one.
    if (textHAlign == ETA_CENTER || textHAlign == ETA_JUSTIFY) {
        for (u32 i = 0; i < lines.size(); ++i)
            lines[i].trim();
    }
}

// ---- Measures and layout ------------------------------------------------------------

f32 TextNode::lineExtent(u32 line, const core::vector2df& extraKerning) const
{
    // The result is in font units; callers multiply it by fontScale.
    if (!font || line >= lines.size())
        return 0.f;
    return font->getTextExtent(lines[line].c_str(), extraKerning).X;
}

f32 TextNode::getLineOffsetX(s32 line) const
{
    // A line out of range measures as empty, so it starts at half the width when centred and at
    // the full width when right-aligned. A line wider than the node gets a negative offset: 130
    // centred in 100 starts at -15.
    const f32 w = line >= 0 ? fontScale * lineExtent(u32(line), kerning) : 0.f;
    f32 offset = 0.f;
    if (textHAlign == ETA_CENTER)
        offset = (getBounds().X - w) * 0.5f;
    else if (textHAlign == ETA_RIGHT)
        offset = getBounds().X - w;
    return roundToUnit(offset);
}

f32 TextNode::getLineOffsetY(s32 line) const
{
    const f32 lineH = font ? font->getLineHeight() * fontScale : 0.f;
    const f32 gap = font ? (kerning.Y + font->getGlobalKerning().Y) * fontScale : kerning.Y;
    const u32 count = lines.size();
    f32 offset = 0.f;
    if (textVAlign == ETVA_CENTER || textVAlign == ETVA_BOTTOM) {
        const f32 height = count <= 1 ? lineH : lineH + (lineH + gap) * f32(count - 1);
        offset = textVAlign == ETVA_CENTER ? (getBounds().Y - height) * 0.5f : getBounds().Y - height;
    }
    // Rounded after the sum, so rounding errors do not add up from line to line. A line out of
    // range gets the start of the block.
    if (line >= 0 && u32(line) < count)
        return roundToUnit(offset + f32(line) * (lineH + gap));
    return roundToUnit(offset);
}

f32 TextNode::getTextHeight() const
{
    if (!font)
        return f32(lines.size()) * fontScale * kerning.Y;
    const f32 lineH = font->getLineHeight() * fontScale;
    const f32 gap = (kerning.Y + font->getGlobalKerning().Y) * fontScale;
    // The last line counts with its gap too: three lines of 20 with gap 4 give 72, while
    // getLineOffsetY aligns the same text as 68.
    return f32(lines.size()) * (lineH + gap);
}

const SMaterial* TextNode::getPageMaterial(CImageTexture* page)
{
    // The insert leaves an existing entry as it is, so later changes to the template reach a page
    // only after pageMaterials is cleared. All quads of one page get the same address, which
    // layout sorts by; the entry must stay in place as long as quads point at it.
    TreeMap<CImageTexture*, SMaterial>::InsertResult entry = pageMaterials.insert(page, material);
    if (entry.inserted)
        entry.iterator.getValue().layers[0].texture = page;
    return &entry.iterator.getValue();
}

// Makes the quads from lines and hardBreaks, which must be current; it does not split the text
// itself.
void TextNode::layout()
{
    glyphQuads.set_used(0);
    drawList.set_used(0);
    lineQuadStarts.set_used(0);
    if (!font) {
        textWidth = 0.f;
        // One entry per line and one past the last, all 0, so each line is an empty range of
        // quads.
        for (u32 i = 0; i <= lines.size(); ++i)
            lineQuadStarts.push_back(0);
        return;
    }
    const core::vector2df& globalKerning = font->getGlobalKerning();
    const f32 lineStep = (globalKerning.Y + font->getLineHeight() + kerning.Y) * fontScale;
    const video::SColor colour = getAbsoluteColor();
    f32 y = getLineOffsetY(0);
    textWidth = 0.f;
    core::array<f32> extras;
    // The quads of glyphs with pixels: a blank (a space) keeps its quad for
    // the editing operations but has nothing to draw.
    core::array<u32> inkedQuads;

    for (u32 l = 0; l < lines.size(); ++l) {
        const core::stringw& line = lines[l];
        // Taken before the line's glyphs are added: a line that yields no quads has the same start
        // as the next one.
        lineQuadStarts.push_back(glyphQuads.size());
        f32 x = getLineOffsetX(s32(l));
        f32 lineWidth = 0.f;

        // Justification: the room left in the node's width goes to the
        // spaces, in whole units. The line is measured as it is laid out,
        // with the node's kerning, in node units.
        extras.set_used(0);
        u32 nextExtra = 0;
        if (textHAlign == ETA_JUSTIFY && l + 1 < lines.size() && !hardBreaks[l]) {
            u32 spaces = 0;
            for (u32 i = 0; i < line.size(); ++i)
                spaces += line[i] == L' ' ? 1 : 0;
            if (spaces > 0) {
                f32 free = getBounds().X - fontScale * lineExtent(l, kerning);
                // With 10 units free and 4 spaces, 2.5 rounds to 3: the spaces get 3, 3, 3 and 3,
                // leaving -2, which is taken back from the last to make 1. With 3 units and 5
                // spaces each gets 1 and the loop stops after three, so extras can be shorter than
                // the number of spaces.
                const f32 perSpace = roundToUnit(free / f32(spaces));
                for (u32 i = 0; i < spaces; ++i) {
                    extras.push_back(perSpace);
                    free -= perSpace;
                    if (free <= 0.f) {
                        extras.getLast() += free;
                        break;
                    }
                }
            }
        }

        for (u32 i = 0; i < line.size(); ++i) {
            const wchar_t c = line[i];
            const SFontGlyph& glyph = font->getGlyph(u32(c));
            CAtlasTexture* page = font->getPage(glyph.page);
            CImageTexture* pageTexture = page ? page->getImageTexture() : nullptr;
            if (!pageTexture || !pageTexture->getTexture())
                continue;
            const core::dimension2d<u32>& size = pageTexture->getTexture()->getSize();
            const f32 texW = f32(size.Width);
            const f32 texH = f32(size.Height);

            const f32 start = x;
            x += glyph.before.X * fontScale;
            SQuad quad;
            quad.material = getPageMaterial(pageTexture);
            // The quad grows by half a unit on each side and the texture rectangle by half a
            // texel, so at scale 1 the glyph is not stretched. A glyph with x1 10 and x2 18 is
            // sampled from 9.5 to 18.5. The margin is not scaled and does not change the advance.
            const f32 left = x - 0.5f;
            const f32 top = y + glyph.before.Y * fontScale - 0.5f;
            const f32 right = x + glyph.width * fontScale + 0.5f;
            const f32 bottom = y + (glyph.before.Y + glyph.height) * fontScale + 0.5f;
            const f32 u0 = (glyph.x1 - 0.5f) / texW;
            const f32 u1 = (glyph.x2 + 0.5f) / texW;
            const f32 v0 = (glyph.y1 - 0.5f) / texH;
            const f32 v1 = (glyph.y2 + 0.5f) / texH;
            // Clockwise from the top left. getCharRect and getCharIndexAt rely on vertices 0 and 2
            // being opposite corners.
            quad.vertices[0] = S2DVertex(left, top, 0.f, colour, u0, v0);
            quad.vertices[1] = S2DVertex(right, top, 0.f, colour, u1, v0);
            quad.vertices[2] = S2DVertex(right, bottom, 0.f, colour, u1, v1);
            quad.vertices[3] = S2DVertex(left, bottom, 0.f, colour, u0, v1);

            // The font's kerning depends on the following character, so the last one on a line has
            // none.
            const s32 pair = i + 1 < line.size() ? font->getKerning(u32(c), u32(line[i + 1])) : 0;
            // before.X is missing here because it was added to x ahead of the quad.
            x += (glyph.after.X + glyph.width + globalKerning.X + kerning.X + f32(pair)) * fontScale;
            if (c == L' ' && textHAlign == ETA_JUSTIFY && nextExtra < extras.size())
                x += extras[nextExtra++];
            // Summed apart from x, which also contains the line's alignment offset.
            lineWidth += x - start;
            // Notes the index and not the address, since the push_back below may move the array.
            if (glyph.width > 0.f && glyph.height > 0.f)
                inkedQuads.push_back(glyphQuads.size());
            glyphQuads.push_back(quad);
        }
        textWidth = core::max_(textWidth, lineWidth);
        y += lineStep;
    }
    // Closes the last line, so the quads of line l are always those from entry l up to entry l +
    // 1.
    lineQuadStarts.push_back(glyphQuads.size());

    // The pointers are taken once every quad is in place.
    for (u32 i = 0; i < inkedQuads.size(); ++i)
        drawList.push_back(DrawEntry{&glyphQuads[inkedQuads[i]]});
    // Heapsort is not stable, so quads of one page may change order among themselves. Text order
    // remains in glyphQuads, which the editing methods use.
    if (drawList.size() > 1)
        core::heapsort(drawList.pointer(), s32(drawList.size()));
    // Makes the next draw through the batch place the quads again even when the transform is
    // unchanged.
    placedQuadsValid = false;
}

core::matrix4 TextNode::getDrawingTransform() const
{
    core::matrix4 world = getAbsoluteTransform();
    // Elements 12 to 14 are the translation. Just the position is rounded, 10.4 to 10 and 10.5 to
    // 11; rotation and scale stay as they are. The depth dropped here was already given to the
    // render list by render().
    world[12] = roundToUnit(world[12]);
    world[13] = roundToUnit(world[13]);
    world[14] = 0.f;
    return world;
}

void TextNode::placeQuads(const core::matrix4& m)
{
    placedQuads.set_used(drawList.size());
    for (u32 i = 0; i < drawList.size(); ++i) {
        const SQuad& local = *drawList[i].quad;
        SQuad& placed = placedQuads[i];
        // Copies material, colour and texture coordinates along; the positions are then replaced.
        // The local quads stay untouched because editing and clipped drawing need them in node
        // coordinates.
        placed = local;
        for (u32 v = 0; v < 4; ++v) {
            const core::vector3df& p = local.vertices[v].position;
            placeVertex(placed.vertices[v], m, p.X, p.Y);
        }
    }
    placedTransform = m;
    placedQuadsValid = true;
}

// ---- Render, draw and hit test ---------------------------------------------------------

void TextNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    // A text with nothing to show adds no item of its own, but its children are still collected.
    if (font && !sourceText.empty() && getAbsoluteColor().getAlpha() != 0)
        renderList.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
    collectChildren(renderList);
}

void TextNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!driver)
        return;
    QuadBatch* batch = driver->getQuadBatch();
    const core::matrix4 world = getDrawingTransform();
    if (batch && !clip) {
        // The compared transform is already rounded, so a move from 10.1 to 10.3 keeps the placed
        // quads.
        if (!placedQuadsValid || world != placedTransform)
            placeQuads(world);
        for (u32 i = 0; i < placedQuads.size(); ++i)
            batch->addQuad(placedQuads[i]);
        return;
    }
    // Draws what other nodes have put in the batch before the world transform and clip planes
    // change, or they would apply to those quads too.
    if (batch)
        batch->flush();
    driver->setTransform(ETS_WORLD, world);
    if (clip) {
        // A transform without inverse maps the rectangle to nothing.
        core::matrix4 inverse;
        if (!world.getInverse(inverse)) {
            for (u32 i = 0; i < 16; ++i)
                inverse[i] = 0.f;
        }
        core::vector3df topLeft(f32(clip->UpperLeftCorner.X), f32(clip->UpperLeftCorner.Y), 0.f);
        core::vector3df bottomRight(f32(clip->LowerRightCorner.X), f32(clip->LowerRightCorner.Y), 0.f);
        // The clip rectangle is brought into the node's local coordinates, the ones the quads have
        // under this world transform.
        inverse.transformVect(topLeft);
        inverse.transformVect(bottomRight);
        enableClipPlanes(driver, topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
    }
    if (batch) {
        for (u32 i = 0; i < drawList.size(); ++i)
            batch->addQuad(*drawList[i].quad);
        // The local quads must be drawn while the transform and clip planes are still set.
        batch->flush();
    }
    // Quads added to the batch without a clip are already placed, so they need the identity here.
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
    if (clip)
        disableClipPlanes(driver);
}

bool TextNode::hitTest(const core::vector2df& point)
{
    return isVisible() && isPointInside(point);
}

void TextNode::updateAbsoluteColor()
{
    BaseNode::updateAbsoluteColor();
    const video::SColor colour = getAbsoluteColor();
    // Colours are replaced in place, which saves a layout. The draw list points into glyphQuads
    // and follows by itself; the placed quads are copies that may stay in use, so they are
    // coloured as well.
    for (u32 i = 0; i < glyphQuads.size(); ++i) {
        for (S2DVertex& vertex : glyphQuads[i].vertices)
            vertex.color = colour;
    }
    for (u32 i = 0; i < placedQuads.size(); ++i) {
        for (S2DVertex& vertex : placedQuads[i].vertices)
            vertex.color = colour;
    }
}

// ---- Editing ----------------------------------------------------------------------------

core::rectf TextNode::getCharRect(s32 index) const
{
    if (index < 0 || u32(index) >= glyphQuads.size()) {
        const f32 x = getLineOffsetX(0);
        const f32 y = getLineOffsetY(0);
        return core::rectf(x, y, x, y);
    }
    const S2DVertex* v = glyphQuads[u32(index)].vertices;
    // The rectangle is that of the quad, including its half-unit margin.
    return core::rectf(v[0].position.X, v[0].position.Y, v[2].position.X, v[2].position.Y);
}

core::rectf TextNode::getCharRect(s32 line, s32 column) const
{
    if (line >= 0 && u32(line) < lines.size() && column >= 0) {
        const u32 first = lineQuadStarts[u32(line)];
        // The column is checked against this line's own quads, so it cannot run on into the next
        // line.
        if (u32(column) < lineQuadStarts[u32(line) + 1] - first)
            return getCharRect(s32(first + u32(column)));
    }
    const f32 x = getLineOffsetX(line);
    const f32 y = getLineOffsetY(line);
    return core::rectf(x, y, x, y);
}

s32 TextNode::getCharIndexAt(const core::vector2df& point, s32& line, s32& column) const
{
    line = 0;
    column = -1;
    if (!font)
        return -1;
    const f32 lineH = font->getLineHeight() * fontScale;
    const u32 count = lines.size();
    // The text is taken as centred vertically, without line gaps.
    const f32 position =
        lineH > 0.f ? std::trunc((point.Y - (getBounds().Y - f32(count) * lineH) * 0.5f) / lineH) : -1.f;
    if (count == 0 || !(position >= 0.f))
        return -1;
    if (position >= f32(count)) {
        // Below the text the result is one past the last quad, with the column of the last line's
        // last character, or -1 if that line is empty.
        line = s32(count) - 1;
        column = s32(lines[count - 1].size()) - 1;
        return s32(glyphQuads.size());
    }
    line = s32(position);
    const u32 first = lineQuadStarts[u32(line)];
    const u32 end = lineQuadStarts[u32(line) + 1];
    u32 index = first;
    while (index < end) {
        const S2DVertex* v = glyphQuads[index].vertices;
        // Stops at the first glyph whose middle is at or right of the point. With middles at 5, 15
        // and 25, an x of 12 gives the second glyph and column 0; past all of them the index is
        // the line's end.
        if ((v[2].position.X - v[0].position.X) * 0.5f + v[0].position.X >= point.X)
            break;
        ++index;
    }
    column = s32(index - first) - 1;
    return s32(index);
}

s32 TextNode::sourceIndex(s32 line, s32 column) const
{
    s32 index = 0;
    const s32 length = s32(sourceText.size());
    for (s32 l = 0; l < line && u32(l) < lines.size(); ++l) {
        index += s32(lines[u32(l)].size());
        if (index < length && sourceText[u32(index)] == CR)
            ++index;
        if (index < length && sourceText[u32(index)] == LF)
            ++index;
    }
    return index + column;
}

void TextNode::insertChar(wchar_t character, s32 line, s32 column)
{
    const s32 index = sourceIndex(line, column);
    const s32 length = s32(sourceText.size());
    // An index equal to the length is valid and appends; otherwise the character goes in front of
    // the one at that index.
    if (index < 0 || index > length)
        return;
    core::stringw text;
    text.reserve(u32(length) + 2);
    const u32 at = u32(index);
    text.append(sourceText.subString(0, at));
    text.append(character);
    text.append(sourceText.subString(at, length - s32(at)));
    sourceText = text;
    translate();
    rebuild();
}

void TextNode::removeChar(s32 line, s32 column)
{
    s32 index = sourceIndex(line, column);
    const s32 length = s32(sourceText.size());
    if (index < 0 || index >= length)
        return;
    s32 count = 1;
    if (sourceText[u32(index)] == CR && index + 1 < length && sourceText[u32(index) + 1] == LF)
        count = 2;
    else if (sourceText[u32(index)] == LF && index > 0 && sourceText[u32(index) - 1] == CR) {
        // The line break before a line is one break, however it is written.
        --index;
        count = 2;
    }
    core::stringw text = sourceText.subString(0, u32(index));
    text.append(sourceText.subString(u32(index + count), length - index - count));
    sourceText = text;
    translate();
    rebuild();
}

// ---- Copying, saving and loading ----------------------------------------------------------

void TextNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    // The material first: the properties' setters lay the text out with it.
    TextNode* text = nodeCast<TextNode>(source);
    if (text && text != this) {
        material = text->material;
        // Its entries are copies of the template as it was before.
        pageMaterials.clear();
    }
    // Laid out once, when every property is copied.
    rebuildDeferred = source && source != this;
    BaseNode::copyFrom(source, sceneManager);
    // The display text as the source shows it, even where the dictionary
    // has changed since.
    if (text && text != this && displayText != text->displayText) {
        // The deferral has ended by now, so this rebuild splits and lays out at once.
        displayText = text->displayText;
        rebuild();
    }
}

} // namespace engine
