/*
 * Draws a tinted, bordered rectangle in two steps. render brings the absolute transform and colour
 * up to date, queues the node and passes on to the children; draw later reads those cached values,
 * so it relies on render having run first. The stored colours stay untinted, and the product with
 * the absolute colour is made afresh at each draw.
 */
#include "game/nodes/GRectangleNode.h"

#include "game/nodes/GShapeMaterial.h"

#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/VertexTypes.h"

namespace game {

GRectangleNode::GRectangleNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), material(makeShapeMaterial())
{
}

const PropertyTable& GRectangleNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GRectangleNode::borderColor>("BorderColor", video::SColor(0))
                                           .add<&GRectangleNode::fillColor>("FillColor", video::SColor(0));
    return table;
}

void GRectangleNode::render(RenderList& renderList)
{
    if (!isVisible())
        return;
    if (isTransformDirty())
        updateAbsoluteTransform();
    if (isColorDirty())
        updateAbsoluteColor();
    // A fully transparent node queues nothing for itself, but its children are still visited and
    // decide for themselves.
    if (getAbsoluteColor().getAlpha() > 0)
        renderList.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
    const core::array<BaseNode*>& children = getChildren();
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->render(renderList);
}

void GRectangleNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!driver)
        return;
    const u32 tint = getAbsoluteColor().color;
    const video::SColor fill(multiplyColors(fillColor.color, tint));
    const video::SColor border(multiplyColors(borderColor.color, tint));
    if (fill.getAlpha() == 0 && border.getAlpha() == 0)
        return;
    // Quads still waiting in the batch are sent out first; otherwise they would reach the driver
    // after this rectangle and cover it.
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    driver->setMaterial(material);
    driver->setRenderMode2D();
    driver->setTransform(ETS_WORLD, getAbsoluteTransform());
    const f32 w = getBounds().X;
    const f32 h = getBounds().Y;
    if (fill.getAlpha() > 0) {
        const S2DVertex corners[4] = {S2DVertex(1.f, 1.f, 0.f, fill, 0.f, 0.f), S2DVertex(w, 1.f, 0.f, fill, 0.f, 0.f),
                                      S2DVertex(w, h, 0.f, fill, 0.f, 0.f), S2DVertex(1.f, h, 0.f, fill, 0.f, 0.f)};
        driver->drawVertexPrimitiveList(corners, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
    }
    if (border.getAlpha() > 0) {
        // Scaled down, the first line starts one pixel in, as the others do.
        const f32 o = getAbsoluteTransform()[0] > 0.9f ? 0.f : 1.f;
        // The fifth vertex repeats corner (1, 1), so the closing left line ends there even when
        // the first vertex sits at X = 0. With w 100 and h 50 at full scale, the top line runs
        // from (0, 1) to (100, 1) and the last from (1, 50) to (1, 1).
        const S2DVertex outline[5] = {S2DVertex(o, 1.f, 0.f, border, 0.f, 0.f), S2DVertex(w, 1.f, 0.f, border, 0.f, 0.f),
                                      S2DVertex(w, h, 0.f, border, 0.f, 0.f), S2DVertex(1.f, h, 0.f, border, 0.f, 0.f),
                                      S2DVertex(1.f, 1.f, 0.f, border, 0.f, 0.f)};
        const u16 lines[8] = {0, 1, 1, 2, 2, 3, 3, 4};
        driver->drawVertexPrimitiveList(outline, 5, lines, 4, EVT_2D, EIT_16BIT, EPT_LINES);
    }
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
}

} // namespace game
