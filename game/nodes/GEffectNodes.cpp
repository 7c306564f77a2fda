// The effect nodes
//   - firework
//   - floating picture

#include "game/nodes/GEffectNodes.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"
#include "engine/resources/ParticleEmitters.h"

#include <cmath>
#include <limits>

namespace game {

namespace {

const u32 NodeInterval = 30;
const f32 FireworkDepthStep = 2000.f;
// The fade in GPicEffectNode::update divides by a literal 1000, so both must change together: with
// 2000 here, a rest of 1999 ms would give an alpha of 509.
const s32 FadeMs = 1000;

struct EffectNames {
    const NameId up{"Up"};
    const NameId boost{"Boost"};
};

const EffectNames& names()
{
    static const EffectNames table;
    return table;
}

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

// Milliseconds taken off a count without passing the s32 range.
s32 subtractMs(s32 left, u32 elapsedMs)
{
    const s64 rest = s64(left) - s64(elapsedMs);
    return rest > s64(std::numeric_limits<s32>::min()) ? s32(rest) : std::numeric_limits<s32>::min();
}

// Takes the node out of its parent, holding it until the caller is done.
void leaveParent(BaseNode* node)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(node);
    if (BaseNode* parent = node->getParent())
        parent->removeChild(node);
}

} // namespace

// ---- Firework ------------------------------------------------------------------------

GFireworkNode::GFireworkNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = NodeInterval;
}

GFireworkNode::~GFireworkNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GFireworkNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GFireworkNode::velocityXRange>("VelocityXRange", core::vector2df())
                                           .add<&GFireworkNode::velocityYRange>("VelocityYRange", core::vector2df())
                                           .add<&GFireworkNode::acceleration>("Acceleration", core::vector2df())
                                           .add<&GFireworkNode::moveTimeRange>("MoveTimeRange", core::vector2df());
    return table;
}

// Each call adds the jitter and the depth step to the current position, so a second call shifts
// the node again. Attaching comes last and is what stops render from calling this once more;
// without a scene timer manager the node stays unattached and the next render repeats the start.
void GFireworkNode::start()
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    core::vector3df placed = getPosition();
    placed.X += random()->randomFloat() * 20.f - 10.f;
    placed.Y += random()->randomFloat() * 10.f - 5.f;
    placed.Z += FireworkDepthStep;
    setPosition(placed);
    setState(names().up);
    velocity.X = random()->randomFloatRange(velocityXRange.X, velocityXRange.Y);
    velocity.Y = random()->randomFloatRange(velocityYRange.X, velocityYRange.Y);
    velocity.Z = 0.f;
    // Truncated toward zero, so a draw of 0.9 becomes 0, and the first tick of 30 ms takes it to
    // -30 and plays "Boost".
    moveTimeLeft = truncateToS32(random()->randomFloatRange(moveTimeRange.X, moveTimeRange.Y));
    setTimerManager(getSceneTimerManager());
}

// Only a node that belongs to a running scene starts as it is made: one
// read from a file, or kept as a template, would otherwise carry the start's
// jitter and depth step into every copy and every save.
void GFireworkNode::onLoaded()
{
    if (!getTimerManager() && getSceneTimerManager())
        start();
}

void GFireworkNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // After the node has left, it may have no timer manager; leaving then keeps a further render
    // from launching it again.
    if (!getTimerManager() && !leaving)
        start();
}

bool GFireworkNode::update(u32 elapsedMs)
{
    // The burst reached in a state handler, or within this update, takes
    // the node out of its parent only here, where no state report is still
    // running through it or its children.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (leaving) {
        leaveParent(this);
        return false;
    }
    // Below zero the flight is over, or was never drawn as positive. The node stays attached so
    // that a later report of "Boost" still finds a tick on which to leave.
    if (moveTimeLeft < 0)
        return true;
    moveTimeLeft = subtractMs(moveTimeLeft, elapsedMs);
    if (moveTimeLeft < 0) {
        // The state may be reached within this call, in which case onStateReached has already set
        // leaving and the node goes now instead of a tick later.
        setState(names().boost);
        if (leaving) {
            leaveParent(this);
            return false;
        }
        return true;
    }
    // The velocity changes before the position, so a tick moves by its new speed: from -200 with
    // an acceleration of 100, 30 ms give -197 and a move of -5.91.
    const f32 dt = f32(elapsedMs) / 1000.f;
    velocity.X += acceleration.X * dt;
    velocity.Y += acceleration.Y * dt;
    setPosition(getPosition() + velocity * dt);
    return true;
}

bool GFireworkNode::onStateReached(CEventStateReached* event)
{
    if (!event || event->getState() != names().boost)
        return false;
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    leaving = true;
    // Off any timer manager the node can only leave at once.
    if (!getTimerManager())
        leaveParent(this);
    return true;
}

// ---- Floating picture ---------------------------------------------------------------

GPicEffectNode::GPicEffectNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = NodeInterval;
}

GPicEffectNode::~GPicEffectNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GPicEffectNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GPicEffectNode::animTime>("AnimTime", 1000)
                                           .add<&GPicEffectNode::widthRange>("WidthRange", core::vector2df())
                                           .add<&GPicEffectNode::yVelocityRange>("YVelocityRange", core::vector2df())
                                           .add<&GPicEffectNode::yAccelRange>("YAccelRange", core::vector2df())
                                           .add<&GPicEffectNode::yAccelTimeRange>("YAccelTimeRange", core::vector2df())
                                           .add<&GPicEffectNode::lifeTime>("LifeTime", 0);
    return table;
}

void GPicEffectNode::start()
{
    swingWidth = random()->randomFloatRange(widthRange.X, widthRange.Y);
    swingPhase = 0;
    verticalSpeed = random()->randomFloatRange(yVelocityRange.X, yVelocityRange.Y);
    verticalAcceleration = random()->randomFloatRange(yAccelRange.X, yAccelRange.Y);
    lifeLeft = lifeTime;
    const s32 accelerationTime =
        random()->randomInt(truncateToS32(yAccelTimeRange.X), truncateToS32(yAccelTimeRange.Y));
    // lifeLeft counts down, so the end of the acceleration is kept as the life remaining at that
    // moment: a life of 2000 with 500 ms of acceleration gives 1500. A time longer than the life
    // gives a negative end, and the acceleration lasts throughout.
    const s64 end = s64(lifeLeft) - s64(accelerationTime);
    accelerationEnd = end > s64(std::numeric_limits<s32>::min())
                          ? (end < s64(std::numeric_limits<s32>::max()) ? s32(end) : std::numeric_limits<s32>::max())
                          : std::numeric_limits<s32>::min();
    startPosition = getPosition();
    basePosition = startPosition;
    // While this finds no manager, each render draws new values; the position is only read here,
    // so repeated starts do not move the picture.
    setTimerManager(getSceneTimerManager());
}

void GPicEffectNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (!getTimerManager())
        start();
}

bool GPicEffectNode::update(u32 elapsedMs)
{
    // Held for the whole update: leaving the parent may release the last
    // reference but one.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    lifeLeft = subtractMs(lifeLeft, elapsedMs);
    if (lifeLeft <= 0) {
        leaveParent(this);
        return false;
    }
    if (lifeLeft < FadeMs) {
        video::SColor tint = getTintColor();
        // Rounded to the nearest step: 500 ms left give 127.5, shown as 128. The rest lies between
        // 1 and 999 here, so the alpha stays within 0 to 255.
        tint.setAlpha(u32(std::floor(f32(lifeLeft) / 1000.f * 255.f + 0.5f)));
        setTintColor(tint);
    }
    const f32 dt = f32(elapsedMs) / 1000.f;
    // Compared after this tick's time is taken off: with a life of 2000 and an end of 1500, the
    // 16th tick of 30 ms (1520 left) still accelerates and the 17th (1490) does not.
    if (lifeLeft > accelerationEnd)
        verticalSpeed += verticalAcceleration * dt;
    basePosition.Y += verticalSpeed * dt;
    // The swing is applied to a copy, so basePosition keeps the plain vertical path and the
    // offsets never add up.
    core::vector3df placed = basePosition;
    if (animTime >= 1) {
        const s64 phase = s64(swingPhase) + s64(elapsedMs);
        // Restarting at 0 drops the excess (990 + 30 of 1000 becomes 0, not 20) and keeps the
        // phase below animTime, so the angle used as table index stays within 0 to 359.
        swingPhase = phase >= s64(animTime) ? 0 : s32(phase);
        const s32 angle = s32((s64(swingPhase) * 360) / animTime % 360);
        placed.X = basePosition.X - swingWidth * getDegreeSines()[angle];
        // Depth follows the height, 0.003 at a Y of 300, and replaces the base Z while the picture
        // swings. The 0.1 taken off between 91 and 269 degrees, where the picture swings back from
        // one side to the other, outweighs this term for pictures less than 10000 apart in Y.
        placed.Z = placed.Y * 0.00001f;
        if (angle >= 91 && angle <= 269)
            placed.Z -= 0.1f;
    }
    setPosition(placed);
    return true;
}

} // namespace game
