/*
 * Drives a drifting patch of water with a glint that jumps about on it. onLoaded finds the two
 * children, then the first render sets their starting state and attaches the node to the scene's
 * timer manager. From there update does the work: it moves the node, runs down its life and then
 * the countdown to the next glint. Both counters are kept in ms, and a wave whose life is over
 * leaves its parent from inside update.
 */
#include "game/nodes/GLakeWaveNode.h"

#include "game/nodes/AmbientSupport.h"

#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"

namespace game {

namespace {

// Length in ms of the fade at the end of a limited life.
const s32 FadeTime = 1500;

} // namespace

GLakeWaveNode::GLakeWaveNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 60;
}

GLakeWaveNode::~GLakeWaveNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GLakeWaveNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GLakeWaveNode::starBlinkRange>("StarBlinkRange", core::vector2df(5000.f, 10000.f))
            .add<&GLakeWaveNode::velocity>("Velocity", core::vector3df(0.f, 0.f, 0.f))
            .add<&GLakeWaveNode::lifeTime>("LifeTime", -1);
    return table;
}

void GLakeWaveNode::onLoaded()
{
    BaseNode::onLoaded();
    wave = RefPtr<BaseNode>::share(findChild(ambientNames().wave, 1));
    star = RefPtr<BaseNode>::share(findChild(ambientNames().star, 1));
}

void GLakeWaveNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // A timer manager marks the node as started, so the setup below is not repeated at later
    // renders.
    if (getTimerManager())
        return;
    RandomGenerator* random = ambientRandom();
    if (wave) {
        wave->playStateAnimator(ambientNames().normal);
        Animator* animator = wave->getStateAnimator(ambientNames().normal);
        engine::Base* first = animator ? animator->getItem(0) : nullptr;
        // The duration is also the divisor below, so 0 must not get through. A duration of 2000
        // gives a start from 0 to 1999.
        if (first && first->isKindOf(KeyFrame::TYPE_ID) && first->getDuration() > 1)
            first->start(f32(random->nextFast() % u32(first->getDuration())), true);
    }
    blinkCountdown = truncToS32(random->randomFloatRange(500.f, starBlinkRange.Y));
    if (star)
        star->setVisible(false);
    setTimerManager(getSceneTimerManager());
}

bool GLakeWaveNode::update(u32 elapsedMs)
{
    // setParent(nullptr) below may drop the last outside reference; this one keeps the node alive
    // until update returns.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    setPosition(getPosition() + velocity * (f32(elapsedMs) / 1000.f));
    if (lifeTime > 0) {
        // Tested before the subtraction, so lifeTime stays above 0 and cannot slip into the values
        // that mean no limit.
        if (u32(lifeTime) <= elapsedMs) {
            if (star)
                star->stopStateAnimators(false);
            setParent(nullptr);
            return false;
        }
        lifeTime -= s32(elapsedMs);
        if (lifeTime < FadeTime) {
            // With 375 ms left, d is 0.75 and the alpha becomes 63.
            const f32 d = f32(FadeTime - lifeTime) / f32(FadeTime);
            // From opaque white towards transparent white.
            const f32 opaque = 255.f * (1.f - d);
            const u32 alpha = opaque > 0.f ? u32(opaque) : 0u;
            setTintColor(video::SColor(alpha, 255, 255, 255));
        }
    }
    if (star) {
        if (blinkCountdown > 0 && u32(blinkCountdown) > elapsedMs) {
            blinkCountdown -= s32(elapsedMs);
        } else {
            star->setVisible(true);
            star->playStateAnimator(ambientNames().blink);
            const core::vector3df& bounds = getBounds();
            RandomGenerator* random = ambientRandom();
            const f32 x = random->randomFloatRange(0.f, bounds.X);
            const f32 y = random->randomFloatRange(0.f, bounds.Y);
            star->setPosition(core::vector3df(x, y, 1.f));
            // The old countdown is added to the new draw: with 40 ms left and 6000 drawn, the next
            // glint is due in 6040.
            blinkCountdown =
                truncToS32(f64(random->randomFloatRange(starBlinkRange.X, starBlinkRange.Y)) + blinkCountdown);
        }
    }
    return true;
}

} // namespace game
