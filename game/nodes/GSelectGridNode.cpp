/*
 * Keeps a list of line vertices in node space and draws it over a filled rectangle. The setters
 * only store values and mark the node dirty; the work waits for render, which rebuilds the default
 * lines when they are stale, then refreshes the colours and queues the node. draw uses what render
 * prepared. Once setCells has supplied lines, rebuildGrid still updates the transform but leaves
 * the list alone.
 */
#include "game/nodes/GSelectGridNode.h"

#include "engine/core/Logger.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include <cmath>

namespace game {

namespace {

// How many lines from 0 to extent, step apart (0 for a negative extent);
// more than the limit gives limit + 1.
u32 lineCount(f32 extent, f32 step, u32 limit)
{
    // Written as a negation so that a NaN extent also gives 0 lines.
    if (!(extent >= 0.f))
        return 0;
    // The added 1 is the line at 0: extent 100 with step 40 gives floor(2.5) + 1 = 3 lines, at 0,
    // 40 and 80.
    const f32 count = std::floor(extent / step) + 1.f;
    // The limit is compared as a float, before the cast, because a huge quotient would not fit in
    // u32.
    return count > f32(limit) ? limit + 1 : u32(count);
}

} // namespace

GSelectGridNode::GSelectGridNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    material.materialType = EMT_TRANSPARENT_VERTEX_ALPHA;
    material.layerCount = 1;
    material.lighting = false;
    material.gouraudShading = false;
    material.zWriteEnable = false;
    material.zBuffer = ECFN_NEVER;
    material.backfaceCulling = false;
}

const PropertyTable& GSelectGridNode::getClassPropertyTable()
{
    // CellSize is written unless 0;0, so its starting 40;40 is written.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GSelectGridNode::setGridColor, &GSelectGridNode::getGridColor>("GridColor", video::SColor(0))
            .add<&GSelectGridNode::setFillColor, &GSelectGridNode::getFillColor>("FillColor", video::SColor(0))
            .add<&GSelectGridNode::setCellSize, &GSelectGridNode::getCellSize>("CellSize", core::vector2df(0.f, 0.f));
    return table;
}

void GSelectGridNode::setGridColor(video::SColor colour)
{
    gridColor = colour;
    markColorDirty();
}

void GSelectGridNode::setFillColor(video::SColor colour)
{
    fillColor = colour;
    markColorDirty();
}

void GSelectGridNode::setCellSize(const core::vector2df& size)
{
    // NaN fails the comparisons and infinity fails isfinite. Zero must stay out because lineCount
    // divides by these values.
    if (!(size.X > 0.f && size.Y > 0.f && std::isfinite(size.X) && std::isfinite(size.Y))) {
        logError(core::stringw(L"GSelectGridNode \"") + core::stringw(getName().getString().c_str()) +
                 L"\": CellSize is not two positive numbers; the grid keeps its cells");
        return;
    }
    cellSize = size;
    markTransformDirty();
}

void GSelectGridNode::setCells(const core::array<S2DVertex>& vertices)
{
    lines = vertices;
    // This switches the default grid off even when the array given is empty.
    explicitLines = true;
}

void GSelectGridNode::rebuildGrid()
{
    // render calls this function in place of updateAbsoluteTransform, so the transform must be
    // refreshed before the early return for explicit lines.
    updateAbsoluteTransform();
    if (explicitLines)
        return;
    // What the grid was built for is noted before the size check, so a refused grid does not count
    // as stale and log again at every render.
    built = true;
    builtBounds = getBounds();
    builtCellSize = cellSize;
    lines.set_used(0);
    const f32 w = getBounds().X;
    const f32 h = getBounds().Y;
    const u32 columns = lineCount(w, cellSize.X, MaxGridLines);
    const u32 rows = lineCount(h, cellSize.Y, MaxGridLines);
    if (columns > MaxGridLines || rows > MaxGridLines) {
        logError(core::stringw(L"GSelectGridNode \"") + core::stringw(getName().getString().c_str()) +
                 L"\": its cells are too small for its Bounds; no grid is drawn");
        return;
    }
    // Two vertices a line: Bounds of 100 by 80 with 40;40 cells give 3 columns and 3 rows, hence
    // 12 vertices.
    lines.reallocate(2 * (columns + rows));
    for (u32 i = 0; i < columns; ++i) {
        const f32 x = f32(i) * cellSize.X;
        lines.push_back(S2DVertex(x, 0.f, 0.f, gridColor, 0.f, 0.f));
        lines.push_back(S2DVertex(x, h, 0.f, gridColor, 0.f, 0.f));
    }
    for (u32 i = 0; i < rows; ++i) {
        const f32 y = f32(i) * cellSize.Y;
        lines.push_back(S2DVertex(0.f, y, 0.f, gridColor, 0.f, 0.f));
        lines.push_back(S2DVertex(w, y, 0.f, gridColor, 0.f, 0.f));
    }
}

void GSelectGridNode::updateAbsoluteColor()
{
    // Writing GridColor into the existing vertices lets a colour change take effect without
    // rebuilding positions.
    BaseNode::updateAbsoluteColor();
    for (u32 i = 0; i < lines.size(); ++i)
        lines[i].color = gridColor;
}

void GSelectGridNode::render(RenderList& renderList)
{
    if (!isVisible())
        return;
    const bool gridStale = !explicitLines && (!built || builtBounds != getBounds() || builtCellSize != cellSize);
    if (isTransformDirty() || gridStale)
        rebuildGrid();
    if (isColorDirty())
        updateAbsoluteColor();
    if (getAbsoluteColor().getAlpha() > 0)
        renderList.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
    const core::array<BaseNode*>& children = getChildren();
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->render(renderList);
}

void GSelectGridNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!driver)
        return;
    const u32 tint = getAbsoluteColor().color;
    const video::SColor fill(multiplyColors(fillColor.color, tint));
    // This product serves just the visibility test below; the line vertices carry their own
    // colour.
    const video::SColor grid(multiplyColors(gridColor.color, tint));
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    driver->setRenderMode2D();
    driver->setMaterial(material);
    core::matrix4 world = getAbsoluteTransform();
    // The copy is drawn at depth 0; the node's own Z has already gone into the RenderItem in
    // render.
    world[14] = 0.f;
    driver->setTransform(ETS_WORLD, world);
    if (fill.getAlpha() > 0) {
        const f32 w = getBounds().X;
        const f32 h = getBounds().Y;
        const S2DVertex corners[4] = {S2DVertex(0.f, 0.f, 0.f, fill, 0.f, 0.f), S2DVertex(w, 0.f, 0.f, fill, 0.f, 0.f),
                                      S2DVertex(w, h, 0.f, fill, 0.f, 0.f), S2DVertex(0.f, h, 0.f, fill, 0.f, 0.f)};
        driver->drawVertexPrimitiveList(corners, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
    }
    // Each pair of vertices is one line, so fewer than two draw nothing.
    if (grid.getAlpha() > 0 && lines.size() >= 2)
        driver->drawVertexPrimitiveList(lines.const_pointer(), lines.size(), nullptr, lines.size() / 2, EVT_2D,
                                        EIT_16BIT, EPT_LINES);
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
}

} // namespace game
