// The car node: its body frames, its looks, a road driven on the scene's
// timer manager at fixed times, yielding at crossings, hurrying past a
// parked bus, and leaving its parent at the end of the road.

#include "game/nodes/GCarNode.h"

#include "CarTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace game;
using namespace cartest;

namespace {

const std::string StraightRoad = "<p p=\"0;100\" z=\"100\" s=\"1\"/><p p=\"100;100\" z=\"300\" s=\"0.5\"/>";
// Right along the top, then down.
const std::string CornerRoad = "<p p=\"0;0\"/><p p=\"100;0\"/><p p=\"100;100\"/>";

} // namespace

TEST(GCarNode, ShowsTheBodyFrameNearestItsHeading)
{
    struct Case {
        f32 angle;
        s32 frame;
    };
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    const Case cases[] = {
        {0.f, 0},     {2.f, 0},      {3.f, 1},       {91.f, 10},    {359.99f, 0},  {360.f, 0},
        {180.f, 18},  {183.f, 19},   {270.f, 28},    {-90.f, 28},   {720.f, 0},    {3600.f, 0},
        {135.f, 12},  {137.f, 13},   {nan, -1},      {inf, -1},     {-inf, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angleToCarFrame(c.angle), c.frame) << "angle " << c.angle;

    // The frame shows on Body and on BodyColor, each at 10 ms a frame.
    RefPtr<GCarNode> car = makeCar(nullptr);
    car->setRotation(91.f);
    EXPECT_EQ(car->getFrame(), 10);
    EXPECT_EQ(shownFrame(car.get()), 10) << "Body shows frame 10";
    EXPECT_FLOAT_EQ(car->getBodyColor()->getPosition().X, 10.f) << "the paint turns with it";

    // Without a Body nothing turns.
    RefPtr<GCarNode> bare(new GCarNode(ContentId(), nullptr, nullptr));
    bare->onLoaded();
    bare->setRotation(91.f);
    EXPECT_EQ(bare->getFrame(), -1);
}

TEST(GCarNode, PicksOneOfItsColoursAndLoadsAtRandom)
{
    std::set<std::string> colours, loads;
    seedRandom(5);
    for (u32 i = 0; i < 60; ++i) {
        RefPtr<GCarNode> car = makeCar(nullptr);
        colours.insert(car->getBodyColor()->getCurrentStateAnimator()->getName().getString().c_str());
        BaseNode* cargo = car->findChild(NameId("Cargo"), 1);
        loads.insert(cargo->getCurrentStateAnimator()->getName().getString().c_str());
        // A clone picks its own.
        RefPtr<BaseNode> copy(car->clone(nullptr, nullptr));
        ASSERT_EQ(copy->getTypeId(), GCI_CAR_NODE);
        EXPECT_TRUE(static_cast<GCarNode*>(copy.get())->getBody()) << "the clone finds its own Body";
    }
    EXPECT_EQ(colours, (std::set<std::string>{"color1", "color2", "color3"})) << "every colour, none past the last";
    EXPECT_EQ(loads, (std::set<std::string>{"cargo1", "cargo2"}));
}

TEST(GCarNode, DrivesItsRoadOnTheTimerAndLeavesAtItsEnd)
{
    Stage stage;
    RefPtr<GLevelPath> path = road("v=\"100,100\"", StraightRoad);
    RefPtr<GCarNode> car = makeCar(stage.holder);
    car->setSpeed(100.f);
    car->setPath(path.get());
    ASSERT_EQ(car->getKeys().size(), 2u);
    const f32 measured = path->getPoints()[0].length;
    EXPECT_NEAR(measured, 99.f, 0.5f) << "measured in samples up to t = 0.99";
    EXPECT_FLOAT_EQ(path->getPoints()[1].length, 1.f) << "the last key always has length 1";
    EXPECT_EQ(car->getPosition(), core::vector3df(0.f, 100.f, 0.f));

    stage.render(car.get());
    ASSERT_EQ(car->getTimerManager(), stage.timers);
    // 100 pixels per second along the curve: 50 pixels after 500 ms, and
    // depth and scale taken along at the same fraction.
    stage.advance(500, 10);
    const f32 u = 50.f / measured;
    EXPECT_NEAR(car->getDistance(), 50.f, 0.01f);
    EXPECT_NEAR(car->getPosition().X, carHermitePoint(car->getKeys()[0], car->getKeys()[1], u).X, 0.01f);
    EXPECT_NEAR(car->getPosition().X, 50.5f, 0.5f);
    EXPECT_FLOAT_EQ(car->getPosition().Y, 100.f);
    EXPECT_NEAR(car->getPosition().Z, 100.f + 200.f * u, 0.01f);
    EXPECT_NEAR(car->getScale().X, 1.f - 0.5f * u, 0.001f);
    EXPECT_EQ(shownFrame(car.get()), 0) << "heading right";

    // It arrives after 990 ms (99 pixels), stays put, and leaves on the
    // update after.
    stage.advance(480, 10);
    EXPECT_EQ(car->getKeyIndex(), 0u);
    stage.advance(10, 10);
    EXPECT_EQ(car->getKeyIndex(), 1u);
    EXPECT_EQ(car->getParent(), stage.holder) << "still there on the update it arrives";
    const core::vector3df last = car->getPosition();
    stage.advance(10, 10);
    EXPECT_EQ(car->getParent(), nullptr) << "gone on the next update";
    EXPECT_EQ(car->getPosition(), last);
    EXPECT_EQ(car->getTimerManager(), nullptr) << "and no longer updated";
}

TEST(GCarNode, TurnsItsFramesRoundACornerAtFixedTimes)
{
    Stage stage;
    RefPtr<GLevelPath> path = road("", CornerRoad);
    RefPtr<GCarNode> car = makeCar(stage.holder);
    car->setSpeed(100.f);
    car->setPath(path.get());
    stage.render(car.get());
    struct Case {
        u32 atMs;
        u32 key;
        s32 frame;
    };
    // The curve first swings a little up (frame 1, 5 degrees), bends down
    // into the corner (35, then 31 at 309 degrees), runs nearly straight
    // down (27) and keeps its last frame once it arrived.
    const Case cases[] = {{100, 0, 1}, {700, 0, 35}, {1000, 0, 31}, {1400, 1, 27}, {1900, 1, 27}};
    u32 now = 0;
    for (const Case& c : cases) {
        stage.advance(c.atMs - now, 10);
        now = c.atMs;
        EXPECT_EQ(car->getKeyIndex(), c.key) << "at " << c.atMs << " ms";
        EXPECT_EQ(shownFrame(car.get()), c.frame) << "at " << c.atMs << " ms";
    }
}

TEST(GCarNode, YieldsToHigherPrioritiesOnItsOwnCrossing)
{
    Stage stage;
    // The low car's step is 10 pixels in a 100 ms update at 100 pixels per
    // second; the other car stands where its road begins.
    struct Case {
        const char* other;
        f32 gap;
        f32 step;
    };
    const Case cases[] = {
        {"CrossID=\"7\" Priority=\"2\"", 40.f, 0.f},  {"CrossID=\"7\" Priority=\"2\"", 55.f, 5.f},
        {"CrossID=\"7\" Priority=\"2\"", 80.f, 11.f}, {"CrossID=\"7\" Priority=\"1\"", 40.f, 10.f},
        {"CrossID=\"8\" Priority=\"2\"", 40.f, 10.f}, {"CrossID=\"0\" Priority=\"9\"", 40.f, 10.f},
    };
    const u32 before = getCarCrossingRecordCount();
    for (const Case& c : cases) {
        RefPtr<GLevelPath> low = road("CrossID=\"7\" Priority=\"1\"", "<p p=\"0;0\"/><p p=\"1000;0\"/>");
        const std::string x = std::to_string(int(c.gap));
        RefPtr<GLevelPath> high = road(c.other, "<p p=\"" + x + ";0\"/><p p=\"" + x + ";1000\"/>");
        RefPtr<GCarNode> yielding = makeCar(stage.holder);
        RefPtr<GCarNode> other = makeCar(stage.holder);
        yielding->setSpeed(100.f);
        yielding->setPath(low.get());
        other->setPath(high.get());
        yielding->update(100);
        EXPECT_NEAR(yielding->getDistance(), c.step, 0.001f) << c.other << " at " << c.gap << " pixels";
        EXPECT_EQ(other->getCrossingId() != 0, high->getCrossId() != 0) << "a road without CrossID registers nothing";
        // Laid out again, a car keeps one record.
        const u32 records = getCarCrossingRecordCount();
        yielding->setPath(low.get());
        EXPECT_EQ(getCarCrossingRecordCount(), records);
        stage.holder->removeAllChildren();
    }
    EXPECT_EQ(getCarCrossingRecordCount(), before) << "every car took its record with it";
}

TEST(GCarNode, HurriesForGoodPastAParkedBusAndKeepsItsSpawner)
{
    Stage stage;
    struct Case {
        f32 busX, busY;
        bool hurries;
    };
    const Case cases[] = {{0.f, 2.f, true}, {0.f, -2.9f, true}, {0.f, 3.f, false}, {0.01f, 0.f, false}};
    for (const Case& c : cases) {
        RefPtr<GLevelPath> path = road("", "<p p=\"0;0\"/><p p=\"1000;0\"/><p p=\"2000;0\"/>");
        RefPtr<GCarNode> car = makeCar(stage.holder);
        car->setSpeed(100.f);
        {
            RefPtr<FixedTraffic> traffic(new FixedTraffic());
            traffic->positions.push_back(core::vector3df(c.busX, c.busY, 0.f));
            car->setSpawner(traffic.get());
        }
        car->setPath(path.get());
        // The car's reference keeps the traffic it reads.
        ASSERT_TRUE(car->getSpawner());
        car->update(100);
        EXPECT_NEAR(car->getDistance(), c.hurries ? 30.f : 10.f, 0.001f) << c.busX << ", " << c.busY;
        EXPECT_EQ(car->isHurrying(), c.hurries);
        static_cast<FixedTraffic*>(car->getSpawner())->positions.clear();
        car->update(100);
        EXPECT_NEAR(car->getDistance(), c.hurries ? 60.f : 20.f, 0.001f) << "hurry stays set";
        stage.holder->removeAllChildren();
    }
}

TEST(GCarNode, LeavesInsideItsOwnUpdateHeldOnlyByItsParent)
{
    // Called directly (as the spawner does), with no timer manager holding
    // it: the car's last reference is its parent's.
    Stage stage;
    RefPtr<GLevelPath> path = road("", StraightRoad);
    GCarNode* car = makeCar(stage.holder).get();
    ASSERT_EQ(car->getReferenceCount(), 1);
    car->setPath(path.get());
    EXPECT_TRUE(car->update(5000)) << "arrives";
    EXPECT_FALSE(car->update(10)) << "leaves";
    EXPECT_EQ(stage.holder->getChildren().size(), 0u);

    // A road of one point leaves the car where it was; it leaves at once.
    RefPtr<GCarNode> stray = makeCar(stage.holder);
    stray->setPosition(core::vector3df(5.f, 6.f, 0.f));
    RefPtr<GLevelPath> dot = road("", "<p p=\"1;1\"/>");
    stray->setPath(dot.get());
    EXPECT_EQ(stray->getPosition(), core::vector3df(5.f, 6.f, 0.f));
    EXPECT_FALSE(stray->update(10));
    EXPECT_EQ(stray->getParent(), nullptr);
}

TEST(GCarNode, ASpeedThatCannotDriveIsLoggedAndTakesTheDefault)
{
    const f32 speeds[] = {0.f, -20.f, std::numeric_limits<f32>::quiet_NaN()};
    for (f32 speed : speeds) {
        RefPtr<GLevelPath> path = road("", StraightRoad);
        RefPtr<GCarNode> car = makeCar(nullptr);
        car->setSpeed(speed);
        enginetest::LogCapture log;
        car->setPath(path.get());
        EXPECT_TRUE(log.contains("cannot drive")) << log.text();
        EXPECT_EQ(car->getSpeed(), GCarNode::DEFAULT_SPEED);
        car->update(1000);
        EXPECT_NEAR(car->getDistance(), 70.f, 0.01f) << "it moves";
    }
}
