// The running level headless: a scene manager without a device, a level
// read from small XML texts, places under its "Buildings" layer, and tasks
// from a factory whose tasks count their time and then send what the real
// tasks send (completion, then the workers back).

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "tests/game/level/HeadlessLevel.h"
#include "tests/game/nodes/CarTestSupport.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace game;

namespace {

// A task of a fixed length that, when done, sends the completion its kind
// sends and gives its workers back. Saved as its class name and the time
// it has run.
class TimedTask : public ILevelTask {
public:
    // Copies what it needs out of the order, because the order itself need not live as long as the
    // task. The level and the building are kept as plain pointers and must outlive the task.
    TimedTask(GGameLevelScene* owner, const GLevelTaskOrder& order, f32 lengthMs)
        : level(owner), kind(order.kind), building(order.building), workers(order.workers),
          uniq(order.uniqUpgrade), length(lengthMs)
    {
        // The order gives a const pointer, while sharing a reference needs a mutable one. The task
        // then holds its own reference to the description until the completion event has been
        // sent. Orders without a target leave it empty.
        if (order.target)
            target = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(order.target));
    }
    // Returns true while the task goes on and false in the tick that ends it. The events are sent
    // from finish() before that false is returned, so they are posted while the task still exists.
    bool updateTask(u32 elapsedMs) override
    {
        // The cloud task does not end, so it sends no events and its time is not counted.
        if (kind == ELT_CLOUDS)
            return true;
        // With ticks of 20 ms and a length of 5000 ms the task still runs at 4980 and ends in the
        // tick that reaches 5000.
        elapsed += static_cast<f32>(elapsedMs);
        if (elapsed < length)
            return true;
        finish();
        return false;
    }
    // Reads back what getSavedString() wrote, for example "1000.000000;1". A part that cannot be
    // read keeps the value the constructor set, so a damaged text starts the task from 0 with the
    // order's workers.
    void loadFromString(const core::stringc& saved) override
    {
        std::sscanf(saved.c_str(), "%f;%d", &elapsed, &workers);
    }
    // The factory gives every task a length of 5000 ms, so the division has no zero to meet. A
    // task half done, at 2500 ms, gives 0.5.
    f32 getProgress() const override { return elapsed / length; }
    void cancel() override {}
    // The kind's value is the index, so the names must stand in the order of ELevelTaskKind.
    // kindOfClassName() turns the first five back by the same order.
    core::stringc getTaskClassName() const override
    {
        static const char* names[] = {"GGameTaskBuilding", "GGameTaskRepair", "GGameTaskClean",
                                      "GGameTaskRestore",  "GGameTaskDestroy", "GGameTaskSpecialAction",
                                      "GGameTaskCloud"};
        return names[kind];
    }
    // Neither the kind nor the unique-upgrade flag is in this text. On resuming, both have to come
    // with the new order.
    core::stringc getSavedString() const override
    {
        return core::stringc((std::to_string(elapsed) + ";" + std::to_string(workers)).c_str());
    }

private:
    // The event starts with the creator's reference, which is given up once it has been handed to
    // the level. It must not be used after send().
    template <class Event>
    void send(Event* event)
    {
        level->postGameEvent(event);
        event->drop();
    }
    // The completion goes out before the workers return, in the order the level is used to from
    // the real tasks. The ended event follows for the default kinds too, so no kind keeps its
    // workers.
    void finish()
    {
        switch (kind) {
        case ELT_BUILD:
            // New buildings, upgrades and unique upgrades share ELT_BUILD. This flag alone decides
            // which completion the level receives, and with it which entry goes into the history.
            if (uniq)
                send(new GUniqUpgradeCompletedEvent(building));
            else
                send(new GBuildingCompletedEvent(building, target.get(), false));
            break;
        case ELT_REPAIR:
        case ELT_RESTORE:
            send(new GRepairFinishedEvent(building));
            break;
        case ELT_CLEAN:
            send(new GCleaningFinishedEvent(building));
            break;
        case ELT_DESTROY:
            send(new GDestroyFinishedEvent(building));
            break;
        default:
            break;
        }
        GTaskEndedEvent* ended = new GTaskEndedEvent;
        ended->building = building;
        // The count is the one from the order, or the one read from a save.
        ended->workersReturned = workers;
        send(ended);
    }

    GGameLevelScene* level;
    ELevelTaskKind kind;
    GBuildingNode* building;
    RefPtr<GBuildingDescription> target;
    s32 workers;
    bool uniq;
    f32 length;
    f32 elapsed = 0.f;
};

// Hands out timed tasks and keeps a record of every order, from which the tests read what the
// level asked for. Its level pointer has to be set before the first order comes.
class TimedTasks : public ILevelTaskFactory {
public:
    // The length is 5000 ms for every kind of work, whatever time the catalogue gives.
    ILevelTask* createTask(const GLevelTaskOrder& order) override
    {
        ++created;
        orders.push_back(order);
        return new TimedTask(level, order, 5000.f);
    }
    // Gives the kind back from a saved class name. Special actions and clouds are not in the list,
    // so they are answered with false like an unknown name, and the kind is then left as it was.
    bool kindOfClassName(const core::stringc& className, ELevelTaskKind& kind) const override
    {
        const char* names[] = {"GGameTaskBuilding", "GGameTaskRepair", "GGameTaskClean", "GGameTaskRestore",
                               "GGameTaskDestroy"};
        for (s32 i = 0; i < 5; ++i)
            if (className == names[i]) {
                // The index becomes the kind, so these names must stand in the order of the
                // enumerators.
                kind = static_cast<ELevelTaskKind>(i);
                return true;
            }
        return false;
    }
    GGameLevelScene* level = nullptr;
    s32 created = 0;
    std::vector<GLevelTaskOrder> orders;
};

// Writes one property element. The name and the value go in as given, without escaping, so they
// must not contain quotes or other XML markup.
std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// The extra text goes inside the Properties element. Entries that need modifiers or a feature
// beside that element are therefore written out by hand below.
std::string building(const char* name, s32 type, s32 level, const std::string& more = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) + more + "</Properties></Building>";
}

// Most amounts in the tests follow from these numbers. Building it from the plain stores leaves
// 20000 - 5000 = 15000 money, 100 - 30 = 70 materials and 5 - 1 = 4 free workers.
const std::string Camping1 =
    building("Camping1", 0, 1,
             prop("float", "BuildMoneyCost", "5000") + prop("float", "BuildMaterialsCost", "30") +
                 prop("int", "BuildWorkersCost", "1") + prop("float", "BuildTime", "5000") +
                 prop("float", "Income", "1000") + prop("int", "GuestsCount", "10") +
                 prop("float", "RepairMaterialsCost", "5") + prop("int", "RepairWorkersCost", "1") +
                 prop("int", "DestroyWorkersCost", "1") + prop("string", "NextLevelName", "Camping2"));
// The end of the chain, since it names no next level. Camping1 leads here and names no second next
// level, which is why an upgrade to one is refused.
const std::string Camping2 =
    building("Camping2", 0, 2,
             prop("float", "BuildMoneyCost", "2000") + prop("float", "BuildMaterialsCost", "10") +
                 prop("int", "BuildWorkersCost", "1") + prop("float", "Income", "1500") +
                 prop("int", "GuestsCount", "12"));
// Holds a divider and delivery factors of 0 and -2, none of which can be used as they stand in a
// division or a delivery time.
const std::string ZeroRules =
    "<Building><Properties>" + prop("string", "Name", "ZeroRules") + prop("int", "Type", "3") +
    prop("int", "Level", "1") +
    "</Properties><LevelModifiers><Modifier Type=\"DailyIncomeDivider\" Value=\"0\"/>"
    "<Modifier Type=\"MaterialDeliveryTimeM\" Value=\"0\"/><Modifier Type=\"WorkerDeliveryTimeM\" Value=\"-2\"/>"
    "</LevelModifiers></Building>";
// A building with one active feature: it costs 700 and brings 500 materials through the instant
// delivery. Its times are in milliseconds.
const std::string Supplier =
    "<Building><Properties>" + prop("string", "Name", "Supplier") + prop("int", "Type", "0") +
    prop("int", "Level", "1") + prop("float", "Income", "100") +
    "</Properties><ActiveFeature FeatureName=\"Supply\" DurationTime=\"3000\" RechargeTime=\"3000\" "
    "MoneyCost=\"700\"><Feature Type=\"InstantMaterialsDelivery\" Value=\"500\"/></ActiveFeature></Building>";
// BuildingPlace, of level 0, is the empty lot. Pool is the one unique upgrade and applies to
// Camping1, so a request for Spa finds nothing.
const std::string Catalogue = "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0) + Camping1 + Camping2 +
                              ZeroRules + Supplier +
                              "<UniqUpgrade><Name Value=\"Pool\"/><Type Value=\"Pool\"/>"
                              "<UniqUpIncomeBonus Value=\"10\"/><BuildingTypes Value=\"Camping1\"/>"
                              "<BuildMoneyCost Value=\"1000\"/><BuildMaterialsCost Value=\"5\"/>"
                              "<BuildWorkersCost Value=\"1\"/></UniqUpgrade>"
                              "</BuildingsConfiguration>";

// Both arguments are finished XML. An empty second one gives a level without goals.
std::string levelText(const std::string& properties, const std::string& objectives)
{
    return "<Level><Properties>" + properties + "</Properties><Objectives>" + objectives + "</Objectives></Level>";
}

// The common start: a day of 60 s, 20000 money, 100 materials and 5 workers. The expected values
// in the tests are counted from here.
const std::string PlainProperties = prop("int", "DayLength", "60") + prop("float", "InitMoney", "20000") +
                                    prop("float", "InitMaterialsCount", "100") +
                                    prop("int", "InitWorkersCount", "5");
// A goal never met keeps the level running.
const std::string FarGoal = "<Objective Type=\"Money\" Value=\"1000000000\"/>";
// One finished Camping1 meets both goals at once, with its income of 1000 and as the one building
// of its type.
const std::string BuildGoals = "<Objective Type=\"Income\" Value=\"1000\"/>"
                               "<Objective Type=\"HaveTypedBuildingsCount\" BuildingTypes=\"Camping1\" Value=\"1\"/>";

// One level on a stage: places named Place1 and on, holding the given
// descriptions (an empty name: an empty lot), all owned.
struct Stage : gametest::HeadlessLevel {
    // Builds a level ready to tick. Stages made with equal arguments begin alike, which the
    // comparisons between a saved run and a straight one depend on.
    explicit Stage(const std::vector<const char*>& placeKinds, const std::string& properties = PlainProperties,
                   const std::string& objectives = FarGoal)
    {
        // The generator is shared by the whole process, so without a fixed seed the draws would
        // depend on the tests that ran before.
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        makeLevel();
        // An empty name stands for the lot. The places are 300 apart in one row and are reached by
        // index, so place(0) is named Place1.
        for (u32 i = 0; i < placeKinds.size(); ++i)
            addPlace(*placeKinds[i] ? placeKinds[i] : "BuildingPlace", true,
                     core::vector3df(static_cast<f32>(i) * 300.f, 0.f, 0.f));
        level->onLoaded();
        readRules(Catalogue, levelText(properties, objectives));
        // The factory must know the level before the level gives its first order, since it passes
        // this pointer to every task. A test that wants the game's own tasks sets the factory to
        // null afterwards.
        tasks.level = level;
        level->setTaskFactory(&tasks);
        start();
    }

    // The level refers to this member by its address, so a stage must stay where it was made. It
    // may be held by a pointer but not moved.
    TimedTasks tasks;
};

// Returns the raw bytes of the saved progress. The characters are written two bytes wide, so the
// result holds zero bytes and is no plain text to search or edit directly.
std::string save(const GGameLevelScene& level)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"progress.xml", 512));
    {
        // The inner block releases the writer before the file is measured and read.
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        writer->writeXMLHeader();
        level.saveProgress(writer.get());
    }
    // The string is made as long as the file first, because read() fills an existing buffer.
    std::string bytes(static_cast<size_t>(file->getSize()), '\0');
    // Writing has left the position at the end, so without going back nothing would be read.
    file->seek(0);
    file->read(&bytes[0], static_cast<u32>(bytes.size()));
    return bytes;
}

// The text is taken by value, which gives the file a writable buffer belonging to this call. The
// buffer outlives both the file and the reader, which are destroyed before it.
void load(GGameLevelScene& level, std::string bytes)
{
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"progress.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    // Moves on to the GameProgress element, from which the level continues reading. If there is
    // none, the loop ends with the text and the level gets a reader with nothing left.
    while (reader->read() && reader->getNodeName() != L"GameProgress") {
    }
    level.loadProgress(reader.get());
}

// What the tests compare of a level.
struct Snapshot {
    // Play time, letters and the time left of a delivery are not part of it. A test that depends
    // on one of these has to compare it separately.
    f32 money, materials;
    s32 freeWorkers, hiredWorkers, tasks;
    u32 history;
    std::vector<std::string> places;
    // The floats are compared exactly. That works because equal runs do the same arithmetic in the
    // same order, and a NaN in either would make the comparison fail.
    bool operator==(const Snapshot& o) const
    {
        return money == o.money && materials == o.materials && freeWorkers == o.freeWorkers &&
               hiredWorkers == o.hiredWorkers && tasks == o.tasks && history == o.history && places == o.places;
    }
};

// Lets the test framework print both snapshots readably when they differ.
std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    out << "money " << s.money << " materials " << s.materials << " workers " << s.freeWorkers << "/"
        << s.hiredWorkers << " tasks " << s.tasks << " history " << s.history;
    for (const std::string& p : s.places)
        out << " [" << p << "]";
    return out;
}

// Takes the values at this moment, with no reference back to the level, so it can be compared
// after the level has gone on.
Snapshot snapshot(const GGameLevelScene& level)
{
    // The values are given by position, so they must follow the order in which Snapshot declares
    // its fields. The places start empty and are filled below.
    Snapshot s{level.getMoney(), level.getMaterials(), level.getFreeWorkers(), level.getHiredWorkers(),
               static_cast<s32>(level.getTaskCount()), level.getActionsHistory().size(), {}};
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        const GBuildingNode* b = level.getBuilding(i);
        // A place without a description is written as "-", so it still takes its position in the
        // list.
        s.places.push_back(std::string(b->getDescription() ? b->getDescription()->getName().getString().c_str() : "-") +
                           " st " + std::to_string(b->getState()) + " srv " + std::to_string(b->getServiceState()) +
                           " own " + std::to_string(b->isOwned()) + " sale " + std::to_string(b->isOnSale()) +
                           " vis " + std::to_string(b->isVisible()) + " uniq " + std::to_string(b->getUniqUpIncome()));
    }
    return s;
}

} // namespace

// Follows one build from the order to the end of the level. The costs leave the stores when the
// order is taken, while income and guests come with the completion.
TEST(GGameLevelScene, BuildingACampingPaysItsCostsWorksThenCompletesTheLevel)
{
    Stage stage({""}, PlainProperties, BuildGoals);
    GGameLevelScene& level = *stage.level;
    EXPECT_EQ(level.getMoney(), 20000.f);
    // Takes 5000 money, 30 materials and one worker at once. The worker is busy but still hired,
    // so the free count falls to 4 and the hired count stays at 5.
    ASSERT_TRUE(level.buildBuilding(stage.place(0), stage.kind("Camping1")));
    EXPECT_EQ(level.getMoney(), 15000.f);
    EXPECT_EQ(level.getMaterials(), 70.f);
    EXPECT_EQ(level.getFreeWorkers(), 4);
    EXPECT_EQ(level.getHiredWorkers(), 5);
    EXPECT_EQ(stage.place(0)->getState(), EBS_CONSTRUCTION);
    EXPECT_EQ(stage.place(0)->getTemplateName(), NameId("BuildingPlace")) << "the lot looks empty while it is built";
    ASSERT_EQ(stage.tasks.orders.size(), 1u);
    EXPECT_EQ(stage.tasks.orders[0].materials, 30.f);
    EXPECT_EQ(stage.tasks.orders[0].workers, 1);
    EXPECT_EQ(stage.tasks.orders[0].target, stage.kind("Camping1"));
    EXPECT_EQ(level.getDailyIncome(), 0.f) << "a building under construction earns nothing";
    EXPECT_EQ(level.getTotalIncome(), 1000.f) << "but counts in the total";

    // Covers the whole length of the timed task, so its completion and its ended event have both
    // been handled when the run returns.
    stage.run(5000);
    EXPECT_EQ(level.getFreeWorkers(), 5) << "the worker is back";
    EXPECT_EQ(level.getDailyIncome(), 1000.f);
    EXPECT_EQ(level.getGuests(), 10);
    ASSERT_EQ(level.getActionsHistory().size(), 1u);
    EXPECT_EQ(level.getActionsHistory()[0].action, EHA_BUILT);
    EXPECT_EQ(level.getActionsHistory()[0].buildingName, NameId("Camping1"));
    EXPECT_EQ(level.getActionsHistory()[0].placeName, NameId("Place1"));
    EXPECT_TRUE(level.isCompleted());
    EXPECT_EQ(stage.sink->count(EGET_GAME), 1) << "the completion is posted once";
    // The 60 s that follow would contain a day end on a running level, so unchanged play time and
    // money show that the clock stands.
    const f32 played = level.getPlayTime();
    stage.run(60000);
    EXPECT_EQ(level.getPlayTime(), played) << "the clock stops";
    EXPECT_EQ(level.getMoney(), 15000.f) << "no day ends on a completed level";
    EXPECT_EQ(stage.sink->count(EGET_GAME), 1);
}

// The build leaves 15000 and is done after 5 s. The day end then pays a full 1000, not a share for
// the time the building stood, and 16000 meets the goal in the same tick.
TEST(GGameLevelScene, AMoneyGoalCompletesAtTheFirstDayEnd)
{
    Stage stage({""}, PlainProperties,
                "<Objective Type=\"Income\" Value=\"1000\"/><Objective Type=\"Money\" Value=\"16000\"/>");
    GGameLevelScene& level = *stage.level;
    ASSERT_TRUE(level.buildBuilding(stage.place(0), stage.kind("Camping1")));
    // One tick of 20 ms before the day of 60000 ms is over.
    stage.run(59980);
    EXPECT_FALSE(level.isCompleted());
    EXPECT_EQ(stage.sink->count(EGET_NEW_DAY), 0);
    stage.run(20);
    EXPECT_EQ(level.getPlayTime(), 60000.f);
    EXPECT_EQ(stage.sink->count(EGET_NEW_DAY), 1);
    EXPECT_EQ(level.getMoney(), 16000.f);
    EXPECT_EQ(level.getTimeOfDay(), 0.f) << "the day starts again at 0";
    EXPECT_TRUE(level.isCompleted());
    EXPECT_EQ(stage.sink->count(EGET_GAME), 1);
}

// Covers zero and negative settings. The stored values remain as they were read, and the
// replacement shows in what the level computes from them.
TEST(GGameLevelScene, ValuesThatWouldStopTheLevelAreReplacedByTheirDefaults)
{
    // Must exist before the first stage, because the message about DayLength is logged while that
    // stage reads its rules.
    enginetest::LogCapture log;
    {
        // A day of no length lasts the default 60 s, not one tick.
        Stage stage({"Camping1"}, prop("int", "DayLength", "0") + prop("float", "InitMoney", "1000"), FarGoal);
        stage.run(59980);
        EXPECT_EQ(stage.sink->count(EGET_NEW_DAY), 0);
        stage.run(20);
        EXPECT_EQ(stage.sink->count(EGET_NEW_DAY), 1);
        // The starting 1000 plus one day's income of 1000.
        EXPECT_EQ(stage.level->getMoney(), 2000.f);
    }
    {
        // A divider and delivery factors of 0 count as 1.
        Stage stage({"Camping1", "ZeroRules"}, PlainProperties, FarGoal);
        EXPECT_EQ(stage.configuration->getModifiers().dailyIncomeDivider, 0.f) << "the rules are in force";
        EXPECT_EQ(stage.level->getDailyIncome(), 1000.f);
        // The offer gives the amount, the price and the time in milliseconds. The same one serves
        // both stores: 100 + 50 = 150 materials and 5 + 50 = 55 workers.
        RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(50.f, 100.f, 1000.f));
        ASSERT_TRUE(stage.level->buyMaterials(offer.get()));
        ASSERT_TRUE(stage.level->buyWorkers(offer.get()));
        // After exactly the delivery time the goods are not yet in store. They arrive with the
        // following tick, at 1020 ms.
        stage.run(1000);
        EXPECT_EQ(stage.level->getMaterials(), 100.f);
        stage.run(20);
        EXPECT_EQ(stage.level->getMaterials(), 150.f) << "the delivery takes its own time";
        EXPECT_EQ(stage.level->getFreeWorkers(), 55);
        EXPECT_EQ(stage.level->getHiredWorkers(), 55);
    }
    EXPECT_TRUE(log.contains("DayLength"));
}

// Shows the order of the two payments at a day end. Income first gives (1000 + 1000) x 1.1 = 2200,
// whereas interest first would give 1000 x 1.1 + 1000 = 2100.
TEST(GGameLevelScene, DayEndsPayIncomeAndInterestOnTheMoneyWithIt)
{
    Stage stage({"Camping1"},
                prop("int", "DayLength", "1") + prop("float", "InitMoney", "1000"), FarGoal);
    RefPtr<GLevelModifiers> bank(new GLevelModifiers);
    GLevelModifier* percent = createLevelModifier("BankAccountAddPercent");
    percent->setValue(10.f);
    bank->append(percent);
    // Camping1 brings 1000 a day; with the interest of 10 % on 2000.
    bank->applyAll(*stage.configuration);
    // Passes the day end at 1000 ms and stays short of the next one at 2000.
    stage.run(1100);
    EXPECT_EQ(stage.sink->count(EGET_NEW_DAY), 1);
    EXPECT_EQ(stage.level->getMoney(), 2200.f);
}

// Runs a table of actions the level has to refuse and compares the level before and after, so a
// refusal that had already taken part of the costs would be noticed.
TEST(GGameLevelScene, RefusedActionsChangeNothing)
{
    // A case makes its situation in prepare and returns the level's answer from act. Both receive
    // a stage made for that case alone.
    struct Case {
        const char* what;
        std::vector<const char*> places;
        std::function<void(Stage&)> prepare;
        std::function<bool(Stage&)> act;
    };
    auto none = [](Stage&) {};
    // The money cases stand one below the price, such as 4999 against the 5000 of a build and 1999
    // against the 2000 of an upgrade, so a comparison off by one would be found.
    const std::vector<Case> cases = {
        {"build on a built place", {"Camping1"}, none,
         [](Stage& s) { return s.level->buildBuilding(s.place(0), s.kind("Camping1")); }},
        {"build on a lot not owned", {""}, [](Stage& s) { s.place(0)->setOwned(false); },
         [](Stage& s) { return s.level->buildBuilding(s.place(0), s.kind("Camping1")); }},
        {"build without the money", {""}, [](Stage& s) { s.level->setMoney(4999.f); },
         [](Stage& s) { return s.level->buildBuilding(s.place(0), s.kind("Camping1")); }},
        {"build without a target", {""}, none, [](Stage& s) { return s.level->buildBuilding(s.place(0), nullptr); }},
        {"upgrade without the money", {"Camping1"}, [](Stage& s) { s.level->setMoney(1999.f); },
         [](Stage& s) { return s.level->upgradeBuilding(s.place(0), false); }},
        {"upgrade to a missing second level", {"Camping1"}, none,
         [](Stage& s) { return s.level->upgradeBuilding(s.place(0), true); }},
        {"upgrade a broken building", {"Camping1"}, [](Stage& s) { s.place(0)->setServiceState(ESV_BROKEN); },
         [](Stage& s) { return s.level->upgradeBuilding(s.place(0), false); }},
        {"unique upgrade bought twice", {"Camping1"},
         [](Stage& s) { s.place(0)->addUniqUpgrade(s.catalogue->findUniqUpgrade(NameId("Pool"))); },
         [](Stage& s) { return s.level->buildUniqUpgrade(s.place(0), NameId("Pool")); }},
        {"unique upgrade of another type", {"Camping1"}, none,
         [](Stage& s) { return s.level->buildUniqUpgrade(s.place(0), NameId("Spa")); }},
        {"repair a building that is not broken", {"Camping1"}, none,
         [](Stage& s) { return s.level->repairBuilding(s.place(0)); }},
        {"clean a building that is not dirty", {"Camping1"}, none,
         [](Stage& s) { return s.level->cleanBuilding(s.place(0)); }},
        {"restore a building that needs none", {"Camping1"}, none,
         [](Stage& s) { return s.level->restoreBuilding(s.place(0)); }},
        {"destroy a lot", {""}, none, [](Stage& s) { return s.level->destroyBuilding(s.place(0)); }},
        {"destroy a building not owned", {"Camping1"}, [](Stage& s) { s.place(0)->setOwned(false); },
         [](Stage& s) { return s.level->destroyBuilding(s.place(0)); }},
        {"destroy a building under work", {"Camping1"}, [](Stage& s) { s.place(0)->setState(EBS_SERVICE, nullptr); },
         [](Stage& s) { return s.level->destroyBuilding(s.place(0)); }},
        {"sell a building not owned", {"Camping1"}, [](Stage& s) { s.place(0)->setOwned(false); },
         [](Stage& s) { return s.level->sellBuilding(s.place(0)); }},
        {"sell a building under work", {"Camping1"}, [](Stage& s) { s.place(0)->setState(EBS_SERVICE, nullptr); },
         [](Stage& s) { return s.level->sellBuilding(s.place(0)); }},
        {"accept without a buyer", {"Camping1"}, none, [](Stage& s) { return s.level->acceptBuyRequest(s.place(0)); }},
        {"buy an owned building", {"Camping1"}, none, [](Stage& s) { return s.level->buyBuilding(s.place(0)); }},
        {"buy a building not on sale", {"Camping1"}, [](Stage& s) { s.place(0)->setOwned(false); },
         [](Stage& s) { return s.level->buyBuilding(s.place(0)); }},
        {"low-ball a building not on sale", {"Camping1"}, [](Stage& s) { s.place(0)->setOwned(false); },
         [](Stage& s) { return s.level->lowBallBuilding(s.place(0), 2.f); }},
        {"low-ball without the agency", {"Camping1"},
         [](Stage& s) {
             // The place is made somebody else's and put on sale, which rules out the refusals of
             // the cases before it. What is left to refuse is the missing agency.
             s.place(0)->setOwned(false);
             s.place(0)->setOnSale(true, 0, 1.f, false);
         },
         [](Stage& s) { return s.level->lowBallBuilding(s.place(0), 2.f); }},
        {"feature the building lacks", {"Camping1"}, none,
         [](Stage& s) { return s.level->activateFeature(s.place(0), 0); }},
        {"materials without the money", {"Camping1"}, [](Stage& s) { s.level->setMoney(99.f); },
         [](Stage& s) {
             RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(10.f, 100.f, 1000.f));
             return s.level->buyMaterials(offer.get());
         }},
        {"materials while a delivery runs", {"Camping1"},
         [](Stage& s) {
             // No time passes between this purchase and the next, so the first delivery is still
             // on its way when the second is asked for.
             RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(10.f, 100.f, 1000.f));
             EXPECT_TRUE(s.level->buyMaterials(offer.get()));
         },
         [](Stage& s) {
             RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(20.f, 100.f, 1000.f));
             return s.level->buyMaterials(offer.get());
         }},
        {"workers while a delivery runs", {"Camping1"},
         [](Stage& s) {
             RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(1.f, 100.f, 1000.f));
             EXPECT_TRUE(s.level->buyWorkers(offer.get()));
         },
         [](Stage& s) {
             RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(2.f, 100.f, 1000.f));
             return s.level->buyWorkers(offer.get());
         }},
        {"a second instant upgrade during the effect", {"Camping1", "Camping1"},
         [](Stage& s) {
             // Both campings are prepared alike, so the second refusal comes from the effect the
             // first one started and not from the building itself.
             for (u32 i = 0; i < 2; ++i)
                 s.place(i)->setDescription(s.kind("Camping1"), false, true);
             EXPECT_TRUE(s.level->instantUpgradeBuilding(s.place(0)));
         },
         [](Stage& s) { return s.level->instantUpgradeBuilding(s.place(1)); }},
        {"destroy twice", {"Camping1"}, [](Stage& s) { EXPECT_TRUE(s.level->destroyBuilding(s.place(0))); },
         [](Stage& s) { return s.level->destroyBuilding(s.place(0)); }},
        {"sell a building under construction", {""},
         [](Stage& s) { EXPECT_TRUE(s.level->buildBuilding(s.place(0), s.kind("Camping1"))); },
         [](Stage& s) { return s.level->sellBuilding(s.place(0)) || s.level->destroyBuilding(s.place(0)); }},
        {"a place of no level", {"Camping1"}, none,
         [](Stage& s) {
             // An owned camping without a parent would qualify for both actions if it stood in the
             // level. The two answers are joined by ||, so one acceptance is enough to fail the
             // case.
             RefPtr<GBuildingNode> stranger(new GBuildingNode(ContentId(), nullptr, nullptr));
             stranger->setDescription(s.kind("Camping1"), false, false);
             stranger->setOwned(true);
             return s.level->sellBuilding(stranger.get()) || s.level->destroyBuilding(stranger.get());
         }},
    };
    for (const Case& c : cases) {
        Stage stage(c.places);
        c.prepare(stage);
        // Settles what prepare changed directly on the places, so the snapshot that follows starts
        // from an up-to-date level.
        stage.level->recalculate();
        const Snapshot before = snapshot(*stage.level);
        // The running delivery is not in the snapshot, and a refused second purchase must not
        // restart or shorten it.
        const f32 deliveryLeft = stage.level->getMaterialsDeliveryLeft();
        EXPECT_FALSE(c.act(stage)) << c.what;
        EXPECT_EQ(snapshot(*stage.level), before) << c.what;
        EXPECT_EQ(stage.level->getMaterialsDeliveryLeft(), deliveryLeft) << c.what;
    }
}

// Shows a repair that is paid and one refused for want of materials.
TEST(GGameLevelScene, ServiceWorkNeedsTheStores)
{
    Stage stage({"Camping1", ""});
    stage.place(0)->setServiceState(ESV_BROKEN);
    // Takes 30 materials and one worker beforehand, so the repair, at 5 materials and one worker,
    // leaves 65 and 3.
    ASSERT_TRUE(stage.level->buildBuilding(stage.place(1), stage.kind("Camping1")));
    // 70 materials and 4 workers are left; take the workers.
    RefPtr<GDeliveryOffer> none(new GDeliveryOffer(0.f, 0.f, 0.f));
    const Snapshot ready = snapshot(*stage.level);
    ASSERT_TRUE(stage.level->repairBuilding(stage.place(0)));
    EXPECT_EQ(stage.level->getMaterials(), 65.f);
    EXPECT_EQ(stage.level->getFreeWorkers(), 3);
    EXPECT_FALSE(stage.level->repairBuilding(stage.place(0))) << "a repair under way is not bought twice";
    (void)ready;

    // Five workers are there and a repair takes one, so the materials alone stand in its way.
    Stage poor({"Camping1"}, prop("int", "DayLength", "60") + prop("float", "InitMaterialsCount", "4") +
                                 prop("int", "InitWorkersCount", "5"), "");
    poor.place(0)->setServiceState(ESV_BROKEN);
    const Snapshot before = snapshot(*poor.level);
    EXPECT_FALSE(poor.level->repairBuilding(poor.place(0))) << "4 materials do not pay a repair of 5";
    EXPECT_EQ(snapshot(*poor.level), before);
}

// For every kind of work the final state of an uninterrupted run is the measure. The work is then
// saved at several moments, resumed in a new level and run for the rest of the same time.
TEST(GGameLevelScene, SavedAndResumedAtEverySecondEndsAsTheRunNeverSaved)
{
    // The length has to cover the whole work with some time to spare, for example 7000 ms for
    // tasks of 5000.
    struct Case {
        const char* what;
        std::vector<const char*> places;
        std::function<void(Stage&)> start;
        u32 length;
    };
    const std::vector<Case> cases = {
        {"build", {""}, [](Stage& s) { EXPECT_TRUE(s.level->buildBuilding(s.place(0), s.kind("Camping1"))); }, 7000},
        {"upgrade", {"Camping1"}, [](Stage& s) { EXPECT_TRUE(s.level->upgradeBuilding(s.place(0), false)); }, 7000},
        {"unique upgrade", {"Camping1"},
         [](Stage& s) { EXPECT_TRUE(s.level->buildUniqUpgrade(s.place(0), NameId("Pool"))); }, 7000},
        {"repair", {"Camping1"},
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_BROKEN);
             EXPECT_TRUE(s.level->repairBuilding(s.place(0)));
         },
         7000},
        {"clean", {"Camping1"},
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_DIRTY);
             EXPECT_TRUE(s.level->cleanBuilding(s.place(0)));
         },
         7000},
        {"destroy", {"Camping1"}, [](Stage& s) { EXPECT_TRUE(s.level->destroyBuilding(s.place(0))); }, 7000},
        {"instant upgrade", {"Camping1"},
         [](Stage& s) {
             s.place(0)->setDescription(s.kind("Camping1"), false, true);
             EXPECT_TRUE(s.level->instantUpgradeBuilding(s.place(0)));
         },
         3000},
        {"deliveries", {"Camping1"},
         [](Stage& s) {
             // The deliveries take 3000 and 2000 ms, so the save at 1000 ms finds both under way
             // and the one at 2000 falls at the end of the workers' delivery with 1000 ms of the
             // other to go.
             RefPtr<GDeliveryOffer> materials(new GDeliveryOffer(40.f, 100.f, 3000.f));
             RefPtr<GDeliveryOffer> workers(new GDeliveryOffer(2.f, 100.f, 2000.f));
             EXPECT_TRUE(s.level->buyMaterials(materials.get()));
             EXPECT_TRUE(s.level->buyWorkers(workers.get()));
         },
         4000},
        {"instant delivery", {"Camping1"}, [](Stage& s) { s.level->startInstantMaterialsDelivery(500.f, 1800.f); },
         3000},
    };
    // With the timed tasks of the test and with the game tasks (without
    // their templates, so that their times alone run; they need longer).
    for (const bool gameTasks : {false, true})
        for (const Case& c : cases) {
            const u32 length = gameTasks ? c.length + 20000 : c.length;
            // Makes a new stage with the same places, seed and stores on every call, so the runs
            // differ in nothing but the saving.
            auto stage = [&]() {
                // Held by pointer, because the level keeps the address of the factory inside the
                // stage.
                auto s = std::make_unique<Stage>(c.places);
                if (gameTasks)
                    s->level->setTaskFactory(nullptr);
                return s;
            };
            auto straight = stage();
            c.start(*straight);
            straight->run(length);
            const Snapshot expected = snapshot(*straight->level);
            // Without this, a length that is too short would compare two unfinished works and say
            // nothing about their end.
            EXPECT_EQ(expected.tasks, 0) << c.what << ": the work is over";
            // The first save is at 0 ms, before any tick. A case of 7000 ms is saved seven times,
            // the last at 6000; with the game tasks 27000 ms give nine saves.
            for (u32 at = 0; at < length; at += gameTasks ? 3000 : 1000) {
                auto first = stage();
                c.start(*first);
                first->run(at);
                const std::string saved = save(*first->level);
                // The start action is not repeated here, so all that is known of the work has to
                // come out of the saved text.
                auto resumed = stage();
                load(*resumed->level, saved);
                // Both parts together last as long as the straight run.
                resumed->run(length - at);
                EXPECT_EQ(snapshot(*resumed->level), expected)
                    << c.what << (gameTasks ? " (game tasks)" : "") << " saved at " << at << " ms";
            }
        }
}

// A time left of 0 still means a delivery that is due, and must not be taken for no delivery when
// it is saved.
TEST(GGameLevelScene, ADeliveryWithNoTimeLeftIsSavedAndArrives)
{
    Stage first({"Camping1"});
    RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(40.f, 100.f, 0.f));
    ASSERT_TRUE(first.level->buyMaterials(offer.get()));
    ASSERT_TRUE(first.level->buyWorkers(offer.get()));
    EXPECT_EQ(first.level->getMaterialsDeliveryLeft(), 0.f);
    const std::string saved = save(*first.level);
    Stage resumed({"Camping1"});
    load(*resumed.level, saved);
    // 20000 less 100 for the materials and 100 for the workers. The loaded level shows the amount
    // after payment, so loading does not charge again.
    EXPECT_EQ(resumed.level->getMoney(), 19800.f) << "both were paid";
    // One tick is enough for both: 100 + 40 materials and 5 + 40 workers.
    resumed.run(20);
    EXPECT_EQ(resumed.level->getMaterials(), 140.f);
    EXPECT_EQ(resumed.level->getFreeWorkers(), 45);
}

// Unique upgrades are saved under the same task class name as ordinary builds, and the task's own
// text does not tell them apart. The level has to restore the difference itself when it orders the
// task again.
TEST(GGameLevelScene, AUniqueUpgradeResumesAsOneWithItsOwnCompletion)
{
    Stage first({"Camping1"});
    ASSERT_TRUE(first.level->buildUniqUpgrade(first.place(0), NameId("Pool")));
    first.run(1000);
    Stage resumed({"Camping1"});
    load(*resumed.level, save(*first.level));
    // The resumed stage has its own factory, so this one order is the one loading caused.
    ASSERT_EQ(resumed.tasks.orders.size(), 1u);
    EXPECT_TRUE(resumed.tasks.orders[0].uniqUpgrade);
    EXPECT_EQ(resumed.place(0)->getState(), EBS_UNIQUE_UPGRADE);
    // 4000 ms of the task remain, so it ends within this run. The history entry shows that the
    // right completion was sent.
    resumed.run(5000);
    ASSERT_EQ(resumed.level->getActionsHistory().size(), 1u);
    EXPECT_EQ(resumed.level->getActionsHistory()[0].action, EHA_UNIQUE_UPGRADED);
}

// Loads damaged records into a level with an idle camping. Whatever they say, the stores must stay
// usable, the place idle and the level able to tick on.
TEST(GGameLevelScene, TheProgressReaderRefusesDamagedRecords)
{
    enginetest::LogCapture log;
    // In turn: numbers that are negative or not a number; unknown names and states, or missing
    // attributes; a letter of a place the level lacks, in a text that breaks off before its
    // closing tag; and a task class the factory does not know.
    const char* records[] = {
        "<GameProgress><Props><M V=\"nan\"/><Wrk V=\"-5\"/><Mat V=\"-100\"/><MatT V=\"-3\"/></Props></GameProgress>",
        "<GameProgress><Buildings><Building B=\"Nowhere\" St=\"99\" StTask=\"GGameTaskBuilding\"/>"
        "<Building B=\"Camping1\"/><Building/></Buildings></GameProgress>",
        "<GameProgress><Letters><L B=\"Place9\" M=\"-1\"/></Letters><ActionsHistory><A/></ActionsHistory>",
        "<GameProgress><Buildings><Building B=\"Camping1\" St=\"1\" StTask=\"Other\"/></Buildings></GameProgress>",
    };
    for (const char* record : records) {
        Stage stage({"Camping1"});
        load(*stage.level, record);
        EXPECT_GE(stage.level->getMaterials(), 0.f) << record;
        EXPECT_GE(stage.level->getFreeWorkers(), 0) << record;
        // A value compared with itself is unequal only when it is NaN.
        EXPECT_EQ(stage.level->getMoney(), stage.level->getMoney()) << "no NaN money: " << record;
        EXPECT_EQ(stage.place(0)->getState(), EBS_IDLE) << "work that cannot go on is not left hanging: " << record;
        stage.run(100);
    }
    EXPECT_TRUE(log.contains("below 0 is read as 0"));
    EXPECT_TRUE(log.contains("cannot be resumed"));
}

// Uses two sources that add workers, the returning task and a delivery, on a count that is already
// the largest a signed 32-bit number holds.
TEST(GGameLevelScene, WorkerCountsNearTheLimitStopThere)
{
    // A damaged save may hold any count; the workers a task brings back
    // and a delivery's workers do not wrap it round.
    Stage first({""}, PlainProperties, BuildGoals);
    ASSERT_TRUE(first.level->buildBuilding(first.place(0), first.kind("Camping1")));
    RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(40.f, 100.f, 0.f));
    ASSERT_TRUE(first.level->buyWorkers(offer.get()));
    std::string saved;
    // Drops the zero half of each wide character. Where char is signed, this also drops bytes
    // above 127, such as those of a byte-order mark.
    for (char c : save(*first.level)) // as plain text, to edit
        if (c > 0)
            saved += c;
    // Four are free, because one of the five is building.
    const std::string before = "<Wrk V=\"4\" />";
    const size_t at = saved.find(before);
    // If the saved form changed, the replacement would find nothing and the test would run on an
    // ordinary count.
    ASSERT_NE(at, std::string::npos) << saved;
    // The largest value is 2147483647; adding the one returning worker would already pass it.
    saved.replace(at, before.size(), "<Wrk V=\"2147483647\"/>");
    Stage resumed({""}, PlainProperties, BuildGoals);
    load(*resumed.level, saved);
    ASSERT_EQ(resumed.level->getFreeWorkers(), 2147483647);
    // Long enough for the delivery of 40 and for the task to end, so both additions meet the
    // limit.
    resumed.run(5000);
    EXPECT_EQ(resumed.level->getFreeWorkers(), 2147483647);
}

// The activation event may come several times for one level. The first orders the cloud task, and
// the later ones must not add another.
TEST(GGameLevelScene, TheCloudsAndRequestsStartOncePerLevel)
{
    Stage stage({"Camping1"});
    RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, stage.level, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(stage.level->onActivated(enter.get()));
    EXPECT_EQ(stage.tasks.created, 1);
    EXPECT_EQ(stage.tasks.orders[0].kind, ELT_CLOUDS);
}

TEST(GGameLevelScene, TheGameTasksBuildAndSaveWithoutTheirTemplates)
{
    // No template at all: every strand of the building task counts as done,
    // so the build time alone runs, and the worker comes back.
    Stage stage({""}, PlainProperties, BuildGoals);
    // With no factory set, the level makes the game's own tasks.
    stage.level->setTaskFactory(nullptr);
    ASSERT_TRUE(stage.level->buildBuilding(stage.place(0), stage.kind("Camping1")));
    EXPECT_EQ(stage.level->getFreeWorkers(), 4);
    ASSERT_EQ(stage.level->getTaskCount(), 1u);
    EXPECT_EQ(stage.level->getTask(0)->getTaskClassName(), core::stringc("GGameTaskBuilding"));
    stage.run(1000);
    const std::string saved = save(*stage.level);
    // The saved text is two bytes wide, so the attribute name StTask is searched with its zero
    // bytes. The length of 12 is given because the zeros would otherwise end the pattern after the
    // first letter.
    EXPECT_NE(saved.find("S\0t\0T\0a\0s\0k\0", 0, 12), std::string::npos) << "the task is saved with its place";

    Stage resumed({""}, PlainProperties, BuildGoals);
    resumed.level->setTaskFactory(nullptr);
    load(*resumed.level, saved);
    EXPECT_EQ(resumed.place(0)->getState(), EBS_CONSTRUCTION);
    ASSERT_EQ(resumed.level->getTaskCount(), 1u);
    // The stage that was saved goes on beside the resumed one, which shows that saving did not
    // disturb it and that both end alike.
    for (Stage* s : {&stage, &resumed}) {
        s->run(30000);
        EXPECT_EQ(s->level->getTaskCount(), 0u);
        EXPECT_EQ(s->place(0)->getState(), EBS_IDLE);
        EXPECT_EQ(s->level->getDailyIncome(), 1000.f);
        EXPECT_TRUE(s->level->isCompleted());
        ASSERT_EQ(s->level->getActionsHistory().size(), 1u);
        EXPECT_EQ(s->level->getActionsHistory()[0].action, EHA_BUILT);
    }
    EXPECT_EQ(stage.level->getFreeWorkers(), 5);
    EXPECT_EQ(resumed.level->getFreeWorkers(), 5) << "the resumed task brings its worker back too";
}

namespace {

// The parent keeps the node after the drop(), so the returned pointer is valid as long as the
// parent holds the node. A node made here without a parent would be gone on return.
BaseNode* plainNode(const char* name, BaseNode* parent)
{
    BaseNode* node = new BaseNode(ContentId(), parent, nullptr);
    node->setName(NameId(name));
    node->drop();
    return node;
}

// The letter templates, each with its text and progress dial.
void addLetterTemplates(SceneManager& manager)
{
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    for (const char* name : {"MoneyLetter", "MoneyLetterUp"}) {
        BaseNode* letter = plainNode(name, collection.get());
        TextNode* text = new TextNode(ContentId(), letter, nullptr);
        text->setName(NameId("Text"));
        text->drop();
        plainNode("Progress", letter);
    }
    collection->onLoaded();
    manager.setTemplateCollection(collection.get());
}

// Both ends of each range are equal, which takes chance out of the amount and the waiting time.
RefPtr<GMoneyLetterRequestEvent> letterRequest(f32 money, f32 wait)
{
    RefPtr<GMoneyLetterRequestEvent> request(new GMoneyLetterRequestEvent);
    request->moneyRange = core::vector2df(money, money);
    request->waitTimeRange = core::vector2df(wait, wait);
    return request;
}

// A stage starts with letters switched off, and a request then leaves no letter.
void allowLetters(Stage& stage)
{
    stage.configuration->getModifiers().canReceiveMoneyLetters = true;
}

} // namespace

// Sends the level's random requests one after another with their conditions set by hand. Every
// handler returns true even when nothing happened, so the effect has to be read from the places.
TEST(GGameLevelScene, RequestsPickTheirCandidatesAndAreAlwaysTaken)
{
    Stage stage({"Camping1", "Camping1", "ZeroRules"});
    GGameLevelScene& level = *stage.level;
    // With a single place not owned, the choice for sale does not depend on chance.
    stage.place(1)->setOwned(false);
    RefPtr<GSellBuildingRequestEvent> sell(new GSellBuildingRequestEvent);
    EXPECT_TRUE(level.onSellRequest(sell.get()));
    EXPECT_TRUE(stage.place(1)->isOnSale()) << "the one place not owned goes on sale";
    EXPECT_FALSE(stage.place(0)->isOnSale());

    RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
    // A place can break once its service timer has reached 10000 ms. The value one below must
    // leave it as it is.
    stage.place(0)->setServiceTimer(9999);
    EXPECT_TRUE(level.onBrokenRequest(broken.get()));
    EXPECT_EQ(stage.place(0)->getServiceState(), ESV_IN_SERVICE) << "9999 ms after its last service";
    stage.place(0)->setServiceTimer(10000);
    // The timer is now high enough, so the refusal that follows can come from this switch alone.
    stage.configuration->getModifiers().canBuildingsBreak = false;
    EXPECT_TRUE(level.onBrokenRequest(broken.get()));
    EXPECT_EQ(stage.place(0)->getServiceState(), ESV_IN_SERVICE) << "buildings cannot break";
    stage.configuration->getModifiers().canBuildingsBreak = true;
    EXPECT_TRUE(level.onBrokenRequest(broken.get()));
    EXPECT_EQ(stage.place(0)->getServiceState(), ESV_BROKEN);

    RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
    // Place 0 is already broken, which leaves this decoration as the place made ready to get
    // dirty.
    stage.place(2)->setServiceTimer(10000);
    EXPECT_TRUE(level.onDirtyRequest(dirty.get()));
    EXPECT_EQ(stage.place(2)->getServiceState(), ESV_DIRTY) << "the decoration gets dirty";

    // The result comes back in the event's answer, 0 or 1, while the handler's return value says
    // just that the event was taken.
    RefPtr<GBuildingExistsQueryEvent> query(new GBuildingExistsQueryEvent);
    EXPECT_TRUE(level.onBuildingExistsQuery(query.get()));
    EXPECT_EQ(query->answer, 0) << "an empty list never matches";
    query->buildingTypes.push_back(NameId("ZeroRules"));
    EXPECT_TRUE(level.onBuildingExistsQuery(query.get()));
    EXPECT_EQ(query->answer, 1);

    // This request is taken as well, but changes nothing the snapshot holds.
    RefPtr<GSteakHouseRequestEvent> steak(new GSteakHouseRequestEvent);
    const Snapshot before = snapshot(level);
    EXPECT_TRUE(level.onSteakHouseRequest(steak.get()));
    EXPECT_EQ(snapshot(level), before);
}

// A purchase is still accepted during the pause, but its delivery time stands still along with the
// play time.
TEST(GGameLevelScene, APauseStopsTheClockAndItsRequests)
{
    Stage stage({"Camping1"});
    RefPtr<GPauseRequestEvent> pause(new GPauseRequestEvent);
    pause->pause = 1;
    EXPECT_TRUE(stage.level->onPauseRequest(pause.get()));
    EXPECT_TRUE(stage.level->isPaused());
    RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(10.f, 0.f, 100.f));
    ASSERT_TRUE(stage.level->buyMaterials(offer.get()));
    stage.run(1000);
    EXPECT_EQ(stage.level->getPlayTime(), 0.f);
    EXPECT_EQ(stage.level->getMaterialsDeliveryLeft(), 100.f);
    pause->pause = 0;
    stage.level->onPauseRequest(pause.get());
    // 100 ms for the delivery and one more tick of 20 ms in which it arrives.
    stage.run(120);
    EXPECT_EQ(stage.level->getMaterials(), 110.f);
}

// A press on a building is used up by the level, while one on the ground is answered with false
// and stays open to others. Both tell the listeners that the selection changed.
TEST(GGameLevelScene, PressesSelectABuildingAndEmptyGroundClearsIt)
{
    Stage stage({"Camping1", "Camping1"});
    RefPtr<CEventNodePressed> press(new CEventNodePressed(stage.place(1)));
    EXPECT_TRUE(stage.level->onNodePressed(press.get()));
    // Posted events reach the sink during the manager's update. An update of 0 ms delivers them
    // without letting time pass.
    stage.manager->update(0);
    EXPECT_EQ(stage.sink->count(EGET_BUILDING_CHANGED), 1);
    // Empty ground is reported as a press on the level node itself.
    RefPtr<CEventNodePressed> ground(new CEventNodePressed(stage.level));
    EXPECT_FALSE(stage.level->onNodePressed(ground.get()));
    stage.manager->update(0);
    EXPECT_EQ(stage.sink->count(EGET_BUILDING_CHANGED), 2);
}

// Takes one letter through both of its ends: the copy loaded from the save is collected by a
// press, and the original is left until its waiting time is over.
TEST(GGameLevelScene, MoneyLettersArriveArePaidAndAreSavedWithTheLevel)
{
    Stage stage({"Camping1"});
    addLetterTemplates(*stage.manager);
    GGameLevelScene& level = *stage.level;
    // The money value is a factor on the building's income and not an amount. The letter waits
    // 4000 ms.
    RefPtr<GMoneyLetterRequestEvent> request = letterRequest(1.f, 4000.f);
    EXPECT_TRUE(level.onMoneyLetterRequest(request.get()));
    EXPECT_EQ(level.getMoneyLetterCount(), 0u) << "letters are off";
    allowLetters(stage);
    EXPECT_TRUE(level.onMoneyLetterRequest(request.get()));
    ASSERT_EQ(level.getMoneyLetterCount(), 1u);
    // floor(1000 x 0.01 x 1 + 1) x 100
    EXPECT_EQ(level.getMoneyLetter(0)->money, 1100.f);
    EXPECT_TRUE(level.onMoneyLetterRequest(request.get()));
    EXPECT_EQ(level.getMoneyLetterCount(), 1u) << "one letter per building";
    stage.run(1000);

    Stage resumed({"Camping1"});
    // Templates are not part of the save, so the resumed level needs its own before the letter is
    // loaded.
    addLetterTemplates(*resumed.manager);
    // Allowed before loading, so that the saved letter is accepted, and again afterwards, so that
    // the refusal of the last request comes from the waiting time and not from this switch.
    resumed.configuration->getModifiers().canReceiveMoneyLetters = true;
    load(*resumed.level, save(level));
    resumed.configuration->getModifiers().canReceiveMoneyLetters = true;
    ASSERT_EQ(resumed.level->getMoneyLetterCount(), 1u) << "the letter is resumed";
    EXPECT_EQ(resumed.level->getMoneyLetter(0)->money, 1100.f);
    EXPECT_EQ(resumed.level->getMoneyLetter(0)->elapsed, 1000);
    // The letter is collected by pressing its building.
    RefPtr<CEventNodePressed> press(new CEventNodePressed(resumed.place(0)));
    const f32 money = resumed.level->getMoney();
    EXPECT_TRUE(resumed.level->onNodePressed(press.get()));
    EXPECT_EQ(resumed.level->getMoney(), money + 1100.f) << "collected";
    EXPECT_EQ(resumed.level->getMoneyLetterCount(), 0u);
    // Collecting sets the timer back to 0, and 5 s have to pass before this building can get
    // another letter.
    EXPECT_EQ(resumed.place(0)->getLetterTimer(), 0) << "the next letter waits";
    EXPECT_TRUE(resumed.level->onMoneyLetterRequest(request.get()));
    EXPECT_EQ(resumed.level->getMoneyLetterCount(), 0u) << "not 5 s after the last letter";

    // Together with the first 1000 ms this makes 4100, just past the letter's 4000.
    stage.run(3100);
    EXPECT_EQ(level.getMoneyLetterCount(), 0u) << "a letter not collected flies off";
}

// Rain is created when the level is activated and stays disabled until a request turns it on. A
// request that comes earlier is taken without effect.
TEST(GGameLevelScene, ARainRequestRainsForItsTimeOnTheLevelsOwnRain)
{
    Stage stage({"Camping1"});
    RefPtr<GWeatherRequestEvent> weather(new GWeatherRequestEvent);
    // Equal ends fix the duration at 500 ms.
    weather->durationRange = core::vector2d<s32>(500, 500);
    EXPECT_TRUE(stage.level->onWeatherRequest(weather.get())) << "taken before there is rain";
    RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, stage.level, true));
    // The second activation must find the rain of the first and not add another.
    stage.level->onActivated(enter.get());
    stage.level->onActivated(enter.get());
    ASSERT_TRUE(stage.level->getRain());
    EXPECT_EQ(stage.level->getRain()->getParent(), stage.level) << "one rain, the level's child";
    EXPECT_FALSE(stage.level->getRain()->isEnabled());
    EXPECT_EQ(stage.level->getRain()->getConfigurationFilename(), core::stringc("levels/common/Effects/Rain.xml"));
    EXPECT_TRUE(stage.level->onWeatherRequest(weather.get()));
    EXPECT_TRUE(stage.level->getRain()->isEnabled());
    // At 480 ms it still rains, and the next tick completes the 500.
    stage.run(480);
    EXPECT_TRUE(stage.level->getRain()->isEnabled());
    stage.run(20);
    EXPECT_FALSE(stage.level->getRain()->isEnabled());
}

// Sells one of two equal campings and buys it back, following the money, the ownership, the
// history and the income.
TEST(GGameLevelScene, SellingAndBuyingMoveTheMoneyAndTheOwnership)
{
    Stage stage({"Camping1", "Camping1"});
    GGameLevelScene& level = *stage.level;
    const f32 start = level.getMoney();
    // Read before the sale, since the sale changes the place from which the price is taken.
    const s32 offer = stage.place(0)->getOfferPrice();
    ASSERT_TRUE(level.sellBuilding(stage.place(0)));
    EXPECT_EQ(level.getMoney(), start + static_cast<f32>(offer));
    EXPECT_FALSE(stage.place(0)->isOwned());
    EXPECT_EQ(level.getActionsHistory()[0].action, EHA_SOLD);
    EXPECT_EQ(level.getDailyIncome(), 1000.f) << "the one left earns";

    // Having been sold does not put the place on sale, and buying needs an offer.
    stage.place(0)->setOnSale(true, 0, 1.f, false);
    // Read while the place is on sale and before the purchase ends that.
    const f32 price = stage.place(0)->getPrice();
    const f32 before = level.getMoney();
    ASSERT_TRUE(level.buyBuilding(stage.place(0)));
    EXPECT_EQ(level.getMoney(), before - price);
    EXPECT_TRUE(stage.place(0)->isOwned());
    EXPECT_FALSE(stage.place(0)->isOnSale());
    EXPECT_EQ(level.getActionsHistory()[1].action, EHA_BOUGHT);
    EXPECT_EQ(level.getDailyIncome(), 2000.f);
}

// A feature is paid when it starts, and its delivery is announced in the same moment. The
// materials come later.
TEST(GGameLevelScene, AFeatureIsPaidAndItsInstantDeliveryArrivesLater)
{
    Stage stage({"Supplier"});
    GGameLevelScene& level = *stage.level;
    ASSERT_TRUE(stage.place(0)->hasFeature(0));
    // One below the price of 700, so the refusal must leave the money and the place untouched.
    level.setMoney(699.f);
    const Snapshot poor = snapshot(level);
    EXPECT_FALSE(level.activateFeature(stage.place(0), 0)) << "the feature costs 700";
    EXPECT_EQ(snapshot(level), poor);
    level.setMoney(1000.f);
    ASSERT_TRUE(level.activateFeature(stage.place(0), 0));
    EXPECT_EQ(level.getMoney(), 300.f);
    stage.manager->update(0);
    EXPECT_EQ(stage.sink->count(EGET_INSTANT_MATERIALS_DELIVERY), 1) << "told at once";
    EXPECT_FALSE(level.activateFeature(stage.place(0), 0)) << "a running feature does not start again";
    // The delivery takes 1800 ms and arrives with the tick after them, as 100 + 500 = 600
    // materials.
    stage.run(1800);
    EXPECT_EQ(level.getMaterials(), 100.f);
    stage.run(20);
    EXPECT_EQ(level.getMaterials(), 600.f);
}

// Lets two builds and a repair end in the same tick. Finished tasks leave the list while it is
// being worked through, and none of the neighbours may be skipped by that.
TEST(GGameLevelScene, TwoTasksEndingInOneTickBothLeaveTheList)
{
    Stage stage({"", "", "Camping1"});
    ASSERT_TRUE(stage.level->buildBuilding(stage.place(0), stage.kind("Camping1")));
    ASSERT_TRUE(stage.level->buildBuilding(stage.place(1), stage.kind("Camping1")));
    stage.place(2)->setServiceState(ESV_BROKEN);
    ASSERT_TRUE(stage.level->repairBuilding(stage.place(2)));
    EXPECT_EQ(stage.level->getTaskCount(), 3u);
    // All three were ordered at the same moment and last 5000 ms, so one tick is missing for each.
    stage.run(4980);
    EXPECT_EQ(stage.level->getTaskCount(), 3u);
    stage.run(20);
    EXPECT_EQ(stage.level->getTaskCount(), 0u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_FALSE(stage.place(i)->getTask()) << "no place keeps a finished task";
    // Three of the five were at work, and each task returns its one worker.
    EXPECT_EQ(stage.level->getFreeWorkers(), 5);
    EXPECT_EQ(stage.level->getActionsHistory().size(), 3u);
}

// Follows a bus from before the level has traffic, through its registration, to the end of the
// level. In between, the traffic has to keep running while the level is paused.
TEST(GGameLevelScene, ItsTrafficDrivesThroughAPauseAndTakesTheTaskBuses)
{
    Stage stage({"Camping1"});
    GGameLevelScene& level = *stage.level;
    RefPtr<TemplateCollectionNode> templates(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    // The model from which the cars are made. It is named as the path's Cars attribute asks and is
    // itself invisible.
    RefPtr<GCarNode> model(new GCarNode(ContentId(), nullptr, nullptr));
    model->setName(NameId("Car1"));
    model->setVisible(false);
    cartest::addCarParts(model.get());
    templates->addChild(model.get());
    model->onLoaded();
    templates->onLoaded();
    stage.manager->setTemplateCollection(templates.get());
    BaseNode* cargos = level.getCargoLayer();
    ASSERT_TRUE(cargos);

    // The bus is registered before any paths are set. The level has to remember it and hand it
    // over when the traffic is made.
    RefPtr<GPathMovableNode> bus(new GPathMovableNode(ContentId(), nullptr, nullptr));
    level.addMovingCar(bus.get());
    EXPECT_EQ(bus->getCarSpawner(), nullptr) << "no traffic before the paths";
    // Of the two paths only NeutralCar becomes a road of the traffic. Its equal times of 100 and
    // 100 make a car due every 100 ms.
    RefPtr<GLevelPaths> paths = cartest::levelPaths(
        "<Path ID=\"NeutralCar\" Time=\"100,100\" Cars=\"Car1\"><p p=\"0;0\"/><p p=\"20000;0\"/></Path>"
        "<Path ID=\"Bus\"><p p=\"0;0\"/><p p=\"100;0\"/></Path>");
    level.setLevelPaths(paths.get());
    GNeutralCarSpawner* traffic = level.getTraffic();
    ASSERT_TRUE(traffic);
    EXPECT_EQ(traffic->getRoadCount(), 1u) << "only the NeutralCar roads";
    ASSERT_EQ(traffic->getVehicleCount(), 1u) << "the bus moves over to the new traffic";
    EXPECT_TRUE(traffic->getVehicle(0).taskVehicle);

    level.setPaused(true);
    stage.run(1000);
    EXPECT_EQ(level.getPlayTime(), 0.f);
    // 1000 ms at one car per 100 give about ten. The limit of nine leaves room for the ticks at
    // which the first and last cars appear.
    EXPECT_GE(cargos->getChildCount(), 9u) << "a car every 100 ms while paused";
    for (u32 i = 0; i < cargos->getChildCount(); ++i) {
        GCarNode* car = nodeCast<GCarNode>(cargos->getChildren()[i]);
        ASSERT_TRUE(car);
        EXPECT_EQ(car->getSpawner(), traffic);
    }

    // Taking the bus out must clear both sides: the traffic's list and the bus's pointer to the
    // traffic.
    level.removeMovingCar(bus.get());
    EXPECT_EQ(traffic->getVehicleCount(), 0u);
    EXPECT_EQ(bus->getCarSpawner(), nullptr);
    level.addMovingCar(bus.get());
    EXPECT_EQ(traffic->getVehicleCount(), 1u);

    // The level goes with the bus still registered: the bus lets the
    // traffic go, and the traffic no longer reaches the level.
    RefPtr<ICarSpawner> held = RefPtr<ICarSpawner>::share(traffic);
    // Destroys the level, so neither level nor stage.level may be used from here on.
    stage.sink->removeAllChildren();
    EXPECT_EQ(bus->getCarSpawner(), nullptr);
    EXPECT_EQ(traffic->getVehicleCount(), 0u);
    // An update now must do without the level's layers and cars.
    traffic->update(20);
    stage.manager->setTemplateCollection(nullptr);
}
