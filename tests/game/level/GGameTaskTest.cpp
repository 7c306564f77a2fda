/*
 * Drives the timed game tasks of a level (building, servicing, demolishing, restoring, special
 * actions and clouds) and checks what they leave behind. A typical test makes a TaskStage, places
 * a building, constructs a task on it, puts the task into the stage's list and advances that list
 * in 20 ms ticks. Results are read from the task's stage numbers, from the events the stage has
 * recorded and from the building itself. Constructors already do part of the work, so templates,
 * the random seed and the time factor have to be set up before a task is made. Many tick counts
 * are exact, so a shift of a single update fails a test.
 */
#include "TaskTestLevel.h"

#include "game/simulation/GGameEvents.h"

#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace gametest;
using enginetest::LogCapture;

namespace {

// Holds a building task's four stage numbers as one value, so that a whole table row can be
// compared and printed at once. Rows are filled by position, as in {3, 1, 2, 0}, so the members
// must keep the order delivery, workers, construction, finish.
struct Stages {
    s32 delivery, workers, construction, finish;
    bool operator==(const Stages& o) const
    {
        return delivery == o.delivery && workers == o.workers && construction == o.construction && finish == o.finish;
    }
};

std::ostream& operator<<(std::ostream& out, const Stages& s)
{
    return out << "{" << s.delivery << ", " << s.workers << ", " << s.construction << ", " << s.finish << "}";
}

// Copies the four numbers out of the task, so the result is a snapshot that later updates do not
// change. The test with the foreign node relies on that when it compares the stages before and
// after.
Stages stagesOf(const GGameTaskBuilding& task)
{
    return Stages{task.getDeliveryStage(), task.getWorkersStage(), task.getConstructionStage(), task.getFinishStage()};
}

// The times are in milliseconds. RepairTime and DestroyTime are fixed here, and tests count on
// them: at 20 ms a tick a repair takes 2000 / 20 = 100 ticks, and a demolition counts down from
// 100 to 0 in five. Changing either number changes the expected counts further down.
RefPtr<GBuildingDescription> camping(f32 buildTime = 100.f, s32 type = 1, s32 level = 1)
{
    return building("Camping1", type, level, floatProperty("BuildTime", buildTime) + floatProperty("RepairTime", 2000.f) +
                                                 floatProperty("DestroyTime", 100.f));
}

// Runs the list until it is empty or the tick limit; the number of ticks.
int runUntilDone(TaskStage& stage, int limit = 2000)
{
    int ticks = 0;
    // The limit stops a task that never ends from hanging the test run. In that case the function
    // returns the limit itself, so the number alone does not prove that the list ran empty.
    while (!stage.tasks.empty() && ticks < limit) {
        runGameTasks(stage.tasks, 20);
        ++ticks;
    }
    return ticks;
}

} // namespace

TEST(GGameTaskBuilding, StagesRunInOrderAndTheBuildTimeCountsOnlyOnceBothStrandsAreDone)
{
    TaskStage stage;
    RefPtr<GBuildingDescription> empty = building("BuildingPlace", 0, 0);
    // The place starts with the empty description and then takes the target, before the task
    // exists. The task is therefore built on a place that already carries the description it is
    // working towards.
    GBuildingNode& place = stage.place(empty);
    RefPtr<GBuildingDescription> target = camping(100.f);
    place.setDescription(target.get(), false, false);
    RefPtr<GLevelPath> path = route(3);
    RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(path.get()), &place, target.get(), 12.f, 5, false));
    stage.tasks.push_back(task);
    place.setState(EBS_CONSTRUCTION, task.get());

    ASSERT_NE(task->getHelicopter(), nullptr);
    EXPECT_EQ(task->getBuses().size(), 2u) << "five workers come in two buses";
    EXPECT_EQ(stage.level.cars.size(), 2u) << "the buses drive in the traffic";
    EXPECT_TRUE(stage.stateLog.has("Done"));
    // The stages are read before any tick has run, so {3, 1, 2, 0} is what the constructor and
    // setState reach by themselves. The extra parentheses are needed because the preprocessor
    // would otherwise take the commas inside the braces as separators between macro arguments.
    EXPECT_TRUE((stagesOf(*task) == Stages{3, 1, 2, 0})) << stagesOf(*task)
                                                       << ": the flight in and PreBuild1 end at once without animation";

    // Stage table at fixed times (20 ms ticks).
    struct Row {
        int tick;
        Stages stages;
    };
    const Row table[] = {
        {1, {5, 1, 4, 0}},   {2, {7, 1, 6, 0}},   {3, {9, 1, 7, 0}},   {4, {11, 1, 7, 0}},
        {5, {12, 1, 7, 0}},
    };
    // The tick counter carries over from row to row, so a row's tick is the total number of
    // updates since the task was made. Row 3, for example, needs one more update after row 2, not
    // three.
    int tick = 0;
    for (const Row& row : table) {
        while (tick < row.tick) {
            runGameTasks(stage.tasks, 20);
            ++tick;
        }
        EXPECT_TRUE(stagesOf(*task) == row.stages) << "tick " << row.tick << ": " << stagesOf(*task);
    }
    EXPECT_EQ(task->getHelicopter(), nullptr) << "the helicopter has gone";
    EXPECT_FLOAT_EQ(task->getElapsed(), 0.f) << "no time counts while the workers are on their way";

    // The buses drive 200 units at 140 per second; the time waits for them.
    while (task->getWorkersStage() < 12 && tick < 200) {
        runGameTasks(stage.tasks, 20);
        ++tick;
        if (task->getWorkersStage() < 7) {
            EXPECT_FLOAT_EQ(task->getElapsed(), 0.f);
        }
    }
    EXPECT_EQ(task->getWorkersStage(), 12);
    EXPECT_TRUE(task->getBuses().empty());
    EXPECT_TRUE(stage.level.cars.empty()) << "the buses leave the traffic with the task";

    // This counts only the ticks after the workers' strand is done, which is why the lower bound
    // is just the work itself: 100 ms / 20 ms = 5.
    const int ticks = runUntilDone(stage);
    EXPECT_TRUE(stage.tasks.empty()) << "the task ends";
    const auto completed = stage.posted<GBuildingCompletedEvent>(EGET_BUILDING_COMPLETED);
    const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
    // The sizes are asserted, not just expected, because the lines below index element 0. A failed
    // ASSERT leaves the test before that access.
    ASSERT_EQ(completed.size(), 1u);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(completed[0]->building.get(), &place);
    EXPECT_EQ(completed[0]->uniqUpgrade, 0u);
    EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 0.f) << "a finished build gives back no materials";
    EXPECT_EQ(ended[0]->workersReturned, 5) << "and all its workers";
    EXPECT_GE(ticks, 5) << "100 ms of work at 20 ms a tick";
    EXPECT_TRUE(stage.stateLog.has("AfterBuild"));
    EXPECT_EQ(place.getTemplateName(), NameId("Camping1"));
    // The list has already dropped the task, but the test still holds a reference. It has to go
    // before the count, because the task's nodes under CargosNode are expected to leave with it.
    task = nullptr;
    EXPECT_EQ(stage.cargos->getChildCount(), 0u) << "every vehicle and effect has left CargosNode";
}

// Checks two choices made during construction, so no tick is needed: how many buses are sent and
// from which side the helicopter comes.
TEST(GGameTaskBuilding, BusCountAndHelicopterDirectionFollowTheWorkersAndThePlace)
{
    // The rows sit on both sides of each step: one bus for 1 and 3 workers, two for 4 and 5, three
    // for 6 and 9. Six workers already get a third bus, so the rule is not simply one bus per
    // three workers. The last row has the same six workers but a route of one point, and gets no
    // bus at all.
    const struct {
        s32 workers;
        u32 points;
        u32 buses;
    } busCases[] = {{1, 3, 1}, {3, 3, 1}, {4, 3, 2}, {5, 3, 2}, {6, 3, 3}, {9, 3, 3}, {6, 1, 0}};
    for (const auto& c : busCases) {
        TaskStage stage;
        GBuildingNode& place = stage.place(camping());
        RefPtr<GLevelPath> path = route(c.points);
        RefPtr<GGameTaskBuilding> task(
            new GGameTaskBuilding(stage.context(path.get()), &place, place.getDescription(), 0.f, c.workers, false));
        EXPECT_EQ(task->getBuses().size(), c.buses) << c.workers << " workers, " << c.points << " route points";
        if (c.buses == 0) {
            EXPECT_EQ(task->getWorkersStage(), 11) << "without a usable route the workers are there at once";
        }
    }
    // The four places lie in the four corners of the screen area. A large x gives Right and a
    // small one Left, while y grows downwards, so 100 gives Up and 600 gives Down.
    const struct {
        f32 x, y;
        const char* direction;
    } directionCases[] = {{900.f, 100.f, "RightUp"}, {100.f, 600.f, "LeftDown"}, {100.f, 100.f, "LeftUp"},
                          {900.f, 600.f, "RightDown"}};
    for (const auto& c : directionCases) {
        // Repeating each place with four seeds shows that the direction depends on the position
        // and not on the level's random numbers. The seed is set before the task is made because
        // the constructor picks the direction.
        for (int seed = 0; seed < 4; ++seed) {
            TaskStage stage;
            stage.level.random->seed(static_cast<u32>(seed));
            GBuildingNode& place = stage.place(camping(), c.x, c.y);
            RefPtr<GGameTaskBuilding> task(
                new GGameTaskBuilding(stage.context(), &place, place.getDescription(), 0.f, 1, false));
            EXPECT_EQ(task->getFlightDirection(), NameId(c.direction)) << c.x << ", " << c.y;
        }
    }
}

// Each set names the templates the stage is created without. A strand whose node cannot be made
// must not hold up the others, or the build would wait forever and the workers would never be
// handed back.
TEST(GGameTaskBuilding, AMissingTemplateCountsItsStrandAsDoneSoTheBuildEndsAndTheWorkersComeBack)
{
    const std::set<std::string> cases[] = {{"Helicopter"},
                                           {"Construction"},
                                           {"Bus", "Bus2", "Bus3"},
                                           {"Helicopter", "Construction", "Bus", "Bus2", "Bus3", "Cargo",
                                            "LevelStarEffect", "ProgressBarOverBuilding"}};
    for (const std::set<std::string>& leaveOut : cases) {
        TaskStage stage(leaveOut);
        GBuildingNode& place = stage.place(camping(100.f));
        RefPtr<GLevelPath> path = route(3);
        stage.tasks.push_back(RefPtr<GGameTask>(
            new GGameTaskBuilding(stage.context(path.get()), &place, place.getDescription(), 3.f, 4, false)));
        const int ticks = runUntilDone(stage);
        // A std::set is sorted, so the label shows the alphabetically first name and not the first
        // one written. The last case, for instance, is labelled "Bus and more".
        const std::string label = *leaveOut.begin() + (leaveOut.size() > 1 ? " and more" : "");
        EXPECT_TRUE(stage.tasks.empty()) << "without " << label << " the task still ends";
        // One bus drive of about 72 ticks and five ticks of work stay below 100. A strand that
        // never finished would instead run up to the helper's limit of 2000.
        EXPECT_LT(ticks, 100) << label;
        const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
        ASSERT_EQ(ended.size(), 1u) << label;
        EXPECT_EQ(ended[0]->workersReturned, 4) << label;
        EXPECT_EQ(stage.posted<GBuildingCompletedEvent>(EGET_BUILDING_COMPLETED).size(), 1u) << label;
        EXPECT_EQ(place.getTemplateName(), NameId("Camping1")) << label;
    }
}

// The time a build needs is its BuildTime divided by the level's factor, so 1000 ms take 1000 / 2
// = 500 ms at a factor of 2. A factor of zero or below cannot be divided by sensibly and is
// replaced by 1.
TEST(GGameTaskBuilding, TheTimeFactorShortensTheWorkAndBadTimesAreLoggedAndTakenAsOne)
{
    // Runs one whole build on a stage of its own and returns how many ticks ended with the
    // construction in stage 8. Without a route the workers are there at once, so the drive does
    // not delay the start.
    auto workTicks = [](f32 buildTime, f32 factor) {
        TaskStage stage;
        stage.level.factor = factor;
        GBuildingNode& place = stage.place(camping(buildTime));
        RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(), &place, place.getDescription(), 0.f, 1, false));
        stage.tasks.push_back(task);
        int working = 0;
        for (int tick = 0; tick < 5000 && !stage.tasks.empty(); ++tick) {
            runGameTasks(stage.tasks, 20);
            // The test keeps its own reference, so the task can still be asked after the list has
            // dropped it in the same tick. The update that completes the work leaves stage 8 and
            // is not counted, but the one that enters it is, which brings 1000 ms back to exactly
            // 50.
            if (task->getConstructionStage() == 8)
                ++working;
            EXPECT_LE(task->getProgress(), 1.f);
            EXPECT_GE(task->getProgress(), 0.f);
        }
        EXPECT_TRUE(stage.tasks.empty());
        return working;
    };
    const int plain = workTicks(1000.f, 1.f);
    const int doubled = workTicks(1000.f, 2.f);
    EXPECT_EQ(plain, 50) << "1000 ms of Working at 20 ms a tick";
    EXPECT_EQ(doubled, 25) << "a factor of 2 halves it";
    // A new LogCapture is made for each bad factor, so a message from the first run cannot satisfy
    // the check for the second. It has to exist before the task is built, or it could miss the
    // message.
    for (const f32 bad : {0.f, -3.f}) {
        LogCapture log;
        EXPECT_EQ(workTicks(1000.f, bad), 50) << "a factor of " << bad << " counts as 1";
        EXPECT_TRUE(log.contains("build time factor")) << "and is logged";
    }
    LogCapture log;
    // The count is ignored here. What matters is the log line, and the lambda's own checks that
    // the task still ends and that its progress stays between 0 and 1 when the time is 0.
    workTicks(0.f, 1.f);
    EXPECT_TRUE(log.contains("BuildTime of Camping1")) << "a BuildTime of 0 is logged";
}

TEST(GGameTaskBuilding, SavedAtWorkItResumesFromWorkingWithoutTheHelicopter)
{
    TaskStage stage;
    GBuildingNode& place = stage.place(camping(1000.f));
    RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(), &place, place.getDescription(), 12.f, 4, false));
    stage.tasks.push_back(task);
    // Thirty ticks bring the build into stage 8 but not through it, since the work alone needs 50.
    // The assertion below guards this, as the rest of the test means nothing if the task is saved
    // at another stage.
    for (int tick = 0; tick < 30; ++tick)
        runGameTasks(stage.tasks, 20);
    ASSERT_EQ(task->getConstructionStage(), 8);
    const core::stringw saved = task->saveToString();
    const f32 elapsed = task->getElapsed();
    // The saved form is materials, workers and elapsed time, joined by semicolons. The compared
    // prefix "12.000000;4;" is exactly 12 characters long. The third number is left out of it and
    // checked through getElapsed after loading.
    EXPECT_EQ(std::wstring(saved.c_str()).substr(0, 12), std::wstring(L"12.000000;4;"));
    stage.tasks.clear();
    task = nullptr;

    TaskStage resumed;
    GBuildingNode& again = resumed.place(camping(1000.f));
    // Loading takes two steps: the factory makes a task of the named class for the building, and
    // loadFromString then fills in the saved numbers. The second stage shares nothing with the
    // first, so whatever the task knows about its past comes from the string.
    RefPtr<GGameTask> loaded(createGameTaskForLoad(L"GGameTaskBuilding", resumed.context(), &again));
    ASSERT_TRUE(loaded);
    loaded->loadFromString(saved);
    // The cast is not checked at run time. It holds because the factory was asked for this very
    // class by name.
    GGameTaskBuilding* building = static_cast<GGameTaskBuilding*>(loaded.get());
    EXPECT_EQ(building->getHelicopter(), nullptr) << "a resumed build never shows the helicopter";
    EXPECT_FLOAT_EQ(building->getElapsed(), elapsed);
    resumed.tasks.push_back(loaded);
    int working = 0;
    for (int tick = 0; tick < 500 && !resumed.tasks.empty(); ++tick) {
        runGameTasks(resumed.tasks, 20);
        working += building->getConstructionStage() == 8 ? 1 : 0;
    }
    EXPECT_TRUE(resumed.tasks.empty());
    // A resumed task is in stage 8 from the start, so no entering update is counted and the last
    // one leaves the stage. If 500 ms were saved, 25 updates would be needed and 24 would be seen
    // in stage 8, hence the + 1.
    EXPECT_EQ(working + 1, static_cast<int>((1000.f - elapsed) / 20.f))
        << "the work goes on from the saved time (its last update leaves Working)";
    const auto ended = resumed.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0]->workersReturned, 4) << "the saved workers come back";
}

// A cancel has two parts. The building is put back and the refund event is posted immediately,
// while the task itself stays in the list until the next update removes it.
TEST(GGameTaskBuilding, ACancelledBuildRestoresThePreviousDescriptionAndReturnsWhatWasPaid)
{
    TaskStage stage;
    RefPtr<GBuildingDescription> empty = building("BuildingPlace", 0, 0);
    GBuildingNode& place = stage.place(empty);
    RefPtr<GBuildingDescription> target = camping(1000.f);
    // Replacing the empty description before the build starts gives the cancel something to go
    // back to. The later check for "BuildingPlace" depends on this order.
    place.setDescription(target.get(), false, false);
    RefPtr<GLevelPath> path = route(3);
    RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(path.get()), &place, target.get(), 7.f, 2, false));
    stage.tasks.push_back(task);
    // setState ties the task to the building. cancelTask is called on the building and reaches the
    // task through this link, so without it there would be nothing to cancel.
    place.setState(EBS_CONSTRUCTION, task.get());
    runGameTasks(stage.tasks, 20);
    place.cancelTask();
    const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
    ASSERT_EQ(ended.size(), 1u) << "the cancel posts at once";
    EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 7.f);
    EXPECT_EQ(ended[0]->workersReturned, 2);
    EXPECT_EQ(place.getDescription()->getName(), NameId("BuildingPlace"));
    EXPECT_EQ(place.getState(), EBS_IDLE);
    runGameTasks(stage.tasks, 20);
    EXPECT_TRUE(stage.tasks.empty()) << "the next update ends it";
    // A cancelled build must not also count as completed, even though it leaves the list through
    // the same update as a finished one.
    EXPECT_TRUE(stage.posted<GBuildingCompletedEvent>(EGET_BUILDING_COMPLETED).empty());
    task = nullptr;
    EXPECT_EQ(stage.cargos->getChildCount(), 0u);
    EXPECT_TRUE(stage.level.cars.empty());
}

// Covers three ways for the workers to arrive: no route, a route with a bus, and a route whose bus
// template is missing. In the first and the last, the time runs from the first update.
TEST(GGameTaskServe, TheServiceTimeRunsFromTheArrivalAndEachKindPostsItsEvent)
{
    {
        TaskStage stage;
        GBuildingNode& place = stage.place(camping());
        stage.level.selected = &place;
        RefPtr<GGameTaskRepair> task(new GGameTaskRepair(stage.context(), &place, 5.f, 2));
        stage.tasks.push_back(task);
        EXPECT_EQ(task->getStage(), 2) << "without a route the service starts at the first update";
        int ticks = 0;
        while (!stage.tasks.empty() && ticks < 1000) {
            runGameTasks(stage.tasks, 20);
            ++ticks;
        }
        // The service counts up and ends once the elapsed time reaches the limit, so 2000 / 20
        // gives exactly 100 updates. The demolition and restore tasks count down and must pass
        // below 0, which costs them one update more.
        EXPECT_EQ(ticks, 100) << "2000 ms of RepairTime end on the update that reaches them";
        const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 0.f);
        EXPECT_EQ(ended[0]->workersReturned, 2);
        EXPECT_EQ(stage.posted<GRepairFinishedEvent>(EGET_REPAIR_FINISHED).size(), 1u);
    }
    {
        TaskStage stage;
        GBuildingNode& place = stage.place(camping());
        RefPtr<GLevelPath> path = route(3);
        place.setServiceState(ESV_DIRTY);
        RefPtr<GGameTaskClean> task(new GGameTaskClean(stage.context(path.get()), &place, 5.f, 2));
        stage.tasks.push_back(task);
        EXPECT_EQ(task->getStage(), 1) << "the bus drives to the building";
        // Ten ticks are 200 ms, not long enough for the bus to arrive, so the elapsed time must
        // still be 0 here.
        for (int i = 0; i < 10; ++i)
            runGameTasks(stage.tasks, 20);
        EXPECT_FLOAT_EQ(task->getElapsed(), 0.f) << "no time before the bus arrives";
        // The cancel goes straight to the task this time. The full 5 materials come back because
        // nothing is charged for a service that was broken off, and the dirty state set above must
        // survive.
        task->cancel();
        EXPECT_EQ(place.getServiceState(), ESV_DIRTY) << "a cancelled cleaning leaves the building dirty";
        const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 5.f);
        runGameTasks(stage.tasks, 20);
        EXPECT_TRUE(stage.tasks.empty());
        EXPECT_TRUE(stage.posted<GCleaningFinishedEvent>(EGET_CLEANING_FINISHED).empty());
        task = nullptr;
        EXPECT_TRUE(stage.level.cars.empty()) << "the bus leaves the traffic with the task";
    }
    {
        // A missing bus with a usable route: the workers are there.
        TaskStage stage({"Bus"});
        GBuildingNode& place = stage.place(camping());
        RefPtr<GLevelPath> path = route(3);
        stage.tasks.push_back(RefPtr<GGameTask>(new GGameTaskClean(stage.context(path.get()), &place, 0.f, 1)));
        // The same 100 ticks as for the repair show two things: the cleaning also lasts 2000 ms,
        // and without a bus no tick is lost waiting, although the route itself is usable.
        EXPECT_EQ(runUntilDone(stage), 100);
        EXPECT_EQ(stage.posted<GCleaningFinishedEvent>(EGET_CLEANING_FINISHED).size(), 1u);
    }
}

// The context has a usable route on purpose. A new service would send a bus along it, but a
// resumed one treats the workers as already there.
TEST(GGameTaskServe, AResumedServiceGoesOnFromTheSavedTimeWithoutABus)
{
    TaskStage stage;
    GBuildingNode& place = stage.place(camping());
    RefPtr<GLevelPath> path = route(3);
    RefPtr<GGameTask> task(createGameTaskForLoad(L"GGameTaskRepair", stage.context(path.get()), &place));
    ASSERT_TRUE(task);
    // The three numbers are materials, workers and elapsed time. 1500.75 is cut to 1500, which
    // leaves 500 of the 2000 ms of RepairTime, or 25 ticks. Saving again writes the cut value, so
    // the fraction is gone for good.
    task->loadFromString(L"3.000000;2;1500.750000");
    GGameTaskServe* serve = static_cast<GGameTaskServe*>(task.get());
    EXPECT_EQ(serve->getBus(), nullptr);
    EXPECT_FLOAT_EQ(serve->getElapsed(), 1500.f) << "the fraction is dropped";
    EXPECT_EQ(task->saveToString(), core::stringw(L"3.000000;2;1500.000000"));
    stage.tasks.push_back(task);
    EXPECT_EQ(runUntilDone(stage), 25);
}

TEST(GGameTaskDestroy, TheDemolitionPlaysTheLevelsSettingAndEndsOnceTheTimeIsBelowZero)
{
    TaskStage stage;
    // The level's setting index becomes part of the state names, which is why the log is searched
    // for DestroySetting3 and DoneSetting3 below. It is set before the task is made.
    stage.level.settingIndex = 3;
    GBuildingNode& place = stage.place(camping());
    RefPtr<GGameTaskDestroy> task(new GGameTaskDestroy(stage.context(), &place));
    stage.tasks.push_back(task);
    EXPECT_EQ(task->getWorkers(), 1);
    // 100 ms run down to exactly 0 in five ticks; the sixth ends it.
    for (int i = 0; i < 5; ++i)
        runGameTasks(stage.tasks, 20);
    EXPECT_FLOAT_EQ(task->getRemaining(), 0.f);
    EXPECT_EQ(stage.tasks.size(), 1u) << "0 left is not yet below 0";
    runGameTasks(stage.tasks, 20);
    EXPECT_TRUE(stage.tasks.empty());
    EXPECT_TRUE(stage.stateLog.has("DestroySetting3"));
    EXPECT_TRUE(stage.stateLog.has("DoneSetting3"));
    EXPECT_EQ(place.getTemplateName(), NameId("BuildingPlace"));
    EXPECT_EQ(stage.posted<GDestroyFinishedEvent>(EGET_DESTROY_FINISHED).size(), 1u);

    // The capture starts before the task is built, because the complaint about a DestroyTime of 0
    // is expected without a single update having run.
    LogCapture log;
    TaskStage bad;
    GBuildingNode& zero = bad.place(building("Shack", 1, 1, floatProperty("DestroyTime", 0.f)));
    RefPtr<GGameTaskDestroy> quick(new GGameTaskDestroy(bad.context(), &zero));
    EXPECT_FLOAT_EQ(quick->getProgress(), 0.f) << "no division by a DestroyTime of 0";
    EXPECT_TRUE(log.contains("DestroyTime of Shack"));
}

// Restoring uses the BuildTime of the description, here 1000 ms, and both buildings are of type 4.
TEST(GGameTaskRestore, CancelAndResumeKeepTheServiceStateAndTheTime)
{
    {
        TaskStage stage;
        GBuildingNode& place = stage.place(camping(1000.f, 4));
        RefPtr<GGameTaskRestore> task(new GGameTaskRestore(stage.context(), &place, 6.f, 3));
        stage.tasks.push_back(task);
        runGameTasks(stage.tasks, 20);
        task->cancel();
        // A cancelled restore leaves the building in its special idle state and gives back all
        // materials and workers, even though one tick of work was already done.
        EXPECT_EQ(place.getServiceState(), ESV_IDLE_SPECIAL);
        EXPECT_TRUE(stage.stateLog.has("CancelRestoring"));
        const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 6.f);
        EXPECT_EQ(ended[0]->workersReturned, 3);
    }
    {
        TaskStage stage;
        GBuildingNode& place = stage.place(camping(1000.f, 4));
        RefPtr<GLevelPath> path = route(3);
        RefPtr<GGameTask> task(createGameTaskForLoad(L"GGameTaskRestore", stage.context(path.get()), &place));
        // The third number is the time already spent, not the time left: 1000 - 400 = 600 ms
        // remain. Thirty ticks bring that to 0 and the 31st takes it below, which ends the task.
        task->loadFromString(L"6.000000;3;400");
        GGameTaskRestore* restore = static_cast<GGameTaskRestore*>(task.get());
        EXPECT_TRUE(restore->getBuses().empty());
        EXPECT_FLOAT_EQ(restore->getRemaining(), 600.f);
        stage.tasks.push_back(task);
        EXPECT_EQ(runUntilDone(stage), 31) << "600 ms left end when below 0";
        EXPECT_EQ(stage.posted<GRepairFinishedEvent>(EGET_REPAIR_FINISHED).size(), 1u);
    }
}

TEST(GGameTaskCloud, CloudsSpawnOffScreenDriftAcrossAndLeave)
{
    TaskStage stage;
    RefPtr<GGameTaskCloud> task(new GGameTaskCloud(&stage.level, stage.cargos, stage.templates.get()));
    // The constructor makes three clouds by itself, so the sky is not empty before the first
    // update. An empty saved string goes with the factory giving no task for this class.
    EXPECT_EQ(task->getClouds().size(), 3u);
    EXPECT_EQ(task->saveToString(), core::stringw());
    stage.tasks.push_back(task);
    runGameTasks(stage.tasks, 20);
    EXPECT_EQ(task->getClouds().size(), 4u) << "the first update spawns a fourth";
    for (u32 i = 0; i < task->getClouds().size(); ++i)
        EXPECT_LT(task->getClouds()[i]->getPosition().X, -499.f) << "every cloud starts left of the screen";
    // Ten game minutes: the clouds cross and go, new ones follow.
    size_t most = 0;
    // 30000 ticks of 20 ms are 600 s. The peak is tracked because the final count alone could not
    // show that more clouds than the first four were ever alive together.
    for (int tick = 0; tick < 30000; ++tick) {
        runGameTasks(stage.tasks, 20);
        most = std::max<size_t>(most, task->getClouds().size());
    }
    EXPECT_EQ(stage.tasks.size(), 1u) << "the cloud task never ends";
    EXPECT_LT(task->getClouds().size(), 30u) << "clouds that arrived were removed";
    // Clouds and child nodes must match in number. A cloud dropped from the task's list but left
    // in the scene would make the two differ.
    EXPECT_EQ(stage.cargos->getChildCount(), task->getClouds().size());
    EXPECT_GT(most, 4u);

    TaskStage bare({"Cloud1", "Cloud2", "Cloud3"});
    RefPtr<GGameTaskCloud> none(new GGameTaskCloud(&bare.level, bare.cargos, bare.templates.get()));
    // A return of true means the task wants to stay in the list, so a cloud task with nothing to
    // show goes on running instead of ending.
    EXPECT_TRUE(none->update(20000));
    EXPECT_TRUE(none->getClouds().empty()) << "without templates it runs but shows nothing";
}

TEST(GGameTask, TheListDropsEveryFinishedTaskInItsTickAndSavedNumbersAreTruncated)
{
    TaskStage stage;
    GBuildingNode& a = stage.place(camping());
    GBuildingNode& b = stage.place(camping());
    GBuildingNode& c = stage.place(camping());
    // The order matters: two demolitions stand next to each other behind the cloud task. A loop
    // that steps on after erasing an entry would skip the second of them and leave it for the next
    // tick.
    stage.tasks.push_back(RefPtr<GGameTask>(new GGameTaskDestroy(stage.context(), &a)));
    stage.tasks.push_back(RefPtr<GGameTask>(new GGameTaskCloud(&stage.level, stage.cargos, stage.templates.get())));
    stage.tasks.push_back(RefPtr<GGameTask>(new GGameTaskDestroy(stage.context(), &b)));
    stage.tasks.push_back(RefPtr<GGameTask>(new GGameTaskDestroy(stage.context(), &c)));
    // Each demolition has 100 - 5 * 20 = 0 ms left after five ticks, which is not yet below 0, so
    // all four tasks are still there. The sixth tick ends three of them together.
    for (int i = 0; i < 5; ++i)
        runGameTasks(stage.tasks, 20);
    EXPECT_EQ(stage.tasks.size(), 4u);
    runGameTasks(stage.tasks, 20);
    ASSERT_EQ(stage.tasks.size(), 1u) << "three tasks ending in one tick all go in it";
    EXPECT_EQ(stage.tasks[0]->getClassName(), core::stringw(L"GGameTaskCloud"));

    // The reader skips what is not a number, so "x" adds no entry and later numbers move up.
    // Fractions are cut towards zero, -7.9 giving -7, and exponents are applied, 1e3 giving 1000.
    // Values beyond the range of s32 stop at its ends. The smallest s32 is written as -2147483647
    // - 1 because 2147483648 does not fit an int literal.
    const struct {
        const wchar_t* text;
        std::vector<s32> numbers;
    } cases[] = {{L"12.500000;3;4520.750000", {12, 3, 4520}},
                 {L"-7.9;x;1e3", {-7, 1000}},
                 {L"", {}},
                 {L"99999999999999;-99999999999999", {2147483647, -2147483647 - 1}},
                 {L"--5..5;2E", {-5, 5, 2}}};
    for (const auto& row : cases) {
        const core::array<s32> read = readTaskNumbers(row.text);
        // Copying into a std::vector allows a direct comparison with the expected row. For empty
        // text the size is 0, both pointers are equal and the vector stays empty.
        std::vector<s32> got(read.const_pointer(), read.const_pointer() + read.size());
        EXPECT_EQ(got, row.numbers) << "reading \"" << core::stringc(row.text).c_str() << "\"";
    }
    EXPECT_EQ(createGameTaskForLoad(L"GGameTaskCloud", stage.context(), &a), nullptr)
        << "kinds that are not resumed give no task";
}

namespace {

// Builds an upgrade from a small XML text, the way it reads its own data. The name is inserted as
// it is, so it must not contain characters that mean something in XML.
RefPtr<GUniqUpgradeDescription> uniqueUpgrade(const char* name, s32 income, s32 rating)
{
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(
        "<UniqUpgrade><Name Value=\"" + std::string(name) + "\"/><UniqUpIncomeBonus Value=\"" +
        std::to_string(income) + "\"/><UniqUpRatingBonus Value=\"" + std::to_string(rating) + "\"/></UniqUpgrade>");
    // Moves the reader to the UniqUpgrade element, from which the description then reads on. The
    // body is empty because the condition does all the work; it also stops at the end of the text.
    while (reader->read() && reader->getNodeName() != L"UniqUpgrade") {
    }
    RefPtr<GUniqUpgradeDescription> u(new GUniqUpgradeDescription);
    u->read(reader.get());
    return u;
}

} // namespace

// A finished upgrade always posts the building event marked as unique. The separate upgrade event
// is posted only if there is a bonus to report, so an income of 0 with a rating of 0 gives none.
TEST(GGameTaskBuilding, AUniqueUpgradeReportsItsBonusAndACancelledOneTakesOffOnlyItsOwn)
{
    const struct {
        s32 income;
        size_t reported;
    } cases[] = {{0, 0u}, {10, 1u}};
    for (const auto& c : cases) {
        TaskStage stage;
        GBuildingNode& hotel = stage.place(camping(100.f, 0, 1));
        RefPtr<GUniqUpgradeDescription> pool = uniqueUpgrade("Pool", c.income, 0);
        hotel.addUniqUpgrade(pool.get());
        RefPtr<GGameTask> task(
            new GGameTaskBuilding(stage.context(), &hotel, hotel.getDescription(), 0.f, 1, true, pool.get()));
        stage.tasks.push_back(task);
        hotel.setState(EBS_UNIQUE_UPGRADE, task.get());
        runUntilDone(stage);
        EXPECT_TRUE(stage.tasks.empty());
        const auto completed = stage.posted<GBuildingCompletedEvent>(EGET_BUILDING_COMPLETED);
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_EQ(completed[0]->uniqUpgrade, 1u);
        EXPECT_EQ(stage.posted<GUniqUpgradeCompletedEvent>(EGET_UNIQ_UPGRADE_COMPLETED).size(), c.reported)
            << "an income bonus of " << c.income;
        EXPECT_EQ(hotel.getState(), EBS_IDLE);
    }

    TaskStage stage;
    GBuildingNode& hotel = stage.place(camping(1000.f, 0, 1));
    RefPtr<GUniqUpgradeDescription> pool = uniqueUpgrade("Pool", 10, 0);
    RefPtr<GUniqUpgradeDescription> spa = uniqueUpgrade("Spa", 0, 4);
    hotel.addUniqUpgrade(pool.get());
    // The action keeps what to come back to, then puts the upgrade on.
    hotel.saveRestoreState();
    hotel.addUniqUpgrade(spa.get());
    RefPtr<GGameTask> task(new GGameTaskBuilding(stage.context(), &hotel, hotel.getDescription(), 2.f, 1, true, spa.get()));
    stage.tasks.push_back(task);
    hotel.setState(EBS_UNIQUE_UPGRADE, task.get());
    runGameTasks(stage.tasks, 20);
    hotel.cancelTask();
    runUntilDone(stage);
    EXPECT_EQ(hotel.getUniqUpIncome(), 10) << "the upgrade bought before stays";
    EXPECT_EQ(hotel.getUniqUpRating(), 0) << "the cancelled one is taken off";
    ASSERT_EQ(hotel.getUniqUpgrades().size(), 1u);
    EXPECT_TRUE(stage.posted<GUniqUpgradeCompletedEvent>(EGET_UNIQ_UPGRADE_COMPLETED).empty())
        << "a cancelled upgrade is not reported as completed";
    const auto ended = stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FLOAT_EQ(ended[0]->materialsReturned, 2.f);

    // Resumed as a unique upgrade, it completes as one.
    TaskStage resumed;
    GBuildingNode& again = resumed.place(camping(1000.f, 0, 1));
    again.addUniqUpgrade(pool.get());
    // The saved string has no field for the kind of build, so the flag and the upgrade are handed
    // to the factory instead. With 900 of 1000 ms done, 100 ms of work remain.
    RefPtr<GGameTask> loaded(createGameTaskForLoad(L"GGameTaskBuilding", resumed.context(), &again, true, pool.get()));
    loaded->loadFromString(L"0.000000;1;900.000000");
    resumed.tasks.push_back(loaded);
    again.setState(EBS_UNIQUE_UPGRADE, loaded.get());
    runUntilDone(resumed);
    const auto completed = resumed.posted<GBuildingCompletedEvent>(EGET_BUILDING_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->uniqUpgrade, 1u) << "a resumed unique upgrade is not a plain build";
    EXPECT_EQ(resumed.posted<GUniqUpgradeCompletedEvent>(EGET_UNIQ_UPGRADE_COMPLETED).size(), 1u);
}

TEST(GGameTaskSpecialAction, ItEndsWithTheFeatureAndLeavesAnotherTasksStateAlone)
{
    const std::string feature = "<ActiveFeature FeatureName=\"Party\" DurationTime=\"200\" RechargeTime=\"1000\">"
                                "<Feature Type=\"Feature1\" Value=\"1\"/></ActiveFeature>";
    TaskStage stage;
    GBuildingNode& casino = stage.place(building("Casino1", 4, 1, "", feature));
    casino.setServiceState(ESV_IN_SERVICE);
    RefPtr<GGameTaskSpecialAction> task(new GGameTaskSpecialAction(stage.context(), &casino, 0));
    // The constructor starts the feature without attaching itself to the building, so getTask
    // stays null. That leaves room for another task to own the building's state, as the second
    // half of this test shows.
    EXPECT_EQ(casino.getFeatureState(0), 1) << "the task starts the feature";
    EXPECT_EQ(casino.getTask(), nullptr) << "and is not the building's task";
    stage.tasks.push_back(task);
    int ticks = 0;
    while (!stage.tasks.empty() && ticks < 100) {
        // The building has to be updated here because it runs the feature's time, while the task
        // watches for its end. Updating it first lets the task see that end in the same tick, so
        // 200 / 20 gives exactly 10.
        casino.update(20);
        runGameTasks(stage.tasks, 20);
        ++ticks;
        EXPECT_GE(task->getProgress(), 0.f);
    }
    EXPECT_EQ(ticks, 10) << "it ends when the feature's 200 ms have run";
    EXPECT_EQ(casino.getState(), EBS_IDLE);

    // A feature that cannot start ends the task at once; a repair that
    // began meanwhile keeps its state.
    RefPtr<GGameTaskSpecialAction> none(new GGameTaskSpecialAction(stage.context(), &casino, 1));
    RefPtr<GGameTaskRepair> repair(new GGameTaskRepair(stage.context(), &casino, 0.f, 1));
    casino.setState(EBS_SERVICE, repair.get());
    EXPECT_FALSE(none->update(20));
    EXPECT_EQ(casino.getState(), EBS_SERVICE) << "the repair's state stays";
    EXPECT_EQ(casino.getTask(), repair.get());
    // Locals are destroyed in reverse order, so the repair's reference goes before the stage and
    // its building. Detaching it first means the building has let go of the task by then.
    casino.setState(EBS_IDLE, nullptr);
}

TEST(GGameTask, ANodeEventFromANodeTheTaskDoesNotDriveChangesNothing)
{
    TaskStage stage;
    GBuildingNode& place = stage.place(camping());
    RefPtr<GLevelPath> path = route(3);
    RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(path.get()), &place, place.getDescription(), 0.f, 1, false));
    RefPtr<GGameTaskServe> serve(new GGameTaskServe(stage.context(path.get()), &place, 0.f, 1));
    const Stages before = stagesOf(*task);
    const s32 serveBefore = serve->getStage();
    BaseNode* stranger = namedNode(new GPathMovableNode(ContentId(), stage.cargos, nullptr), "Stranger");
    // These are names of states that the tasks' own nodes go through. Only the sender is wrong, so
    // a task that looked at the state name alone would move on a stage and fail the comparison
    // below.
    for (const char* state : {"MovingTo", "MovingFrom", "PreBuild1", "RightUp_Unloading", "Build", "Activate"}) {
        CEventStateFinished finished(stranger, NameId(state));
        CEventStateReached reached(stranger, NameId(state));
        EXPECT_FALSE(task->onEvent(&finished)) << "tasks never take node events";
        EXPECT_FALSE(task->onEvent(&reached));
        EXPECT_FALSE(serve->onEvent(&finished));
    }
    EXPECT_TRUE(stagesOf(*task) == before);
    EXPECT_EQ(serve->getStage(), serveBefore);
}

TEST(GGameTaskRestore, TheRestoringAnimationIsStretchedToTheRealRestoreTime)
{
    TaskStage stage;
    stage.level.factor = 0.5f;
    GBuildingNode& place = stage.place(camping(1000.f, 4));
    BaseNode* look = namedNode(new BaseNode(ContentId(), &place, nullptr), "Look");
    // A timeline of two keys, at 0 and 300, stands for the animation as authored. It is attached
    // before the task is made because the constructor already stretches it, and the test keeps the
    // item to read the changed key time.
    RefPtr<Animator> restoring(new Animator(NameId("Restoring")));
    RefPtr<KeyFrame> item(new KeyFrame);
    item->getKeys().push_back(KeyFrameKey());
    item->getKeys().push_back(KeyFrameKey());
    item->getKeys()[1].t = 300;
    restoring->addTimelineItem(item.get());
    look->addStateAnimator(NameId("Restoring"), restoring.get());

    RefPtr<GGameTaskRestore> task(new GGameTaskRestore(stage.context(), &place, 0.f, 1));
    EXPECT_EQ(item->getKeys()[1].t, 2000u) << "1000 ms of BuildTime at a factor of 0.5 take 2000 ms";
    stage.tasks.push_back(task);
    for (int i = 0; i < 50; ++i)
        runGameTasks(stage.tasks, 20);
    // At a factor of 0.5 each 20 ms tick does 10 ms of work, so 50 ticks use up 500 of the 1000
    // ms.
    EXPECT_FLOAT_EQ(task->getRemaining(), 500.f);
    stage.level.factor = 1.f;
    // This update runs at the new factor and takes a full 20 ms off, leaving 480. Twenty-four more
    // ticks reach 0 and the 25th goes below it.
    runGameTasks(stage.tasks, 20);
    EXPECT_EQ(item->getKeys()[1].t, 1000u) << "a new factor changes the animation's length";
    EXPECT_EQ(runUntilDone(stage), 25) << "the 480 ms left run at the new factor";
    EXPECT_EQ(stage.posted<GRepairFinishedEvent>(EGET_REPAIR_FINISHED).size(), 1u);
}

// Runs six classes against six saved strings, each pair on a stage of its own. Whatever the text
// says, a refund may not be negative, progress must stay between 0 and 1, and a task with a time
// of its own has to end.
TEST(GGameTask, DamagedSavedStringsResumeWithoutNegativeAmountsOrEndlessWork)
{
    const wchar_t* const classes[] = {L"GGameTaskBuilding", L"GGameTaskClean", L"GGameTaskRepair",
                                      L"GGameTaskServe",    L"GGameTaskDestroy", L"GGameTaskRestore"};
    const wchar_t* const saves[] = {L"", L"-5;-7;-9", L"1e40;1e40;1e40", L"garbage", L";;;;", L"3;2;-2147483648"};
    for (const wchar_t* kind : classes) {
        for (const wchar_t* save : saves) {
            TaskStage stage;
            GBuildingNode& place = stage.place(camping(1000.f, 4));
            RefPtr<GGameTask> task(createGameTaskForLoad(kind, stage.context(), &place));
            ASSERT_TRUE(task);
            LogCapture log;
            task->loadFromString(save);
            const core::stringw kindName(kind);
            // Both names are wrapped in string objects because comparing raw wide literals would
            // compare addresses and not text. The two classes singled out are those that count
            // down from their own total.
            if (std::wstring(save) == L"1e40;1e40;1e40" &&
                (kindName == L"GGameTaskDestroy" || kindName == L"GGameTaskRestore")) {
                EXPECT_TRUE(log.contains("cut to it")) << "a saved time beyond the task's own is logged and cut";
            }
            stage.tasks.push_back(task);
            const std::string label = core::stringc(kind).c_str() + std::string(" from \"") +
                                      core::stringc(save).c_str() + "\"";
            // 500 ticks are 10 s, well above the 2000 ms of the longest time in this description,
            // so a task still listed afterwards is stuck and not just slow.
            runUntilDone(stage, 500);
            EXPECT_TRUE(stage.tasks.empty() || core::stringw(kind) == L"GGameTaskServe")
                << label << " ends (a plain service has no time of its own and ends at once)";
            for (const GTaskEndedEvent* ended : stage.posted<GTaskEndedEvent>(EGET_TASK_ENDED)) {
                EXPECT_GE(ended->materialsReturned, 0.f) << label;
                EXPECT_GE(ended->workersReturned, 0) << label;
            }
            EXPECT_GE(task->getProgress(), 0.f) << label;
            EXPECT_LE(task->getProgress(), 1.f) << label;
        }
    }
}

TEST(GGameTaskBuilding, TheHelicopterFliesInAndOutAThousandUnitsAt300PerSecond)
{
    // The stage leaves out its own helicopter so that the test can supply one whose animations
    // have known keys. They start at position 0 and time 0, so whatever is read back later was
    // written by the task.
    TaskStage stage({"Helicopter"});
    GPathMovableNode* helicopter = new GPathMovableNode(ContentId(), stage.templates.get(), nullptr);
    namedNode(helicopter, "Helicopter");
    for (const char* state : {"MovingTo", "MovingFrom"}) {
        RefPtr<Animator> animator(new Animator(NameId(state)));
        RefPtr<KeyFrame> mover(new KeyFrame);
        mover->setName(NameId("Mover"));
        RefPtr<Properties> properties(new Properties);
        // The key frame's template names the animated property, and each key holds one value for
        // it. Position is the only property, which is why keyOf reads values[0].
        properties->addVector3d("Position", core::vector3df());
        mover->setTemplate(properties.get());
        for (int k = 0; k < 2; ++k) {
            KeyFrameKey key;
            key.values.push_back(RefPtr<CPropertyData>(new CPropertyDataVector3d(core::vector3df())));
            mover->getKeys().push_back(key);
        }
        animator->addTimelineItem(mover.get());
        helicopter->addStateAnimator(NameId(state), animator.get());
    }
    stage.templates->onLoaded();
    GBuildingNode& place = stage.place(camping(), 900.f, 100.f);
    RefPtr<GGameTaskBuilding> task(new GGameTaskBuilding(stage.context(), &place, place.getDescription(), 0.f, 1, false));
    ASSERT_TRUE(task->getHelicopter());
    // Returns the position and the time of key k in the given state's Mover. The casts are
    // unchecked and rely on the types the loop above put there.
    auto keyOf = [&](const char* state, u32 k) {
        const Animator* animator = task->getHelicopter()->getStateAnimator(NameId(state));
        const KeyFrame* mover = static_cast<const KeyFrame*>(animator->findAnimator(NameId("Mover")));
        return std::make_pair(static_cast<const CPropertyDataVector3d*>(mover->getKeys()[k].values[0].get())->value,
                              mover->getKeys()[k].t);
    };
    // RightUp: the hover point (941, 42, 2000), 1000 units at -30 degrees.
    const core::vector3df hover(941.f, 42.f, 2000.f);
    // 1000 units at -30 degrees give x = 1000 * 0.8660254 and y = -500, which is upwards on the
    // screen. The flight in thus starts at about (74.97, 542) and the flight out ends at about
    // (1807.03, -458).
    const core::vector3df offset(866.0254f, -500.f, 0.f);
    const struct {
        const char* state;
        core::vector3df from, to;
    } cases[] = {{"MovingTo", hover - offset, hover}, {"MovingFrom", hover, hover + offset}};
    for (const auto& c : cases) {
        const auto from = keyOf(c.state, 0);
        const auto to = keyOf(c.state, 1);
        EXPECT_NEAR(from.first.X, c.from.X, 0.01f) << c.state;
        EXPECT_NEAR(from.first.Y, c.from.Y, 0.01f) << c.state;
        EXPECT_NEAR(to.first.X, c.to.X, 0.01f) << c.state;
        EXPECT_NEAR(to.first.Y, c.to.Y, 0.01f) << c.state;
        EXPECT_FLOAT_EQ(to.first.Z, 2000.f);
        // 1000 / 300 is 3.3333 s, and the key time holds whole milliseconds, so the rest is cut
        // off.
        EXPECT_EQ(to.second, 3333u) << c.state << ": 1000 units at 300 per second";
    }
}
