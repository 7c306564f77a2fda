#pragma once
// Two small effect nodes that move themselves, play their own states and
// leave their parent when they are done. Their looks are their children and
// named states in the scene file. Both update every 30 ms on the timer
// manager of the scene they belong to, attached by their start; a node that
// belongs to no scene yet starts again at each render until it can attach.
//
// GFireworkNode, a rocket: its start jitters its position by up to 10
// pixels across and 5 up or down, moves it 2000 forward in depth, plays
// "Up" and draws a velocity (VelocityXRange, VelocityYRange, pixels per
// second, negative y is up) and a flight time (MoveTimeRange, ms). It flies
// with the constant Acceleration (pixels per second per second) until the
// time is over, then plays "Boost"; once "Boost" is reached by the node and
// all its children it leaves its parent at its next update. A negative
// flight time leaves it idle for good. Started by render, and by onLoaded
// when it is made (cloned) into a running scene.
//
// GPicEffectNode, a floating picture: its start draws a vertical speed
// (YVelocityRange), an acceleration (YAccelRange) that it keeps for a time
// drawn from YAccelTimeRange (ms) and a swing width (WidthRange, pixels).
// It rises or falls, swings from side to side once per AnimTime ms (below 1:
// no swing), passing behind its neighbours on the far half of each swing,
// fades out over the last second of its LifeTime (ms) and then leaves its
// parent. Started by render.
//
// Properties (after BaseNode's, all "vector2d" 0;0 unless stated, saved
// when not at their default): firework "VelocityXRange", "VelocityYRange",
// "Acceleration", "MoveTimeRange"; picture "AnimTime" (int, 1000),
// "WidthRange", "YVelocityRange", "YAccelRange", "YAccelTimeRange",
// "LifeTime" (int, 0). Class names "GFireworkNode", "GPicEffectNode".

#include "game/simulation/GameTypes.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace game {

class GFireworkNode : public NodeClass<GFireworkNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_FIREWORK_NODE;
    static constexpr char CLASS_NAME[] = "GFireworkNode";

    GFireworkNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GFireworkNode() override;

    void render(RenderList& renderList) override;
    void onLoaded() override;
    bool onStateReached(CEventStateReached* event) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    core::vector2df velocityXRange;
    core::vector2df velocityYRange;
    core::vector2df acceleration;
    core::vector2df moveTimeRange;

    const core::vector3df& getVelocity() const { return velocity; }
    s32 getMoveTimeLeft() const { return moveTimeLeft; }
    bool isLeaving() const { return leaving; }

private:
    void start();

    core::vector3df velocity;
    s32 moveTimeLeft = 0;
    bool leaving = false;
};

class GPicEffectNode : public NodeClass<GPicEffectNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_PIC_EFFECT_NODE;
    static constexpr char CLASS_NAME[] = "GPicEffectNode";

    GPicEffectNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GPicEffectNode() override;

    void render(RenderList& renderList) override;
    void onLoaded() override {}
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    s32 animTime = 1000;
    core::vector2df widthRange;
    core::vector2df yVelocityRange;
    core::vector2df yAccelRange;
    core::vector2df yAccelTimeRange;
    s32 lifeTime = 0;

    const core::vector3df& getBasePosition() const { return basePosition; }
    f32 getVerticalSpeed() const { return verticalSpeed; }
    f32 getSwingWidth() const { return swingWidth; }
    s32 getLifeLeft() const { return lifeLeft; }
    s32 getAccelerationEnd() const { return accelerationEnd; }

private:
    void start();

    core::vector3df startPosition;
    core::vector3df basePosition;
    f32 verticalSpeed = 0.f;
    f32 verticalAcceleration = 0.f;
    f32 swingWidth = 0.f;
    s32 swingPhase = 0;
    s32 accelerationEnd = 0;
    s32 lifeLeft = 0;
};

} // namespace game
