/*
 * Moves one sprite round an ellipse by a timer. Loading looks up the sprite; the first render that
 * finds it places it at the starting angle and joins the scene's timer manager, and from then on
 * update advances the angle, wraps it and places the sprite again. Render and update meet in
 * placeCloud, which needs the sprite to be bound, so both test for it first. Leaving the parent
 * ends the updates.
 */
#include "game/map/GMapCloudNode.h"

#include "engine/scene/SpriteNode.h"

#include <cmath>

namespace game {

GMapCloudNode::GMapCloudNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GMapCloudNode::~GMapCloudNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GMapCloudNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GMapCloudNode::texturePath>("TexturePath", core::stringc())
                                           .storedAs("AtlasTexture")
                                           .savedAlways()
                                           .copiedByClass()
                                           .add<&GMapCloudNode::ellipseSizeX>("EllipseSizeX", 0.f)
                                           .copiedByClass()
                                           .add<&GMapCloudNode::ellipseSizeY>("EllipseSizeY", 0.f)
                                           .copiedByClass()
                                           .add<&GMapCloudNode::angularVelocity>("AngularVelocity", 0.f)
                                           .copiedByClass()
                                           .add<&GMapCloudNode::angle>("Angle", 0.f)
                                           .copiedByClass();
    return table;
}

// Keeps the remainder after whole turns, with the sign of the input, then lifts a negative one by
// 360: 725 gives 5, 720 gives 360 and -90 gives 270.
f32 GMapCloudNode::wrapAngle(f32 degrees)
{
    if (!std::isfinite(degrees))
        return 0.f;
    if (degrees > 360.f) {
        degrees = std::fmod(degrees, 360.f);
        // A whole number of turns lands on 360, as counting down would.
        if (degrees == 0.f)
            degrees = 360.f;
    }
    if (degrees < 0.f) {
        degrees = std::fmod(degrees, 360.f);
        if (degrees < 0.f)
            degrees += 360.f;
    }
    return degrees;
}

void GMapCloudNode::onLoaded()
{
    BaseNode::onLoaded();
    cloud = nodeCast<SpriteNode>(findChild(NameId("Cloud"), 1));
}

void GMapCloudNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    BaseNode::copyFrom(source, sceneManager);
    GMapCloudNode* other = nodeCast<GMapCloudNode>(source);
    // A node that has already bound its own sprite keeps its ellipse, angle and speed; the copy
    // below is for one still without it.
    if (!other || cloud)
        return;
    ellipseSizeX = other->ellipseSizeX;
    ellipseSizeY = other->ellipseSizeY;
    angle = other->angle;
    angularVelocity = other->angularVelocity;
}

void GMapCloudNode::placeCloud()
{
    const f64 radians = f64(angle) * 3.14159265358979323846 / 180.0;
    cloud->setPosition(core::vector3df(f32(std::cos(radians) * ellipseSizeX), f32(std::sin(radians) * ellipseSizeY), 0.f));
    cloud->updateAbsoluteTransform();
}

void GMapCloudNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // A timer manager already set means an earlier render did the start, so the node registers
    // once.
    if (getTimerManager() || !cloud)
        return;
    placeCloud();
    setTimerManager(getSceneTimerManager());
}

bool GMapCloudNode::update(u32 elapsedMs)
{
    // A cloud whose map has gone lets go of the timers (which would
    // otherwise keep it, and move it, for the rest of the run).
    if (!cloud || !getParent())
        return false;
    // Milliseconds become seconds here: at 10 degrees per second a 30 ms step adds 0.3 degrees.
    angle = wrapAngle(angle + angularVelocity * f32(elapsedMs) * 0.001f);
    placeCloud();
    return true;
}

} // namespace game
