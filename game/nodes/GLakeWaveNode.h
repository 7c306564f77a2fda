#pragma once
// GLakeWaveNode: one patch of water. Its child "Wave" plays its "Normal"
// state from a random point of the loop, so that neighbouring waves do not
// move in step; its child "Star", a glint, blinks ("Blink") at random
// places inside the node's Bounds every StarBlinkRange ms (the first glint
// 500 ms to the upper bound after the start). The node drifts by Velocity
// (pixels, and depth, per second) and, with a positive LifeTime (ms), fades
// to transparent white over its last 1500 ms and leaves its parent, keeping
// a reference to itself until its update is over. Either child may be
// missing: it only switches off what it drives.
//
// Properties: StarBlinkRange (vector2d, 5000;10000), Velocity (vector3d,
// 0;0;0), LifeTime (int, -1: 0 or less lives for ever), each saved unless
// at its default. Starts at its first render, then runs every 60 ms on the
// timer manager of the scene it belongs to. Wave and Star are held with a
// reference. Class name "GLakeWaveNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace game {

class GLakeWaveNode : public NodeClass<GLakeWaveNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_LAKE_WAVE_NODE;
    static constexpr char CLASS_NAME[] = "GLakeWaveNode";

    GLakeWaveNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GLakeWaveNode() override;

    void render(RenderList& renderList) override;
    void onLoaded() override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    void setStarBlinkRange(const core::vector2df& range) { starBlinkRange = range; }
    void setVelocity(const core::vector3df& velocity) { this->velocity = velocity; }
    void setLifeTime(s32 ms) { lifeTime = ms; }
    s32 getLifeTime() const { return lifeTime; }
    s32 getBlinkCountdown() const { return blinkCountdown; }
    BaseNode* getWave() const { return wave.get(); }
    BaseNode* getStar() const { return star.get(); }

private:
    RefPtr<BaseNode> wave;
    RefPtr<BaseNode> star;
    core::vector2df starBlinkRange{5000.f, 10000.f};
    core::vector3df velocity;
    s32 lifeTime = -1;
    s32 blinkCountdown = 0;
};

} // namespace game
