// GEllipseProgressBarNode and GEllipseSectorNode
//   - the fan: sweep, steps and rim points
//   - drawing a fan
//   - the progress bar
//   - the sector

#include "game/nodes/GEllipseNodes.h"

#include "game/nodes/GShapeMaterial.h"

#include "engine/core/TextHelpers.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include <cmath>

namespace game {

// ---- The fan ------------------------------------------------------------------------

s32 ellipseStepsPerTurn(s32 maxVerticesCount)
{
    if (maxVerticesCount <= 0)
        return EllipseDefaultSteps;
    return maxVerticesCount < EllipseMaxSteps ? maxVerticesCount : EllipseMaxSteps;
}

void buildEllipseFan(const BaseNode& node, video::SColor fillColor, f32 start, f32 end, s32 maxVerticesCount,
                     core::array<S2DVertex>& vertices)
{
    vertices.set_used(0);
    if (!std::isfinite(start))
        return;
    // An end before the start (or none): only the end point, nothing to fill.
    if (!std::isfinite(end) || end < start)
        end = start;
    // One turn at most; a far start is taken back by whole turns (keeping
    // its sign, so that the degrees of the rim stay what they were), where
    // f32 still tells one step from the next.
    f32 span = end - start;
    if (span > 360.f)
        span = 360.f;
    if (start >= f32(EllipseFarAngle) || start <= -f32(EllipseFarAngle))
        start = std::fmod(start, 360.f);
    end = start + span;

    const core::matrix4& transform = node.getAbsoluteTransform();
    const core::vector3df scale = transform.getScale();
    const f32 rx = node.getBounds().X * scale.X * 0.5f;
    const f32 ry = node.getBounds().Y * scale.Y * 0.5f;
    const f32 cx = transform[12] + rx;
    const f32 cy = transform[13] + ry;
    const video::SColor colour(multiplyColors(fillColor.color, node.getAbsoluteColor().color));
    vertices.push_back(S2DVertex(cx, cy, 0.f, colour, 0.f, 0.f));

    const auto rimPoint = [&](f32 angle) {
        core::vector2df unit(1.f, 0.f);
        // (cos d, sin d) from the table of whole degrees.
        rotateByDegrees(unit, static_cast<s32>(angle));
        vertices.push_back(S2DVertex(cx + rx * unit.Y, cy - ry * unit.X, 0.f, colour, 0.f, 0.f));
    };
    const s32 steps = ellipseStepsPerTurn(maxVerticesCount);
    const f32 step = 360.f / static_cast<f32>(steps);
    f32 angle = start;
    for (s32 i = 0; i <= steps && angle < end; ++i, angle += step)
        rimPoint(angle);
    rimPoint(end);
}

namespace {

void drawFan(IVideoDriver* driver, const SMaterial& material, const core::array<S2DVertex>& vertices)
{
    if (!driver || vertices.size() < 3)
        return;
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
    driver->setMaterial(material);
    driver->setRenderMode2D();
    driver->drawVertexPrimitiveList(vertices.const_pointer(), vertices.size(), nullptr, vertices.size() - 2, EVT_2D,
                                    EIT_16BIT, EPT_TRIANGLE_FAN);
}

// The render pass of both: queued at its depth while its colour shows.
void queueShape(BaseNode* node, RenderList& renderList)
{
    if (node->getAbsoluteColor().getAlpha() > 0)
        renderList.push_back(RenderItem{node, nullptr, node->getAbsoluteTransform()[14]});
}

} // namespace

// ---- The progress bar ---------------------------------------------------------------

GEllipseProgressBarNode::GEllipseProgressBarNode(const ContentId& contentId, BaseNode* parent,
                                                 SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), material(makeShapeMaterial())
{
}

const PropertyTable& GEllipseProgressBarNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseProgressBarNode::getClassPropertyTable())
            .add<&GEllipseProgressBarNode::fillColor>("FillColor", video::SColor(0xFFFFFFFF))
            .add<&GEllipseProgressBarNode::maxVerticesCount>("MaxVerticesCount", 32);
    return table;
}

f32 GEllipseProgressBarNode::getSweep() const
{
    const f32 span = getMaxValue() - getMinValue();
    // A range loaded empty or reversed fills nothing.
    if (!(span > 0.f))
        return 0.f;
    const f32 sweep = (getValue() - getMinValue()) / span * 360.f;
    return sweep == sweep ? sweep : 0.f;
}

void GEllipseProgressBarNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    queueShape(this, renderList);
    if (ControlNode* root = getTemplateRoot())
        root->render(renderList);
    collectChildren(renderList);
}

void GEllipseProgressBarNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    buildEllipseFan(*this, fillColor, 0.f, getSweep(), maxVerticesCount, vertices);
    drawFan(driver, material, vertices);
}

// ---- The sector ---------------------------------------------------------------------

GEllipseSectorNode::GEllipseSectorNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), material(makeShapeMaterial())
{
}

const PropertyTable& GEllipseSectorNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GEllipseSectorNode::fillColor>("FillColor", video::SColor(0xFFFFFFFF))
                                           .add<&GEllipseSectorNode::angle1>("Angle1", 0)
                                           .add<&GEllipseSectorNode::angle2>("Angle2", 360)
                                           .add<&GEllipseSectorNode::maxVerticesCount>("MaxVerticesCount", 32);
    return table;
}

void GEllipseSectorNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    queueShape(this, renderList);
    collectChildren(renderList);
}

void GEllipseSectorNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    // Whole degrees before f32 sees them: the span is cut to one turn and a
    // far start taken back by whole turns (keeping its sign), so that angles
    // from a file neither make a sweep of millions of steps nor one that f32
    // cannot step through.
    const s64 span = s64(angle2) - s64(angle1);
    const bool far = angle1 >= EllipseFarAngle || angle1 <= -EllipseFarAngle;
    const f32 start = f32(far ? angle1 % 360 : angle1);
    const f32 end = span <= 0 ? start : start + f32(span < 360 ? span : 360);
    buildEllipseFan(*this, fillColor, start, end, maxVerticesCount, vertices);
    drawFan(driver, material, vertices);
}

} // namespace game
