#pragma once
// The look of a building's shield: the shield itself (GGameShieldEffect),
// its sparkles (GShieldEffectNode) and its stars (GShieldStarNode). All
// three are driven by their templates and scene files and run on the timer
// manager of the scene they belong to, every 30 ms, from their first render.
//
// GGameShieldEffect: a building that gets a shield clones the template
// "ShieldScene" as its child. The effect's direct children are a "Shield"
// sprite (the dome) and a "HelicopterHolder" whose child "Heli" holds the
// "Heli" sprite (36 headings, played through its state "Rotation", one
// 10 ms key per heading) and the "Ray" sprite. Under a building it lays
// itself out over the building's Bounds when loaded (the ellipse half as
// wide and a quarter as high as the building, the dome over its middle) and
// plays the dome's and the ray's "Appear" and the Heli node's "Anim"; then it
// flies the helicopter round the ellipse at AngularVelocity degrees per
// second, shows the picture of its heading and tilts the ray towards the
// dome. Without its four parts it never updates; under a building that has
// become an empty idle plot it cancels itself (drops all its children).
// Constructed without a building parent it is free-standing: never laid
// out, it circles with the ellipse it was given. It also answers as a level
// task (progress 1, task class "GGameTaskShield", an empty save string).
// Properties "EllipseSizeX", "EllipseSizeY" (pixels, 0) and
// "AngularVelocity" (degrees per second, 50, written unless 0).
//
// GShieldEffectNode: a sparkle. It starts at a random point of the frame
// between the rectangles Area1Rect1Size and Area1Rect2Size, both centred on
// its origin (a band on a side drawn at random), flies in MovingTime ms on a path
// eased by VelocityPower to a random point of Area2RectSize, waits
// DisappearWaitTime ms, fades out over DisappearTime ms and leaves its
// parent. "VelocityRange" does nothing: it is published for code and
// animation only, and files neither give nor keep it.
//
// GShieldStarNode: a star. It flies in a direction drawn from
// VelocityAngleRange (degrees) at a speed drawn from VelocityRange (pixels
// per second), which two accelerations drawn from Accel1Range and
// Accel2Range change between the times (ms after its start) drawn from the
// acceleration time ranges; it spins from AngleRange at
// AngularVelocityRange (degrees per second), fades out over its last
// 1000 ms and leaves its parent after LifeTime ms (2000 unless a file says
// otherwise).
//
// Ranges are "vector2d" pairs (first; second) drawn per node from the
// services' random generator. The parts and the building are held with the
// tree's own links: a part is a child (kept with a reference), the
// building the parent (not counted). Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SpriteNode.h"

namespace game {

// What the shield reads of the building it stands on (the building node
// implements it).
class IShieldHost {
public:
    // An empty plot with no work under way: the shield has nothing to guard.
    virtual bool isEmptyIdlePlot() const = 0;

protected:
    ~IShieldHost() = default;
};

// The frame of the helicopter's picture for a heading in degrees: 36
// frames 10 degrees apart, 27 around 0 degrees and counting down as the
// heading grows (26 around 10, 0 around 270, 35 around 280, 28 around 350).
s32 shieldHeadingFrame(f32 headingDegrees);

class GGameShieldEffect : public NodeClass<GGameShieldEffect, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_GAME_SHIELD_EFFECT;
    static constexpr char CLASS_NAME[] = "GGameShieldEffect";

    GGameShieldEffect(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GGameShieldEffect() override;

    void render(RenderList& renderList) override;
    void onLoaded() override;
    bool update(u32 elapsedMs) override;

    // The level task's face.
    virtual f32 getProgress() const { return 1.f; }
    // Removes every child and forgets the parts: the effect never updates again.
    virtual void cancel();
    virtual const core::stringc& getTaskClassName() const;
    virtual core::stringc saveToString() const { return core::stringc(); }
    virtual void loadFromString(const core::stringc& text) {}

    static const PropertyTable& getClassPropertyTable();

    f32 getEllipseSizeX() const { return ellipseSizeX; }
    void setEllipseSizeX(f32 size) { ellipseSizeX = size; }
    f32 getEllipseSizeY() const { return ellipseSizeY; }
    void setEllipseSizeY(f32 size) { ellipseSizeY = size; }
    f32 getAngularVelocity() const { return angularVelocity; }
    // Not a finite number: refused with a log line (the speed stays).
    void setAngularVelocity(f32 degreesPerSecond);
    // Degrees in [0, 360).
    f32 getHeading() const { return heading; }
    void setHeading(f32 degrees) { heading = degrees; }
    bool isFreeStanding() const { return freeStanding; }
    BaseNode* getBuilding() const { return building; }
    bool hasAllParts() const { return holder && heliNode && ray && shield; }
    BaseNode* getHeliNode() const { return heliNode.get(); }
    SpriteNode* getHeliSprite() const { return heliSprite.get(); }
    SpriteNode* getRay() const { return ray.get(); }
    SpriteNode* getShield() const { return shield.get(); }

private:
    void layOut();
    void showHeading();

    bool freeStanding = false;
    BaseNode* building = nullptr;
    RefPtr<BaseNode> holder;
    RefPtr<BaseNode> heliNode;
    RefPtr<SpriteNode> ray;
    RefPtr<SpriteNode> shield;
    RefPtr<SpriteNode> heliSprite;
    f32 heading = 0.f;
    f32 angularVelocity = 50.f;
    f32 ellipseSizeX = 0.f;
    f32 ellipseSizeY = 0.f;
};

class GShieldEffectNode : public NodeClass<GShieldEffectNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_SHIELD_EFFECT_NODE;
    static constexpr char CLASS_NAME[] = "GShieldEffectNode";

    enum EPhase : s32 { EP_IDLE = 0, EP_MOVING = 1, EP_WAITING = 2, EP_DISAPPEARING = 3 };

    GShieldEffectNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GShieldEffectNode() override;

    void render(RenderList& renderList) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    const core::vector2df& getArea1Rect1Size() const { return area1Rect1Size; }
    void setArea1Rect1Size(const core::vector2df& size) { area1Rect1Size = size; }
    const core::vector2df& getArea1Rect2Size() const { return area1Rect2Size; }
    void setArea1Rect2Size(const core::vector2df& size) { area1Rect2Size = size; }
    const core::vector2df& getArea2RectSize() const { return area2RectSize; }
    void setArea2RectSize(const core::vector2df& size) { area2RectSize = size; }
    f32 getVelocityPower() const { return velocityPower; }
    void setVelocityPower(f32 power) { velocityPower = power; }
    s32 getMovingTime() const { return movingTime; }
    void setMovingTime(s32 ms) { movingTime = ms; }
    s32 getDisappearWaitTime() const { return disappearWaitTime; }
    void setDisappearWaitTime(s32 ms) { disappearWaitTime = ms; }
    s32 getDisappearTime() const { return disappearTime; }
    void setDisappearTime(s32 ms) { disappearTime = ms; }

    const core::vector3df& getStartPoint() const { return startPoint; }
    const core::vector3df& getTargetPoint() const { return targetPoint; }
    s32 getPhase() const { return phase; }

private:
    void start();

    core::vector3df startPoint;
    core::vector3df targetPoint;
    s32 phase = EP_IDLE;
    s32 phaseTime = 0;
    core::vector2df area1Rect1Size;
    core::vector2df area1Rect2Size;
    core::vector2df area2RectSize;
    core::vector2df velocityRange;
    f32 velocityPower = 1.f;
    s32 movingTime = 0;
    s32 disappearWaitTime = 0;
    s32 disappearTime = 0;
};

class GShieldStarNode : public NodeClass<GShieldStarNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_SHIELD_STAR_NODE;
    static constexpr char CLASS_NAME[] = "GShieldStarNode";

    // The life of a star whose file gives none, ms.
    static constexpr s32 DefaultLifeTime = 2000;

    GShieldStarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GShieldStarNode() override;

    void render(RenderList& renderList) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    s32 getLifeTime() const { return lifeTime; }
    void setLifeTime(s32 ms) { lifeTime = ms; }
    s32 getRemainingLife() const { return remainingLife; }
    f32 getSpeed() const { return speed; }
    const core::vector3df& getDirection() const { return direction; }
    f32 getSpinAngle() const { return spinAngle; }
    f32 getSpinSpeed() const { return spinSpeed; }

private:
    void start();

    core::vector2df accel1StartTimeRange;
    core::vector2df accel1EndTimeRange;
    core::vector2df accel2StartTimeRange;
    core::vector2df accel2EndTimeRange;
    core::vector2df velocityAngleRange;
    core::vector2df velocityRange;
    core::vector2df accel1Range;
    core::vector2df accel2Range;
    core::vector2df angleRange;
    core::vector2df angularVelocityRange;

    core::vector3df direction;
    f32 speed = 0.f;
    f32 accel1 = 0.f;
    f32 accel2 = 0.f;
    // Bounds as remaining life, ms: an acceleration runs while the
    // remaining life lies between its start and its end bound.
    s32 accel1Start = 0;
    s32 accel1End = 0;
    s32 accel2Start = 0;
    s32 accel2End = 0;
    f32 spinAngle = 0.f;
    f32 spinSpeed = 0.f;
    s32 remainingLife = 0;
    s32 lifeTime = DefaultLifeTime;
};

} // namespace game
