// The main menu's movers: how each finds the menu's traffic paths, starts
// (part-way along for the warmed-up ones), adjusts its look and speed on
// every update and leaves its parent at the end; their speed-range
// property.

#include "game/nodes/GMainMenuTraffic.h"

#include "game/ui/GameClassIds.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneTestSupport.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

// A stand-in of the main-menu scene: a scene of the menu's class id that
// holds traffic paths.
class FakeMenu : public SceneNode, public IMainMenuTraffic {
public:
    FakeMenu() : SceneNode(ContentId(), nullptr, nullptr), paths(new GLevelPaths()) {}
    u32 getTypeId() const override { return GCI_MAIN_MENU_SCENE; }
    bool isKindOf(u32 id) const override { return id == GCI_MAIN_MENU_SCENE || SceneNode::isKindOf(id); }
    GLevelPaths* getTrafficPaths() const override { return paths.get(); }
    bool isPrePlacingPedestrians() const override { return prePlacing; }

    RefPtr<GLevelPaths> paths;
    // Starts as true, so a test that wants pedestrians to begin at an end of their path clears it
    // before adding them.
    bool prePlacing = true;
};

// The menu as the scene of a chain of plain nodes, levels deep, whose last
// node is where a mover goes; the scene's timer manager drives the movers.
struct Street {
    // levels counts the menu itself: with 4 the loop adds three plain nodes, and a mover under
    // holder sits four steps below the menu. Bikes find the menu at that distance; the tests of
    // the other movers use 5.
    explicit Street(const std::string& pathsXml, u32 levels = 4) : menu(new FakeMenu()), timers(new TimerManager())
    {
        menu->setTimerManager(timers.get());
        menu->setSceneManager(nullptr, menu.get());
        RefPtr<XmlReader> reader = xmlReaderOn(pathsXml);
        EXPECT_TRUE(menu->paths->load(reader.get()));
        BaseNode* parent = menu.get();
        for (u32 i = 1; i < levels; ++i) {
            // The parent passed to the constructor keeps the new node, so parent and later holder
            // stay valid as plain pointers after node goes out of scope.
            RefPtr<BaseNode> node(new BaseNode(ContentId(), parent, nullptr));
            parent = node.get();
        }
        holder = parent;
    }
    // Members are destroyed in reverse order, timers before menu. The body runs ahead of both, so
    // the menu lets go of its manager while the two still exist.
    ~Street() { menu->setTimerManager(nullptr); }

    // A mover of the class under the holder, loaded as a scene file would
    // load it, with an optional Body.
    template <class Mover>
    RefPtr<Mover> add(bool withBody = true, const char* name = nullptr)
    {
        // The name and the Body have to be in place before onLoaded: the tests read a car's isTaxi
        // and getBody right after add, with no render in between.
        RefPtr<Mover> mover(new Mover(ContentId(), nullptr, nullptr));
        if (name)
            mover->setName(NameId(name));
        if (withBody) {
            RefPtr<BaseNode> body(new BaseNode(ContentId(), mover.get(), nullptr));
            body->setName(NameId("Body"));
        }
        holder->addChild(mover.get());
        mover->onLoaded();
        return mover;
    }
    // The list is dropped unread; what counts is what the mover does when rendered. The tests
    // render a bike, car or cloud once before they look at its path, whereas a pedestrian has one
    // after onLoaded.
    void render(BaseNode* node)
    {
        RenderList list;
        node->render(list);
    }
    // Rounds up to whole steps of 30 ms: advance(30) is exactly one update, and 100 would make
    // four updates, 120 ms in all.
    void advance(u32 totalMs)
    {
        for (u32 t = 0; t < totalMs; t += 30)
            timers->update(30);
    }

    RefPtr<FakeMenu> menu;
    RefPtr<TimerManager> timers;
    BaseNode* holder;
};

std::string carPaths(const std::string& group, const std::string& points)
{
    return "<LevelPaths><CarPaths><Path ID=\"" + group + "\">" + points + "</Path></CarPaths></LevelPaths>";
}

const std::string StraightDown = "<p p=\"100;0\" z=\"0\"/><p p=\"100;2000\" z=\"0\"/>";

} // namespace

TEST(GMainMenuTraffic, MoversWithoutTheMenuOrAPathLeaveOnTheirFirstUpdate)
{
    // A bike one level too far from the menu, and a cloud on a menu without clouds.
    Street street(carPaths("Bike", StraightDown), 5);
    RefPtr<GMainMenuBikeNode> bike = street.add<GMainMenuBikeNode>();
    RefPtr<GMainMenuCloudNode> cloud = street.add<GMainMenuCloudNode>(false);
    street.render(bike.get());
    street.render(cloud.get());
    EXPECT_FALSE(bike->hasPath());
    EXPECT_EQ(bike->getTimerManager(), street.timers.get()) << "the update is attached all the same";
    street.advance(30);
    EXPECT_EQ(bike->getParent(), nullptr);
    EXPECT_EQ(cloud->getParent(), nullptr);
}

TEST(GMainMenuTraffic, BikeLoopsWithScaleAndSpeedFromItsHeightOnScreen)
{
    // Right along y = 800, then up the screen to y = 700, and back.
    Street street(carPaths("Bike", "<p p=\"0;800\"/><p p=\"3000;800\"/><p p=\"3000;700\"/>"));
    RefPtr<GMainMenuBikeNode> bike = street.add<GMainMenuBikeNode>();
    // Equal ends leave one possible speed, so the figures below can be exact. The range has to be
    // set before the render in which the bike takes its base speed from it.
    bike->setInitialVelocityRange(core::vector2df(40.f, 40.f));
    street.render(bike.get());
    ASSERT_TRUE(bike->hasPath());
    EXPECT_TRUE(bike->isLooping());
    EXPECT_EQ(bike->getBaseSpeed(), 40.f);
    // Started 1 to 5 seconds along at 40 px/s.
    EXPECT_GE(bike->getProgress(), 40.f);
    EXPECT_LE(bike->getProgress(), 200.f);
    EXPECT_EQ(bike->getTimerManager(), street.timers.get());

    street.advance(30);
    EXPECT_EQ(bike->getScale().X, 1.f) << "low on the screen (y >= 735) at full size";
    EXPECT_FLOAT_EQ(bike->getSpeed(), 40.f) << "and full speed on the flat";

    // A second street has its own menu and timer manager, so advancing it leaves the first bike
    // alone.
    Street high(carPaths("Bike", "<p p=\"0;722\"/><p p=\"3000;722\"/>"));
    RefPtr<GMainMenuBikeNode> far = high.add<GMainMenuBikeNode>();
    far->setInitialVelocityRange(core::vector2df(40.f, 40.f));
    high.render(far.get());
    high.advance(30);
    EXPECT_FLOAT_EQ(far->getScale().X, 0.65f) << "high on the screen (y <= 722.75) drawn at 0.65";
    // 0.65 cubed is 0.274625, which turns 40 px/s into about 10.985.
    EXPECT_NEAR(far->getSpeed(), 0.65f * 0.65f * 0.65f * 40.f, 0.001f) << "and moving at 0.65 cubed";
    EXPECT_EQ(far->getParent(), high.holder) << "a looping bike never leaves";
}

TEST(GMainMenuTraffic, BikeTurnsItsLookTenDegreesPerUpdate)
{
    // The first segment is long enough to hold any start 1 to 5 seconds along, 50 to 250 pixels at
    // the default 50 px/s. The shown direction is the plain difference of the two points, not a
    // unit vector.
    Street street(carPaths("Bike", "<p p=\"0;800\"/><p p=\"50000;800\"/><p p=\"50000;700\"/>"));
    RefPtr<GMainMenuBikeNode> bike = street.add<GMainMenuBikeNode>();
    street.render(bike.get());
    ASSERT_EQ(bike->getShownDirection(), core::vector2df(50000, 0));
    // A new segment straight up the screen.
    bike->onMoveDirectionChanged(core::vector2df(0, -100));
    EXPECT_EQ(bike->getShownDirection(), core::vector2df(50000, 0)) << "the look still points the old way";
    std::vector<f64> angles;
    // The limit of 12 ends the loop if the look does not arrive. A quarter turn takes nine steps
    // of 10 degrees; a tenth update is allowed for rounding that leaves the ninth a hair off the
    // target.
    for (u32 i = 0; i < 12 && bike->getShownDirection() != core::vector2df(0, -100); ++i) {
        bike->update(30);
        angles.push_back(bike->getShownDirection().getAngle());
    }
    ASSERT_EQ(bike->getShownDirection(), core::vector2df(0, -100)) << "it snaps within 7 degrees";
    EXPECT_GE(angles.size(), 9u);
    EXPECT_LE(angles.size(), 10u) << "10 degrees per update over a quarter turn";
    // The last pair is left out, because the final entry comes from the snap and may be a step of
    // less than 10 degrees.
    for (u32 i = 0; i + 1 < angles.size() - 1; ++i)
        EXPECT_NEAR(angles[i + 1] - angles[i], 10.0, 0.01) << "counter-clockwise on screen, 10 degrees a step";
    EXPECT_EQ(bike->getDirectionState(), NameId("RightUpUpUp")) << "the state of the look turned back by 10";

    EXPECT_EQ(bikeDirectionState(core::vector2df(1, 0)), NameId("Right"));
    EXPECT_EQ(bikeDirectionState(core::vector2df(0, -1)), NameId("Up"));
    EXPECT_EQ(bikeDirectionState(core::vector2df(-1, 1)), NameId("LeftDown"));
    EXPECT_EQ(bikeDirectionState(core::vector2df(1, 1e-8f)).getId(), -1);
}

TEST(GMainMenuTraffic, CarsWarmUpByTheCountAndFadeInAsTheyGrow)
{
    // The count is shared by all cars and outlives a test, so a test that depends on it sets it
    // first. Each car started here lowers it by one, down to 0.
    setMainMenuCarWarmUpCount(2);
    Street street(carPaths("Path", StraightDown), 5);
    std::vector<f32> starts;
    for (u32 i = 0; i < 3; ++i) {
        RefPtr<GMainMenuCarNode> car = street.add<GMainMenuCarNode>();
        EXPECT_EQ(car->getScale(), core::vector3df(0, 0, 0)) << "a car with a Body starts invisible";
        ASSERT_TRUE(car->getBody());
        EXPECT_FALSE(car->getBody()->isVisible());
        street.render(car.get());
        starts.push_back(car->getPosition().Y);
    }
    // 2 x 2 x 30 ms and 1 x 1 x 30 ms at 100 px/s; the third starts at the top.
    EXPECT_FLOAT_EQ(starts[0], 12.f);
    EXPECT_FLOAT_EQ(starts[1], 3.f);
    EXPECT_FLOAT_EQ(starts[2], 0.f);
    EXPECT_EQ(getMainMenuCarWarmUpCount(), 0);

    // A car growing along its path from nothing to full size.
    Street growing(carPaths("Path", "<p p=\"0;0\" s=\"0\"/><p p=\"0;1000\" s=\"1\"/>"), 5);
    // The count is 0 by now, so this car starts at the very top. Its scale grows evenly over 1000
    // pixels and passes 0.1 about 100 pixels down.
    RefPtr<GMainMenuCarNode> car = growing.add<GMainMenuCarNode>();
    growing.render(car.get());
    growing.advance(30);
    EXPECT_LT(car->getScale().X, 0.1f);
    EXPECT_FALSE(car->getBody()->isVisible());
    EXPECT_LT(car->getTintColor().getAlpha(), 255u / 3) << "small and faded";
    while (car->getParent() && car->getScale().X <= 0.1f)
        growing.advance(30);
    // One more update, so the check holds whether the Body is shown in the update that passes 0.1
    // or in the next one.
    growing.advance(30);
    EXPECT_TRUE(car->getBody()->isVisible()) << "shown once its scale passes 0.1";
    // At most 1000 updates, 30 s in all, so a car that stays fails the check below instead of
    // keeping the test running.
    for (u32 i = 0; i < 1000 && car->getParent(); ++i)
        growing.advance(30);
    EXPECT_EQ(car->getParent(), nullptr) << "it leaves at the end of its path";
}

TEST(GMainMenuTraffic, CarFiveIsSometimesATaxiAndOtherCarsTakeAColour)
{
    setMainMenuCarWarmUpCount(0);
    Street street(carPaths("Path", StraightDown), 5);
    u32 taxis = 0;
    for (u32 i = 0; i < 200; ++i) {
        RefPtr<GMainMenuCarNode> car5 = street.add<GMainMenuCarNode>(true, "Car5");
        taxis += car5->isTaxi() ? 1 : 0;
    }
    // 8/11 of 200 is about 145, with a standard deviation of about 6.3. Both limits lie more than
    // five deviations away, so chance alone hardly ever fails the test.
    EXPECT_GT(taxis, 110u) << "8 in 11 are taxis";
    EXPECT_LT(taxis, 180u);

    RefPtr<GMainMenuCarNode> taxi;
    while (!taxi || !taxi->isTaxi())
        taxi = street.add<GMainMenuCarNode>(true, "Car5");
    street.render(taxi.get());
    street.advance(30);
    EXPECT_EQ(taxi->getDirectionState(), NameId("Down")) << "heading down the screen";
}

TEST(GMainMenuTraffic, CloudsGoFasterHighUpAndOnlyTheFirstTwelveWarmUp)
{
    struct Case {
        f32 y;
        f32 range;
        f32 speed;
    };
    // The speeds fit the range times 1 + (450 - y) / 120, with the factor held to at most 2 and
    // the result to at least 1. At y = 330 the factor is 2, so 5 becomes 10; at 90 it would be 4
    // but stays 2; at 510 it is 0.5 and gives 2.5; at 570 it is 0, and the speed is raised to 1.
    for (const Case& c : {Case{450, 5, 5}, Case{330, 5, 10}, Case{90, 5, 10}, Case{510, 5, 2.5f}, Case{570, 5, 1}, Case{600, 0.1f, 1}}) {
        const std::string y = std::to_string(c.y);
        Street street(carPaths("Clouds", "<p p=\"0;" + y + "\"/><p p=\"100000;" + y + "\"/>"), 5);
        RefPtr<GMainMenuCloudNode> cloud = street.add<GMainMenuCloudNode>(false);
        cloud->setInitialVelocityRange(core::vector2df(c.range, c.range));
        street.render(cloud.get());
        EXPECT_FLOAT_EQ(cloud->getBaseSpeed(), c.speed) << "a cloud at y = " << c.y;
    }
    Street street(carPaths("Clouds", "<p p=\"0;450\"/><p p=\"100000000;450\"/>"), 5);
    // This count goes up and is shared by all clouds, so ones started earlier may have used part
    // of it. The loop therefore runs until it reads 12, not a fixed number of times.
    while (getMainMenuCloudWarmUpCount() < 12) {
        RefPtr<GMainMenuCloudNode> cloud = street.add<GMainMenuCloudNode>(false);
        street.render(cloud.get());
        // Progress shows in the node's position at the next move, and a move of 0 ms shows it
        // without adding any. 10 s at 5 px/s are the 50 pixels checked below.
        cloud->moveAlongPath(0);
        EXPECT_GE(cloud->getPosition().X, 50.f) << "a warmed-up cloud starts 10 to 120 s along";
    }
    RefPtr<GMainMenuCloudNode> late = street.add<GMainMenuCloudNode>(false);
    street.render(late.get());
    late->moveAlongPath(0);
    EXPECT_EQ(late->getPosition().X, 0.f) << "the thirteenth starts at the beginning";
    EXPECT_EQ(getMainMenuCloudWarmUpCount(), 12);
}

TEST(GMainMenuTraffic, PedestriansWalkSlowlyEitherWayOfATwoWayPathAndLeaveAtItsEnd)
{
    const std::string footpath = "<LevelPaths><PedestrianPaths><Path b=\"1\">"
                                 "<p p=\"0;500\" z=\"3\" s=\"0.5\"/><p p=\"1000;500\" z=\"3\" s=\"0.5\"/>"
                                 "</Path></PedestrianPaths></LevelPaths>";
    Street street(footpath, 5);
    // Has to be set before add, as a pedestrian takes its place while it loads. Without
    // pre-placing each walker stands exactly on one end, at X 0 or 1000.
    street.menu->prePlacing = false;
    u32 fromTheLeft = 0;
    for (u32 i = 0; i < 60; ++i) {
        RefPtr<GMainMenuPedestrianNode> walker = street.add<GMainMenuPedestrianNode>();
        ASSERT_TRUE(walker->hasPath()) << "a pedestrian starts as soon as it is loaded";
        EXPECT_EQ(walker->getSpeed(), 3.f);
        EXPECT_EQ(walker->getPosition().Z, 3.f) << "the path point's own depth";
        EXPECT_EQ(walker->getScale().X, 0.5f) << "and scale";
        fromTheLeft += walker->getPosition().X == 0.f ? 1 : 0;
    }
    EXPECT_GT(fromTheLeft, 10u) << "a two-way path is walked either way";
    EXPECT_LT(fromTheLeft, 50u);

    street.menu->prePlacing = true;
    RefPtr<GMainMenuPedestrianNode> placed = street.add<GMainMenuPedestrianNode>();
    // The walker may have come from either end, so the distance to the nearer one is checked. It
    // has walked 75 to 225 of the 1000 pixels, which leaves its own start the nearer; 74 allows a
    // pixel for rounding.
    const f32 x = placed->getPosition().X;
    // 50 to 150 s at 3 px/s and half size.
    EXPECT_GE(std::min(x, 1000.f - x), 74.f) << "pre-placed part-way along";

    RefPtr<GMainMenuPedestrianNode> walker = street.add<GMainMenuPedestrianNode>();
    // 1000 s at 3 px/s and half size are 1500 pixels, more than the whole path from whichever end
    // it began. The update that follows takes the walker out of its parent.
    walker->moveAlongPath(1000000);
    street.advance(30);
    EXPECT_EQ(walker->getParent(), nullptr);
}

TEST(GMainMenuTraffic, SpeedRangesLoadSaveAndCopyPerClass)
{
    struct Case {
        RefPtr<GMainMenuMover> mover;
        core::vector2df defaults;
        // The value that saveProperties leaves out. For the bike, the car and the pedestrian it
        // differs from the default, so a fresh one writes its range; a fresh cloud does not.
        core::vector2df compared;
        bool inTable;
    };
    Case cases[] = {
        {RefPtr<GMainMenuMover>(new GMainMenuBikeNode(ContentId(), nullptr, nullptr)), {50, 50}, {15, 15}, true},
        {RefPtr<GMainMenuMover>(new GMainMenuCarNode(ContentId(), nullptr, nullptr)), {130, 180}, {15, 15}, true},
        {RefPtr<GMainMenuMover>(new GMainMenuCloudNode(ContentId(), nullptr, nullptr)), {5, 5}, {5, 5}, false},
        {RefPtr<GMainMenuMover>(new GMainMenuPedestrianNode(ContentId(), nullptr, nullptr)), {2, 3}, {5, 10}, true},
    };
    for (Case& c : cases) {
        const std::string name = c.mover->getClassName().c_str();
        EXPECT_EQ(c.mover->getInitialVelocityRange(), c.defaults) << name;
        EXPECT_TRUE(c.mover->isKindOf(GCI_PATH_MOVABLE_NODE)) << name;

        RefPtr<Properties> saved(new Properties());
        c.mover->saveProperties(saved.get());
        EXPECT_EQ(saved->findIndex("InitialVelocityRange") >= 0, c.defaults != c.compared)
            << name << ": written unless it equals the class's comparison value";

        c.mover->setInitialVelocityRange(c.compared);
        RefPtr<Properties> none(new Properties());
        c.mover->saveProperties(none.get());
        EXPECT_LT(none->findIndex("InitialVelocityRange"), 0) << name;

        // An entry of the right name but the wrong kind overwrites the range with zeros; the old
        // value is not kept.
        RefPtr<Properties> wrongKind(new Properties());
        wrongKind->addInt("InitialVelocityRange", 7);
        c.mover->loadProperties(wrongKind.get());
        EXPECT_EQ(c.mover->getInitialVelocityRange(), core::vector2df(0, 0)) << name << ": another kind gives 0, 0";

        // 8, 9 is neither a default nor a comparison value, so the copy can only have it from the
        // node it was cloned from.
        c.mover->setInitialVelocityRange(core::vector2df(8, 9));
        RefPtr<BaseNode> copy(c.mover->clone(nullptr, nullptr));
        EXPECT_EQ(static_cast<GMainMenuMover*>(copy.get())->getInitialVelocityRange(), core::vector2df(8, 9)) << name;

        // Being listed in the table is separate from loading and copying: the cloud's range is not
        // listed, yet it was read and cloned above like the others.
        const bool listed = c.mover->getPropertyTable().find("InitialVelocityRange") >= 0;
        EXPECT_EQ(listed, c.inTable) << name << ": the cloud keeps the range out of its property table";
    }
}
