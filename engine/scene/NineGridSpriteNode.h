#pragma once
// NineGridSpriteNode: one atlas frame drawn as a nine-patch over the node's
// Bounds. Two vertical and two horizontal lines cut the frame into three
// columns and three rows: TopLeftDelta gives the width of the left column
// and the height of the top row, BottomRightDelta the width of the right
// column and the height of the bottom row, in pixels (10 each by default).
// The corners keep their pixel size, the edges stretch along one axis and
// the centre along both; deltas larger than the node are drawn as computed
// (the middle overlaps or flips). The frame's margins are not used: the
// patch always spans the node's box from (0, 0).
//
// The nine quads (row by row from the top) go to the quad batch with the
// sprites' material, tinted with the node's absolute colour; they are
// rebuilt at every draw. Hit tests take the whole box, transparent parts
// of the picture included. The frame is held with a reference. Class name
// "NineGridSpriteNode", type id 4.

#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/video/QuadBatch.h"

namespace engine {

class CAtlasTexture;

class NineGridSpriteNode : public NodeClass<NineGridSpriteNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_NINE_GRID_SPRITE_NODE;
    static constexpr char CLASS_NAME[] = "NineGridSpriteNode";
    static constexpr u32 QUAD_COUNT = 9;

    NineGridSpriteNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~NineGridSpriteNode() override;

    // One render item when the frame has a texture and the node is not
    // fully transparent; then the children's.
    void render(RenderList& renderList) override;
    // The nine quads to the quad batch (the clip rectangle is not used).
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    bool hitTest(const core::vector2df& point) override;

    static const PropertyTable& getClassPropertyTable();

    // Holds the frame (null: none); the quads follow at the next draw.
    void setAtlasTexture(CAtlasTexture* frame);
    CAtlasTexture* getAtlasTexture() const { return atlasFrame.get(); }
    void setTopLeftDelta(const core::vector2df& delta) { topLeftDelta = delta; }
    void setBottomRightDelta(const core::vector2df& delta) { bottomRightDelta = delta; }
    const core::vector2df& getTopLeftDelta() const { return topLeftDelta; }
    const core::vector2df& getBottomRightDelta() const { return bottomRightDelta; }

    // Rebuilds the nine quads in absolute coordinates; nothing without a
    // frame whose texture exists.
    void updateQuads();
    const SQuad& getQuad(u32 index) const { return quads[index]; }
    const SMaterial& getMaterial() const { return atlasFrame.material; }

private:
    SpriteFrame atlasFrame;
    SQuad quads[QUAD_COUNT];
    core::vector2df topLeftDelta;
    core::vector2df bottomRightDelta;
};

} // namespace engine
