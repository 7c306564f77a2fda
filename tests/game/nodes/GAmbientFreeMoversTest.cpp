// Circling birds, balloons, spirals, the once-spawner and lake waves:
// seeded runs on the scene's timer manager, their places, states and
// colours at fixed times, their properties, and every mover that leaves its
// parent from inside its own update.

#include "game/nodes/GAmbientFreeMovers.h"
#include "game/nodes/GLakeWaveNode.h"
#include "game/nodes/GOnceSpawnerNode.h"

#include "AmbientTestSupport.h"

#include "engine/core/Properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace game;
using namespace ambienttest;

namespace {

// Checks the movers against values worked out independently. Where chance is involved, the shared
// generator is reseeded and a second generator with the same seed repeats the draws, so each
// replay call must stand in the order in which the mover draws. The usual course is a Stage, the
// mover's properties, a first render that starts the mover and makes its draws, and then fixed
// steps of the scene's timers. Some tests call update directly instead, to read its return value
// or to pick an exact remaining life. Rad turns the circling bird's degrees into radians; the
// spiral's angles are radians already.
const f32 Rad = 0.017453292f;

} // namespace

TEST(GCircularBirdNode, CirclesOnTwoEllipsesWithTheHeadingOfTheSecond)
{
    Stage stage;
    BaseNode* model = stage.addTemplate("Gull", {"Body", "Shadow"});
    // Both generators must start from the same state before the first render, because the circler
    // takes its two start angles and its flap time there.
    seedRandom(3);
    RandomGenerator replay = replayRandom(3);
    RefPtr<GCircularBirdNode> circler = stage.add<GCircularBirdNode>();
    circler->setBirdTemplateID(NameId("Gull"));
    // The circler already hangs in a scene with a template collection, so setting the ID resolves
    // the template at once, without waiting for a render.
    ASSERT_EQ(circler->getTemplateBody(), model->findChild(NameId("Body"), 1));
    circler->setEllipse1Size(core::vector2df(100.f, 50.f));
    circler->setEllipse2Size(core::vector2df(20.f, 10.f));
    circler->setAngularVelocity1(30.f);
    circler->setAngularVelocity2(-90.f);
    stage.render(circler.get());

    BaseNode* bird = circler->getBird();
    ASSERT_NE(bird, nullptr);
    EXPECT_EQ(bird->getParent(), circler.get());
    EXPECT_TRUE(bird->isUnlisted()) << "a ghost: neither saved nor cloned";
    // The replay follows the circler's own draw order: first angle, second angle, flap time.
    // Swapping two of these lines would compare against the wrong numbers.
    f32 a1 = 360.f * replay.randomFloat();
    f32 a2 = 360.f * replay.randomFloat();
    const u32 flap = u32(std::trunc(4000.f + 3000.f * replay.randomFloat()));
    EXPECT_EQ(circler->getFlapTimer(), flap) << "the first flap 4 to 7 s after the start";

    // The bird is a clone of the template's "Body" child, not of the "Gull" node around it.
    // addTemplate makes its children StateLogs and StateLog clones as its own class, so the cast
    // holds.
    StateLog* body = static_cast<StateLog*>(bird);
    for (u32 step = 1; step <= 40; ++step) {
        stage.advance(30, 30);
        // Velocities are degrees per second and a step is 30 ms, so the first angle grows by 0.9
        // degrees and the second falls by 2.7. Over the 40 steps that is 36 and 108 degrees,
        // enough to pass through several headings.
        a1 += 30.f * 0.03f;
        a2 += -90.f * 0.03f;
        // The second ellipse is centred on the moving point of the first, so the place is the sum
        // of both, relative to the circler.
        const f32 x = 100.f * std::cos(a1 * Rad) + 20.f * std::cos(a2 * Rad);
        const f32 y = 50.f * std::sin(a1 * Rad) + 10.f * std::sin(a2 * Rad);
        ASSERT_NEAR(bird->getPosition().X, x, 0.01f) << "after " << step << " updates";
        ASSERT_NEAR(bird->getPosition().Y, y, 0.01f) << "after " << step << " updates";
        // The heading points the way of growing angle even when the angle
        // falls: the bird shows the opposite direction.
        const NameId heading = getDirectionStateId(core::vector2df(-std::sin(a2 * Rad) * 200.f, std::cos(a2 * Rad) * 200.f));
        ASSERT_EQ(circler->getDirectionState(), heading) << "after " << step << " updates";
        ASSERT_EQ(body->played.back(), std::string(heading.getString().c_str())) << "a new direction is played at once";
    }
    // 40 updates of 30 ms take 1200 ms off the countdown. The shortest possible flap time is 4000
    // ms, so no flap can disturb the states compared in the loop.
    EXPECT_EQ(circler->getFlapTimer(), flap - 1200) << "no flap yet";

    // Another template stops the update until the next render.
    BaseNode* crow = stage.addTemplate("Crow", {"Body"});
    circler->setBirdTemplateID(NameId("Crow"));
    EXPECT_EQ(circler->getTemplateBody(), crow->findChild(NameId("Body"), 1));
    EXPECT_EQ(circler->getTimerManager(), nullptr);
    // This extra reference keeps the old bird alive after the circler lets go of it. Without it
    // the parent check below would read a freed node, and a new bird could even get the same
    // address.
    RefPtr<BaseNode> old = RefPtr<BaseNode>::share(bird);
    stage.render(circler.get());
    EXPECT_NE(circler->getBird(), old.get()) << "a new bird";
    EXPECT_EQ(old->getParent(), nullptr) << "the old bird left";
    EXPECT_EQ(circler->getChildCount(), 1u);
    EXPECT_EQ(circler->getTimerManager(), stage.timers);
}

TEST(GCircularBirdNode, WithoutATemplateBodyItStaysEmpty)
{
    Stage stage;
    stage.addTemplate("Bare", {"Wings"});
    // The two names cover both ways to fail: a template that exists but has no "Body" child, and a
    // template that is not in the collection. Neither gives a bird, and the circler does not join
    // the timers.
    for (const char* name : {"Bare", "Missing"}) {
        RefPtr<GCircularBirdNode> circler = stage.add<GCircularBirdNode>();
        circler->setBirdTemplateID(NameId(name));
        stage.render(circler.get());
        EXPECT_EQ(circler->getBird(), nullptr) << name;
        EXPECT_EQ(circler->getTimerManager(), nullptr) << name;
    }
}

TEST(GCircularBirdNode, SavesItsVelocitiesUnlessZeroAndFindsItsTemplateWhenAttached)
{
    Stage stage;
    stage.addTemplate("Gull", {"Body"});
    // Built without a parent, unlike the movers from Stage::add, so that the ID can be loaded
    // before there is a template collection to search.
    RefPtr<GCircularBirdNode> circler(new GCircularBirdNode(ContentId(), nullptr, nullptr));
    RefPtr<Properties> saved(new Properties());
    circler->saveProperties(saved.get());
    EXPECT_FLOAT_EQ(saved->getFloat("AngularVelocity1"), 5.f) << "the default 5 is written too";
    EXPECT_LT(saved->findIndex("BirdTemplateID"), 0);
    EXPECT_LT(saved->findIndex("Ellipse1Size"), 0);

    RefPtr<Properties> file(new Properties());
    file->addString("BirdTemplateID", "Gull");
    file->addVector2d("Ellipse2Size", core::vector2df(3.f, 4.f));
    // The kind is wrong on purpose: the velocity is a float property and the file holds an int.
    // The circler then stores 0, and since zero velocities are not saved the property is missing
    // from the next save.
    file->addInt("AngularVelocity2", 7);
    circler->loadProperties(file.get());
    EXPECT_EQ(circler->getTemplateBody(), nullptr) << "no scene manager yet";
    RefPtr<Properties> resaved(new Properties());
    circler->saveProperties(resaved.get());
    EXPECT_LT(resaved->findIndex("AngularVelocity2"), 0) << "a value of another kind stores 0, not saved";
    EXPECT_EQ(resaved->getString("BirdTemplateID"), "Gull");

    // A scene shown later announces its manager to its nodes.
    RefPtr<SceneNode> next(new SceneNode(ContentId(), nullptr, nullptr));
    next->addChild(circler.get());
    // Replaces the Stage's level as the shown scene. The circler learns of the manager through
    // this call and can now resolve the ID it loaded earlier.
    stage.manager->setScene(next.get());
    EXPECT_NE(circler->getTemplateBody(), nullptr);
    RefPtr<BaseNode> copy(circler->clone(nullptr, nullptr));
    EXPECT_EQ(static_cast<GCircularBirdNode*>(copy.get())->getBirdTemplateID(), NameId("Gull"));
    // The Stage's destructor empties only its own holder, so this second scene gives up its child
    // here.
    next->removeAllChildren();
}

TEST(GBaloonNode, SwingsRisesWithItsAccelerationAndFadesInItsLastSecond)
{
    Stage stage;
    seedRandom(9);
    RandomGenerator replay = replayRandom(9);
    RefPtr<GBaloonNode> balloon(new GBaloonNode(ContentId(), nullptr, nullptr));
    balloon->setPosition(core::vector3df(500.f, 400.f, 0.f));
    // Each range has equal ends, which fixes the value whatever the seed. Only the direction of
    // the first swing is left to chance.
    balloon->setWidthRange(core::vector2df(2.9f, 2.9f));
    balloon->setXVelocityRange(core::vector2df(20.f, 20.f));
    balloon->setYVelocityRange(core::vector2df(-10.f, -10.f));
    balloon->setYAccelRange(core::vector2df(-100.f, -100.f));
    balloon->setYAccelTimeRange(core::vector2df(90.f, 90.f));
    balloon->setLifeTime(1300);
    stage.holder->addChild(balloon.get());
    stage.render(balloon.get());
    // Equal ends draw nothing: the acceleration time (randomInt) and the sign.
    EXPECT_EQ(replay.randomInt(90, 90), 90);
    // The lowest bit of one fast draw picks the side: odd starts to the right, even to the left.
    // The expected x offsets below are multiplied by this sign.
    const f32 sign = (replay.nextFast() & 1u) ? 1.f : -1.f;
    EXPECT_EQ(balloon->getXVelocity(), 20.f * sign);
    // Acceleration ends at a remaining life, not at an elapsed time: 1300 - 90 = 1210 ms left.
    EXPECT_EQ(balloon->getAccelEnd(), 1300 - 90);

    // 30 ms steps. x swings back once it is 2.9 pixels out; y speeds up
    // while more than 1210 ms of life are left (the first two updates).
    struct Case {
        u32 atMs;
        f32 dx;
        f32 y;
        u32 alpha;
    };
    // In x, 20 pixels per second make 0.6 a step: 3.0 after five steps is past 2.9, so the sixth
    // returns to 2.4. In y, the speed goes from -10 to -13 and then -16, and is applied after it
    // changes, giving steps of 0.39 and 0.48. After 90 ms exactly 1210 ms are left, which no
    // longer accelerates, so later steps stay at 0.48. The zeros in the last row are not compared.
    const Case cases[] = {
        {30, 0.6f, 400.f - 0.39f, 255},          {90, 1.8f, 400.f - 0.39f - 2 * 0.48f, 255},
        {150, 3.0f, 400.f - 0.39f - 4 * 0.48f, 255}, {180, 2.4f, 400.f - 0.39f - 5 * 0.48f, 255},
        {810, 0.f, 0.f, 125},
    };
    u32 now = 0;
    for (const Case& c : cases) {
        stage.advance(c.atMs - now, 30);
        now = c.atMs;
        if (c.atMs <= 180) {
            EXPECT_NEAR(balloon->getPosition().X, 500.f + sign * c.dx, 0.001f) << "at " << c.atMs;
            EXPECT_NEAR(balloon->getPosition().Y, c.y, 0.001f) << "at " << c.atMs;
        }
        EXPECT_EQ(balloon->getTintColor().getAlpha(), c.alpha) << "at " << c.atMs;
        // The balloon turns only after it has passed its width, so it may overshoot. In steps of
        // 0.6 from the centre the furthest point is 3.0, a little over the 2.9 that was set.
        EXPECT_LE(std::fabs(balloon->getPosition().X - 500.f), 3.01f) << "within its swing, at " << c.atMs;
    }
    const core::vector3df at = balloon->getPosition();
    // At 810 ms there are 490 ms of life left and the speed is -16, so life gives 4.9 and speed
    // takes 1.6. The place adds only about 0.09.
    EXPECT_NEAR(at.Z, (at.X + at.Y) * 0.0001f + 490.f * 0.01f + balloon->getYVelocity() * 0.1f, 0.0001f)
        << "the depth orders by place, life and speed";
    // 810 + 480 = 1290 ms leaves 10 ms of life, so the balloon is still there. The next step
    // overruns the life by 20 ms and removes it.
    stage.advance(480, 30);
    EXPECT_EQ(balloon->getParent(), stage.holder);
    stage.advance(30, 30);
    EXPECT_EQ(balloon->getParent(), nullptr) << "gone at the end of its life";
}

TEST(GFadingMover, FadesOutOverTheLastSecond)
{
    // Remaining life -> alpha.
    const std::pair<s32, u32> cases[] = {{1000, 255}, {999, 255}, {998, 254}, {500, 128}, {1, 0}};
    for (const auto& c : cases) {
        RefPtr<GSpiralMovableNode> spiral(new GSpiralMovableNode(ContentId(), nullptr, nullptr));
        // The extra 30 ms are used up by the single update below, which leaves exactly the life
        // named in the case.
        spiral->setLifeTime(c.first + 30);
        RenderList list;
        spiral->render(list);
        spiral->update(30);
        EXPECT_EQ(spiral->getTintColor().getAlpha(), c.second) << c.first << " ms left";
    }
}

TEST(GSpiralMovableNode, FliesACircleOrAStraightLineAndTurns)
{
    struct Case {
        const char* what;
        f32 radiusVelocity;
        f32 angleVelocity;
        f32 radiusAfter;
        f32 angleAfter;
    };
    // Ten updates of 30 ms make 0.3 s. The circle turns by 2 * 0.3 = 0.6 radians at a constant
    // radius of 10; the line keeps its angle while the radius grows by 50 * 0.3 = 15 to 25.
    const Case cases[] = {{"a circle", 0.f, 2.f, 10.f, 0.5f + 2.f * 0.3f}, {"a line outwards", 50.f, 0.f, 25.f, 0.5f}};
    for (const Case& c : cases) {
        Stage stage;
        RefPtr<GSpiralMovableNode> spiral(new GSpiralMovableNode(ContentId(), nullptr, nullptr));
        spiral->setPosition(core::vector3df(200.f, 100.f, 7.f));
        spiral->setRRange(core::vector2df(10.f, 10.f));
        spiral->setRVelocityRange(core::vector2df(c.radiusVelocity, c.radiusVelocity));
        spiral->setAngleRange(core::vector2df(0.5f, 0.5f));
        spiral->setAngleVelocityRange(core::vector2df(c.angleVelocity, c.angleVelocity));
        spiral->setRotVelocityRange(core::vector2df(90.f, 90.f));
        spiral->setLifeTime(5000);
        stage.holder->addChild(spiral.get());
        stage.render(spiral.get());
        // The position set before the first render becomes the centre of the flight. The render
        // itself moves the node out to its start radius, before any update.
        EXPECT_NEAR(spiral->getPosition().X, 200.f + std::cos(0.5f) * 10.f, 0.001f) << c.what;
        stage.advance(300, 30);
        EXPECT_NEAR(spiral->getRadius(), c.radiusAfter, 0.001f) << c.what;
        const core::vector3df& at = spiral->getPosition();
        EXPECT_NEAR(at.X, 200.f + std::cos(c.angleAfter) * c.radiusAfter, 0.01f) << c.what;
        EXPECT_NEAR(at.Y, 100.f + std::sin(c.angleAfter) * c.radiusAfter, 0.01f) << c.what;
        EXPECT_EQ(at.Z, 7.f) << c.what;
        // The picture's own turn is in degrees and independent of the flight angle: 90 * 0.3 = 27.
        EXPECT_NEAR(spiral->getRotation().Z, 27.f, 0.001f) << c.what << ": 90 degrees per second";
        stage.holder->removeAllChildren();
    }
}

TEST(GOnceSpawnerNode, SpawnsOneGhostOnceWithTheChanceOfItsPercent)
{
    struct Case {
        s32 percent;
        u32 minSpawned;
        u32 maxSpawned;
    };
    // 200 spawners each: 50 spawns on draws 1 to 49 of 1 to 99.
    const Case cases[] = {{100, 200, 200}, {1, 0, 0}, {0, 0, 0}, {50, 75, 125}};
    seedRandom(21);
    for (const Case& c : cases) {
        Stage stage;
        stage.addTemplate("Flowers", {"Petals"});
        stage.addTemplate("Bench", {});
        u32 spawned = 0;
        for (u32 i = 0; i < 200; ++i) {
            RefPtr<GOnceSpawnerNode> spawner = stage.add<GOnceSpawnerNode>();
            // The blanks and the empty entries at the end must not count as templates, or some
            // draws would pick a name that cannot be found.
            spawner->setObjTemplateIDs("Flowers; Bench;;");
            spawner->setObjState("Open");
            spawner->setShowLevelPercent(c.percent);
            stage.render(spawner.get());
            // The second render must change nothing. The decision is taken once, and isPending
            // turns false even when the chance failed and no object came.
            stage.render(spawner.get());
            EXPECT_FALSE(spawner->isPending());
            if (BaseNode* object = spawner->getSpawned()) {
                ++spawned;
                EXPECT_TRUE(object->isUnlisted());
                EXPECT_EQ(spawner->getChildCount(), 1u) << "one object only, also after a second render";
            }
        }
        EXPECT_GE(spawned, c.minSpawned) << c.percent << "%";
        EXPECT_LE(spawned, c.maxSpawned) << c.percent << "%";
    }
}

TEST(GOnceSpawnerNode, DrawsChanceTemplateAndStateInThatOrderAndSavesNoGhost)
{
    Stage stage;
    stage.addTemplate("Flowers", {"Petals"});
    stage.addTemplate("Bench", {"Petals"});
    seedRandom(4);
    RandomGenerator replay = replayRandom(4);
    RefPtr<GOnceSpawnerNode> spawner = stage.add<GOnceSpawnerNode>();
    spawner->setObjTemplateIDs(" Flowers ;Bench");
    spawner->setObjState("Open;Shut");
    spawner->setShowLevelPercent(100);
    EXPECT_EQ(spawner->getObjTemplateIDs(), "Flowers;Bench");
    stage.render(spawner.get());
    // The chance is drawn even at 100 percent, where it cannot fail. Leaving this line out would
    // shift the two draws after it.
    const s32 chance = replay.randomInt(1, 99);
    EXPECT_LT(chance, 100);
    const char* model = replay.randomInt(0, 1) == 0 ? "Flowers" : "Bench";
    const char* state = replay.randomInt(0, 1) == 0 ? "Open" : "Shut";
    ASSERT_NE(spawner->getSpawned(), nullptr);
    // The whole template node is cloned under its own name, and the drawn state reaches the
    // "Petals" child below it.
    EXPECT_EQ(spawner->getSpawned()->getName(), NameId(model));
    StateLog* petals = Stage::child(spawner->getSpawned(), "Petals");
    EXPECT_EQ(petals->count(state), 1u);

    RefPtr<Properties> saved(new Properties());
    spawner->saveProperties(saved.get());
    EXPECT_EQ(saved->getString("ObjState"), "Open;Shut");
    EXPECT_EQ(saved->getInt("ShowLevelPercent"), 100) << "saved when not 50";
    RefPtr<BaseNode> copy(spawner->clone(nullptr, nullptr));
    EXPECT_EQ(copy->getChildCount(), 0u) << "the ghost is not copied";
    EXPECT_TRUE(static_cast<GOnceSpawnerNode*>(copy.get())->isPending()) << "a copy decides again";
}

TEST(GLakeWaveNode, BlinksItsStarInsideItsBoundsDriftsAndFades)
{
    Stage stage;
    seedRandom(8);
    RandomGenerator replay = replayRandom(8);
    RefPtr<GLakeWaveNode> lake = stage.add<GLakeWaveNode>({"Wave", "Star"});
    StateLog* wave = Stage::child(lake.get(), "Wave");
    StateLog* star = Stage::child(lake.get(), "Star");
    // The state must be there before the first render, which plays it and moves it to its random
    // start time.
    enginetest::addState(wave, enginetest::timedState("Normal", 800));
    lake->setBounds(core::vector3df(200.f, 50.f, 0.f));
    lake->setStarBlinkRange(core::vector2df(0.f, 0.f));
    lake->setVelocity(core::vector3df(10.f, -5.f, 1.f));
    lake->setLifeTime(1000);
    stage.render(lake.get());
    EXPECT_EQ(wave->count("Normal"), 1u);
    // The remainder keeps the start time within 0 to 799, inside the 800 ms state. This draw comes
    // before the one for the blink countdown.
    const u32 startAt = replay.nextFast() % 800u;
    engine::Base* item = wave->getStateAnimator(NameId("Normal"))->getItem(0);
    EXPECT_NEAR(item->getTime(), f32(startAt), 0.5f) << "the wave starts at a random point of its loop";
    // The first wait is drawn between 500 and the 0 of the blink range, so even a range of 0;0
    // does not make the star glint at once. It stays hidden until the countdown has run out.
    const s32 countdown = s32(std::trunc(replay.randomFloatRange(500.f, 0.f)));
    EXPECT_EQ(lake->getBlinkCountdown(), countdown);
    EXPECT_FALSE(star->isVisible());

    // 60 ms updates.
    stage.advance(60, 60);
    // This fade differs from that of the balloon and the spiral, which would still show an alpha
    // of 240 with 940 ms left.
    EXPECT_EQ(lake->getTintColor().getAlpha(), 159u) << "1000 ms of life left 940";
    EXPECT_NEAR(lake->getPosition().X, 0.6f, 0.0001f);
    EXPECT_NEAR(lake->getPosition().Y, -0.3f, 0.0001f);
    u32 glints = 0;
    for (u32 t = 60; t < 900; t += 60) {
        stage.advance(60, 60);
        // count gives the total of blinks so far, so this is an assignment and not a sum.
        glints = star->count("Blink");
        if (glints > 0) {
            EXPECT_TRUE(star->isVisible());
            EXPECT_GE(star->getPosition().X, 0.f);
            EXPECT_LE(star->getPosition().X, 200.f);
            EXPECT_LE(star->getPosition().Y, 50.f);
            EXPECT_EQ(star->getPosition().Z, 1.f);
        }
    }
    // The loop makes 14 updates. A countdown of 250 ms, for example, uses up four whole steps and
    // part of a fifth, so at least 14 - 4 - 1 = 9 glints are due. The countdown is at most 500,
    // which keeps the unsigned result above zero.
    EXPECT_GE(glints, 14u - u32(countdown / 60) - 1) << "with 0;0 a glint at every update once the first came";
    // The updates before this one add up to 900 ms, so this reaches 960 and the next 1020, past
    // the life of 1000.
    stage.advance(60, 60);
    EXPECT_EQ(lake->getParent(), stage.holder) << "40 ms of life left";
    stage.advance(60, 60);
    EXPECT_EQ(lake->getParent(), nullptr);
}

TEST(GLakeWaveNode, WithoutItsChildrenItOnlyDrifts)
{
    Stage stage;
    // No "Wave" or "Star" is given, so the render and the updates have to cope without both
    // children. Ten updates at 100 pixels per second still move the lake by 60.
    RefPtr<GLakeWaveNode> lake = stage.add<GLakeWaveNode>();
    lake->setVelocity(core::vector3df(0.f, 100.f, 0.f));
    stage.render(lake.get());
    stage.advance(600, 60);
    EXPECT_NEAR(lake->getPosition().Y, 60.f, 0.001f);
    EXPECT_EQ(lake->getTintColor().color, 0xFFFFFFFFu) << "the default life lasts for ever";
    RefPtr<Properties> saved(new Properties());
    lake->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("Velocity"), 0);
    EXPECT_LT(saved->findIndex("LifeTime"), 0);
    EXPECT_LT(saved->findIndex("StarBlinkRange"), 0);
}

// Each mover at the end of its life, with its parent's reference the only
// one, is updated directly (no timer manager holds it): it leaves, says so
// by detaching, and is freed only once its update is over.
TEST(GAmbientMovers, LeaveTheirParentFromInsideTheirOwnUpdate)
{
    struct Case {
        const char* what;
        std::function<IUpdatable*(BaseNode* parent)> make;
    };
    // Each maker hands over a node that only its parent still owns, and returns it as IUpdatable
    // so that one loop can drive the different classes.
    const Case cases[] = {
        {"balloon",
         [](BaseNode* parent) -> IUpdatable* {
             GBaloonNode* node = new GBaloonNode(ContentId(), parent, nullptr);
             node->setLifeTime(10);
             node->drop();
             return node;
         }},
        {"spiral",
         [](BaseNode* parent) -> IUpdatable* {
             GSpiralMovableNode* node = new GSpiralMovableNode(ContentId(), parent, nullptr);
             node->setLifeTime(10);
             node->drop();
             return node;
         }},
        {"lake wave",
         [](BaseNode* parent) -> IUpdatable* {
             GLakeWaveNode* node = new GLakeWaveNode(ContentId(), parent, nullptr);
             node->setLifeTime(10);
             node->drop();
             return node;
         }},
        {"bird",
         [](BaseNode* parent) -> IUpdatable* {
             GBirdNode* node = new GBirdNode(ContentId(), parent, nullptr);
             RenderList list;
             node->render(list);
             // The huge speed brings the bird to the end of its crossing within the loop's
             // updates. It is rendered first, so that it has started before it is moved.
             node->setSpeed(1.0e7f);
             node->moveAlongPath(1000);
             node->drop();
             return node;
         }},
        {"text trail",
         [](BaseNode* parent) -> IUpdatable* {
             GTextTrailNode* node = new GTextTrailNode(ContentId(), parent, nullptr);
             // This update runs while the maker still holds its own reference, so the node is
             // valid for the drop that follows. The child count checked after the call shows that
             // it has not left yet.
             node->update(10);
             node->drop();
             return node;
         }},
    };
    for (const Case& c : cases) {
        RefPtr<BaseNode> parent(new BaseNode(ContentId(), nullptr, nullptr));
        IUpdatable* mover = c.make(parent.get());
        ASSERT_EQ(parent->getChildCount(), 1u) << c.what;
        bool kept = true;
        // The result is kept in a local because the mover may be freed once update returns. The
        // loop also stops when the parent is empty, so a mover that left but returned true fails
        // the check below instead of being called again. 400 updates allow four seconds.
        for (u32 i = 0; i < 400 && kept && parent->getChildCount() == 1; ++i)
            kept = mover->update(10);
        EXPECT_FALSE(kept) << c.what << ": detached when it left";
        EXPECT_EQ(parent->getChildCount(), 0u) << c.what;
    }

    // The pedestrian walks to the end of its footpath.
    Stage stage;
    stage.loadPaths("<LevelPaths><PedestrianPaths><Path><p p=\"0;0\"/><p p=\"1;0\"/></Path></PedestrianPaths>"
                    "</LevelPaths>");
    // The walker finds its level three parents up, so it goes under the Stage's holder and not
    // under a bare parent like the others.
    GPedestrianNode* walker = new GPedestrianNode(ContentId(), stage.holder, nullptr);
    walker->drop();
    new StateLog(ContentId(), walker, nullptr);
    // The child needs its name before onLoaded. The drop after it gives up the reference from new,
    // so that the walker alone owns its body.
    walker->getChild(0)->setName(NameId("Body"));
    walker->getChild(0)->drop();
    walker->onLoaded();
    RenderList list;
    walker->render(list);
    // Takes the walker off the scene's timers, so that only the loop below updates it and the
    // holder's reference is the only one left.
    walker->setTimerManager(nullptr);
    bool kept = true;
    // The footpath is one pixel long and the loop gives the walker up to three seconds for it.
    // After a false result the pointer is not used again, since the node may be gone; the last
    // check asks the holder instead.
    for (u32 i = 0; i < 100 && kept; ++i)
        kept = walker->update(30);
    EXPECT_FALSE(kept) << "the pedestrian detached when it left";
    EXPECT_EQ(stage.holder->getChildCount(), 0u);
}
