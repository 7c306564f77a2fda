// SpriteNode
//   - construction, identity and reflection
//   - frame, stretch, wrap, flips and blending
//   - the quad
//   - render, draw and hit test
//   - copying

#include "engine/scene/SpriteNode.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/ClipPlanes.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

namespace {

bool isWrapType(s32 wrap)
{
    return wrap >= ETC_REPEAT && wrap <= ETC_MIRROR;
}

// The measures of a frame on its texture: its normalised rectangle, its
// margins and the texture's size, and its own size, in pixels.
struct FrameMeasures {
    core::rectf rect;
    core::vector2df offset;
    core::vector2df margin;
    f32 textureWidth;
    f32 textureHeight;
    f32 width;
    f32 height;
};

FrameMeasures measureFrame(const CAtlasTexture& frame, const ITexture& texture)
{
    FrameMeasures m;
    m.rect = frame.getTextureRect();
    m.offset = frame.getMarginBefore();
    m.margin = frame.getMarginAfter();
    m.textureWidth = f32(texture.getSize().Width);
    m.textureHeight = f32(texture.getSize().Height);
    m.width = (m.rect.LowerRightCorner.X - m.rect.UpperLeftCorner.X) * m.textureWidth;
    m.height = (m.rect.LowerRightCorner.Y - m.rect.UpperLeftCorner.Y) * m.textureHeight;
    return m;
}

// One axis of the quad: its ends relative to the node's origin and its
// texture coordinates.
struct QuadAxis {
    f32 low;
    f32 high;
    f32 textureLow;
    f32 textureHigh;
};

// Applies a stretch mode to one axis: extent is the node's Bounds along
// it, size the frame's, trailing the frame's trailing margin. True when the
// node's Bounds must take the frame's size (mode 2).
bool stretchAxis(s32 mode, f32 extent, f32 size, f32 trailing, bool repeat, QuadAxis& axis)
{
    switch (mode) {
    case SpriteNode::EIS_STRETCH:
        axis.high = extent - trailing;
        if (repeat && axis.textureLow == 0.f && axis.textureHigh == 1.f && size > 0.f)
            axis.textureHigh = extent / size;
        return false;
    case SpriteNode::EIS_FIT_NODE:
        return true;
    case SpriteNode::EIS_CROP: {
        if (size <= 0.f)
            return false;
        // Both ends are cut against the texture rectangle as it was.
        const f32 span = axis.textureHigh - axis.textureLow;
        if (axis.low < 0.f) {
            axis.textureLow += span * (-axis.low / size);
            axis.low = 0.f;
        }
        if (axis.high > extent) {
            axis.textureHigh -= span * ((axis.high - extent) / size);
            axis.high = extent;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

// ---- Construction, identity and reflection ----------------------------------

void initSpriteMaterial(SMaterial& material)
{
    material.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    material.layerCount = 1;
    material.lighting = false;
    // The four corners always carry one colour, so smooth shading gives the
    // pixels flat shading would; drivers draw it faster (Mesa's software
    // renderer takes flat-shaded quads off its fast path).
    material.gouraudShading = true;
    material.zWriteEnable = false;
    material.zBuffer = ECFN_NEVER;
    material.layers[0].textureWrap = ETC_CLAMP;
    material.layers[0].bilinearFilter = true;
}

SpriteNode::SpriteNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    quad.material = &atlasFrame.material;
    for (S2DVertex& vertex : quad.vertices)
        vertex.position.Z = 1.f;
}

SpriteNode::~SpriteNode() = default;

const PropertyTable& SpriteNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&SpriteNode::setImageStretchX, &SpriteNode::getImageStretchX>("ImageStretchX", s32(EIS_NATURAL))
            .add<&SpriteNode::setImageStretchY, &SpriteNode::getImageStretchY>("ImageStretchY", s32(EIS_NATURAL))
            .add<&SpriteNode::setImagePivotPoint, &SpriteNode::getImagePivotPoint>("ImagePivotPoint",
                                                                                  core::vector2df())
            .add<&SpriteNode::setWrapType, &SpriteNode::getWrapType>("WrapType", s32(ETC_CLAMP))
            .add<&SpriteNode::setFlipX, &SpriteNode::isFlipX>("FlipX", false)
            .add<&SpriteNode::setFlipY, &SpriteNode::isFlipY>("FlipY", false)
            .add<&SpriteNode::setBlendType, &SpriteNode::getBlendType>("BlendType", 0)
            // Last: the frame rebuilds the quad with everything above in place.
            .add<&SpriteNode::setAtlasTexture, &SpriteNode::getAtlasTexture>("AtlasTexture", nullptr);
    return table;
}

// ---- Frame, stretch, wrap, flips and blending -----------------------------------

void SpriteNode::setAtlasTexture(CAtlasTexture* frame)
{
    atlasFrame.set(frame);
    if (frame)
        updateQuad();
}

void SpriteNode::setImagePivotPoint(const core::vector2df& pivot)
{
    imagePivotPoint = pivot;
    markTransformDirty();
}

void SpriteNode::setImageStretchX(s32 mode)
{
    imageStretchX = mode;
    updateQuad();
}

void SpriteNode::setImageStretchY(s32 mode)
{
    imageStretchY = mode;
    updateQuad();
}

void SpriteNode::setWrapType(s32 wrap)
{
    if (isWrapType(wrap))
        atlasFrame.material.layers[0].textureWrap = u8(wrap);
}

void SpriteNode::setBlendType(s32 blend)
{
    blendType = u32(blend) > 1 ? 0 : blend;
    atlasFrame.material.materialType =
        blendType == 1 ? EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD : EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
}

// ---- The quad ---------------------------------------------------------------------

void SpriteNode::updateQuad()
{
    CImageTexture* texture = atlasFrame.getDrawableTexture();
    if (!texture)
        return;
    const FrameMeasures frame = measureFrame(*atlasFrame.atlasTexture, *texture->getTexture());
    const core::rectf& rect = frame.rect;
    const f32 w = frame.width;
    const f32 h = frame.height;

    QuadAxis x{frame.offset.X - imagePivotPoint.X, 0.f, rect.UpperLeftCorner.X, rect.LowerRightCorner.X};
    QuadAxis y{frame.offset.Y - imagePivotPoint.Y, 0.f, rect.UpperLeftCorner.Y, rect.LowerRightCorner.Y};
    x.high = x.low + w;
    y.high = y.low + h;
    const bool repeat = atlasFrame.material.layers[0].textureWrap == ETC_REPEAT;
    core::vector3df bounds = getBounds();
    const bool fitWidth = stretchAxis(imageStretchX, bounds.X, w, frame.margin.X, repeat, x);
    const bool fitHeight = stretchAxis(imageStretchY, bounds.Y, h, frame.margin.Y, repeat, y);
    if ((fitWidth && bounds.X != w) || (fitHeight && bounds.Y != h)) {
        if (fitWidth)
            bounds.X = w;
        if (fitHeight)
            bounds.Y = h;
        setBounds(bounds);
    }

    const core::matrix4& m = getAbsoluteTransform();
    const f32 cornersX[4] = {x.low, x.high, x.high, x.low};
    const f32 cornersY[4] = {y.low, y.low, y.high, y.high};
    const f32 uLeft = flipX ? x.textureHigh : x.textureLow;
    const f32 uRight = flipX ? x.textureLow : x.textureHigh;
    const f32 vTop = flipY ? y.textureHigh : y.textureLow;
    const f32 vBottom = flipY ? y.textureLow : y.textureHigh;
    const f32 us[4] = {uLeft, uRight, uRight, uLeft};
    const f32 vs[4] = {vTop, vTop, vBottom, vBottom};
    for (u32 i = 0; i < 4; ++i) {
        S2DVertex& vertex = quad.vertices[i];
        placeVertex(vertex, m, cornersX[i], cornersY[i]);
        vertex.texCoord.X = us[i];
        vertex.texCoord.Y = vs[i];
    }
}

void SpriteNode::updateAbsoluteTransform()
{
    BaseNode::updateAbsoluteTransform();
    updateQuad();
}

void SpriteNode::updateAbsoluteColor()
{
    BaseNode::updateAbsoluteColor();
    const video::SColor colour = getAbsoluteColor();
    for (S2DVertex& vertex : quad.vertices)
        vertex.color = colour;
}

// ---- Render, draw and hit test ------------------------------------------------------

void SpriteNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    atlasFrame.addRenderItem(this, renderList);
    collectChildren(renderList);
}

void SpriteNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!driver)
        return;
    QuadBatch* batch = driver->getQuadBatch();
    if (batch && !clip) {
        // Sprites of one atlas and material share the batch's draw calls;
        // whatever draws on its own flushes the batch first, so the order
        // of the render items holds.
        batch->addQuad(quad);
        return;
    }
    if (batch)
        batch->flush();
    if (clip) {
        driver->setTransform(ETS_WORLD, core::IdentityMatrix);
        enableClipPlanes(driver, f32(clip->UpperLeftCorner.X), f32(clip->UpperLeftCorner.Y),
                         f32(clip->LowerRightCorner.X), f32(clip->LowerRightCorner.Y));
    }
    driver->setMaterial(atlasFrame.material);
    driver->drawVertexPrimitiveList(quad.vertices, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
    if (clip)
        disableClipPlanes(driver);
}

bool SpriteNode::hitTest(const core::vector2df& point)
{
    if (!SpriteFrame::takesHits(*this))
        return false;
    CImageTexture* texture = atlasFrame.getDrawableTexture();
    if (!texture)
        return false;
    // A node scaled to nothing covers no point.
    core::matrix4 inverse;
    if (!getAbsoluteTransform().getInverse(inverse))
        return false;
    core::vector3df local(point.X, point.Y, 0.f);
    inverse.transformVect(local);

    const FrameMeasures frame = measureFrame(*atlasFrame.atlasTexture, *texture->getTexture());
    const core::vector2df& offset = frame.offset;
    const f32 w = frame.width;
    const f32 h = frame.height;
    const f32 fullW = offset.X + w + frame.margin.X;
    const f32 fullH = offset.Y + h + frame.margin.Y;
    f32 x = local.X;
    f32 y = local.Y;
    if (imageStretchX == EIS_STRETCH)
        x = x * fullW / getBounds().X;
    if (imageStretchY == EIS_STRETCH)
        y = y * fullH / getBounds().Y;
    x -= offset.X;
    y -= offset.Y;
    if (flipX)
        x = fullW - x;
    if (flipY)
        y = fullH - y;
    x -= imagePivotPoint.X;
    y -= imagePivotPoint.Y;
    // Written so that a point made no number (a zero-sized stretched node)
    // misses as well.
    if (!(x >= 0.f && y >= 0.f && x < w && y < h))
        return false;
    const HitMask* mask = texture->getHitMask();
    if (!mask)
        return true;
    const u32 pixelX = u32(frame.rect.UpperLeftCorner.X * frame.textureWidth + x);
    const u32 pixelY = u32(frame.rect.UpperLeftCorner.Y * frame.textureHeight + y);
    return mask->isSet(pixelX, pixelY);
}

// ---- Copying ----------------------------------------------------------------------------

void SpriteNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    BaseNode::copyFrom(source, sceneManager);
    SpriteNode* sprite = nodeCast<SpriteNode>(source);
    if (sprite && sprite != this)
        updateQuad();
}

} // namespace engine
