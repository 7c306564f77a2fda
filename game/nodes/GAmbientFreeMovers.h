#pragma once
// Decorative movers that follow no path: each moves by a closed formula
// from values drawn once per instance, tuned by reflected properties.
// Ranges are vector2d (minimum; maximum), drawn with the random generator's
// randomFloatRange. Each attaches its update face (every 30 ms) to the
// timer manager of the scene it belongs to when it starts, which is at its
// first render (the balloon already when it is loaded); while attached it
// does not start again. Own properties are saved when not 0 (a name: when
// not empty) and copied between nodes of one class.
//
//   GCircularBirdNode  circles for ever on the sum of two ellipses: its bird
//       is a clone (a ghost child) of the "Body" child of the template
//       BirdTemplateID of the scene manager's template collection; it plays
//       the direction state of its heading on the second ellipse and
//       "<Direction>_Flap" every 4 to 7 s. Properties BirdTemplateID,
//       Ellipse1Size and Ellipse2Size (half axes, pixels), AngularVelocity1
//       and AngularVelocity2 (degrees per second, 5 by default; saved
//       unless 0). Without a template body it stays empty. The template is
//       looked up again when the node is attached to a scene manager and
//       when the templates change.
//   GBaloonNode  swings left and right around its start point by WidthRange
//       at XVelocityRange (its sign drawn), rises or sinks from
//       YVelocityRange with YAccelRange acting for the first YAccelTimeRange
//       ms, orders its depth by place, life and speed.
//   GSpiralMovableNode  flies on a spiral around its start point (RRange,
//       RVelocityRange in pixels, AngleRange, AngleVelocityRange in radians,
//       per second) and turns by RotVelocityRange degrees per second.
//
// The balloon and the spiral live LifeTime ms (int, 0 by default: they
// leave on their first update), fade out over their last second and then
// leave their parent, keeping a reference to themselves until the update
// is over. Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace game {

class GCircularBirdNode : public NodeClass<GCircularBirdNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_CIRCULAR_BIRD_NODE;
    static constexpr char CLASS_NAME[] = "GCircularBirdNode";

    GCircularBirdNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GCircularBirdNode() override;

    void render(RenderList& renderList) override;
    bool onAttached(CEventNodeAttached* event) override;
    bool onTemplatesChanged(CEventTemplatesChanged* event) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    // Takes the template's "Body" when the scene manager has the template,
    // and stops the update so that the next render starts the new bird.
    void setBirdTemplateID(NameId templateName);
    NameId getBirdTemplateID() const { return birdTemplateId; }
    void setEllipse1Size(const core::vector2df& size) { ellipse1 = size; }
    void setEllipse2Size(const core::vector2df& size) { ellipse2 = size; }
    void setAngularVelocity1(f32 degreesPerSecond) { angularVelocity1 = degreesPerSecond; }
    void setAngularVelocity2(f32 degreesPerSecond) { angularVelocity2 = degreesPerSecond; }

    BaseNode* getTemplateBody() const { return templateBody.get(); }
    BaseNode* getBird() const { return bird.get(); }
    u32 getFlapTimer() const { return flapTimer; }
    NameId getDirectionState() const { return directionState; }
    f32 getAngle1() const { return angle1; }
    f32 getAngle2() const { return angle2; }

private:
    core::vector3df birdPosition() const;

    NameId birdTemplateId;
    core::vector2df ellipse1;
    core::vector2df ellipse2;
    f32 angularVelocity1 = 5.f;
    f32 angularVelocity2 = 5.f;
    RefPtr<BaseNode> templateBody;
    // A ghost child of this node.
    RefPtr<BaseNode> bird;
    u32 flapTimer = 0;
    NameId directionState;
    f32 angle1 = 0.f;
    f32 angle2 = 0.f;
};

// The life and fading shared by the balloon and the spiral.
class GFadingMover : public BaseNode, public IUpdatable {
public:
    s32 getLifeTime() const { return lifeTime; }
    void setLifeTime(s32 ms) { lifeTime = ms; }
    s32 getRemainingLife() const { return remainingLife; }

protected:
    GFadingMover(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GFadingMover() override;

    // Counts the life down and fades the last second; false when the node
    // left its parent (the caller holds a reference to it).
    bool liveAndFade(u32 elapsedMs);

    s32 lifeTime = 0;
    s32 remainingLife = 0;
};

class GBaloonNode : public NodeClass<GBaloonNode, GFadingMover> {
public:
    static constexpr u32 TYPE_ID = GCI_BALOON_NODE;
    static constexpr char CLASS_NAME[] = "GBaloonNode";

    GBaloonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void onLoaded() override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    void setWidthRange(const core::vector2df& range) { widthRange = range; }
    void setXVelocityRange(const core::vector2df& range) { xVelocityRange = range; }
    void setYVelocityRange(const core::vector2df& range) { yVelocityRange = range; }
    void setYAccelRange(const core::vector2df& range) { yAccelRange = range; }
    void setYAccelTimeRange(const core::vector2df& range) { yAccelTimeRange = range; }

    f32 getXVelocity() const { return xVelocity; }
    f32 getYVelocity() const { return yVelocity; }
    s32 getAccelEnd() const { return accelEnd; }
    const core::vector3df& getStartPoint() const { return startPoint; }
    // Draws the values and attaches the update; nothing while attached.
    void start();

private:
    core::vector2df widthRange;
    core::vector2df xVelocityRange;
    core::vector2df yVelocityRange;
    core::vector2df yAccelRange;
    core::vector2df yAccelTimeRange;
    core::vector3df startPoint;
    f32 xVelocity = 0.f;
    f32 yVelocity = 0.f;
    f32 yAccel = 0.f;
    f32 width = 0.f;
    s32 accelEnd = 0;
};

class GSpiralMovableNode : public NodeClass<GSpiralMovableNode, GFadingMover> {
public:
    static constexpr u32 TYPE_ID = GCI_SPIRAL_MOVABLE_NODE;
    static constexpr char CLASS_NAME[] = "GSpiralMovableNode";

    GSpiralMovableNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    void setRRange(const core::vector2df& range) { rRange = range; }
    void setRVelocityRange(const core::vector2df& range) { rVelocityRange = range; }
    void setRotVelocityRange(const core::vector2df& range) { rotVelocityRange = range; }
    void setAngleRange(const core::vector2df& range) { angleRange = range; }
    void setAngleVelocityRange(const core::vector2df& range) { angleVelocityRange = range; }

    const core::vector3df& getCentre() const { return centre; }
    f32 getRadius() const { return radius; }
    f32 getAngle() const { return angle; }

private:
    core::vector2df rRange;
    core::vector2df rVelocityRange;
    core::vector2df rotVelocityRange;
    core::vector2df angleRange;
    core::vector2df angleVelocityRange;
    core::vector3df centre;
    f32 radius = 0.f;
    f32 radiusVelocity = 0.f;
    f32 rotationVelocity = 0.f;
    f32 angle = 0.f;
    f32 angleVelocity = 0.f;
};

} // namespace game
