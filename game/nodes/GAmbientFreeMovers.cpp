// Movers without a path
//   - circling bird
//   - the life and fading of the balloon and the spiral
//   - balloon
//   - spiral

#include "game/nodes/GAmbientFreeMovers.h"

#include "game/nodes/AmbientSupport.h"
#include "game/nodes/GPathMovableNode.h"

#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/AnimatorItem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace game {

namespace {

const f32 DegreesToRadians = 0.017453292f;

// X is the lower and Y the upper end of the range.
f32 drawFrom(const core::vector2df& range)
{
    return ambientRandom()->randomFloatRange(range.X, range.Y);
}

u32 drawCircularFlapInterval()
{
    // The wait is 4000 ms plus a random share of 3000 ms; a draw of 0.5 gives 5500.
    return static_cast<u32>(truncToS32(4000.f + 3000.f * ambientRandom()->randomFloat()));
}

} // namespace

// ---- Circling bird --------------------------------------------------------------

GCircularBirdNode::GCircularBirdNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GCircularBirdNode::~GCircularBirdNode()
{
    templateBody.reset();
    // Leaves the timer manager so that it does not go on updating a node that is being destroyed.
    setTimerManager(nullptr);
}

const PropertyTable& GCircularBirdNode::getClassPropertyTable()
{
    // Copying sets the template through its setter, which looks it up.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GCircularBirdNode::setBirdTemplateID, &GCircularBirdNode::birdTemplateId>("BirdTemplateID", NameId())
            .add<&GCircularBirdNode::ellipse1>("Ellipse1Size", core::vector2df(0.f, 0.f))
            .add<&GCircularBirdNode::ellipse2>("Ellipse2Size", core::vector2df(0.f, 0.f))
            .add<&GCircularBirdNode::angularVelocity1>("AngularVelocity1", 0.f)
            .add<&GCircularBirdNode::angularVelocity2>("AngularVelocity2", 0.f);
    return table;
}

// Looks up the template's body and makes the node start afresh. The name is stored even when
// nothing is found, so the attach and template-change handlers can repeat the lookup with it.
void GCircularBirdNode::setBirdTemplateID(NameId templateName)
{
    templateBody.reset();
    birdTemplateId = templateName;
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    if (BaseNode* found = collection ? collection->getTemplate(templateName) : nullptr)
        templateBody = RefPtr<BaseNode>::share(found->findChild(ambientNames().body, 1));
    // Having no timer manager is the sign on which the next render replaces the bird with a clone
    // of the new body.
    setTimerManager(nullptr);
}

bool GCircularBirdNode::onAttached(CEventNodeAttached*)
{
    // The name may have been set while there was no scene manager to search, so the lookup is made
    // again now.
    setBirdTemplateID(birdTemplateId);
    return false;
}

bool GCircularBirdNode::onTemplatesChanged(CEventTemplatesChanged*)
{
    setBirdTemplateID(birdTemplateId);
    return false;
}

// Adds the points of two ellipses, each with its own angle in degrees. With sizes (100, 50) and
// (20, 10), both angles at 0 give (120, 0), and angle1 at 90 with angle2 at 0 gives (20, 50).
core::vector3df GCircularBirdNode::birdPosition() const
{
    const f32 a1 = angle1 * DegreesToRadians;
    const f32 a2 = angle2 * DegreesToRadians;
    return core::vector3df(ellipse1.X * std::cos(a1) + ellipse2.X * std::cos(a2),
                           ellipse1.Y * std::sin(a1) + ellipse2.Y * std::sin(a2), 0.f);
}

void GCircularBirdNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // The timer manager doubles as the "already started" flag, so the setup below runs once per
    // start and not on every frame.
    if (getTimerManager() || !templateBody)
        return;
    if (bird) {
        // The local reference keeps the old bird alive while it is being detached, and the member
        // is already empty by then.
        RefPtr<BaseNode> old = std::move(bird);
        old->setParent(nullptr);
    }
    bird = RefPtr<BaseNode>::share(templateBody->clone(this, getSceneManager()));
    // No timer manager is set on this path, so the next render tries to clone again.
    if (!bird)
        return;
    bird->setUnlisted(true);
    RandomGenerator* random = ambientRandom();
    angle1 = 360.f * random->randomFloat();
    angle2 = 360.f * random->randomFloat();
    bird->setPosition(birdPosition());
    flapTimer = drawCircularFlapInterval();
    // Joined last, once the bird, its angles and the flap timer are ready for update to use.
    setTimerManager(getSceneTimerManager());
}

bool GCircularBirdNode::update(u32 elapsedMs)
{
    if (!bird)
        return false;
    // Holds a reference until the method returns, so that this node cannot be deleted midway if
    // the calls below lead to its release.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    const f32 step = f32(elapsedMs) * 0.001f;
    angle1 += angularVelocity1 * step;
    angle2 += angularVelocity2 * step;

    const f32 a2 = angle2 * DegreesToRadians;
    const f32 axes = ellipse2.X * ellipse2.Y;
    // The facing comes from the second angle alone, as the vector (-sin, cos) scaled by the
    // product of that ellipse's sizes. For sizes 20 and 10 at angle 0 it is (0, 200).
    const NameId state = getDirectionStateId(core::vector2df(-std::sin(a2) * axes, std::cos(a2) * axes));
    // Animations are switched only when the direction changes; playing the state on every tick
    // would keep restarting it.
    if (state != directionState) {
        directionState = state;
        Animator* current = bird->getCurrentStateAnimator();
        engine::Base* item = current ? current->getItem(0) : nullptr;
        if (item && item->isPlaying()) {
            // The flap goes on at the same point of its beat.
            const f32 time = std::trunc(item->getTime());
            bird->playStateAnimator(ambientNames().flapOf(state));
            Animator* flap = bird->getCurrentStateAnimator();
            if (engine::Base* first = flap ? flap->getItem(0) : nullptr)
                first->start(time, false);
        } else {
            bird->playStateAnimator(state);
        }
    }
    bird->setPosition(birdPosition());

    // The timer is unsigned, so it is reduced only when it is larger than the elapsed time;
    // otherwise the subtraction would wrap to a huge wait. A timer of 30 with 30 ms elapsed counts
    // as due.
    if (flapTimer > elapsedMs) {
        flapTimer -= elapsedMs;
    } else {
        // Until a direction has been set there is no flap to play, but the timer is still renewed.
        if (directionState.getId() != -1)
            bird->playStateAnimator(ambientNames().flapOf(directionState));
        flapTimer += drawCircularFlapInterval();
    }
    return true;
}

// ---- Life and fading ----------------------------------------------------------

GFadingMover::GFadingMover(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(contentId, parent, sceneManager)
{
    interval = 30;
}

GFadingMover::~GFadingMover()
{
    setTimerManager(nullptr);
}

// Counts the life down and fades the node over its last second. On false the node has left its
// parent, which may have held the last reference, so callers keep their own reference and return
// at once.
bool GFadingMover::liveAndFade(u32 elapsedMs)
{
    // The subtraction is made in f64 because a large unsigned elapsed time would not fit an s32.
    remainingLife = truncToS32(f64(remainingLife) - f64(elapsedMs));
    if (remainingLife <= 0) {
        setParent(nullptr);
        return false;
    }
    if (remainingLife < 1000) {
        video::SColor colour = getTintColor();
        // Alpha follows the remaining life, rounded to the nearest step: 500 ms gives 127.5 + 0.5,
        // so 128. At 1000 ms or more the tint is left as it was.
        colour.setAlpha(static_cast<u32>(std::floor(f32(remainingLife) / 1000.f * 255.f + 0.5f)));
        setTintColor(colour);
    }
    return true;
}

// ---- Balloon -------------------------------------------------------------------

GBaloonNode::GBaloonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

const PropertyTable& GBaloonNode::getClassPropertyTable()
{
    const core::vector2df none(0.f, 0.f);
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GBaloonNode::widthRange>("WidthRange", none)
                                           .add<&GBaloonNode::xVelocityRange>("XVelocityRange", none)
                                           .add<&GBaloonNode::yVelocityRange>("YVelocityRange", none)
                                           .add<&GBaloonNode::yAccelRange>("YAccelRange", none)
                                           .add<&GBaloonNode::yAccelTimeRange>("YAccelTimeRange", none)
                                           .add<&GBaloonNode::lifeTime>("LifeTime", 0);
    return table;
}

void GBaloonNode::onLoaded()
{
    BaseNode::onLoaded();
    start();
}

void GBaloonNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // Covers a balloon that was never started by onLoaded; for a running one start returns at
    // once.
    start();
}

void GBaloonNode::start()
{
    if (getTimerManager())
        return;
    RandomGenerator* random = ambientRandom();
    xVelocity = drawFrom(xVelocityRange);
    yVelocity = drawFrom(yVelocityRange);
    yAccel = drawFrom(yAccelRange);
    width = drawFrom(widthRange);
    remainingLife = lifeTime;
    const s32 accelTime = random->randomInt(truncToS32(yAccelTimeRange.X), truncToS32(yAccelTimeRange.Y));
    // Life counts down, so the acceleration phase is stored as the life left at its end. With a
    // lifeTime of 10000 and a draw of 3000 this is 7000, and update accelerates during the first
    // three seconds.
    accelEnd = truncToS32(f64(lifeTime) - f64(accelTime));
    startPoint = getPosition();
    // The lowest random bit decides whether the balloon sets off with the drawn horizontal
    // velocity or its opposite.
    if ((random->nextFast() & 1u) == 0)
        xVelocity = -xVelocity;
    setTimerManager(getSceneTimerManager());
}

bool GBaloonNode::update(u32 elapsedMs)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // This must come first: after a false the node is out of the scene and is not to be moved any
    // more.
    if (!liveAndFade(elapsedMs))
        return false;
    const f32 step = f32(elapsedMs) * 0.001f;
    core::vector3df at = getPosition();
    if (std::fabs(at.X - startPoint.X) >= width)
        xVelocity = -xVelocity;
    if (remainingLife > accelEnd)
        yVelocity += yAccel * step;
    at.X += xVelocity * step;
    at.Y += yVelocity * step;
    // Depth is mostly a matter of remaining life, which lowers Z by 10 per second; position and
    // vertical speed add small shifts. At (100, 200) with 5000 ms left and a yVelocity of -20, Z
    // is 0.03 + 50 - 2 = 48.03.
    at.Z = (at.X + at.Y) * 0.0001f + f32(remainingLife) * 0.01f + yVelocity * 0.1f;
    setPosition(at);
    return true;
}

// ---- Spiral ----------------------------------------------------------------------

GSpiralMovableNode::GSpiralMovableNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

const PropertyTable& GSpiralMovableNode::getClassPropertyTable()
{
    const core::vector2df none(0.f, 0.f);
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GSpiralMovableNode::rRange>("RRange", none)
                                           .add<&GSpiralMovableNode::rVelocityRange>("RVelocityRange", none)
                                           .add<&GSpiralMovableNode::rotVelocityRange>("RotVelocityRange", none)
                                           .add<&GSpiralMovableNode::angleRange>("AngleRange", none)
                                           .add<&GSpiralMovableNode::angleVelocityRange>("AngleVelocityRange", none)
                                           .add<&GSpiralMovableNode::lifeTime>("LifeTime", 0);
    return table;
}

// The first render draws the random values and starts the motion; later ones stop at the timer
// manager test. The angle goes straight into cos and sin, so AngleRange and AngleVelocityRange are
// in radians, unlike the bird's degrees.
void GSpiralMovableNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (getTimerManager())
        return;
    radius = drawFrom(rRange);
    radiusVelocity = drawFrom(rVelocityRange);
    rotationVelocity = drawFrom(rotVelocityRange);
    angle = drawFrom(angleRange);
    angleVelocity = drawFrom(angleVelocityRange);
    remainingLife = lifeTime;
    // The centre has to be taken before the next line moves the node out to its starting radius.
    centre = getPosition();
    setPosition(core::vector3df(centre.X + std::cos(angle) * radius, centre.Y + std::sin(angle) * radius, centre.Z));
    setTimerManager(getSceneTimerManager());
}

bool GSpiralMovableNode::update(u32 elapsedMs)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (!liveAndFade(elapsedMs))
        return false;
    const f32 step = f32(elapsedMs) * 0.001f;
    // Velocities are per second: a radius of 10 with a velocity of 5 becomes 11 after 200 ms.
    radius += radiusVelocity * step;
    angle += angleVelocity * step;
    // The position is computed from the fixed centre and not from the previous position, so
    // rounding in the stored position does not build up. Z stays at the centre's value.
    setPosition(core::vector3df(centre.X + std::cos(angle) * radius, centre.Y + std::sin(angle) * radius, centre.Z));
    core::vector3df rotation = getRotation();
    rotation.Z += rotationVelocity * step;
    setRotation(rotation);
    return true;
}

} // namespace game
