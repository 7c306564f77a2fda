/*
 * Turns the positions of a node's children into a closed outline, which can be drawn as lines and
 * tested for hits. The first render takes the points and removes the children; until then there
 * are no vertices, so drawing does nothing and hit tests fail. Vertices and their bounding box
 * stay in the node's own space, and the absolute transform is applied when drawing and, inverted,
 * when testing a point. The vertices also carry the node's colour, renewed whenever the absolute
 * colour is updated.
 */
#include "game/nodes/GPolygonNode.h"

#include "game/nodes/GShapeMaterial.h"

#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

namespace game {

GPolygonNode::GPolygonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), material(makeShapeMaterial())
{
}

const PropertyTable& GPolygonNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GPolygonNode::visibleInGame>("VisibleInGame", true)
                                           .savedAlways();
    return table;
}

void GPolygonNode::takePoints()
{
    // Keeps the node alive while its children are removed.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    vertices.set_used(0);
    const video::SColor colour = getAbsoluteColor();
    for (u32 i = 0; i < getChildCount(); ++i) {
        const core::vector3df& at = getChild(i)->getPosition();
        vertices.push_back(S2DVertex(at.X, at.Y, 0.f, colour, 0.f, 0.f));
    }
    box = core::rectf(0.f, 0.f, 0.f, 0.f);
    if (vertices.size() >= 3) {
        // Starts from the first vertex, not from the zero box, which would pull the origin into
        // the bounds.
        box = core::rectf(vertices[0].position.X, vertices[0].position.Y, vertices[0].position.X, vertices[0].position.Y);
        for (u32 i = 1; i < vertices.size(); ++i)
            box.addInternalPoint(vertices[i].position.X, vertices[i].position.Y);
    }
    removeAllChildren();
    // Set even when there were no children, so render does not try again.
    built = true;
}

void GPolygonNode::render(RenderList& renderList)
{
    if (!built)
        takePoints();
    // The transform is kept up to date for the hit test also while the
    // outline is not drawn.
    if (!prepareRender() || !visibleInGame)
        return;
    if (getAbsoluteColor().getAlpha() > 0)
        renderList.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
}

void GPolygonNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!driver || vertices.size() < 2)
        return;
    // Quads still waiting in the batch were queued earlier and have to be drawn before the outline
    // to stay beneath it.
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    driver->setMaterial(material);
    driver->setRenderMode2D();
    core::matrix4 world = getAbsoluteTransform();
    // The depth has done its work as the render item's sort value, so the lines are drawn at z 0.
    world[14] = 0.f;
    driver->setTransform(ETS_WORLD, world);
    driver->drawVertexPrimitiveList(vertices.const_pointer(), vertices.size(), nullptr, vertices.size() - 1, EVT_2D,
                                    EIT_16BIT, EPT_LINE_LOOP);
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
}

bool GPolygonNode::hitTest(const core::vector2df& point)
{
    if (vertices.size() < 3)
        return false;
    core::matrix4 inverse;
    // A transform without inverse (scaled to nothing) maps every point to
    // the origin.
    if (!getAbsoluteTransform().getInverse(inverse)) {
        for (u32 i = 0; i < 16; ++i)
            inverse[i] = 0.f;
    }
    core::vector3df local(point.X, point.Y, 0.f);
    inverse.transformVect(local);
    return isInsideOutline(core::vector2df(local.X, local.Y));
}

// Counts the edges to the right of the point; an odd number means inside. In a square from (0, 0)
// to (10, 10), the point (5, 5) has only the edge at x = 10 to its right.
bool GPolygonNode::isInsideOutline(const core::vector2df& local) const
{
    const u32 n = vertices.size();
    if (n < 3)
        return false;
    const f32 x = local.X;
    const f32 y = local.Y;
    // The box only saves work for points far off; those on its border go on to the edge test.
    if (x < box.UpperLeftCorner.X || y < box.UpperLeftCorner.Y || x > box.LowerRightCorner.X ||
        y > box.LowerRightCorner.Y)
        return false;
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is tested first.
    for (u32 i = 0, j = n - 1; i < n; j = i++) {
        const f32 xi = vertices[i].position.X, yi = vertices[i].position.Y;
        const f32 xj = vertices[j].position.X, yj = vertices[j].position.Y;
        // The crossing is only computed where the edge spans y, so yj != yi.
        if ((yi > y) != (yj > y) && x < xi + (xj - xi) * (y - yi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

void GPolygonNode::updateAbsoluteColor()
{
    // The base class goes first, as the colour copied below is the one it works out.
    BaseNode::updateAbsoluteColor();
    const video::SColor colour = getAbsoluteColor();
    for (u32 i = 0; i < vertices.size(); ++i)
        vertices[i].color = colour;
}

} // namespace game
