#pragma once
// SpriteFrame: the atlas frame that a sprite-like node draws, with the
// material it is drawn in. The frame is held with a reference and its
// texture item kept beside it; the material (the sprites' one, see
// initSpriteMaterial) names that texture on its first layer and never the
// texture of a frame no longer held.

#include "engine/resources/HitMask.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/QuadBatch.h"

namespace engine {

class CAtlasTexture;

struct SpriteFrame {
    // Pixels whose alpha is at most this much are not part of the picture
    // for hit tests (the image texture's hit mask holds the others), and a
    // tint this transparent cannot be hit at all.
    static constexpr u32 HitAlphaThreshold = HitMask::AlphaThreshold;

    SpriteFrame();
    ~SpriteFrame();
    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;

    // Holds the frame (null: none) and puts its texture on the material.
    void set(CAtlasTexture* frame);
    CAtlasTexture* get() const { return atlasTexture.get(); }
    // The frame's texture item when it holds a driver texture, else null.
    CImageTexture* getDrawableTexture() const;
    // The node's render item, at the depth of its absolute transform, when
    // the frame is drawable and the node not fully transparent.
    void addRenderItem(BaseNode* node, RenderList& renderList) const;
    // Whether a node can be hit at all: visible, hittable and tinted more
    // than barely transparent.
    static bool takesHits(const BaseNode& node);

    RefPtr<CAtlasTexture> atlasTexture;
    CImageTexture* texture = nullptr;
    SMaterial material;
};

// Places a vertex at (x, y) of a node's own plane, m being the node's
// absolute transform; z is left alone.
inline void placeVertex(S2DVertex& vertex, const core::matrix4& m, f32 x, f32 y)
{
    vertex.position.X = x * m[0] + y * m[4] + m[12];
    vertex.position.Y = x * m[1] + y * m[5] + m[13];
}

} // namespace engine
