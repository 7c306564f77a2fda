// The firework and the floating picture: positions and states at fixed
// times of seeded runs on a test timer, their removal from their parent
// inside their own updates and state handlers, and their properties.

#include "game/nodes/GEffectNodes.h"

#include "engine/core/Properties.h"
#include "engine/resources/ParticleEmitters.h"

#include "tests/engine/resources/ParticleTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace game;
using enginetest::TestScene;

namespace {

class EffectNodesTest : public testing::Test {
protected:
    // Restarting the generator gives each test the same draws, whichever tests ran before it.
    void SetUp() override
    {
        enginetest::restartRandomGenerator();
        holder = enginetest::makeRecorder("Holder");
        scene.add(holder.get());
    }

    void render()
    {
        // The list is shared by the renders of a test, so it is emptied first and does not collect
        // the items of earlier passes.
        list.set_used(0);
        scene.scene->render(list);
    }

    TestScene scene;
    RefPtr<enginetest::RecordingNode> holder;
    RenderList list;
};

// A firework whose only reference is its parent's, as a scene holds it.
GFireworkNode* addFirework(BaseNode* parent, const core::vector2df& moveTime)
{
    // This reference ends with the function and leaves the parent as the sole owner. The returned
    // pointer is therefore valid just as long as the parent keeps the rocket.
    RefPtr<GFireworkNode> node(new GFireworkNode(ContentId(), nullptr, nullptr));
    // Equal ends fix the speed at 100 to the right and 200 up, so the flight can be worked out by
    // hand. The jitter of the starting place is still random.
    node->velocityXRange.set(100.f, 100.f);
    node->velocityYRange.set(-200.f, -200.f);
    node->acceleration.set(0.f, 100.f);
    node->moveTimeRange = moveTime;
    node->setPosition(core::vector3df(50.f, 300.f, 1.f));
    parent->addChild(node.get());
    return node.get();
}

} // namespace

TEST_F(EffectNodesTest, AFireworkJittersFliesAndBurstsAtItsTime)
{
    GFireworkNode* rocket = addFirework(holder.get(), core::vector2df(300.f, 300.f));
    render();
    EXPECT_EQ(rocket->getTimerManager(), scene.timers.get()) << "the first render starts it in its scene";
    // Taken after the render, since the start has already moved the rocket. The later distances
    // are measured from here, which keeps the random jitter out of them.
    const core::vector3df start = rocket->getPosition();
    EXPECT_NEAR(start.X, 50.f, 10.f) << "jittered up to 10 across";
    EXPECT_NEAR(start.Y, 300.f, 5.f) << "and 5 up or down";
    EXPECT_EQ(start.Z, 2001.f) << "2000 forward";
    EXPECT_EQ(rocket->getMoveTimeLeft(), 300);
    // v += a dt, then p += v dt, every 30 ms.
    struct Moment {
        u32 ms;
        f32 dx;
        f32 dy;
    };
    // The first step gives a speed of -200 + 3 = -197 and so -197 * 0.03 = -5.91. Moving before
    // accelerating would give -6. After three steps the sum is -5.91 - 5.82 - 5.73 = -17.46.
    const Moment moments[] = {{30, 3.f, -5.91f}, {90, 9.f, -17.46f}, {270, 27.f, -49.95f}};
    u32 now = 0;
    for (const Moment& moment : moments) {
        scene.advance(moment.ms - now, 30);
        now = moment.ms;
        EXPECT_NEAR(rocket->getPosition().X - start.X, moment.dx, 1e-3f) << "at " << moment.ms;
        EXPECT_NEAR(rocket->getPosition().Y - start.Y, moment.dy, 1e-3f) << "at " << moment.ms;
    }
    // At 270 ms of its 300 the rocket is still in flight and in its parent.
    EXPECT_EQ(holder->getChildCount(), 1u);
    holder->forget();
    scene.advance(60, 30);
    // The rocket lost its last reference when it left, so its pointer must not be used from here
    // on and just the parent is asked.
    EXPECT_EQ(holder->getChildCount(), 0u) << "the burst without children is reached at once: the rocket is gone";
}

TEST_F(EffectNodesTest, AFireworkLeavesOnceItsChildrenReachedTheBurst)
{
    GFireworkNode* rocket = addFirework(holder.get(), core::vector2df(0.f, 0.f));
    RefPtr<BaseNode> spark = enginetest::makeRecorder("Spark", rocket);
    // The child's burst state lasts 90 ms, and the rocket has to wait for it before it may leave.
    enginetest::addState(spark.get(), enginetest::timedState("Boost", 90));
    // Drops the test's reference, so the spark goes together with the rocket that holds it.
    spark.reset();
    render();
    scene.advance(30, 30);
    EXPECT_TRUE(rocket->getMoveTimeLeft() < 0) << "a flight time of 0 bursts at the first update";
    EXPECT_EQ(holder->getChildCount(), 1u) << "still playing the burst";
    // The burst began at 30 ms and lasts 90, so at 90 ms in all it is still playing.
    scene.advance(60, 30);
    EXPECT_EQ(holder->getChildCount(), 1u) << "the burst not yet reached";
    EXPECT_FALSE(rocket->isLeaving());
    // The spark's animator reports the burst reached from inside its own
    // update; the rocket (and the spark with it) goes at the rocket's next.
    scene.advance(90, 30);
    // At 180 ms both the report and the rocket's following update have passed. The rocket is gone,
    // so its pointer is no longer used.
    EXPECT_EQ(holder->getChildCount(), 0u) << "the burst reached, the rocket left its parent";
}

TEST_F(EffectNodesTest, AFireworkOutsideAScenesStartsAgainAtEachRender)
{
    RefPtr<BaseNode> loose(new BaseNode(ContentId(), nullptr, nullptr));
    // A negative flight time is different from 0: a rocket with 0 bursts at its first update,
    // while this one never flies or bursts.
    GFireworkNode* rocket = addFirework(loose.get(), core::vector2df(-10.f, -10.f));
    RenderList items;
    loose->render(items);
    loose->render(items);
    // Without a scene there is no timer manager to join, so the start does not take hold and the
    // next render repeats it: 1 + 2000 + 2000.
    EXPECT_EQ(rocket->getPosition().Z, 4001.f) << "each start moves it another 2000 forward";
    EXPECT_EQ(rocket->getTimerManager(), nullptr);

    scene.add(loose.get());
    render();
    EXPECT_EQ(rocket->getTimerManager(), scene.timers.get());
    // Read after this render, because the start in the scene moves the rocket once more.
    const core::vector3df placed = rocket->getPosition();
    // A hundred updates, none of which moves it, bursts it or takes it out of its parent.
    scene.advance(3000, 30);
    EXPECT_EQ(rocket->getPosition(), placed) << "a negative flight time leaves it idle for good";
    EXPECT_EQ(loose->getChildCount(), 1u);
}

TEST_F(EffectNodesTest, APictureRisesSwingsFadesAndLeaves)
{
    RefPtr<GPicEffectNode> made(new GPicEffectNode(ContentId(), nullptr, nullptr));
    GPicEffectNode* picture = made.get();
    picture->animTime = 1000;
    picture->widthRange.set(10.f, 10.f);
    picture->yVelocityRange.set(-100.f, -100.f);
    picture->yAccelRange.set(-50.f, -50.f);
    picture->yAccelTimeRange.set(300.f, 300.f);
    picture->lifeTime = 1500;
    picture->setPosition(core::vector3df(200.f, 400.f, 3.f));
    holder->addChild(picture);
    // From here the holder alone keeps the picture, so leaving the holder destroys it.
    made.reset();
    render();
    // The limit is compared with the life that is left, not with the time gone by: 1500 - 300 =
    // 1200.
    EXPECT_EQ(picture->getAccelerationEnd(), 1200);
    const f32* sines = getDegreeSines();
    struct Moment {
        u32 ms;
        s32 angle;
        f32 y;
        u32 alpha;
    };
    // Speed -100 gaining -50 a second for its first 300 ms; phase 30 ms a
    // step, angle = phase x 360 / 1000 whole degrees.
    const Moment moments[] = {
        {30, 10, 400.f - 3.045f, 255}, {300, 108, 400.f - 32.43f, 255}, {600, 216, 400.f - 66.48f, 230},
        {900, 324, 400.f - 100.53f, 153}, {1170, 54, 400.f - 131.175f, 84},
    };
    u32 now = 0;
    for (const Moment& moment : moments) {
        scene.advance(moment.ms - now, 30);
        now = moment.ms;
        const core::vector3df& at = picture->getPosition();
        EXPECT_NEAR(at.Y, moment.y, 0.05f) << "at " << moment.ms;
        // The swing is around the starting X and begins to the left, as the sine is subtracted.
        EXPECT_NEAR(at.X, 200.f - 10.f * sines[moment.angle], 1e-3f) << "at " << moment.ms;
        // On the far half of the swing the picture is put 0.1 further back. Depth is otherwise
        // taken from Y, so the 3 it was placed with is lost: at 300 ms it is about 0.0037 - 0.1.
        const bool behind = moment.angle >= 91 && moment.angle <= 269;
        EXPECT_NEAR(at.Z, at.Y * 0.00001f - (behind ? 0.1f : 0.f), 1e-5f) << "at " << moment.ms;
        EXPECT_EQ(picture->getTintColor().getAlpha(), moment.alpha) << "at " << moment.ms;
    }
    scene.advance(300, 30);
    // 1470 ms of the 1500 have passed, so the next update is the last.
    EXPECT_EQ(holder->getChildCount(), 1u) << "30 ms left";
    scene.advance(30, 30);
    EXPECT_EQ(holder->getChildCount(), 0u) << "its life over, it left its parent";
}

TEST_F(EffectNodesTest, PictureEdgeCases)
{
    struct Case {
        const char* what;
        s32 animTime;
        s32 lifeTime;
        f32 accelTime;
        u32 alphaAfterFirstStep;
        bool gone;
    };
    // In the first row 470 ms are left after one update, and 255 * 0.47 = 119.85 is rounded to
    // 120. A swing time of 0 turns the swing off, and with it the division by that time.
    const Case cases[] = {
        {"a life of 500 fades from the start", 1000, 500, 0.f, 120, false},
        {"no swing", 0, 5000, 0.f, 255, false},
        {"a life of 0 leaves at the first update", 1000, 0, 0.f, 255, true},
        {"acceleration longer than the life", 0, 2000, 9000.f, 255, false},
    };
    for (const Case& c : cases) {
        RefPtr<GPicEffectNode> made(new GPicEffectNode(ContentId(), nullptr, nullptr));
        GPicEffectNode* picture = made.get();
        picture->animTime = c.animTime;
        picture->lifeTime = c.lifeTime;
        picture->widthRange.set(10.f, 10.f);
        picture->yAccelRange.set(100.f, 100.f);
        picture->yAccelTimeRange.set(c.accelTime, c.accelTime);
        picture->setPosition(core::vector3df(20.f, 40.f, 7.f));
        holder->addChild(picture);
        made.reset();
        render();
        scene.advance(30, 30);
        if (c.gone) {
            EXPECT_EQ(holder->getChildCount(), 0u) << c.what;
            // The picture was destroyed when it left, so the checks below, which read it, have to
            // be skipped.
            continue;
        }
        EXPECT_EQ(picture->getTintColor().getAlpha(), c.alphaAfterFirstStep) << c.what;
        // Without a swing X and Z are left as they were placed, so the depth is not taken from Y
        // either.
        if (c.animTime == 0) {
            EXPECT_EQ(picture->getPosition().X, 20.f) << c.what << ": x stays";
            EXPECT_EQ(picture->getPosition().Z, 7.f) << c.what << ": and z";
        }
        if (c.accelTime > f32(c.lifeTime)) {
            scene.advance(1500, 30);
            // The limit is 2000 - 9000 = -7000, which the remaining life never falls to, so the
            // speed grows on each update: 51 updates of 30 ms are 1.53 seconds at 100 a second.
            EXPECT_LT(picture->getAccelerationEnd(), 0) << c.what;
            EXPECT_NEAR(picture->getVerticalSpeed(), 100.f * 1.53f, 1e-2f) << c.what << ": still accelerating";
        }
        // Empties the holder so that the next case starts with no children, which the count in the
        // row with a life of 0 relies on.
        holder->removeAllChildren();
    }
}

TEST_F(EffectNodesTest, SavesLoadsAndClonesTheirRanges)
{
    RefPtr<GPicEffectNode> picture(new GPicEffectNode(ContentId(), nullptr, nullptr));
    RefPtr<Properties> none(new Properties());
    picture->saveProperties(none.get());
    EXPECT_LT(none->findIndex("AnimTime"), 0) << "defaults are not written";
    EXPECT_LT(none->findIndex("LifeTime"), 0);
    picture->lifeTime = 900;
    // Just the second half differs from 0, which is enough for the whole range to be written.
    picture->yAccelTimeRange.set(0.f, 40.f);
    RefPtr<Properties> saved(new Properties());
    picture->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("LifeTime"), 0);
    EXPECT_GE(saved->findIndex("YAccelTimeRange"), 0) << "a range with either half set";
    RefPtr<GPicEffectNode> loaded(new GPicEffectNode(ContentId(), nullptr, nullptr));
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->lifeTime, 900);
    EXPECT_EQ(loaded->yAccelTimeRange, core::vector2df(0, 40));
    RefPtr<Properties> wrong(new Properties());
    // The key is right but the value is a float where an int is expected, so the field becomes 0
    // instead of 3 or the earlier 900.
    wrong->addFloat("LifeTime", 3.f);
    loaded->loadProperties(wrong.get());
    EXPECT_EQ(loaded->lifeTime, 0) << "another kind gives 0";

    RefPtr<GFireworkNode> rocket(new GFireworkNode(ContentId(), nullptr, nullptr));
    rocket->moveTimeRange.set(700.f, 900.f);
    rocket->acceleration.set(1.f, 2.f);
    rocket->setPosition(core::vector3df(10, 20, 30));
    // The copy has no parent and so no scene. It is not started, and its position has neither the
    // jitter nor the 2000 forward.
    RefPtr<BaseNode> copy(rocket->clone(nullptr, nullptr));
    GFireworkNode* twin = nodeCast<GFireworkNode>(copy.get());
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->moveTimeRange, core::vector2df(700, 900));
    EXPECT_EQ(twin->acceleration, core::vector2df(1, 2));
    EXPECT_EQ(twin->getPosition(), core::vector3df(10, 20, 30)) << "outside a scene a copy waits for its render";
    RefPtr<Properties> kept(new Properties());
    twin->saveProperties(kept.get());
    // Saving before a start keeps the place the rocket was given. A started one has already been
    // moved.
    EXPECT_EQ(kept->getString("Position"), core::stringc("10.000000;20.000000;30.000000"))
        << "and saves where it was put";

    // The holder is part of a scene with a timer manager, so the copy starts within the clone
    // call, with no render in between. The holder keeps it, which is why a plain pointer is enough
    // here.
    BaseNode* live = rocket->clone(holder.get(), nullptr);
    GFireworkNode* started = nodeCast<GFireworkNode>(live);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->getTimerManager(), scene.timers.get()) << "a copy made into a running scene starts at once";
    // The flight time is drawn from 700 to 900, and no update has run yet to shorten it.
    EXPECT_GE(started->getMoveTimeLeft(), 700);
    EXPECT_EQ(started->getPosition().Z, 2030.f);
}
