// The neutral traffic: which roads get cars and with which ranges, seeded
// runs on 20 ms ticks (spawn counts and times, the first tick's cars placed
// part-way), roads bound to a place, the choice of template, the slowing
// near task buses and the horn, and who holds whom.

#include "game/level/GNeutralCarSpawner.h"
#include "game/nodes/GCarNode.h"
#include "game/nodes/GPathMovableNode.h"

#include "tests/game/nodes/CarTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace game;
using namespace cartest;

namespace {

// The traffic's view of a level, reduced to a list of working flags and a record of the sound cues
// asked for. Tests change the flags between ticks to open and close a place.
class FakeTrafficLevel : public ITrafficLevel {
public:
    u32 getPlaceCount() const override { return u32(working.size()); }
    // The size check comes first, so an index past the list answers false instead of reading
    // outside the vector.
    bool isPlaceWorking(u32 index) const override { return index < working.size() && working[index]; }
    void playSoundCue(NameId cue) override { cues.push_back(cue.getString().c_str()); }

    // Indexed from 0, while the PlaceToUnlock attribute counts from 1: PlaceToUnlock="2" is
    // working[1], and "9" lies past these three places.
    std::vector<bool> working = {true, true, true};
    std::vector<std::string> cues;
};

// A long road: cars stay on it for minutes at 80 pixels per second.
const std::string LongRoad = "<p p=\"0;0\"/><p p=\"20000;0\"/>";

// The attributes go into the tag as they are, so a test can write broken ranges. Several results
// joined together give several roads with the same ID.
std::string neutralPath(const std::string& attributes, const std::string& points = LongRoad)
{
    return "<Path ID=\"NeutralCar\" " + attributes + ">" + points + "</Path>";
}

// A level's traffic on a stage with car templates; the cars go under the
// stage's holder.
struct Traffic {
    // The templates are in place and loaded before the spawner is made, which gets its level,
    // holder and paths as plain pointers to this struct's members. An empty paths text gives
    // traffic without roads, for tests that register vehicles by hand.
    explicit Traffic(const std::string& paths, std::initializer_list<const char*> templates = {"Car1"})
    {
        for (const char* name : templates) {
            RefPtr<GCarNode> model(new GCarNode(ContentId(), nullptr, nullptr));
            model->setName(NameId(name));
            model->setVisible(false);
            addCarParts(model.get());
            stage.templates->addChild(model.get());
            model->onLoaded();
        }
        stage.templates->onLoaded();
        all = levelPaths(paths);
        spawner.reset(new GNeutralCarSpawner(&level, stage.holder, all.get()));
    }
    // Members go in reverse order: the spawner reference, the paths and the level first, the stage
    // with its cars last. Cars hold their spawner, so it can outlive the level it was given; it
    // has to be detached while that level still exists.
    ~Traffic() { spawner->detach(); }

    // Counts every child of the holder, so it is a number of cars only in tests that put no other
    // node there.
    u32 carCount() const { return stage.holder->getChildren().size(); }
    // An unchecked cast, valid only while the holder contains nothing but cars.
    GCarNode* car(u32 index) const { return static_cast<GCarNode*>(stage.holder->getChildren()[index]); }
    // Ticks of 20 ms for totalMs; the times at which cars came.
    std::vector<u32> run(u32 totalMs)
    {
        std::vector<u32> times;
        // A time is the end of its tick, counted from the start of this call and not of the
        // traffic. The first possible entry is therefore 20.
        for (u32 t = 20; t <= totalMs; t += 20) {
            const u32 before = carCount();
            spawner->update(20);
            // New cars are found by the growth of the holder, one entry each. This needs roads
            // that no car leaves during the run, since a car that left would hide one that came;
            // LongRoad takes 250 seconds at 80 pixels per second.
            for (u32 i = before; i < carCount(); ++i)
                times.push_back(t);
        }
        return times;
    }

    Stage stage;
    FakeTrafficLevel level;
    RefPtr<GLevelPaths> all;
    RefPtr<GNeutralCarSpawner> spawner;
};

} // namespace

TEST(GNeutralCarSpawner, TakesTheRoadsThatCanHaveCarsAndMendsTheirRanges)
{
    // The attributes of one path, whether it becomes a road, whether a message about it is logged,
    // and the ranges the road ends up with. The ranges are not compared when there is no road.
    struct Case {
        std::string attributes;
        bool road;
        bool logged;
        core::vector2d<s32> time, speed;
    };
    // The speed range expected when v is missing or cannot be used.
    const core::vector2d<s32> usual(70, 80);
    // A longest wait below the shortest is raised to it, so 500,499 becomes 500,500. Both 0,0 and
    // 0,-1 give no road, but only the second is logged.
    const Case cases[] = {
        {"Time=\"1000,2000\" Cars=\"Car1\"", true, false, {1000, 2000}, usual},
        {"Time=\"1000,2000\" v=\"30,40\" Cars=\"Car1\"", true, false, {1000, 2000}, {30, 40}},
        {"Time=\"0,0\" Cars=\"Car1\"", false, false, {}, {}},
        {"Time=\"1000,2000\"", false, false, {}, {}},
        // The ranges that would divide by nothing, count backwards or never
        // arrive.
        {"Time=\"500,499\" Cars=\"Car1\"", true, true, {500, 500}, usual},
        {"Time=\"0,-1\" Cars=\"Car1\"", false, true, {}, {}},
        {"Time=\"-100,300\" Cars=\"Car1\"", true, true, {0, 300}, usual},
        {"Time=\"100,300\" v=\"0,0\" Cars=\"Car1\"", true, true, {100, 300}, usual},
        {"Time=\"100,300\" v=\"-5,10\" Cars=\"Car1\"", true, true, {100, 300}, usual},
        {"Time=\"100,300\" v=\"90,80\" Cars=\"Car1\"", true, true, {100, 300}, usual},
    };
    for (const Case& c : cases) {
        // Has to exist before the traffic, because the messages about bad ranges are written while
        // the traffic is being made.
        enginetest::LogCapture log;
        Traffic traffic(neutralPath(c.attributes));
        const std::string text = log.text();
        EXPECT_EQ(traffic.spawner->getRoadCount(), c.road ? 1u : 0u) << c.attributes;
        EXPECT_EQ(text.find("NeutralCar path") != std::string::npos, c.logged) << c.attributes << ": " << text;
        if (traffic.spawner->getRoadCount() == 0)
            continue;
        const GNeutralCarSpawner::Road& road = traffic.spawner->getRoad(0);
        EXPECT_EQ(road.timeRange, c.time) << c.attributes;
        EXPECT_EQ(road.speedRange, c.speed) << c.attributes;
        EXPECT_GE(road.countdown, 0);
        EXPECT_LE(road.countdown, c.time.Y) << "the first wait is at most the longest";
        // After the first tick, three seconds of traffic: no car sooner
        // than the shortest wait after the one before (one a tick at most).
        traffic.spawner->update(20);
        // The first tick is kept out of this run because it may place a car outside the road's
        // timetable, which could then stand closer to the next one than the shortest wait.
        const std::vector<u32> sent = traffic.run(3000);
        EXPECT_GE(sent.size(), 1u) << c.attributes;
        for (size_t i = 1; i < sent.size(); ++i)
            EXPECT_GE(sent[i] - sent[i - 1], u32(std::max(c.time.X, 20))) << c.attributes;
    }
}

TEST(GNeutralCarSpawner, SendsCarsAtSeededTimesWithinTheirRoadsRange)
{
    std::vector<u32> first;
    for (int run = 0; run < 2; ++run) {
        // Seeded before the traffic is made, so that both runs start from the same generator state
        // and have their whole life in common.
        seedRandom(21);
        Traffic traffic(neutralPath("Time=\"200,400\" v=\"70,80\" Cars=\"Car1\""));
        const std::vector<u32> times = traffic.run(4000);
        // The first car comes within the longest wait; each next one 200 to
        // 400 ms after it, counted in 20 ms ticks.
        ASSERT_GE(times.size(), 9u);
        // With gaps of at most 420 ms nine cars take at most 3780 ms, so nine must fit into 4000.
        // With gaps of at least 200 ms and a first car at 20 ms, the twentieth comes at 3820 and a
        // twenty-first would come at 4020.
        ASSERT_LE(times.size(), 20u);
        // The longest wait of 400 ms plus one tick, since a car can only come at the end of a
        // tick.
        EXPECT_LE(times[0], 420u);
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], 200u) << "car " << i;
            EXPECT_LE(times[i] - times[i - 1], 420u) << "car " << i;
        }
        for (u32 i = 0; i < traffic.carCount(); ++i) {
            GCarNode* car = traffic.car(i);
            EXPECT_TRUE(car->isVisible()) << "the clone of a hidden template shows";
            EXPECT_EQ(car->getSpawner(), traffic.spawner.get());
            EXPECT_GE(car->getSpeed(), 70.f);
            EXPECT_LE(car->getSpeed(), 80.f);
            // One key for each of the two points of LongRoad.
            EXPECT_EQ(car->getKeys().size(), 2u) << "started on the road";
        }
        // The first run is held against a fixed list, which notices any change in the order or
        // number of random draws. The second is held against the first, which notices state
        // carried from one run to the next.
        if (run == 0) {
            first = times;
            // Seed 21's cars, as this spawner sends them.
            const std::vector<u32> seeded = {320, 640, 1000, 1320, 1680, 2020, 2280, 2560, 2800, 3060, 3280, 3600, 3940};
            EXPECT_EQ(times, seeded);
        }
        else
            EXPECT_EQ(times, first) << "the same seed sends the same cars at the same times";
    }
}

TEST(GNeutralCarSpawner, FirstTickPutsCarsPartWayAlongAboutEveryOtherRoad)
{
    // Eight roads with waits of a minute, so that the cars counted after two ticks come from the
    // first tick's own draw and not from the timetable.
    std::string paths;
    for (int i = 0; i < 8; ++i)
        paths += neutralPath("Time=\"60000,60000\" Cars=\"Car1\"");
    seedRandom(3);
    Traffic traffic(paths);
    // The first tick draws the twister once a road; a low bit of 0 sends a
    // car there.
    RandomGenerator replay = replayRandom(3);
    u32 expected = 0;
    for (int i = 0; i < 8; ++i)
        expected += (replay.next() & 1u) == 0;
    ASSERT_TRUE(traffic.spawner->isFirstTick());
    traffic.spawner->update(20);
    EXPECT_FALSE(traffic.spawner->isFirstTick());
    EXPECT_EQ(traffic.carCount(), expected);
    // Without at least one car the loop below would check nothing.
    EXPECT_GT(expected, 0u);
    for (u32 i = 0; i < traffic.carCount(); ++i)
        EXPECT_GT(traffic.car(i)->getDistance(), 0.f) << "car " << i << " starts part-way";
    traffic.spawner->update(20);
    EXPECT_EQ(traffic.carCount(), expected) << "only once";
}

TEST(GNeutralCarSpawner, ARoadBoundToAPlaceWaitsForItsBuildingToWork)
{
    // Both roads have a fixed wait of 100 ms, so the number of cars depends only on the places.
    Traffic traffic(neutralPath("Time=\"100,100\" Cars=\"Car1\" PlaceToUnlock=\"2\"") +
                    neutralPath("Time=\"100,100\" Cars=\"Car1\" PlaceToUnlock=\"9\""));
    traffic.level.working[1] = false;
    // The run includes the first tick, so a closed road gets no part-way car either.
    EXPECT_TRUE(traffic.run(2000).empty()) << "no car while the second place does not work";
    // A countdown left at zero would send a car the moment the place opens.
    EXPECT_GT(traffic.spawner->getRoad(0).countdown, 0) << "its turn is drawn again";
    traffic.level.working[1] = true;
    const std::vector<u32> times = traffic.run(1000);
    // 1000 ms hold ten turns of 100 ms wherever in its wait the road stands when the place opens.
    EXPECT_EQ(times.size(), 10u) << "every 100 ms on the first road; the second names a place the level lacks";
}

TEST(GNeutralCarSpawner, NeverChoosesTheFirstOfTwoCarsTwiceInARow)
{
    seedRandom(8);
    Traffic traffic(neutralPath("Time=\"100,100\" Cars=\"CarA;CarB\""), {"CarA", "CarB"});
    std::vector<std::string> chosen;
    for (int i = 0; i < 200; ++i) {
        // Asks for cars directly, without ticks, so only the choice of template is at work. The
        // clone keeps its template's name, which tells which one was chosen.
        GCarNode* car = traffic.spawner->spawnCar(0);
        ASSERT_TRUE(car);
        chosen.push_back(car->getName().getString().c_str());
    }
    // Shows that the rule is one-sided: without a B after a B the cars might simply alternate.
    bool secondTwice = false;
    for (size_t i = 1; i < chosen.size(); ++i) {
        EXPECT_FALSE(chosen[i] == "CarA" && chosen[i - 1] == "CarA") << "at " << i;
        secondTwice = secondTwice || (chosen[i] == "CarB" && chosen[i - 1] == "CarB");
    }
    EXPECT_TRUE(secondTwice) << "the second may come twice";

    // A name without a car template makes nothing.
    Traffic missing(neutralPath("Time=\"100,100\" Cars=\"NoSuchCar\""));
    EXPECT_EQ(missing.spawner->spawnCar(0), nullptr);
}

TEST(GNeutralCarSpawner, SlowsVehiclesNearATaskBusForASecond)
{
    struct Case {
        f32 dx, dy;
        bool slowed;
    };
    // The offsets of the van from the bus. The area reaches past 34 but not to 35 sideways, and
    // past 15 but not to 16 up and down, the same on both sides.
    const Case cases[] = {{34.f, -15.f, true}, {-34.f, 15.f, true}, {35.f, -15.f, false}, {0.f, 16.f, false}};
    for (const Case& c : cases) {
        Traffic traffic("");
        RefPtr<GPathMovableNode> bus(new GPathMovableNode(ContentId(), traffic.stage.holder, nullptr));
        bus->setPosition(core::vector3df(100.f, 100.f, 0.f));
        // The bus registers first, as a task vehicle (true), so the van is vehicle 1 in the checks
        // below.
        bus->setCarSpawner(traffic.spawner.get(), true);
        RefPtr<GPathMovableNode> van(new GPathMovableNode(ContentId(), traffic.stage.holder, nullptr));
        // Differs from both the 160 of a slowed vehicle and the 100 the bus has without being
        // given one, so each value shows where it came from.
        van->setSpeed(120.f);
        van->setPosition(core::vector3df(100.f + c.dx, 100.f + c.dy, 0.f));
        van->setCarSpawner(traffic.spawner.get(), false);
        ASSERT_EQ(traffic.spawner->getVehicleCount(), 2u);
        traffic.spawner->update(20);
        EXPECT_EQ(van->getSpeed(), c.slowed ? 160.f : 120.f) << c.dx << ", " << c.dy;
        EXPECT_EQ(bus->getSpeed(), 100.f) << "a task vehicle keeps its speed";
        if (!c.slowed)
            continue;
        // Status 2 lasts as long as the slowing and goes back to 1 with the vehicle's own speed.
        EXPECT_EQ(traffic.spawner->getVehicle(1).status, 2);
        // Away from the bus it keeps 160 for the rest of its second: the
        // tick that slowed it counted 20 ms of it already.
        van->setPosition(core::vector3df(500.f, 500.f, 0.f));
        // 49 ticks, or 980 ms, which with the 20 ms of the slowing tick make exactly 1000. The
        // second is over only on the tick after that.
        for (int t = 20; t < 1000; t += 20)
            traffic.spawner->update(20);
        EXPECT_EQ(van->getSpeed(), 160.f) << "still slowed 1000 ms after it was";
        traffic.spawner->update(20);
        EXPECT_EQ(van->getSpeed(), 120.f) << "its own speed again";
        EXPECT_EQ(traffic.spawner->getVehicle(1).status, 1);
    }
}

TEST(GNeutralCarSpawner, SaysWhetherARecordedVehicleStandsAtAPoint)
{
    Traffic traffic("");
    RefPtr<GPathMovableNode> bus(new GPathMovableNode(ContentId(), traffic.stage.holder, nullptr));
    bus->setPosition(core::vector3df(100.f, 100.f, 0.f));
    bus->setCarSpawner(traffic.spawner.get(), true);
    RefPtr<GPathMovableNode> van(new GPathMovableNode(ContentId(), traffic.stage.holder, nullptr));
    van->setPosition(core::vector3df(300.f, 50.f, 0.f));
    van->setCarSpawner(traffic.spawner.get(), false);
    // The records get their positions here; without this tick there would be nothing current to
    // ask about.
    traffic.spawner->update(20);
    // Moved after the update: the records keep the positions it read.
    bus->setPosition(core::vector3df(700.f, 700.f, 0.f));
    struct Case {
        f32 x, y;
        bool standing;
    };
    // The x must match, as half a pixel off already fails, while the y may differ by less than 3:
    // 102.9 is at the bus and 103 is not. The bus's new place at 700 is not known until another
    // update.
    const Case cases[] = {{100.f, 100.f, true}, {100.f, 102.9f, true}, {100.f, 97.1f, true}, {100.f, 103.f, false},
                          {100.5f, 100.f, false}, {300.f, 48.f, true}, {700.f, 700.f, false}, {0.f, 0.f, false}};
    for (const Case& c : cases) {
        const core::vector2df at(c.x, c.y);
        EXPECT_EQ(traffic.spawner->hasVehicleAt(at), c.standing) << c.x << ", " << c.y;
        // The qualified call skips the override and runs the interface's own version, so the two
        // ways of answering are compared on the same records.
        EXPECT_EQ(traffic.spawner->hasVehicleAt(at), traffic.spawner->ICarSpawner::hasVehicleAt(at))
            << "the same answer as asking record by record, at " << c.x << ", " << c.y;
    }
}

TEST(GNeutralCarSpawner, HonksOnceForVehiclesCrossingTheMiddleAndKeepsOnlyLiveOnes)
{
    seedRandom(4);
    Traffic traffic("");
    std::vector<RefPtr<GPathMovableNode>> vehicles;
    u32 expected = 0;
    for (int i = 0; i < 12; ++i) {
        RefPtr<GPathMovableNode> vehicle(new GPathMovableNode(ContentId(), traffic.stage.holder, nullptr));
        // Vehicles stand in turn at 600 and 400, and both places count as the middle. None of them
        // moves, so being there is enough for the horn.
        vehicle->setPosition(core::vector3df(i % 2 ? 400.f : 600.f, 50.f, 0.f));
        vehicle->setCarSpawner(traffic.spawner.get(), i < 4);
        // hornDone false means a honk is still to come. It is read right after registering, before
        // the tick that uses it up.
        expected += !traffic.spawner->getVehicle(i).hornDone;
        EXPECT_TRUE(i >= 4 || traffic.spawner->getVehicle(i).hornDone) << "a task vehicle never honks";
        vehicles.push_back(vehicle);
    }
    EXPECT_GT(expected, 0u);
    // Eight of the twelve are not task vehicles, so fewer than 8 means that at least one of them
    // drew no horn.
    EXPECT_LT(expected, 8u) << "the horn bit is drawn";
    traffic.spawner->update(20);
    EXPECT_EQ(traffic.level.cues.size(), expected);
    for (const std::string& cue : traffic.level.cues)
        EXPECT_EQ(cue, "GameCar");
    traffic.spawner->update(20);
    EXPECT_EQ(traffic.level.cues.size(), expected) << "once each";

    // A destroyed vehicle leaves the list; one registered elsewhere too.
    traffic.stage.holder->removeAllChildren();
    vehicles.resize(6);
    EXPECT_EQ(traffic.spawner->getVehicleCount(), 6u);
    vehicles[0]->setCarSpawner(nullptr, false);
    EXPECT_EQ(traffic.spawner->getVehicleCount(), 5u);
    // One more tick over the shortened list, which must not touch the vehicles that are gone.
    traffic.spawner->update(20);
}

TEST(GNeutralCarSpawner, ItsCarsKeepItWhileTheyDriveAndADetachedOneSendsNone)
{
    Traffic traffic(neutralPath("Time=\"100,100\" Cars=\"Car1\""));
    // Held here as well as by the holder, so the car can be updated directly later on.
    RefPtr<GCarNode> car = RefPtr<GCarNode>::share(traffic.spawner->spawnCar(0));
    ASSERT_TRUE(car);
    // Has no parent, so the count of the holder's children further down is the spawned car alone.
    RefPtr<GPathMovableNode> bus(new GPathMovableNode(ContentId(), nullptr, nullptr));
    bus->setCarSpawner(traffic.spawner.get(), true);
    // The level lets its traffic go; the car and the bus still hold it.
    traffic.spawner->detach();
    GNeutralCarSpawner* spawner = traffic.spawner.get();
    // From here on only the car and the bus keep the spawner alive, and the plain pointer is good
    // only as long as one of them does.
    traffic.spawner.reset();
    EXPECT_TRUE(car->update(20)) << "the hurry check reads the traffic it holds";
    spawner->update(20);
    EXPECT_EQ(traffic.carCount(), 1u) << "a detached spawner sends no cars";
    bus.reset();
    // The car still holds the spawner, so it can be asked. The count of 0 also shows that a
    // spawned car is not among the registered vehicles.
    EXPECT_EQ(spawner->getVehicleCount(), 0u);
    // The destructor of Traffic calls detach through this reference, so it must not be left empty.
    traffic.spawner = RefPtr<GNeutralCarSpawner>::share(spawner);
}
