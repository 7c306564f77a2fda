// Pedestrians, birds and text trails: seeded runs on the scene's timer
// manager, their positions, modes and states at fixed times, and how each
// leaves its parent.

#include "game/nodes/GAmbientPathMovers.h"

#include "AmbientTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;
using namespace ambienttest;

namespace {

// Wraps the given points in the path markup of a level. The b="1" attribute is what lets walkers
// take the path from either end, and leaving it out makes the path one way.
std::string footpath(const std::string& points, bool twoWay = false)
{
    return std::string("<LevelPaths><PedestrianPaths><Path") + (twoWay ? " b=\"1\"" : "") + ">" + points +
           "</Path></PedestrianPaths></LevelPaths>";
}

// A level line of 1000 pixels, so Y stays 300 and the walking direction is "Right". Even at 20
// pixels per second it takes 50 seconds, far longer than a test runs, so no walker reaches its
// end.
const std::string EastWalk = "<p p=\"100;300\"/><p p=\"1100;300\"/>";

} // namespace

TEST(GPedestrianNode, WalksAndStandsByTurnsLookingRoundWhileItStands)
{
    Stage stage;
    stage.loadPaths(footpath(EastWalk));
    RefPtr<GPedestrianNode> walker = stage.add<GPedestrianNode>({"Body"});
    // Both ends of each range are equal, which leaves the seed to decide just the footpath and the
    // speed.
    walker->setWalkTimeRange(core::vector2df(600.f, 600.f));
    walker->setStandTimeRange(core::vector2df(300.f, 300.f));
    walker->setLookTimeRange(core::vector2df(90.f, 90.f));
    seedRandom(11);
    // A second generator with the same seed repeats the node's draws. It must draw in the node's
    // own order, so the value used for the footpath is taken and dropped before the speed is read.
    RandomGenerator replay = replayRandom(11);
    replay.nextFast(); // the choice of footpath
    const f32 speed = replay.randomFloatRange(10.f, 20.f);
    // The first render starts the walker: it takes a path and a speed, enters walking mode and
    // joins the timer manager.
    stage.render(walker.get());
    ASSERT_EQ(walker->getMode(), GPedestrianNode::EPM_WALKING);
    EXPECT_EQ(walker->getSpeed(), speed) << "10 to 20 pixels per second";
    EXPECT_EQ(walker->getTimerManager(), stage.timers);
    StateLog* body = Stage::child(walker.get(), "Body");
    EXPECT_EQ(body->played.back(), "Right");

    // 30 ms updates: it walks while its 600 ms last (19 steps move it, the
    // 20th uses up the time), then stands 300 ms and walks again.
    struct Case {
        u32 atMs;
        GPedestrianNode::EMode mode;
        // The update that ends a mode moves nothing. Walking takes 20 updates of 30 ms but gives
        // 19 steps, and the one at 900 ms just switches back, so 930 and 960 ms bring the count to
        // 21.
        u32 steps; // updates that moved it so far
    };
    const Case cases[] = {
        {30, GPedestrianNode::EPM_WALKING, 1},    {570, GPedestrianNode::EPM_WALKING, 19},
        {600, GPedestrianNode::EPM_STANDING, 19}, {870, GPedestrianNode::EPM_STANDING, 19},
        {900, GPedestrianNode::EPM_WALKING, 19},  {960, GPedestrianNode::EPM_WALKING, 21},
    };
    u32 now = 0;
    for (const Case& c : cases) {
        // The times in the table count from the start, so just the difference to the previous row
        // is run.
        stage.advance(c.atMs - now, 30);
        now = c.atMs;
        EXPECT_EQ(walker->getMode(), c.mode) << "at " << c.atMs << " ms";
        // The position shows the steps before the last one.
        EXPECT_NEAR(walker->getPosition().X, 100.f + speed * 0.03f * f32(c.steps - 1), 0.01f) << "at " << c.atMs;
        EXPECT_EQ(walker->getPosition().Y, 300.f);
        if (c.atMs == 30) {
            EXPECT_EQ(body->played.back(), "Up1") << "the size state follows the direction";
        }
    }
    // Directions: one at the start, looks at 630, 750 and 870 ms (the first
    // on the first update of standing, then whenever 90 ms ran out), and the
    // walking direction again at 900 ms.
    u32 directions = 0;
    // Whole names are compared, so the size state "Up1" does not count as "Up". Looks come 120 ms
    // apart, not 90, because the timer reaches 0 on the third update and the look follows on the
    // fourth. One start, three looks and one return to walking make 5.
    for (const std::string& s : body->played) {
        for (const char* d : {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"})
            directions += s == d;
    }
    EXPECT_EQ(directions, 5u);
    EXPECT_EQ(body->played.back(), "Up1");
}

TEST(GPedestrianNode, TakesATwoWayFootpathEitherWayAndAOneWayPathForwards)
{
    for (bool twoWay : {false, true}) {
        u32 backwards = 0;
        // The seeds are fixed, so the count is the same on each run. The wide bounds around the
        // expected 20 of 40 leave room for a change in the order of the draws.
        for (u32 seed = 1; seed <= 40; ++seed) {
            Stage stage;
            stage.loadPaths(footpath(EastWalk, twoWay));
            seedRandom(seed);
            RefPtr<GPedestrianNode> walker = stage.add<GPedestrianNode>();
            stage.render(walker.get());
            // Right after the first render the walker stands exactly on its first point, so X is
            // 1100 when it took the path from its far end.
            backwards += walker->getPosition().X == 1100.f;
        }
        if (twoWay) {
            EXPECT_GT(backwards, 8u) << "about half of them walk from the last point";
            EXPECT_LT(backwards, 32u);
        } else {
            EXPECT_EQ(backwards, 0u);
        }
    }
}

TEST(GPedestrianNode, WithoutALevelThreeParentsUpItStaysInPlace)
{
    Stage stage;
    stage.loadPaths(footpath(EastWalk));
    RefPtr<GPedestrianNode> walker(new GPedestrianNode(ContentId(), nullptr, nullptr));
    // The walker goes straight under the scene instead of under the stage's holder, so the climb
    // of three parents finds no level and no path is taken. It must neither move nor remove
    // itself.
    stage.scene->addChild(walker.get());
    stage.render(walker.get());
    stage.advance(300, 30);
    EXPECT_EQ(walker->getMode(), GPedestrianNode::EPM_NOT_STARTED);
    EXPECT_FALSE(walker->hasPath());
    EXPECT_EQ(walker->getParent(), stage.scene.get());
}

TEST(GBirdNode, CrossesBetweenTwoEdgesAtItsDrawnSpeedAndFlapsEveryFourToSixSeconds)
{
    Stage stage;
    seedRandom(5);
    RandomGenerator replay = replayRandom(5);
    RefPtr<GBirdNode> bird = stage.add<GBirdNode>({"Body"});
    stage.render(bird.get());

    // The draws in order: two sides, the two edge points, the speed.
    const u32 side1 = replay.nextFast() & 3u;
    u32 side2 = replay.nextFast() & 3u;
    // Equal sides are resolved by moving on to the next one, 3 wrapping to 0, and not by drawing
    // again. Another draw here would put the replay out of step with the bird.
    if (side2 == side1)
        side2 = (side2 + 1) % 4;
    // Sides 0 to 3 are top, right, bottom and left of a rectangle from (-110, -10) to (1244, 660).
    // Each point costs one draw, and the generator is captured by reference so that the draws
    // carry over to the next call.
    auto edge = [&replay](u32 side) {
        switch (side) {
        case 0: return core::vector2df(replay.randomFloatRange(-110.f, 1244.f), -10.f);
        case 1: return core::vector2df(1244.f, replay.randomFloatRange(-10.f, 660.f));
        case 2: return core::vector2df(replay.randomFloatRange(-110.f, 1244.f), 660.f);
        default: return core::vector2df(-110.f, replay.randomFloatRange(-10.f, 660.f));
        }
    };
    // The start has to be computed before the end, and both before the speed, since each takes the
    // next value of the replay.
    const core::vector2df start = edge(side1);
    const core::vector2df end = edge(side2);
    const f32 speed = 25.f + 10.f * replay.randomFloat();
    EXPECT_EQ(bird->getSpeed(), speed);
    EXPECT_EQ(bird->getPosition().X, start.X);
    EXPECT_EQ(bird->getPosition().Y, start.Y);
    const NameId heading = getDirectionStateId(end - start);
    // The flap state's name is built from this one, so the test stops here if the path gives no
    // direction.
    ASSERT_NE(heading.getId(), -1);
    EXPECT_EQ(bird->getDirectionState(), heading);
    const std::string flap = std::string(heading.getString().c_str()) + "_Flap";

    // The first flap on the first update, the next 4 to 6 s on.
    stage.advance(30, 30);
    StateLog* body = Stage::child(bird.get(), "Body");
    EXPECT_EQ(body->count(flap), 1u);
    // Read on the update that flapped, the timer still holds its whole interval. It is the next
    // draw after the speed, cut to whole milliseconds.
    const u32 firstInterval = bird->getFlapTimer();
    EXPECT_EQ(firstInterval, u32(std::trunc(replay.randomFloatRange(4000.f, 6000.f))));
    // The path runs in depth too (z = y).
    const core::vector3df delta(end.X - start.X, end.Y - start.Y, end.Y - start.Y);
    // Dividing by the length in three dimensions makes the bird slower on screen than its speed
    // says. For a path of 300 across and 400 down the length is about 640, so it covers about 0.78
    // of its speed on screen.
    const core::vector2df unit = core::vector2df(delta.X, delta.Y) / delta.getLength();
    struct Case {
        u32 updates;
        u32 flaps;
    };
    // The timer runs out on the update where at most 30 ms of it are left.
    const u32 second = (firstInterval - 1) / 30 + 2;
    // With an interval of 4000 the second flap falls on update (3999 / 30) + 2 = 135, so the third
    // row checks update 134, the last one without it.
    const Case cases[] = {{10, 1}, {100, 1}, {second - 1, 1}, {second, 2}};
    u32 done = 1;
    for (const Case& c : cases) {
        stage.advance((c.updates - done) * 30, 30);
        done = c.updates;
        // The position lags one step behind, as with the pedestrian: 10 updates show 9 steps.
        const core::vector2df expected = start + unit * (speed * 0.03f * f32(c.updates - 1));
        EXPECT_NEAR(bird->getPosition().X, expected.X, 0.05f) << "after " << c.updates << " updates";
        EXPECT_NEAR(bird->getPosition().Y, expected.Y, 0.05f) << "after " << c.updates << " updates";
        EXPECT_EQ(body->count(flap), c.flaps) << "after " << c.updates << " updates";
    }
}

TEST(GBirdNode, NeverStartsAndEndsOnOneSideOfTheScreen)
{
    // Exact comparison works because an edge coordinate is a constant that was never calculated
    // with.
    auto sideOf = [](const core::vector2df& p) {
        return p.Y == -10.f ? 0 : p.X == 1244.f ? 1 : p.Y == 660.f ? 2 : 3;
    };
    seedRandom(77);
    // The birds share one random sequence. About a quarter of them draw the same side twice, so
    // the step to the next side is put to use many times.
    for (u32 i = 0; i < 200; ++i) {
        RefPtr<GBirdNode> bird(new GBirdNode(ContentId(), nullptr, nullptr));
        RenderList list;
        bird->render(list);
        const core::vector2df start(bird->getPosition().X, bird->getPosition().Y);
        // A long step takes it to its end point.
        bird->setSpeed(1.0e6f);
        // One step is 10 million pixels, far past any end point. The second call is needed because
        // the position shows the steps before the last one.
        bird->moveAlongPath(10000);
        bird->moveAlongPath(10000);
        const core::vector2df end(bird->getPosition().X, bird->getPosition().Y);
        ASSERT_NE(sideOf(start), sideOf(end)) << "bird " << i;
    }
}

TEST(GTextTrailNode, PlaysStartThenDiesAtDepthThreeThousandAndLeavesTwoSecondsLater)
{
    Stage stage;
    RefPtr<GTextTrailNode> trail = stage.add<GTextTrailNode>({"Text"});
    StateLog* text = Stage::child(trail.get(), "Text");
    core::array<PathPoint> points;
    PathPoint p;
    p.x = 10.f;
    p.y = 10.f;
    p.z = 10.f;
    points.push_back(p);
    p.x = 40.f;
    points.push_back(p);
    // The path is 30 pixels long, so at 1000 pixels per second it takes three steps of 10 ms.
    trail->setSpeed(1000.f);
    trail->setPath(points, -1, false, false);
    // Clears what was played so far, so that the next check sees just the states played by the
    // render.
    text->played.clear();
    stage.render(trail.get());
    EXPECT_EQ(text->played, std::vector<std::string>{"Start"});
    stage.advance(10, 10);
    EXPECT_EQ(trail->getPosition().Z, 3000.f) << "whatever the points' depths";
    EXPECT_EQ(trail->getDieTimer(), -1);
    // Four updates have now run, three to cover the path and one for the position to catch up. The
    // timer still holds its full 2000, so 1990 ms later 10 ms are left.
    stage.advance(30, 10);
    EXPECT_EQ(trail->getDieTimer(), 2000) << "arrived: \"Die\" played";
    EXPECT_EQ(text->count("Die"), 1u);
    EXPECT_EQ(text->count("Right"), 0u) << "it never plays direction states";
    stage.advance(1990, 10);
    EXPECT_EQ(trail->getParent(), stage.holder);
    stage.advance(10, 10);
    // The test's own reference keeps the trail alive after it left its parent, so it can still be
    // asked here.
    EXPECT_EQ(trail->getParent(), nullptr);
    EXPECT_EQ(trail->getTimerManager(), nullptr);
}
