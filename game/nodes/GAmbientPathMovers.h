#pragma once
// The level's ambient movers that follow a path of their own, each driving
// GPathMovableNode::moveAlongPath from an update face of its own:
//
//   GPedestrianNode  a walker of the level: on its first render it takes a
//                    random footpath of the level scene three parents up,
//                    scatters the points within their spread and then walks
//                    (10 to 30 s) and stands (4 to 6 s) by turns, its Body
//                    looking round every 1 to 3 s while it stands; it leaves
//                    its parent at the end of the footpath. Every 30 ms.
//   GBirdNode        crosses the screen (1134 x 650 and a margin) in a
//                    straight line between two different edges at 25 to
//                    35 pixels per second, its Body playing "<Direction>_Flap"
//                    every 4 to 6 s; leaves its parent when it arrives.
//                    Every 30 ms.
//   GTextTrailNode   plays "Start" when first drawn, follows the path its
//                    owner gave it (if any) at depth 3000, then plays "Die"
//                    and leaves its parent 2 s later. Every 10 ms.
//
// Each attaches its update face at its first render to the timer manager of
// the scene it belongs to and detaches it when destroyed. Body is the
// direct child named "Body", held with a reference; without one the
// pedestrian does not look round and the bird does not flap. A mover that
// leaves its parent keeps a reference to itself until its update is over
// and then detaches its update face. None has reflected properties of its
// own. Times in ms, speeds in pixels per second. Main thread only.

#include "game/nodes/GPathMovableNode.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"

namespace game {

// What a pedestrian reads of the level scene (of kind GCI_GAME_LEVEL_SCENE)
// three parents above it; the level scene implements it.
class ILevelPathsOwner {
public:
    // Null while the level has none.
    virtual GLevelPaths* getLevelPaths() const = 0;

protected:
    ~ILevelPathsOwner() = default;
};

class GPedestrianNode : public NodeClass<GPedestrianNode, GPathMovableNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_PEDESTRIAN_NODE;
    static constexpr char CLASS_NAME[] = "GPedestrianNode";

    enum EMode : s32 { EPM_NOT_STARTED = 0, EPM_WALKING = 1, EPM_STANDING = 2 };

    GPedestrianNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GPedestrianNode() override;

    void render(RenderList& renderList) override;
    void onLoaded() override;
    // The three time ranges, from a pedestrian only.
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void onMoveDirectionChanged(const core::vector2df& direction) override;
    bool update(u32 elapsedMs) override;

    BaseNode* getBody() const { return body.get(); }
    EMode getMode() const { return mode; }
    s32 getModeTimer() const { return modeTimer; }
    s32 getLookTimer() const { return lookTimer; }
    // (min, max) in ms.
    void setWalkTimeRange(const core::vector2df& range) { walkTimeRange = range; }
    void setStandTimeRange(const core::vector2df& range) { standTimeRange = range; }
    void setLookTimeRange(const core::vector2df& range) { lookTimeRange = range; }

private:
    RefPtr<BaseNode> body;
    core::vector2df walkTimeRange{10000.f, 30000.f};
    core::vector2df standTimeRange{4000.f, 6000.f};
    core::vector2df lookTimeRange{1000.f, 3000.f};
    EMode mode = EPM_NOT_STARTED;
    s32 modeTimer = 0;
    s32 lookTimer = 0;
};

class GBirdNode : public NodeClass<GBirdNode, GPathMovableNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_BIRD_NODE;
    static constexpr char CLASS_NAME[] = "GBirdNode";

    GBirdNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GBirdNode() override;

    void render(RenderList& renderList) override;
    void onLoaded() override;
    void onMoveDirectionChanged(const core::vector2df& direction) override;
    bool update(u32 elapsedMs) override;

    BaseNode* getBody() const { return body.get(); }
    u32 getFlapTimer() const { return flapTimer; }

    // The screen edge a bird flies between: 0 top, 1 right, 2 bottom, 3 left.
    static core::vector2df edgePoint(u32 side);

private:
    u32 flapTimer = 0;
    RefPtr<BaseNode> body;
};

class GTextTrailNode : public NodeClass<GTextTrailNode, GPathMovableNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_TEXT_TRAIL_NODE;
    static constexpr char CLASS_NAME[] = "GTextTrailNode";

    GTextTrailNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GTextTrailNode() override;

    void render(RenderList& renderList) override;
    // Never plays direction states.
    void onMoveDirectionChanged(const core::vector2df& direction) override {}
    bool update(u32 elapsedMs) override;

    // -1 while it still moves, else the ms left before it leaves.
    s32 getDieTimer() const { return dieTimer; }

private:
    s32 dieTimer = -1;
};

} // namespace game
