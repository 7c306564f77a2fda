#pragma once
// SpriteNode: one frame of an atlas texture shown as a single textured quad,
// tinted with the node's absolute colour. The frame's picture is placed so
// that ImagePivotPoint (pixels from the frame's top-left corner) lies on
// the node's origin; each axis has a stretch mode:
//   0 natural size (also any value other than 1 to 3);
//   1 stretched over the node's Bounds, less the frame's trailing margin;
//     with WrapType 0 (repeat) and a frame that covers its whole texture
//     along the axis, the texture repeats at one texel per unit instead;
//   2 the node's Bounds take the frame's size, the picture its natural one;
//   3 the picture is cropped to the node's Bounds.
// FlipX and FlipY mirror the picture inside the same rectangle. WrapType is
// the texture wrap of the material (0 repeat, 1 clamp, 2 clamp to edge, 3
// clamp to border, 4 mirror; 1 by default); BlendType 0 blends the texture
// times the vertex colour by alpha, 1 adds the vertex colour to the texture.
//
// The quad is kept ready in absolute coordinates and rebuilt when the
// frame, a stretch mode or the absolute transform changes; flips and the
// wrap mode's repeat test take effect at the next rebuild. Hit tests are
// pixel-exact against the hit mask of the frame's image texture (alpha above 20;
// a tint that transparent is never hit either), and take
// the whole frame when the item has no mask.
//
// The frame is held with a reference. Class name "SpriteNode", type id 3.

#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/video/QuadBatch.h"

namespace engine {

class CAtlasTexture;

// The material that atlas frames are drawn with: blended by the texture's
// alpha times the vertex colour, one layer clamped and filtered, no
// lighting, no depth test or write.
void initSpriteMaterial(SMaterial& material);

class SpriteNode : public NodeClass<SpriteNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_SPRITE_NODE;
    static constexpr char CLASS_NAME[] = "SpriteNode";

    // Stretch modes of ImageStretchX and ImageStretchY.
    enum EImageStretch : s32 {
        EIS_NATURAL = 0,
        EIS_STRETCH = 1,
        EIS_FIT_NODE = 2,
        EIS_CROP = 3,
    };

    SpriteNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SpriteNode() override;

    void render(RenderList& renderList) override;
    // Adds the quad to the driver's quad batch; with a clip rectangle (or a
    // driver without batch) flushes the batch and draws the quad on its own
    // (a triangle fan) between clip planes.
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    bool hitTest(const core::vector2df& point) override;
    void updateAbsoluteTransform() override;
    void updateAbsoluteColor() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    static const PropertyTable& getClassPropertyTable();

    // Holds the frame (null: none); a frame rebuilds the quad, null keeps
    // the last one.
    void setAtlasTexture(CAtlasTexture* frame);
    CAtlasTexture* getAtlasTexture() const { return atlasFrame.get(); }
    // Marks the transform dirty, so that the next render pass moves the quad.
    void setImagePivotPoint(const core::vector2df& pivot);
    const core::vector2df& getImagePivotPoint() const { return imagePivotPoint; }
    void setImageStretchX(s32 mode);
    void setImageStretchY(s32 mode);
    s32 getImageStretchX() const { return imageStretchX; }
    s32 getImageStretchY() const { return imageStretchY; }
    // 0 to 4; other values are ignored.
    void setWrapType(s32 wrap);
    s32 getWrapType() const { return atlasFrame.material.layers[0].textureWrap; }
    void setFlipX(bool flip) { flipX = flip; }
    void setFlipY(bool flip) { flipY = flip; }
    bool isFlipX() const { return flipX; }
    bool isFlipY() const { return flipY; }
    // 0 or 1; anything else becomes 0.
    void setBlendType(s32 blend);
    s32 getBlendType() const { return blendType; }

    // Rebuilds the quad from the frame, the stretch modes, the pivot, the
    // flips and the absolute transform; nothing without a drawable frame.
    void updateQuad();

    const SQuad& getQuad() const { return quad; }
    const SMaterial& getMaterial() const { return atlasFrame.material; }

private:
    // The quad just ahead of the frame and its material: the render pass
    // reads them together for every sprite.
    SQuad quad;
    SpriteFrame atlasFrame;
    s32 blendType = 0;
    core::vector2df imagePivotPoint;
    s32 imageStretchX = EIS_NATURAL;
    s32 imageStretchY = EIS_NATURAL;
    bool flipX = false;
    bool flipY = false;
};

} // namespace engine
