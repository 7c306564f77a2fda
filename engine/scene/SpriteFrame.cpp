/*
 * Keeps one atlas frame together with its image texture and material, and queues a render item for
 * a node that shows it. Nothing is queued without a loaded texture or when the node's absolute
 * color is fully transparent.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SpriteNode.h"

namespace engine {

SpriteFrame::SpriteFrame() { initSpriteMaterial(material); }

SpriteFrame::~SpriteFrame()
{
    for (MaterialLayer& layer : material.layers)
        layer.texture = nullptr;
}

void SpriteFrame::set(CAtlasTexture* frame)
{
    atlasTexture = RefPtr<CAtlasTexture>::share(frame);
    texture = frame ? frame->getImageTexture() : nullptr;
    material.layers[0].texture = texture;
}

CImageTexture* SpriteFrame::getDrawableTexture() const
{
    return texture && texture->getTexture() ? texture : nullptr;
}

void SpriteFrame::addRenderItem(BaseNode* node, RenderList& renderList) const
{
    CImageTexture* drawable = getDrawableTexture();
    if (drawable && node->getAbsoluteColor().getAlpha() != 0)
        renderList.push_back(RenderItem{node, drawable, node->getAbsoluteTransform()[14]});
}

bool SpriteFrame::takesHits(const BaseNode& node)
{
    // Tests the node's own tint, not the absolute color used for drawing; alpha equal to the
    // threshold does not count.
    return node.isVisible() && node.canBeHit() && node.getTintColor().getAlpha() > HitAlphaThreshold;
}

} // namespace engine
