// GPathMovableNode
//   - state names
//   - identity and copying
//   - laying out and following a path
//   - direction states and spread points

#include "game/nodes/GPathMovableNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"

#include <cmath>

namespace game {

namespace {

// The state names a moving node plays, kept together because moveAlongPath compares against them
// on each step.
struct PathStates {
    const NameId start{"Start"};
    const NameId stop{"Stop"};
    const NameId down{"Down"};
    // The sectors of getDirectionStateId: the upper bound of each, in
    // degrees, and its state.
    struct Sector {
        f32 below;
        NameId state;
    };
    // The bounds must stay in rising order, since getDirectionStateId takes the first one above
    // the angle. "Right" stands at both ends because its sector spans angle zero: 350 degrees
    // passes 345 and falls under 360.
    const Sector sectors[9] = {
        {15.f, NameId("Right")},    {75.f, NameId("RightUp")},   {105.f, NameId("Up")},
        {165.f, NameId("LeftUp")},  {195.f, NameId("Left")},     {255.f, NameId("LeftDown")},
        {285.f, NameId("Down")},    {345.f, NameId("RightDown")}, {360.f, NameId("Right")},
    };
    // "Down1" ... "Down6" and "Up1" ... "Up6", by the digit less one.
    NameId downSizes[6];
    NameId upSizes[6];

    PathStates()
    {
        for (s32 i = 0; i < 6; ++i) {
            const char digit[2] = {char('1' + i), 0};
            downSizes[i] = NameId(core::stringc("Down") + digit);
            upSizes[i] = NameId(core::stringc("Up") + digit);
        }
    }
};

const PathStates& states()
{
    static const PathStates names;
    return names;
}

// Swaps points from both ends inwards; with an odd count the middle one stays, and none or one is
// left as it is.
void reversePoints(core::array<PathPoint>& points)
{
    const u32 n = points.size();
    for (u32 i = 0; i < n / 2; ++i) {
        const PathPoint swap = points[i];
        points[i] = points[n - 1 - i];
        points[n - 1 - i] = swap;
    }
}

} // namespace

// ---- Identity and copying --------------------------------------------------

GPathMovableNode::GPathMovableNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GPathMovableNode::~GPathMovableNode()
{
    // The spawner is told while the reference is still held; the member lets go of it only after
    // this body has run.
    if (carSpawner)
        carSpawner->removeCar(this);
}

void GPathMovableNode::setCarSpawner(ICarSpawner* spawner, bool taskVehicle)
{
    // Leaving comes before the reference is replaced, as that may be the last one to the old
    // spawner. Passing the same spawner again removes the node and adds it anew with the new
    // taskVehicle.
    if (carSpawner)
        carSpawner->removeCar(this);
    carSpawner = RefPtr<ICarSpawner>::share(spawner);
    if (carSpawner)
        carSpawner->addCar(this, taskVehicle);
}

void GPathMovableNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    // The spawner registration is not taken over either, so a copy has to be registered by itself.
    BaseNode::copyFrom(source, sceneManager);
}

// ---- Laying out and following a path ---------------------------------------

void GPathMovableNode::setPath(const core::array<PathPoint>& points, s32 finish, bool backwards, bool looping)
{
    if (points.size() < 2)
        return;
    finishValue = finish;
    fullPath = points;
    loop = looping;
    // Points are stored last first. A, B, C travelled forwards become C, B, A with A at the end as
    // the point being left; backwards, the given order already puts C there.
    if (!backwards)
        reversePoints(fullPath);
    progress = 0.f;
    remainingPath = fullPath;
    segmentKnown = false;

    const PathPoint& first = remainingPath.getLast();
    setScale(core::vector3df(first.s, first.s, 1.f));
    setPosition(core::vector3df(first.x, first.y, first.z));
    updateAbsoluteTransform();
    // "Start" goes before the heading: setting it clears directionShown, so the call below plays
    // the heading even when it equals that of the previous path.
    setState(states().start);
    const PathPoint& next = remainingPath[remainingPath.size() - 2];
    onMoveDirectionChanged(core::vector2df(next.x - first.x, next.y - first.y));
}

GPathMovableNode::Segment GPathMovableNode::currentSegment() const
{
    // Needs at least two remaining points, which the callers make sure of.
    const PathPoint& a = remainingPath[remainingPath.size() - 1];
    const PathPoint& b = remainingPath[remainingPath.size() - 2];
    Segment segment;
    segment.start = core::vector3df(a.x, a.y, a.z);
    segment.delta = core::vector3df(b.x - a.x, b.y - a.y, b.z - a.z);
    segment.startScale = a.s;
    segment.scaleChange = b.s - a.s;
    // The depth difference counts towards the length, so progress is measured in x, y and z
    // together, here as in loopLength.
    segment.length = segment.delta.getLength();
    return segment;
}

const GPathMovableNode::Segment& GPathMovableNode::knownSegment()
{
    // Whatever changes remainingPath has to clear segmentKnown, or the node would go on along the
    // old segment.
    if (!segmentKnown) {
        cachedSegment = currentSegment();
        segmentDirection = cachedSegment.delta;
        segmentDirection.normalize();
        segmentKnown = true;
    }
    return cachedSegment;
}

void GPathMovableNode::moveAlongPath(u32 elapsedMs)
{
    if (remainingPath.size() < 2)
        return;
    // Holds the node until this returns, since state changes, the direction handler or the finish
    // event may make others drop their references to it.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    Segment segment = knownSegment();
    // Distance beyond a segment carries over to the next: with progress 130 and segments of 50 and
    // 100, the first is used up and the node stands 80 into the second. Segments of no length are
    // passed at once.
    while (segment.length <= progress) {
        progress -= segment.length;
        remainingPath.erase(remainingPath.size() - 1);
        segmentKnown = false;
        if (loop && remainingPath.size() <= 1) {
            remainingPath = fullPath;
            // fullPath[0] is the end point of the path. Appending it makes it the point being left
            // again, so the next segment runs from the end back to the start.
            remainingPath.push_back(fullPath[0]);
            // A loop of no length has nowhere to go; whole laps are skipped,
            // so that a long step on a short loop (or one f32 cannot take
            // apart segment by segment) ends.
            const f32 lap = loopLength();
            if (!(lap > 0.f)) {
                progress = 0.f;
                return;
            }
            // With a lap of 40 and a progress of 130, three laps are dropped and 10 remains.
            if (progress >= lap)
                progress = std::fmod(progress, lap);
        }
        if (remainingPath.size() <= 1) {
            finishPath();
            return;
        }
        segment = currentSegment();
        onMoveDirectionChanged(core::vector2df(segment.delta.X, segment.delta.Y));
        // The direction handler may have laid out another path.
        if (remainingPath.size() < 2)
            return;
        // Read again because the handler may have called setPath; this also brings
        // segmentDirection up to date for the position below.
        segment = knownSegment();
    }

    setPosition(segment.start + segmentDirection * progress);
    // The loop above ended with length greater than progress, so from a progress of 0 up the
    // division never meets a zero length.
    f32 scale = segment.startScale + segment.scaleChange * progress / segment.length;
    // The lower limit also keeps the step below from shrinking to nothing where a point has scale
    // 0, which would leave the node stuck.
    scale = core::clamp(scale, 0.01f, 1.f);
    setScale(core::vector3df(scale, scale, 1.f));
    // Added after placing the node, so this distance shows at the next call. At scale 0.5, speed
    // 100 and 40 ms it is 2.
    progress += scale * speed * static_cast<f32>(elapsedMs) * 0.001f;

    // Scale 1 gives 0, raised to 1; 0.5 gives 3; 0.1 gives 6.
    s32 size = 6 - static_cast<s32>(scale * 6.f);
    size = core::clamp(size, 1, 6);
    const PathStates& names = states();
    const NameId sizeState = directionState == names.down ? names.downSizes[size - 1] : names.upSizes[size - 1];
    // Played again only when another state came in between: playing it
    // anew would restart its animations.
    if (sizeState != lastSetState)
        setState(sizeState);
}

f32 GPathMovableNode::loopLength() const
{
    const u32 n = fullPath.size();
    f32 length = 0.f;
    for (u32 i = 0; i < n; ++i) {
        const PathPoint& a = fullPath[i];
        // The modulo pairs the last element with the first, which adds the way back to the start.
        const PathPoint& b = fullPath[(i + 1) % n];
        length += core::vector3df(b.x - a.x, b.y - a.y, b.z - a.z).getLength();
    }
    return length;
}

void GPathMovableNode::finishPath()
{
    const PathPoint& end = remainingPath.getLast();
    setPosition(core::vector3df(end.x, end.y, end.z));
    setState(states().stop);
    // Sent last, with position and state already final, because the parent may answer by laying
    // out a new path; moveAlongPath touches nothing after this returns.
    sendStateEventToParent(EET_NODE_STATE_FINISHED, NameId::fromId(finishValue));
}

// ---- Direction states and spread points ------------------------------------

void GPathMovableNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    const NameId heading = getDirectionStateId(direction);
    const bool turned = heading != directionState || !directionShown;
    // Stored before setState, which compares against it and would otherwise take the new heading
    // for a foreign state.
    directionState = heading;
    if (!turned || heading.getId() == -1)
        return;
    setState(heading);
    directionShown = true;
}

void GPathMovableNode::setState(NameId state, StateFallback fallback)
{
    // Any state but the heading's and the size states takes the heading's
    // look away; it is played again on the next segment.
    if (state != directionState && !isSizeState(state))
        directionShown = false;
    // Recorded before the base class acts, so that a further setState made during that call is the
    // one remembered.
    lastSetState = state;
    BaseNode::setState(state, fallback);
}

// Clearing lastSetState brings the size state back at the next step; the heading waits until the
// next segment is entered.
void GPathMovableNode::replayMoveStates()
{
    directionShown = false;
    lastSetState = NameId();
}

bool GPathMovableNode::isSizeState(NameId state)
{
    const PathStates& names = states();
    for (s32 i = 0; i < 6; ++i) {
        if (state == names.downSizes[i] || state == names.upSizes[i])
            return true;
    }
    return false;
}

core::vector2df GPathMovableNode::getSegmentDirection() const
{
    const u32 count = remainingPath.size();
    if (count < 2)
        return core::vector2df(0.f, 0.f);
    const PathPoint& from = remainingPath[count - 1];
    const PathPoint& to = remainingPath[count - 2];
    return core::vector2df(to.x - from.x, to.y - from.y);
}

NameId getDirectionStateId(const core::vector2df& direction)
{
    // Y is negated because it grows downwards. (1, -1) gives 45 degrees, "RightUp"; (0, 1) gives
    // -90, turned into 270 below, "Down". A zero vector gives 0, "Right".
    f32 angle = std::atan2(-direction.Y, direction.X);
    if (angle < 0.f)
        angle += 6.2831855f;
    angle = core::clamp(angle * 57.29578f, 0.f, 360.f);
    for (const PathStates::Sector& sector : states().sectors) {
        if (sector.below > angle)
            return sector.state;
    }
    return NameId();
}

// The index must be valid, and the points must be in order of travel, or the two sides swap. Inner
// points take their direction from both neighbours, which evens out the corner; the ends use their
// single segment.
core::vector2df getSpreadPathPoint(const core::array<PathPoint>& points, u32 index)
{
    const PathPoint& point = points[index];
    core::vector2df result(point.x, point.y);
    if (point.d1 == 0.f && point.d2 == 0.f)
        return result;
    core::vector2df tangent;
    if (points.size() < 2)
        tangent = core::vector2df();
    else if (index == 0)
        tangent = core::vector2df(points[1].x - points[0].x, points[1].y - points[0].y);
    else if (index == points.size() - 1)
        tangent = core::vector2df(point.x - points[index - 1].x, point.y - points[index - 1].y);
    else
        tangent = core::vector2df(points[index + 1].x - points[index - 1].x, points[index + 1].y - points[index - 1].y);
    // A quarter turn of the tangent: travel to the right, (1, 0), gives (0, 1), which is down on
    // screen. Positive offsets, up to d2, go that way and negative ones, down to -d1, the other.
    core::vector2df normal(-tangent.Y, tangent.X);
    normal.normalize();
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    const f32 offset = random->randomFloatRange(-point.d1, point.d2);
    return result + normal * offset;
}

} // namespace game
