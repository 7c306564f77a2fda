/*
 * Splits the bar's area between two cropping sprites at the point the value has reached.
 * updateProgress() turns range, value and Bounds into one fraction and gives each sprite a
 * position, a size and an image pivot, so that the two pictures meet at the fill edge. The
 * overrides for rendering, transform and colour pass each step on to both sprites, which exist
 * from constructor to destructor.
 */
#include "game/nodes/GTwoSpritesProgressBarNode.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/scene/SpriteNode.h"

namespace game {

namespace {

// A cropping sprite held by the bar as an unlisted child.
SpriteNode* makePartSprite(BaseNode* bar, SceneManager* sceneManager)
{
    // Made without a parent and marked unlisted first, so that it is already unlisted when it is
    // attached to the bar.
    SpriteNode* sprite = new SpriteNode(ContentId(), nullptr, sceneManager);
    sprite->setUnlisted(true);
    sprite->setParent(bar);
    // The bar's reference is the one that keeps it.
    sprite->drop();
    sprite->setImageStretchX(SpriteNode::EIS_CROP);
    sprite->setImageStretchY(SpriteNode::EIS_CROP);
    return sprite;
}

void releasePartSprite(SpriteNode*& sprite)
{
    if (!sprite)
        return;
    SpriteNode* part = sprite;
    // The bar's pointer is cleared before the sprite is detached, so anything that looks at it
    // during the detaching finds null and not a dying sprite.
    sprite = nullptr;
    part->setParent(nullptr);
    part->drop();
}

} // namespace

GTwoSpritesProgressBarNode::GTwoSpritesProgressBarNode(const ContentId& contentId, BaseNode* parent,
                                                       SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    sprite1 = makePartSprite(this, sceneManager);
    sprite2 = makePartSprite(this, sceneManager);
}

GTwoSpritesProgressBarNode::~GTwoSpritesProgressBarNode()
{
    releasePartSprite(sprite2);
    releasePartSprite(sprite1);
}

const PropertyTable& GTwoSpritesProgressBarNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseProgressBarNode::getClassPropertyTable())
            .add<&GTwoSpritesProgressBarNode::setAtlasTexture1, &GTwoSpritesProgressBarNode::getAtlasTexture1>(
                "AtlasTexture1", nullptr)
            .add<&GTwoSpritesProgressBarNode::setAtlasTexture2, &GTwoSpritesProgressBarNode::getAtlasTexture2>(
                "AtlasTexture2", nullptr);
    return table;
}

CAtlasTexture* GTwoSpritesProgressBarNode::getAtlasTexture1() const
{
    return sprite1 ? sprite1->getAtlasTexture() : nullptr;
}

void GTwoSpritesProgressBarNode::setAtlasTexture1(CAtlasTexture* frame)
{
    if (sprite1)
        sprite1->setAtlasTexture(frame);
}

CAtlasTexture* GTwoSpritesProgressBarNode::getAtlasTexture2() const
{
    return sprite2 ? sprite2->getAtlasTexture() : nullptr;
}

void GTwoSpritesProgressBarNode::setAtlasTexture2(CAtlasTexture* frame)
{
    if (sprite2)
        sprite2->setAtlasTexture(frame);
}

void GTwoSpritesProgressBarNode::render(RenderList& renderList)
{
    // When this refuses, the sprites are skipped together with the rest of the control.
    if (!prepareRender())
        return;
    sprite1->render(renderList);
    sprite2->render(renderList);
    ControlNode::render(renderList);
}

void GTwoSpritesProgressBarNode::updateAbsoluteTransform()
{
    // The bar goes first, because the sprites are its children and work out their own transforms
    // from its result.
    ControlNode::updateAbsoluteTransform();
    sprite1->updateAbsoluteTransform();
    sprite2->updateAbsoluteTransform();
}

void GTwoSpritesProgressBarNode::updateAbsoluteColor()
{
    ControlNode::updateAbsoluteColor();
    sprite1->updateAbsoluteColor();
    sprite2->updateAbsoluteColor();
}

void GTwoSpritesProgressBarNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    // The table passes both pictures on; the range follows in the base.
    BaseProgressBarNode::copyFrom(source, sceneManager);
    // The sprites' layout is not copied but worked out afresh from the range, value and Bounds the
    // bar now has.
    updateProgress();
}

void GTwoSpritesProgressBarNode::updateProgress()
{
    if (!sprite1 || !sprite2)
        return;
    const f32 span = getMaxValue() - getMinValue();
    // An empty or reversed range counts as 0, which avoids a division by zero. Range 0 to 100 with
    // value 25 gives 0.25.
    f32 f = span > 0.f ? (getValue() - getMinValue()) / span : 0.f;
    // A value loaded outside its range shows an empty or a full bar.
    f = f > 0.f ? (f < 1.f ? f : 1.f) : 0.f;
    const f32 w = getBounds().X;
    const f32 h = getBounds().Y;
    const f32 z = sprite2->getPosition().Z;
    // Bounds 200 by 20 at 0.25: sprite2 covers x 0 to 50, sprite1 x 50 to 200. The pivot of 50
    // makes sprite1 crop its picture from there, so the picture stays still while the edge moves.
    if (h <= w) {
        sprite2->setPosition(core::vector3df(0.f, 0.f, z));
        sprite2->setBounds(core::vector3df(w * f, h, sprite2->getBounds().Z));
        sprite2->setImagePivotPoint(core::vector2df(0.f, 0.f));
        sprite1->setPosition(core::vector3df(w * f, 0.f, z));
        sprite1->setBounds(core::vector3df(w * (1.f - f), h, sprite1->getBounds().Z));
        sprite1->setImagePivotPoint(core::vector2df(w * f, 0.f));
    } else {
        const f32 x = sprite2->getPosition().X;
        // Bounds 20 by 200 at 0.25: the reached part is the lowest 50 pixels, so sprite2 starts at
        // y 150 with its pivot there, and sprite1 keeps the upper 150.
        sprite2->setPosition(core::vector3df(0.f, h * (1.f - f), z));
        sprite2->setBounds(core::vector3df(w, h * f, sprite2->getBounds().Z));
        sprite2->setImagePivotPoint(core::vector2df(0.f, h * (1.f - f)));
        sprite1->setPosition(core::vector3df(x, 0.f, z));
        sprite1->setBounds(core::vector3df(w, h * (1.f - f), sprite1->getBounds().Z));
        sprite1->setImagePivotPoint(core::vector2df(0.f, 0.f));
    }
}

} // namespace game
