#pragma once
// GPathMovableNode: a node that moves itself along a polyline of path
// points. Each point carries a depth and a perspective scale as well as its
// position, so the node changes its drawing depth (Position z) and its size
// (Scale) as it travels, and travels more slowly where it is drawn smaller:
// it covers scale x speed pixels per second.
//
// For every segment it enters the node calls onMoveDirectionChanged, whose
// base version plays one of eight direction states ("Right", "RightUp",
// "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown") when the heading
// turns into another one (or another state was set since it was played);
// each step sets a size state ("Down1" to "Down6" when heading down, "Up1"
// to "Up6" otherwise; 1 at full size, 6 below a sixth of it) unless it is
// the state set last, so that neither restarts its animations while it
// lasts. setPath plays
// "Start"; at the end of a path the node plays "Stop" and sends its parent
// a CEventStateFinished carrying the finish value in its state field. A
// looping path runs from its end point straight back to its start and
// never ends; one whose points all lie in one place keeps the node there.
//
// The node has no timer of its own: its owner calls moveAlongPath with the
// elapsed milliseconds (the subclasses do it from their own update faces).
// Defaults: speed 100 pixels per second at scale 1, finish value -1, no
// path. Copies and clones take BaseNode's fields only: they start without a
// path and with the default speed. Class name "GPathMovableNode", type id
// 2042. Main thread only.
//
// A node may register with the level's traffic (setCarSpawner), which then
// reads its position and may change its speed; the node holds a reference
// to the spawner and leaves it when it registers elsewhere or is destroyed.

#include "game/nodes/ICarSpawner.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/scene/BaseNode.h"

namespace game {

class GPathMovableNode : public NodeClass<GPathMovableNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = 2042;
    static constexpr char CLASS_NAME[] = "GPathMovableNode";

    GPathMovableNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GPathMovableNode() override;

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    // Lays out a path and puts the node on its first point: from the first
    // given point to the last, or the other way with backwards. Fewer than
    // two points leave the node as it was.
    void setPath(const core::array<PathPoint>& points, s32 finishValue, bool backwards, bool loop);
    // Advances the node; nothing once the path is finished.
    void moveAlongPath(u32 elapsedMs);
    // Called with the vector from the point being left to the point being
    // approached, once for every segment entered (also the first).
    virtual void onMoveDirectionChanged(const core::vector2df& direction);
    // Remembers the state for the size and direction states' checks.
    void setState(NameId state, StateFallback fallback = nullptr) override;

    // Leaves the spawner it is registered with (if any), then registers
    // with spawner (may be null) as a task vehicle or not.
    void setCarSpawner(ICarSpawner* spawner, bool taskVehicle);
    ICarSpawner* getCarSpawner() const { return carSpawner.get(); }

    f32 getSpeed() const { return speed; }
    void setSpeed(f32 pixelsPerSecond) { speed = pixelsPerSecond; }
    s32 getFinishValue() const { return finishValue; }
    // Two while the node is on its last segment, fewer once it arrived.
    u32 getRemainingPointCount() const { return remainingPath.size(); }
    // The (x, y) of the current segment, from the point being left to the
    // one approached; zero once the node arrived.
    core::vector2df getSegmentDirection() const;
    bool hasPath() const { return !fullPath.empty(); }
    bool isLooping() const { return loop; }
    // The distance travelled from the point being left.
    f32 getProgress() const { return progress; }
    void setProgress(f32 distance) { progress = distance; }
    // The direction state chosen last; empty for none.
    NameId getDirectionState() const { return directionState; }

protected:
    // The next direction and size states are played even when unchanged:
    // for an owner that took their look away by other means.
    void replayMoveStates();

    NameId directionState;

private:
    // Segment from the point being left (the last element of the remaining
    // path) to the one before it.
    struct Segment {
        core::vector3df start;
        core::vector3df delta;
        f32 startScale;
        f32 scaleChange;
        f32 length;
    };
    Segment currentSegment() const;
    // The current segment and its unit direction, worked out again only
    // when the remaining path changed.
    const Segment& knownSegment();
    // One lap of a looping path: the path and the way back to its start.
    f32 loopLength() const;
    void finishPath();
    static bool isSizeState(NameId state);

    RefPtr<ICarSpawner> carSpawner;
    f32 speed = 100.f;
    s32 finishValue = -1;
    // Both paths are stored last point first: the point being left is the
    // last element, the point being approached the one before it.
    core::array<PathPoint> remainingPath;
    core::array<PathPoint> fullPath;
    Segment cachedSegment{};
    core::vector3df segmentDirection;
    bool segmentKnown = false;
    bool loop = false;
    f32 progress = 0.f;
    // The state given to setState last, and whether the direction state
    // has been played since another state was set.
    NameId lastSetState;
    bool directionShown = false;
};

// The direction state of a heading (y grows downwards; angles count
// counter-clockwise on screen from the right): "Right" below 15 degrees
// and from 345, "RightUp" to 75, "Up" to 105 and so on in 60 and 30 degree
// sectors; empty for an angle of exactly 360.
NameId getDirectionStateId(const core::vector2df& direction);

// The position of the point at index moved sideways, to the right of the
// direction of travel, by a random amount in [-d1, d2); the point itself
// when it has no spread.
core::vector2df getSpreadPathPoint(const core::array<PathPoint>& points, u32 index);

} // namespace game
