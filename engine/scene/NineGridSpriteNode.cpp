// NineGridSpriteNode
//   - construction, identity and reflection
//   - the frame and the quads
//   - render, draw and hit test

#include "engine/scene/NineGridSpriteNode.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

namespace {

// Shared by the constructor and the property table, so a new node starts with exactly the values
// the table lists as defaults.
const core::vector2df DefaultDelta(10.f, 10.f);

} // namespace

// ---- Construction, identity and reflection ----------------------------------

NineGridSpriteNode::NineGridSpriteNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), topLeftDelta(DefaultDelta), bottomRightDelta(DefaultDelta)
{
    for (SQuad& quad : quads) {
        // A pointer to the node's own material, not a copy: the quads see later changes to it
        // without being touched again.
        quad.material = &atlasFrame.material;
        for (S2DVertex& vertex : quad.vertices)
            vertex.position.Z = 0.f;
    }
}

NineGridSpriteNode::~NineGridSpriteNode() = default;

const PropertyTable& NineGridSpriteNode::getClassPropertyTable()
{
    // The frame is bound through its setter so that loading goes through atlasFrame; the deltas
    // need no such step and are bound as plain fields.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&NineGridSpriteNode::setAtlasTexture, &NineGridSpriteNode::getAtlasTexture>("AtlasTexture", nullptr)
            .add<&NineGridSpriteNode::topLeftDelta>("TopLeftDelta", DefaultDelta)
            .add<&NineGridSpriteNode::bottomRightDelta>("BottomRightDelta", DefaultDelta);
    return table;
}

// ---- The frame and the quads -----------------------------------------------------

void NineGridSpriteNode::setAtlasTexture(CAtlasTexture* frame)
{
    atlasFrame.set(frame);
}

void NineGridSpriteNode::updateQuads()
{
    CImageTexture* texture = atlasFrame.getDrawableTexture();
    if (!texture)
        return;
    const core::rectf& rect = atlasFrame.atlasTexture->getTextureRect();
    const f32 textureWidth = f32(texture->getTexture()->getSize().Width);
    const f32 textureHeight = f32(texture->getTexture()->getSize().Height);
    const f32 w = getBounds().X;
    const f32 h = getBounds().Y;
    const f32 l = topLeftDelta.X;
    const f32 t = topLeftDelta.Y;
    const f32 r = bottomRightDelta.X;
    const f32 b = bottomRightDelta.Y;
    const f32 uLeft = rect.UpperLeftCorner.X;
    const f32 vTop = rect.UpperLeftCorner.Y;
    const f32 uRight = rect.LowerRightCorner.X;
    const f32 vBottom = rect.LowerRightCorner.Y;

    // The four cut lines on each axis, in node units. With a width of 100 and deltas of 10 they
    // are 0, 10, 90, 100; with a width of 15 they are 0, 10, 5, 15, so the middle column runs
    // backwards from 10 to 5.
    const f32 xs[4] = {0.f, l, w - r, w};
    const f32 ys[4] = {0.f, t, h - b, h};
    // The same cuts as texture coordinates. The deltas are pixels, so they are divided by the size
    // of the whole texture, not of the frame: in a texture 200 wide, a frame from 0.25 to 0.75
    // with deltas of 10 is cut at 0.25, 0.30, 0.70, 0.75.
    const f32 us[4] = {uLeft, uLeft + l / textureWidth, uRight - r / textureWidth, uRight};
    const f32 vs[4] = {vTop, vTop + t / textureHeight, vBottom - b / textureHeight, vBottom};
    const core::matrix4& m = getAbsoluteTransform();
    const video::SColor colour = getAbsoluteColor();
    for (u32 row = 0; row < 3; ++row) {
        for (u32 column = 0; column < 3; ++column) {
            S2DVertex* v = quads[row * 3 + column].vertices;
            // Corners: top-left, top-right, bottom-right, bottom-left.
            const u32 cx[4] = {column, column + 1, column + 1, column};
            // Each corner picks one vertical and one horizontal cut line. The quad in row 1,
            // column 2 uses lines (2, 1), (3, 1), (3, 2), (2, 2); neighbours use the same lines,
            // so their edges meet exactly.
            const u32 cy[4] = {row, row, row + 1, row + 1};
            for (u32 k = 0; k < 4; ++k) {
                placeVertex(v[k], m, xs[cx[k]], ys[cy[k]]);
                // Set after placeVertex, so the patch stays at depth 0 whatever the transform.
                v[k].position.Z = 0.f;
                v[k].texCoord.X = us[cx[k]];
                v[k].texCoord.Y = vs[cy[k]];
                v[k].color = colour;
            }
        }
    }
}

// ---- Render, draw and hit test ------------------------------------------------------

void NineGridSpriteNode::render(RenderList& renderList)
{
    // A refusal here leaves out the children as well as the node.
    if (!prepareRender())
        return;
    atlasFrame.addRenderItem(this, renderList);
    collectChildren(renderList);
}

void NineGridSpriteNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    QuadBatch* batch = driver ? driver->getQuadBatch() : nullptr;
    if (!batch)
        return;
    // Rebuilding here means that changes to the bounds, deltas, transform or colour need no notice
    // to the quads.
    updateQuads();
    for (const SQuad& quad : quads)
        batch->addQuad(quad);
}

bool NineGridSpriteNode::hitTest(const core::vector2df& point)
{
    return SpriteFrame::takesHits(*this) && isPointInside(point);
}

} // namespace engine
