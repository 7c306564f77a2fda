// The level's path-following ambient movers
//   - pedestrian
//   - bird
//   - text trail

#include "game/nodes/GAmbientPathMovers.h"

#include "game/nodes/AmbientSupport.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/RandomGenerator.h"

namespace game {

namespace {

// A straight path point without spread, at depth y and full scale.
PathPoint flatPoint(const core::vector2df& position)
{
    PathPoint point;
    point.x = position.X;
    point.y = position.Y;
    // Depth follows y, which grows downwards, so a mover lower on the screen gets the greater
    // depth.
    point.z = position.Y;
    return point;
}

// Draws one duration in ms from a range held as X = minimum, Y = maximum.
s32 drawTime(const core::vector2df& range)
{
    return truncToS32(ambientRandom()->randomFloatRange(range.X, range.Y));
}

} // namespace

// ---- Pedestrian ---------------------------------------------------------------

GPedestrianNode::GPedestrianNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GPedestrianNode::~GPedestrianNode()
{
    // Detaches the update face, so that the timer manager cannot call a node that no longer
    // exists.
    setTimerManager(nullptr);
}

void GPedestrianNode::onLoaded()
{
    GPathMovableNode::onLoaded();
    body = RefPtr<BaseNode>::share(findChild(ambientNames().body, 1));
}

// Takes over only the settings here. Mode and timers are left alone, so a copy draws its own walk
// at its first render. A source of another kind gives just what the base class copies.
void GPedestrianNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    GPathMovableNode::copyFrom(source, sceneManager);
    if (GPedestrianNode* other = nodeCast<GPedestrianNode>(source)) {
        walkTimeRange = other->walkTimeRange;
        standTimeRange = other->standTimeRange;
        lookTimeRange = other->lookTimeRange;
    }
}

void GPedestrianNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    GPathMovableNode::onMoveDirectionChanged(direction);
}

void GPedestrianNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // The attached timer manager doubles as the mark that the walk has begun: later renders only
    // draw and never pick a second footpath.
    if (getTimerManager())
        return;
    BaseNode* level = getParent();
    // Starts at the parent and climbs two more steps, to the third ancestor. A shorter chain ends
    // in null, and the pedestrian then gets no footpath.
    for (u32 i = 1; level && i < 3; ++i)
        level = level->getParent();
    ILevelPathsOwner* owner =
        level && level->isKindOf(GCI_GAME_LEVEL_SCENE) ? dynamic_cast<ILevelPathsOwner*>(level) : nullptr;
    GLevelPaths* paths = owner ? owner->getLevelPaths() : nullptr;
    GLevelPath* path = paths ? paths->getRandomPedestrianPath() : nullptr;
    if (path && path->getPoints().size() > 1) {
        RandomGenerator* random = ambientRandom();
        setSpeed(random->randomFloatRange(10.f, 20.f));
        const core::array<PathPoint>& source = path->getPoints();
        const u32 count = source.size();
        // Only a flagged path may be walked backwards, and then on half of the draws. Without the
        // flag no random number is used up here.
        const bool reversed = path->getBFlag() && (random->nextFast() & 1u) == 0;
        // The walker gets its own scattered copy, so pedestrians sharing a footpath take different
        // lines and the level's points stay as they are. Reversed with 4 points, the source is
        // read in the order 3, 2, 1, 0.
        core::array<PathPoint> points;
        points.reallocate(count);
        for (u32 i = 0; i < count; ++i) {
            // The spread is drawn once per point, in walking order.
            const core::vector2df at = getSpreadPathPoint(source, reversed ? count - 1 - i : i);
            points.push_back(flatPoint(at));
        }
        setPath(points, -1, false, false);
        mode = EPM_WALKING;
        modeTimer = drawTime(walkTimeRange);
    }
    // Attached even when no footpath was found. The mode then stays EPM_NOT_STARTED, and update
    // only counts the timer down without moving the node.
    setTimerManager(getSceneTimerManager());
}

bool GPedestrianNode::update(u32 elapsedMs)
{
    // Leaving the parent may release the last reference but this one.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    const s32 elapsed = truncToS32(elapsedMs);
    modeTimer = truncToS32(f64(modeTimer) - elapsed);
    if (mode == EPM_WALKING) {
        if (modeTimer > 0) {
            moveAlongPath(elapsedMs);
            // Fewer than two points leave no segment to walk, which means the end of the footpath
            // is reached.
            if (getRemainingPointCount() < 2) {
                if (body)
                    body->stopStateAnimators(false);
                setParent(nullptr);
                return false;
            }
        } else {
            // The update in which the walk runs out does not move the node, and its overshoot is
            // dropped: with 20 ms left and 30 elapsed, the timer is at -10 and is replaced by a
            // fresh standing time.
            modeTimer = drawTime(standTimeRange);
            mode = EPM_STANDING;
            // From zero, the next standing update falls below zero, so the first look round comes
            // at once instead of after a drawn wait.
            lookTimer = 0;
        }
    } else if (mode == EPM_STANDING) {
        if (modeTimer <= 0) {
            modeTimer = drawTime(walkTimeRange);
            mode = EPM_WALKING;
            if (getRemainingPointCount() >= 2) {
                // Looking round stopped the walk's animations.
                replayMoveStates();
                onMoveDirectionChanged(getSegmentDirection());
            }
        } else {
            lookTimer = truncToS32(f64(lookTimer) - elapsed);
            if (lookTimer < 0) {
                lookTimer = drawTime(lookTimeRange);
                if (body) {
                    // The mask keeps the index within 0 to 7, one of eight directions.
                    body->playStateAnimator(ambientNames().directions[ambientRandom()->nextFast() & 7u]);
                    body->stopStateAnimators(false);
                }
            }
        }
    }
    return true;
}

// ---- Bird ------------------------------------------------------------------------

GBirdNode::GBirdNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GBirdNode::~GBirdNode()
{
    setTimerManager(nullptr);
}

void GBirdNode::onLoaded()
{
    GPathMovableNode::onLoaded();
    body = RefPtr<BaseNode>::share(findChild(ambientNames().body, 1));
}

void GBirdNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    GPathMovableNode::onMoveDirectionChanged(direction);
}

// The edges lie outside the 1134 x 650 screen, 110 pixels beyond its sides and 10 beyond top and
// bottom (1134 + 110 = 1244, 650 + 10 = 660), so birds appear and leave out of sight. Only the low
// two bits of side count: 5 means 1, the right edge.
core::vector2df GBirdNode::edgePoint(u32 side)
{
    RandomGenerator* random = ambientRandom();
    switch (side & 3u) {
    case 0:
        return core::vector2df(random->randomFloatRange(-110.f, 1244.f), -10.f);
    case 1:
        return core::vector2df(1244.f, random->randomFloatRange(-10.f, 660.f));
    case 2:
        return core::vector2df(random->randomFloatRange(-110.f, 1244.f), 660.f);
    default:
        return core::vector2df(-110.f, random->randomFloatRange(-10.f, 660.f));
    }
}

void GBirdNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (getTimerManager())
        return;
    RandomGenerator* random = ambientRandom();
    const u32 side1 = random->nextFast() & 3u;
    u32 side2 = random->nextFast() & 3u;
    // Equal draws move on to the next edge, wrapping from 3 to 0, so a bird never flies along a
    // single edge.
    if (side2 == side1)
        side2 = (side2 + 1) % 4;
    const core::vector2df start = edgePoint(side1);
    const core::vector2df end = edgePoint(side2);
    core::array<PathPoint> points;
    points.reallocate(2);
    points.push_back(flatPoint(start));
    points.push_back(flatPoint(end));
    setSpeed(25.f + 10.f * random->randomFloat());
    setPath(points, -1, false, false);
    setTimerManager(getSceneTimerManager());
}

bool GBirdNode::update(u32 elapsedMs)
{
    // Keeps the bird alive after setParent(nullptr), which may drop the last other reference.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    moveAlongPath(elapsedMs);
    if (getRemainingPointCount() < 2) {
        if (body)
            body->stopStateAnimators(false);
        setParent(nullptr);
        return false;
    }
    if (!body)
        return true;
    // The timer starts at 0, so a bird with a body reaches the flap on its first update.
    if (flapTimer > elapsedMs) {
        flapTimer -= elapsedMs;
        return true;
    }
    // An id of -1 means that no direction is set yet. The flap is then skipped, but the next wait
    // is drawn all the same.
    if (directionState.getId() != -1)
        body->playStateAnimator(ambientNames().flapOf(directionState));
    flapTimer = static_cast<u32>(truncToS32(ambientRandom()->randomFloatRange(4000.f, 6000.f) + f64(flapTimer)));
    return true;
}

// ---- Text trail ----------------------------------------------------------------

GTextTrailNode::GTextTrailNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 10;
}

GTextTrailNode::~GTextTrailNode()
{
    setTimerManager(nullptr);
}

void GTextTrailNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (getTimerManager())
        return;
    setTimerManager(getSceneTimerManager());
    setState(ambientNames().start);
    playStateAnimator(ambientNames().start);
}

bool GTextTrailNode::update(u32 elapsedMs)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // -1 marks the moving phase. A trail without a path has fewer than two points from the start,
    // so it begins to die on its first update.
    if (dieTimer == -1) {
        moveAlongPath(elapsedMs);
        const core::vector3df& at = getPosition();
        // Set after every move, so that the depth from the path does not last. 3000 is far above
        // the 660 a bird's points reach at most.
        setPosition(core::vector3df(at.X, at.Y, 3000.f));
        if (getRemainingPointCount() < 2) {
            setState(ambientNames().die);
            dieTimer = 2000;
        }
    } else if (dieTimer > 0) {
        // While dying the trail no longer moves. At 10 ms per update, the 2000 ms last 200
        // updates.
        dieTimer = truncToS32(f64(dieTimer) - elapsedMs);
        if (dieTimer <= 0) {
            setParent(nullptr);
            return false;
        }
    }
    return true;
}

} // namespace game
