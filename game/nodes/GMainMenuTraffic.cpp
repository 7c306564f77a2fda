// The main menu's traffic
//   - names and process-wide counts
//   - the common mover
//   - bicycle
//   - car
//   - cloud
//   - pedestrian

#include "game/nodes/GMainMenuTraffic.h"

#include "game/ui/GameClassIds.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"

#include <cmath>

namespace game {

namespace {

// The node, path group and state names used by the movers, built once and shared through names().
// Comparing and passing ready NameIds spares the updates from building them out of text.
struct TrafficNames {
    const NameId body{"Body"};
    const NameId bike{"Bike"};
    const NameId carPath{"Path"};
    const NameId clouds{"Clouds"};
    const NameId car5{"Car5"};
    const NameId up{"Up"};
    const NameId down{"Down"};
    const NameId upTaxi{"UpTaxi"};
    const NameId downTaxi{"DownTaxi"};
    const core::stringc initialVelocityRange{"InitialVelocityRange"};
    // "color1" ... "color6".
    NameId colors[6];
    // The bicycle's 25 sectors, from 0 degrees up; bounds 7.5, 22.5, ...
    // 352.5, then 360.
    NameId bikeSectors[25];

    TrafficNames()
    {
        for (s32 i = 0; i < 6; ++i) {
            // A one-character string with its terminator: i = 0 gives "1" and so "color1".
            const char digit[2] = {char('1' + i), 0};
            colors[i] = NameId(core::stringc("color") + digit);
        }
        // bikeDirectionState uses the sector number as index here. "Right" stands at both ends
        // because the sector around 0 degrees is split: index 0 covers 0 up to 7.5 degrees, index
        // 24 covers 352.5 and above.
        const char* const sectors[25] = {
            "Right",     "RightRightRightUp",   "RightRightUp",  "RightUp",       "RightUpUp",
            "RightUpUpUp", "Up",                "LeftUpUpUp",    "LeftUpUp",      "LeftUp",
            "LeftLeftUp",  "LeftLeftLeftUp",    "Left",          "LeftLeftDown",  "LeftLeftLeftDown",
            "LeftDown",    "LeftDownDown",      "LeftDownDownDown", "Down",       "RightDownDownDown",
            "RightDownDown", "RightDown",       "RightRightDown", "RightRightRightDown", "Right",
        };
        for (s32 i = 0; i < 25; ++i)
            bikeSectors[i] = NameId(sectors[i]);
    }
};

const TrafficNames& names()
{
    // Built at the first call, which loadProperties uses to fix the moment the names are interned.
    static const TrafficNames table;
    return table;
}

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

// Shared by the whole process and not reset when a menu is built again. The car count runs down to
// 0 as cars are started ahead, the cloud count runs up to CloudWarmUpLimit.
s32 carWarmUpCount = 40;
s32 cloudWarmUpCount = 0;

// Clouds started part-way along their paths in one run.
const s32 CloudWarmUpLimit = 12;

} // namespace

s32 getMainMenuCarWarmUpCount()
{
    return carWarmUpCount;
}

void setMainMenuCarWarmUpCount(s32 count)
{
    carWarmUpCount = count;
}

s32 getMainMenuCloudWarmUpCount()
{
    return cloudWarmUpCount;
}

// ---- The common mover -------------------------------------------------------

GMainMenuMover::GMainMenuMover(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager,
                               const core::vector2df& defaultRange)
    : GPathMovableNode(contentId, parent, sceneManager), initialVelocityRange(defaultRange)
{
    interval = 30;
}

GMainMenuMover::~GMainMenuMover()
{
    // Takes the node off its timer manager while it is being destroyed, so that no update is left
    // to reach it.
    setTimerManager(nullptr);
}

// Looks for the menu exactly levels steps up, the parent being step 1, so levels must match the
// depth at which the mover hangs in the scene. A shorter chain or an ancestor of another kind
// gives null. The dynamic_cast is needed because IMainMenuTraffic is reached from a BaseNode
// pointer.
IMainMenuTraffic* GMainMenuMover::findMenu(u32 levels) const
{
    BaseNode* ancestor = getParent();
    for (u32 i = 1; ancestor && i < levels; ++i)
        ancestor = ancestor->getParent();
    if (!ancestor || !ancestor->isKindOf(GCI_MAIN_MENU_SCENE))
        return nullptr;
    return dynamic_cast<IMainMenuTraffic*>(ancestor);
}

// Picks a random path from the menu's paths. A group with id -1, as a default NameId has, asks for
// a pedestrian path instead. Null when there is no menu, no path set or no usable path, so callers
// must check.
GLevelPath* GMainMenuMover::takePath(u32 levels, NameId group) const
{
    IMainMenuTraffic* menu = findMenu(levels);
    GLevelPaths* paths = menu ? menu->getTrafficPaths() : nullptr;
    if (!paths)
        return nullptr;
    GLevelPath* path = group.getId() == -1 ? paths->getRandomPedestrianPath() : paths->getRandomPath(group);
    // A path needs two points to have a segment to move along.
    return path && path->getPoints().size() > 1 ? path : nullptr;
}

void GMainMenuMover::attachUpdate()
{
    setTimerManager(getSceneTimerManager());
}

void GMainMenuMover::findBody()
{
    body = RefPtr<BaseNode>::share(findChild(names().body, 1));
}

// Leaves the scene. The local reference keeps the node alive through setParent, but it ends with
// this method, so a caller must not touch the node's members afterwards. The body's animators are
// stopped first, while the node is still in its place.
void GMainMenuMover::leave(bool stopBody)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (stopBody && body)
        body->stopStateAnimators(false);
    setParent(nullptr);
}

// Gives this mover its own variant of a shared path; the source points stay unchanged. Each point
// is computed from the original list, not from points already shifted, and its depth is set to the
// shifted y, so movers lower on the screen get a greater z.
core::array<PathPoint> GMainMenuMover::spreadPoints(const core::array<PathPoint>& points)
{
    core::array<PathPoint> result;
    result.reallocate(points.size());
    for (u32 i = 0; i < points.size(); ++i) {
        const core::vector2df position = getSpreadPathPoint(points, i);
        PathPoint point;
        point.x = position.X;
        point.y = position.Y;
        point.z = position.Y;
        result.push_back(point);
    }
    return result;
}

f32 GMainMenuMover::drawInitialVelocity() const
{
    return random()->randomFloatRange(initialVelocityRange.X, initialVelocityRange.Y);
}

// Builds the table for a class whose range is a saved property. The compared value is given here
// separately from the range that the constructor sets.
PropertyTable GMainMenuMover::rangePropertyTable(const core::vector2df& compared)
{
    // Copied by the class: only between movers of one class.
    return PropertyTable::derivedFrom(GPathMovableNode::getClassPropertyTable())
        .add<&GMainMenuMover::setInitialVelocityRange, &GMainMenuMover::getInitialVelocityRange>(
            "InitialVelocityRange", compared)
        .copiedByClass();
}

void GMainMenuMover::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    GPathMovableNode::copyFrom(source, sceneManager);
    // The type ids must be equal, not merely related, which also makes the static_cast valid. A
    // mover of another class keeps its own range.
    if (source && source->getTypeId() == getTypeId())
        initialVelocityRange = static_cast<GMainMenuMover*>(source)->initialVelocityRange;
}

// The traffic's names, its state names among them, are interned as the
// first mover is read: saved scenes list a node's states in the order
// their names were first met.
void GMainMenuMover::loadProperties(Properties* properties)
{
    GPathMovableNode::loadProperties(properties);
    if (properties)
        names();
}

// ---- Bicycle ----------------------------------------------------------------

GMainMenuBikeNode::GMainMenuBikeNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager, core::vector2df(50.f, 50.f))
{
}

const PropertyTable& GMainMenuBikeNode::getClassPropertyTable()
{
    // Each class holds its table in a static of its own, built at the first call, since the
    // compared range differs between the classes.
    static const PropertyTable table = rangePropertyTable(core::vector2df(15.f, 15.f));
    return table;
}

void GMainMenuBikeNode::onLoaded()
{
    GPathMovableNode::onLoaded();
    findBody();
}

void GMainMenuBikeNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // A mover that is attached or already has a path has been started; without this test each
    // render would draw a new path.
    if (isUpdateAttached() || hasPath())
        return;
    if (GLevelPath* path = takePath(4, names().bike)) {
        baseSpeed = drawInitialVelocity();
        setSpeed(baseSpeed);
        setPath(spreadPoints(path->getPoints()), -1, false, true);
        // Moves the bicycle 1 to 5 seconds along its path at once, so that bicycles do not all
        // appear at the very first point.
        moveAlongPath(static_cast<u32>(random()->randomInt(1000, 5000)));
    }
    // Attached even when no path was found: update then decides by the remaining points whether
    // the node stays.
    attachUpdate();
}

void GMainMenuBikeNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    // The turn starts from the direction of the segment just left, and adjustStep brings
    // shownDirection round to the new one bit by bit. At the first segment there is no former
    // direction, so the new one is shown at once.
    shownDirection = segmentDirection;
    segmentDirection = direction;
    if (shownDirection.X == 0.f && shownDirection.Y == 0.f) {
        shownDirection = direction;
        directionState = bikeDirectionState(direction);
        if (directionState.getId() != -1)
            setState(directionState);
    }
    // A level segment has no slope to divide by and keeps full speed. Otherwise the steeper the
    // segment, the lower the factor: direction (0.3, 0.6) gives the root of 0.5, about 0.71, and
    // (0.1, 0.9) gives 0.33, raised to 0.5 by the clamp. Components of opposite sign give 1.
    if (std::fabs(direction.Y) <= 0.000001f) {
        slopeFactor = 1.f;
    } else {
        const f32 quotient = direction.X / direction.Y;
        slopeFactor = quotient < 0.f ? 1.f : std::sqrt(quotient);
    }
    slopeFactor = core::clamp(slopeFactor, 0.5f, 1.f);
}

bool GMainMenuBikeNode::update(u32 elapsedMs)
{
    moveAlongPath(elapsedMs);
    // Fewer than two points left means no segment remains, and the bicycle leaves.
    if (getRemainingPointCount() >= 2) {
        adjustStep();
        return true;
    }
    leave(true);
    return true;
}

void GMainMenuBikeNode::adjustStep()
{
    // The size follows the height on the screen: y = 728 gives 0.8, anything up to 722.75 gives
    // 0.65 and from 735 on it is 1. The speed falls with the cube of it, 0.512 at scale 0.8, but
    // stays at least 1 so that the bicycle cannot come to a stop.
    const f32 s = core::clamp((getPosition().Y - 700.f) / 35.f, 0.65f, 1.f);
    setScale(core::vector3df(s, s, 1.f));
    setSpeed(core::max_(s * s * s * slopeFactor * baseSpeed, 1.f));
    if (shownDirection == segmentDirection)
        return;
    // The difference is brought into -180 to 180 so that the turn takes the short way round: from
    // 10 to 350 degrees is -20, not 340.
    f64 diff = segmentDirection.getAngle() - shownDirection.getAngle();
    if (diff > 180.0)
        diff -= 360.0;
    else if (diff < -180.0)
        diff += 360.0;
    // The last few degrees are jumped. Steps of 10 would otherwise swing back and forth around the
    // target, a difference of 4 becoming -6 and then 4 again.
    if (std::fabs(diff) < 7.0)
        shownDirection = segmentDirection;
    else
        rotateByDegrees(shownDirection, diff > 0.0 ? -10 : 10);
    // The state is chosen from a copy turned by 10 degrees, so that the offset does not build up
    // in shownDirection.
    core::vector2df turned = shownDirection;
    rotateByDegrees(turned, 10);
    directionState = bikeDirectionState(turned);
    if (directionState.getId() != -1)
        setState(directionState);
}

// Maps a screen direction to one of the 25 sector states. y is negated because it grows downwards
// on the screen, so angles run from right over up. Direction (1, -1) is 45 degrees, and (45 + 7.5)
// / 15 cuts to sector 3, "RightUp".
NameId bikeDirectionState(const core::vector2df& direction)
{
    f32 angle = std::atan2(-direction.Y, direction.X) * 57.29578f;
    if (angle < 0.f)
        angle += 360.f;
    angle = core::clamp(angle, 0.f, 360.f);
    // A tiny negative angle plus 360 can round to exactly 360 in f32. The empty name is returned
    // then; callers test for id -1 and keep the state they have.
    if (angle >= 360.f)
        return NameId();
    if (angle >= 352.5f)
        return names().bikeSectors[24];
    const s32 sector = static_cast<s32>((angle + 7.5f) / 15.f);
    return names().bikeSectors[core::clamp(sector, 0, 24)];
}

// ---- Car ----------------------------------------------------------------------

GMainMenuCarNode::GMainMenuCarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager, core::vector2df(130.f, 180.f))
{
}

const PropertyTable& GMainMenuCarNode::getClassPropertyTable()
{
    static const PropertyTable table = rangePropertyTable(core::vector2df(15.f, 15.f));
    return table;
}

void GMainMenuCarNode::onLoaded()
{
    GPathMovableNode::onLoaded();
    BaseNode* found = findChild(names().body, 1);
    if (found) {
        // The car starts at size 0 with its body hidden; adjustStep shows the body once the car
        // has grown past 0.1.
        setScale(core::vector3df(0.f, 0.f, 0.f));
        found->setVisible(false);
    }
    // Cars get one of the six colour states. The one named "Car5" gets none and instead draws
    // whether it runs as a taxi, which a draw of 0 to 2 denies.
    if (getName() != names().car5)
        setState(names().colors[random()->randomInt(1, 6) - 1]);
    else
        taxi = random()->randomInt(0, 10) > 2;
    body = RefPtr<BaseNode>::share(found);
}

void GMainMenuCarNode::render(RenderList& renderList)
{
    // Started before the base renders, so that a car moved ahead is rendered at its new place in
    // this same frame.
    start();
    BaseNode::render(renderList);
}

void GMainMenuCarNode::start()
{
    if (isUpdateAttached() || hasPath())
        return;
    if (GLevelPath* path = takePath(5, names().carPath)) {
        drawnSpeed = drawInitialVelocity();
        setPath(path->getPoints(), -1, false, false);
        if (carWarmUpCount > 0) {
            // Spreads the first cars along the roads as if traffic had been running. The time
            // grows with the square of the count: 40 gives 48000 ms, 39 gives 45630 and 1 gives
            // 30. Each car uses up one count, and at 0 cars start at the beginning of their path.
            moveAlongPath(static_cast<u32>(carWarmUpCount * carWarmUpCount * 30));
            --carWarmUpCount;
            moveAlongPath(0);
            // Set back to 0 after the moves, so the car starts from size 0 wherever it was put.
            setScale(core::vector3df(0.f, 0.f, 0.f));
        }
    }
    attachUpdate();
}

void GMainMenuCarNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    // Just noted here, since the state to show also depends on taxi; adjustStep combines the two.
    // A level direction counts as down.
    directionState = direction.Y < 0.f ? names().up : names().down;
}

bool GMainMenuCarNode::update(u32 elapsedMs)
{
    moveAlongPath(elapsedMs);
    // The scale is read after the move and sets the push below: 0.3 adds 0.27 to the progress, 0.5
    // adds 1.5.
    const f32 s = getScale().X;
    // An extra push per update, whatever the time, that hurries the small
    // far-away cars less than the near ones.
    setProgress(getProgress() + s * s * (s < 0.35f ? 3.f : 6.f));
    // Returns right after leave, because adjustStep would work on a node that may be gone.
    if (getRemainingPointCount() < 2) {
        leave(true);
        return true;
    }
    adjustStep();
    return true;
}

void GMainMenuCarNode::adjustStep()
{
    const TrafficNames& n = names();
    if (directionState == n.down)
        setState(taxi ? n.downTaxi : n.down);
    else
        setState(taxi ? n.upTaxi : n.up);
    const f32 s = getScale().X;
    // The body is shown in one update and the alpha is handled in others, as the two branches
    // exclude each other.
    if (s > 0.1f && body && !body->isVisible()) {
        body->setVisible(true);
    } else if (s < 0.3f) {
        video::SColor tint = getTintColor();
        // Fades a small car in with its size: scale 0.15 gives alpha 127. The test above keeps s
        // below 0.3, so the result does not exceed 255.
        tint.setAlpha(static_cast<u32>(255.f * s / 0.3f));
        setTintColor(tint);
    }
}

// ---- Cloud --------------------------------------------------------------------

GMainMenuCloudNode::GMainMenuCloudNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager, core::vector2df(5.f, 5.f))
{
}

// The range is stored, saved unless it is (5, 5), without a table entry.
void GMainMenuCloudNode::saveProperties(Properties* properties)
{
    GMainMenuMover::saveProperties(properties);
    if (properties && initialVelocityRange != core::vector2df(5.f, 5.f))
        properties->addVector2d(names().initialVelocityRange, initialVelocityRange);
}

void GMainMenuCloudNode::loadProperties(Properties* properties)
{
    GMainMenuMover::loadProperties(properties);
    if (properties)
        loadPropertyValue(properties, names().initialVelocityRange, initialVelocityRange);
}

void GMainMenuCloudNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (isUpdateAttached() || hasPath())
        return;
    if (GLevelPath* path = takePath(5, names().clouds)) {
        setPath(spreadPoints(path->getPoints()), -1, false, false);
        // Clouds higher on the screen go faster: the factor is 1 at y = 450, 2 at y = 330 and 0 at
        // y = 570. The clamp holds the product between 1 and 10, so a low cloud still moves.
        const f32 factor = (450.f - getPosition().Y) / 120.f + 1.f;
        baseSpeed = core::clamp(drawInitialVelocity() * factor, 1.f, 10.f);
        setSpeed(baseSpeed);
        if (cloudWarmUpCount < CloudWarmUpLimit) {
            // The first clouds of the process start 10 to 120 seconds along their path, so the sky
            // is not empty at the outset. Later ones begin at the first point.
            moveAlongPath(static_cast<u32>(random()->randomInt(10000, 120000)));
            ++cloudWarmUpCount;
        }
    }
    attachUpdate();
}

bool GMainMenuCloudNode::update(u32 elapsedMs)
{
    moveAlongPath(elapsedMs);
    // The cloud does not look up a body, so there are no body animators to stop.
    if (getRemainingPointCount() < 2)
        leave(false);
    return true;
}

// ---- Pedestrian ---------------------------------------------------------------

GMainMenuPedestrianNode::GMainMenuPedestrianNode(const ContentId& contentId, BaseNode* parent,
                                                 SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager, core::vector2df(2.f, 3.f))
{
}

const PropertyTable& GMainMenuPedestrianNode::getClassPropertyTable()
{
    static const PropertyTable table = rangePropertyTable(core::vector2df(5.f, 10.f));
    return table;
}

void GMainMenuPedestrianNode::onLoaded()
{
    GPathMovableNode::onLoaded();
    findBody();
    // Tried as soon as the node is loaded. render tries again, which does nothing once a path is
    // set or the update is attached.
    start();
}

void GMainMenuPedestrianNode::render(RenderList& renderList)
{
    start();
    BaseNode::render(renderList);
}

void GMainMenuPedestrianNode::start()
{
    if (isUpdateAttached() || hasPath())
        return;
    if (GLevelPath* path = takePath(5, NameId())) {
        drawnSpeed = drawInitialVelocity();
        const core::array<PathPoint>& source = path->getPoints();
        // Paths with the flag set are walked backwards about half the time; the others keep their
        // order.
        const bool reversed = path->getBFlag() && random()->nextFast() % 2 == 0;
        core::array<PathPoint> ordered;
        ordered.reallocate(source.size());
        // With 4 points, a reversed walk reads indices 3, 2, 1, 0.
        for (u32 i = 0; i < source.size(); ++i)
            ordered.push_back(source[reversed ? source.size() - 1 - i : i]);
        core::array<PathPoint> points;
        points.reallocate(ordered.size());
        for (u32 i = 0; i < ordered.size(); ++i) {
            // The spread is worked out on the list in walking order. Unlike spreadPoints, this
            // keeps the z and s of the path's own points.
            const core::vector2df position = getSpreadPathPoint(ordered, i);
            PathPoint point;
            point.x = position.X;
            point.y = position.Y;
            point.z = ordered[i].z;
            point.s = ordered[i].s;
            points.push_back(point);
        }
        setPath(points, -1, false, false);
        setSpeed(3.f);
        IMainMenuTraffic* menu = findMenu(5);
        // While the menu is pre-placing, the pedestrian is moved 50 to 150 seconds ahead, so that
        // people are already spread over the pavements. Those added at other times start at the
        // first point.
        if (menu && menu->isPrePlacingPedestrians()) {
            moveAlongPath(static_cast<u32>(random()->randomInt(50000, 150000)));
            moveAlongPath(0);
        }
    }
    attachUpdate();
}

void GMainMenuPedestrianNode::onMoveDirectionChanged(const core::vector2df& direction)
{
    directionState = direction.Y < 0.f ? names().up : names().down;
    // Pedestrians have one state per direction, so it can be set here at once, without waiting for
    // the next update as the car does.
    setState(directionState);
}

bool GMainMenuPedestrianNode::update(u32 elapsedMs)
{
    moveAlongPath(elapsedMs);
    // At the end of the path the pedestrian leaves with its body animators stopped; nothing after
    // this touches the node.
    if (getRemainingPointCount() < 2)
        leave(true);
    return true;
}

} // namespace game
