// The shield's look
//   - names, random draws and the heading frame
//   - the shield
//   - the sparkle
//   - the star

#include "game/nodes/GShieldEffects.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"

#include <cmath>
#include <limits>

namespace game {

namespace {

// The child and state names the effects look up, gathered so that they are built once, at the
// first call of names(), and then shared.
struct ShieldNames {
    const NameId holder{"HelicopterHolder"};
    const NameId heli{"Heli"};
    const NameId ray{"Ray"};
    const NameId shield{"Shield"};
    const NameId appear{"Appear"};
    const NameId anim{"Anim"};
    const NameId rotation{"Rotation"};
    const NameId run{"Run"};
};

const ShieldNames& names()
{
    static const ShieldNames table;
    return table;
}

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

f32 drawIn(const core::vector2df& range)
{
    return random()->randomFloatRange(range.X, range.Y);
}

// A whole number of milliseconds from a range bound: out-of-range and
// non-numbers become the nearest bound of s32 (0 for not a number), which
// no life reaches.
s32 wholeMs(f32 value)
{
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31. Values from there up are answered here, because
    // casting a float that does not fit in s32 is undefined.
    if (value >= 2147483520.f)
        return std::numeric_limits<s32>::max();
    if (value <= -2147483648.f)
        return std::numeric_limits<s32>::min();
    return s32(value);
}

SpriteNode* childSprite(BaseNode* parent, NameId name)
{
    return parent ? nodeCast<SpriteNode>(parent->findChild(name, 1)) : nullptr;
}

// Keeps the node alive until the end of the scope, past its own removal.
class SelfHold {
public:
    explicit SelfHold(BaseNode* node) : held(RefPtr<BaseNode>::share(node)) {}

private:
    RefPtr<BaseNode> held;
};

void leaveParent(BaseNode* node)
{
    if (BaseNode* parent = node->getParent())
        parent->removeChild(node);
}

} // namespace

// Turns a heading in degrees into one of 36 picture numbers, 0 to 35, which count down as the
// heading grows. Heading 0 gives 27, 90 is sector 9 and gives 18, 270 gives 0, and 300 is sector
// 30 and wraps from -3 to 33.
s32 shieldHeadingFrame(f32 headingDegrees)
{
    f32 angle = std::fmod(headingDegrees, 360.f);
    // An infinite or NaN heading makes fmod return NaN, which differs from itself; it is treated
    // as heading 0.
    if (!(angle == angle))
        angle = 0.f;
    // fmod keeps the sign of its input, so -90 is lifted to 270 here; 0 becomes 360, which the
    // modulo below folds back to sector 0.
    if (angle < 0.0001f)
        angle += 360.f;
    // Heading sector k covers (10k - 5, 10k + 5]; sector 36 is sector 0.
    const s32 sector = s32(std::ceil((angle - 5.f) / 10.f)) % 36;
    // The remainder of a negative number is negative in C++, hence the added 36 and the second
    // modulo.
    return ((27 - sector) % 36 + 36) % 36;
}

// ---- The shield -----------------------------------------------------------------

GGameShieldEffect::GGameShieldEffect(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
    // The choice is made once, at construction. An effect that later loses its building does not
    // become free-standing, so update stops instead of running on without one.
    if (parent && parent->isKindOf(GCI_BUILDING_NODE))
        building = parent;
    else
        freeStanding = true;
}

GGameShieldEffect::~GGameShieldEffect()
{
    setTimerManager(nullptr);
}

const PropertyTable& GGameShieldEffect::getClassPropertyTable()
{
    // AngularVelocity is written unless 0, so its starting 50 is written.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GGameShieldEffect::setEllipseSizeX, &GGameShieldEffect::getEllipseSizeX>("EllipseSizeX", 0.f)
            .add<&GGameShieldEffect::setEllipseSizeY, &GGameShieldEffect::getEllipseSizeY>("EllipseSizeY", 0.f)
            .add<&GGameShieldEffect::setAngularVelocity, &GGameShieldEffect::getAngularVelocity>("AngularVelocity",
                                                                                                0.f);
    return table;
}

void GGameShieldEffect::setAngularVelocity(f32 degreesPerSecond)
{
    // An infinite or NaN speed would turn the heading into NaN in update.
    if (!std::isfinite(degreesPerSecond)) {
        logError("GGameShieldEffect: AngularVelocity is not a finite number; the speed stays as it was");
        return;
    }
    angularVelocity = degreesPerSecond;
}

const core::stringc& GGameShieldEffect::getTaskClassName() const
{
    static const core::stringc name("GGameTaskShield");
    return name;
}

void GGameShieldEffect::onLoaded()
{
    const ShieldNames& n = names();
    // The parts are nested: the holder contains the "Heli" node, which in turn contains a sprite
    // also named "Heli" and the "Ray" sprite. A missing outer part leaves the inner ones null.
    holder = RefPtr<BaseNode>::share(findChild(n.holder, 1));
    shield = RefPtr<SpriteNode>::share(childSprite(this, n.shield));
    heliNode = RefPtr<BaseNode>::share(holder ? holder->findChild(n.heli, 1) : nullptr);
    heliSprite = RefPtr<SpriteNode>::share(childSprite(heliNode.get(), n.heli));
    ray = RefPtr<SpriteNode>::share(childSprite(heliNode.get(), n.ray));
    // The parent seen by the constructor may have changed by the time loading ends, so the
    // building is kept only while it is still the parent.
    if (building && getParent() != building)
        building = nullptr;
    if (building && hasAllParts())
        layOut();
}

void GGameShieldEffect::layOut()
{
    // Fits the effect to the building's size. For Bounds of 200 by 100 the ellipse gets half-axes
    // 100 and 25, the effect moves up by 100, the shield goes to (100, 150) and the holder to X =
    // 50. The upward move is relative to the present position, so a second call would shift the
    // effect again.
    const core::vector3df& size = building->getBounds();
    const f32 w = size.X;
    const f32 h = size.Y;
    ellipseSizeX = w * 0.5f;
    ellipseSizeY = h * 0.25f;
    const core::vector3df& own = getPosition();
    setPosition(core::vector3df(own.X, own.Y - h, own.Z));
    shield->setPosition(core::vector3df(w * 0.5f, h * 1.5f, own.Z));
    const core::vector3df& at = holder->getPosition();
    holder->setPosition(core::vector3df(w * 0.25f, at.Y, at.Z));
    const ShieldNames& n = names();
    shield->playStateAnimator(n.appear);
    ray->playStateAnimator(n.appear);
    heliNode->setState(n.anim);
}

void GGameShieldEffect::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // Joining the timer waits for a render, so update does not move an effect that has not yet
    // been shown.
    if (!getTimerManager())
        setTimerManager(getSceneTimerManager());
}

void GGameShieldEffect::cancel()
{
    // Removing the children can set off the release of this node, hence the hold. The part
    // references are dropped as well, since they would keep the removed nodes alive.
    SelfHold self(this);
    holder.reset();
    heliNode.reset();
    ray.reset();
    shield.reset();
    heliSprite.reset();
    removeAllChildren();
}

bool GGameShieldEffect::update(u32 elapsedMs)
{
    SelfHold self(this);
    // A building that let the effect go is the building no longer.
    if (building && getParent() != building)
        building = nullptr;
    // The parts are dereferenced without further tests below, so this check has to come first.
    if (!hasAllParts() || (!building && !freeStanding))
        return false;
    if (building) {
        // The host interface is optional: a building that does not implement it skips the
        // empty-plot test and keeps its shield.
        const IShieldHost* host = dynamic_cast<const IShieldHost*>(building);
        if (host && host->isEmptyIdlePlot()) {
            cancel();
            return false;
        }
    }
    // fmod keeps any speed a file gives within one turn per update.
    heading = std::fmod(heading + std::fmod(angularVelocity * f32(elapsedMs) / 1000.f, 360.f), 360.f);
    // A negative speed turns the other way: a heading of -1.5 becomes 358.5, which keeps the value
    // between 0 and 360.
    if (heading < 0.f)
        heading += 360.f;
    // Even a finite speed can overflow to infinity when multiplied by elapsedMs, and fmod then
    // gives NaN. Without this reset the heading would stay NaN in all later updates.
    if (!(heading == heading))
        heading = 0.f;

    const f32 radians = heading * 3.1415927f / 180.f;
    // The ellipse sizes act as half-axes, and the centre is shifted right by half of ellipseSizeX.
    // With sizes 100 and 25, X runs from -50 to 150 and Y from -25 to 25; a holder at X = 50
    // brings that to 0 to 200, the full width of a 200 wide building.
    heliNode->setPosition(core::vector3df(std::cos(radians) * ellipseSizeX + ellipseSizeX * 0.5f,
                                          std::sin(radians) * ellipseSizeY, 0.f));
    showHeading();

    const core::vector3df& rayAt = ray->getPosition();
    const core::vector3df& heliAt = heliNode->getPosition();
    const core::vector3df& shieldAt = shield->getPosition();
    // The offset from a point 20 left of the shield's position to the ray, whose own position is
    // added to that of heliNode. It must be taken after heliNode has moved, or the ray would lag
    // one update behind.
    const core::vector2df d(rayAt.X + heliAt.X - (shieldAt.X - 20.f), rayAt.Y + heliAt.Y - shieldAt.Y);
    const f32 length = d.getLength();
    // With d = (30, -40) the length is 50 and the tilt asin(0.6), about 36.9 degrees; d.X = 0
    // leaves the ray upright. The length test avoids dividing by zero.
    const f32 tilt = length > 0.f ? std::asin(d.X / length) * 57.32484f : 0.f;
    ray->setRotation(core::vector3df(0.f, 0.f, tilt));
    return true;
}

void GGameShieldEffect::showHeading()
{
    if (!heliSprite)
        return;
    // The rotation animation serves as a picture strip: its key frames are started at 10 times the
    // frame number and stopped at once, so they do not play on by themselves. Heading 90 gives
    // frame 18 and position 180.
    const s32 frame = shieldHeadingFrame(heading);
    const NameId rotation = names().rotation;
    heliSprite->playStateAnimator(rotation);
    Animator* animator = heliSprite->getStateAnimator(rotation);
    Base* item = animator ? animator->getItem(0) : nullptr;
    // The kind is checked because the static_cast below has no check of its own.
    if (!item || !item->isKindOf(KeyFrame::TYPE_ID))
        return;
    KeyFrame* keys = static_cast<KeyFrame*>(item);
    RefPtr<KeyFrame> held = RefPtr<KeyFrame>::share(keys);
    keys->start(f32(10 * frame), true);
    keys->stop(false, false);
}

// ---- The sparkle ---------------------------------------------------------------

GShieldEffectNode::GShieldEffectNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GShieldEffectNode::~GShieldEffectNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GShieldEffectNode::getClassPropertyTable()
{
    // VelocityPower is written unless 0, so its starting 1 is written;
    // VelocityRange is neither stored nor copied.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GShieldEffectNode::area1Rect1Size>("Area1Rect1Size", core::vector2df(0.f, 0.f))
            .add<&GShieldEffectNode::area1Rect2Size>("Area1Rect2Size", core::vector2df(0.f, 0.f))
            .add<&GShieldEffectNode::area2RectSize>("Area2RectSize", core::vector2df(0.f, 0.f))
            .add<&GShieldEffectNode::velocityRange>("VelocityRange")
            .add<&GShieldEffectNode::velocityPower>("VelocityPower", 0.f)
            .add<&GShieldEffectNode::movingTime>("MovingTime", 0)
            .add<&GShieldEffectNode::disappearWaitTime>("DisappearWaitTime", 0)
            .add<&GShieldEffectNode::disappearTime>("DisappearTime", 0);
    return table;
}

void GShieldEffectNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // start sets the timer manager, so later renders do not draw new random values while it stays
    // set.
    if (!getTimerManager())
        start();
}

void GShieldEffectNode::start()
{
    RandomGenerator* r = random();
    const f32 hw1 = area1Rect1Size.X * 0.5f;
    const f32 hh1 = area1Rect1Size.Y * 0.5f;
    const f32 hw2 = area1Rect2Size.X * 0.5f;
    const f32 hh2 = area1Rect2Size.Y * 0.5f;
    f32 x = 0.f;
    f32 y = 0.f;
    // The sparkle starts in the frame between Rect1 and the smaller Rect2, both centred on 0. Each
    // side has the same chance, whatever its area. With sizes 100 by 60 and 40 by 20, left draws X
    // from -50 to -20 over the full height, while top draws X from -20 to 20 and Y from -30 to
    // -10, so the strips do not overlap. Rect2 must not exceed Rect1, or the bounds would come in
    // reverse order.
    switch (r->nextFast() & 3u) {
    case 0: // left
        x = r->randomFloatRange(-hw1, -hw2);
        y = r->randomFloatRange(-hh1, hh1);
        break;
    case 1: // top
        x = r->randomFloatRange(-hw2, hw2);
        y = r->randomFloatRange(-hh1, -hh2);
        break;
    case 2: // right
        x = r->randomFloatRange(hw2, hw1);
        y = r->randomFloatRange(-hh1, hh1);
        break;
    default: // bottom
        x = r->randomFloatRange(-hw2, hw2);
        y = r->randomFloatRange(hh2, hh1);
        break;
    }
    startPoint = core::vector3df(x, y, 0.f);
    targetPoint.X = r->randomFloatRange(-area2RectSize.X * 0.5f, area2RectSize.X * 0.5f);
    targetPoint.Y = r->randomFloatRange(-area2RectSize.Y * 0.5f, area2RectSize.Y * 0.5f);
    // The same formula as in update, so Z does not jump when the sparkle arrives.
    targetPoint.Z = targetPoint.X + 100.f + targetPoint.Y;
    phaseTime = 0;
    phase = EP_MOVING;
    setPosition(startPoint);
    setState(names().run);
    setTimerManager(getSceneTimerManager());
    // The base render of this pass ran before the node was moved to its starting point, so
    // transform and colour are refreshed here instead of waiting for the next pass.
    if (isTransformDirty())
        updateAbsoluteTransform();
    if (isColorDirty())
        updateAbsoluteColor();
}

bool GShieldEffectNode::update(u32 elapsedMs)
{
    SelfHold self(this);
    phaseTime += s32(elapsedMs);
    switch (phase) {
    case EP_MOVING:
        if (phaseTime < movingTime) {
            // The power shapes the motion: 1 is even, above 1 starts slowly. Halfway in time with
            // power 2, k is 0.25, so a path from -50 to 10 has reached -35. A MovingTime of 0
            // takes the other branch and does not divide.
            const f32 k = std::pow(f32(phaseTime) / f32(movingTime), velocityPower);
            const f32 x = startPoint.X + (targetPoint.X - startPoint.X) * k;
            const f32 y = startPoint.Y + (targetPoint.Y - startPoint.Y) * k;
            setPosition(core::vector3df(x, y, x + 100.f + y));
        } else {
            setPosition(targetPoint);
            phase = EP_WAITING;
            // Time beyond the end of a phase is not carried over: with 30 ms updates a MovingTime
            // of 100 ends at 120, and the wait then counts from 0.
            phaseTime = 0;
        }
        break;
    case EP_WAITING:
        if (phaseTime >= disappearWaitTime) {
            phase = EP_DISAPPEARING;
            phaseTime = 0;
        }
        break;
    case EP_DISAPPEARING:
        // Testing the end first also keeps a DisappearTime of 0 away from the division below.
        if (phaseTime >= disappearTime) {
            phase = EP_IDLE;
            phaseTime = 0;
            setParent(nullptr);
            return false;
        } else {
            video::SColor tint = getTintColor();
            // Rounded to the nearest step: 30 ms of 300 gives 25.5, rounded to 26, so the alpha is
            // 229. The result replaces the tint's alpha, so the fade starts from 255 whatever it
            // was before.
            const s32 faded = s32(std::floor(f32(phaseTime) * 255.f / f32(disappearTime) + 0.5f));
            tint.setAlpha(u32(255 - faded));
            setTintColor(tint);
        }
        break;
    default:
        break;
    }
    return true;
}

// ---- The star --------------------------------------------------------------------

GShieldStarNode::GShieldStarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GShieldStarNode::~GShieldStarNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GShieldStarNode::getClassPropertyTable()
{
    // Saved in the order of the file format, which puts VelocityRange
    // before VelocityAngleRange; LifeTime is written unless 0.
    const core::vector2df none(0.f, 0.f);
    static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                           .add<&GShieldStarNode::accel1StartTimeRange>("Accel1StartTimeRange", none)
                                           .add<&GShieldStarNode::accel1EndTimeRange>("Accel1EndTimeRange", none)
                                           .add<&GShieldStarNode::accel2StartTimeRange>("Accel2StartTimeRange", none)
                                           .add<&GShieldStarNode::accel2EndTimeRange>("Accel2EndTimeRange", none)
                                           .add<&GShieldStarNode::velocityRange>("VelocityRange", none)
                                           .add<&GShieldStarNode::velocityAngleRange>("VelocityAngleRange", none)
                                           .add<&GShieldStarNode::accel1Range>("Accel1Range", none)
                                           .add<&GShieldStarNode::accel2Range>("Accel2Range", none)
                                           .add<&GShieldStarNode::angleRange>("AngleRange", none)
                                           .add<&GShieldStarNode::angularVelocityRange>("AngularVelocityRange", none)
                                           .add<&GShieldStarNode::lifeTime>("LifeTime", 0);
    return table;
}

void GShieldStarNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    if (!getTimerManager())
        start();
}

void GShieldStarNode::start()
{
    RandomGenerator* r = random();
    const f32 angle = drawIn(velocityAngleRange) * 3.1415927f / 180.f;
    // A unit vector, fixed for the star's whole life. Accelerations change just the speed along
    // it, and a speed below 0 moves the star backwards.
    direction = core::vector3df(std::cos(angle), std::sin(angle), 0.f);
    speed = drawIn(velocityRange);
    accel1 = drawIn(accel1Range);
    accel2 = drawIn(accel2Range);
    spinAngle = drawIn(angleRange);
    spinSpeed = drawIn(angularVelocityRange);
    remainingLife = lifeTime;
    // Turns a time since the start into the life left at that moment, the form update compares
    // with: a LifeTime of 2000 and a drawn time of 500 give 1500. The subtraction is done in 64
    // bits because wholeMs can return the limits of s32, and the result is clamped back.
    const auto bound = [&](const core::vector2df& range) {
        const s64 at = s64(remainingLife) - s64(r->randomInt(wholeMs(range.X), wholeMs(range.Y)));
        return s32(core::clamp<s64>(at, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
    };
    accel1Start = bound(accel1StartTimeRange);
    accel1End = bound(accel1EndTimeRange);
    accel2Start = bound(accel2StartTimeRange);
    accel2End = bound(accel2EndTimeRange);
    setTimerManager(getSceneTimerManager());
}

bool GShieldStarNode::update(u32 elapsedMs)
{
    SelfHold self(this);
    remainingLife -= s32(elapsedMs);
    if (remainingLife < 1) {
        leaveParent(this);
        return false;
    }
    // Fades over the last second: 500 ms left gives alpha 128. A star whose whole life is under a
    // second is already partly faded at its first update.
    if (remainingLife < 1000) {
        video::SColor tint = getTintColor();
        tint.setAlpha(u32(std::floor(f32(remainingLife) / 1000.f * 255.f + 0.5f)));
        setTintColor(tint);
    }
    // Life counts down, so a span begins at the larger number. With accel1Start 1500 and accel1End
    // 1000, the updates that leave 1499 to 1001 ms are accelerated; an end drawn earlier than its
    // start gives an empty span.
    const f32 dt = f32(elapsedMs) / 1000.f;
    // Each acceleration acts once per update while its span lasts.
    if (accel1Start > remainingLife && remainingLife > accel1End)
        speed += accel1 * dt;
    // The two spans are independent, and where they overlap both accelerations add up. An
    // acceleration of 100 over a 30 ms update adds 3 to the speed.
    if (accel2Start > remainingLife && remainingLife > accel2End)
        speed += accel2 * dt;
    // The speed has already been changed for this update, so the step uses the new value.
    setPosition(getPosition() + direction * (speed * dt));
    spinAngle += spinSpeed * dt;
    setRotation(core::vector3df(0.f, 0.f, spinAngle));
    return true;
}

} // namespace game
