#pragma once
// The gameplay screen without the application (on the game every screen
// test shares, tests/game/ui/GameScreenTestSupport.h): a game of one player in a
// scratch folder (a real profile store and achievement counters), a
// running level of a few places read from small XML texts whose tasks
// count their time, and the screen holding that level.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GPlayStatistics.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/scene/SceneManager.h"

#include "support/GameDataFiles.h"
#include "tests/game/gameplay/GamePlayLevelParts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace gameplaytest {

using namespace engine;
using namespace game;

using gametest::addPlaces;
using gametest::prop;
using gametest::text8;
using gametest::wide;

// The game of one player whose save file is "s123456", with achievement
// counters and play statistics, the running level's timers stopped; it
// records the achievement pop-ups it opens.
class TestGame : public gametest::ScratchPlayerGame {
public:
    TestGame() : ScratchPlayerGame("tavorin_gameplay_", false)
    {
        EXPECT_TRUE(ready());
        store->getActiveProfile()->setString("SavedFileName", "s123456");
        EXPECT_TRUE(store->saveUserProfiles());
        achievements = RefPtr<GAchievementsProgress>(new GAchievementsProgress(store.get()));
        statistics = RefPtr<GPlayStatistics>(new GPlayStatistics);
        timersGiven = Timers::Level;
    }

    // The profile's name, as the application takes it (its own rule is
    // tested with the application).
    core::stringc getActiveSavedFileName() override
    {
        Parameters* player = getActiveProfile();
        return player ? player->getString("SavedFileName") : core::stringc();
    }
    bool openAchievementPopup(SceneNode*, s32 achievement) override
    {
        popups.push_back(achievement);
        return true;
    }

    std::vector<s32> popups;
};

// A task of a fixed length that sends what the real tasks send when done.
// Saved as its class name and the time it has run.
class TimedTask : public ILevelTask {
public:
    TimedTask(GGameLevelScene* owner, const GLevelTaskOrder& order, s32* cancelCount)
        : level(owner), kind(order.kind), building(order.building), workers(order.workers), cancels(cancelCount)
    {
        if (order.target)
            target = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(order.target));
    }
    bool updateTask(u32 elapsedMs) override
    {
        if (kind == ELT_CLOUDS)
            return true;
        elapsed += static_cast<f32>(elapsedMs);
        if (elapsed < Length)
            return true;
        if (kind == ELT_BUILD)
            send(new GBuildingCompletedEvent(building, target.get(), false));
        else if (kind == ELT_DESTROY)
            send(new GDestroyFinishedEvent(building));
        else if (kind == ELT_REPAIR || kind == ELT_RESTORE)
            send(new GRepairFinishedEvent(building));
        GTaskEndedEvent* ended = new GTaskEndedEvent;
        ended->building = building;
        ended->workersReturned = workers;
        send(ended);
        return false;
    }
    void loadFromString(const core::stringc& saved) override
    {
        std::sscanf(saved.c_str(), "%f;%d", &elapsed, &workers);
    }
    f32 getProgress() const override { return elapsed / Length; }
    void cancel() override
    {
        if (cancels)
            ++*cancels;
    }
    core::stringc getTaskClassName() const override { return Names[kind < 5 ? kind : 0]; }
    core::stringc getSavedString() const override
    {
        return core::stringc((std::to_string(elapsed) + ";" + std::to_string(workers)).c_str());
    }

    static constexpr f32 Length = 5000.f;
    static constexpr const char* Names[5] = {"GGameTaskBuilding", "GGameTaskRepair", "GGameTaskClean",
                                             "GGameTaskRestore", "GGameTaskDestroy"};

private:
    template <class Event>
    void send(Event* event)
    {
        level->postGameEvent(event);
        event->drop();
    }

    GGameLevelScene* level;
    ELevelTaskKind kind;
    GBuildingNode* building;
    RefPtr<GBuildingDescription> target;
    s32 workers;
    s32* cancels;
    f32 elapsed = 0.f;
};

class TimedTasks : public ILevelTaskFactory {
public:
    ILevelTask* createTask(const GLevelTaskOrder& order) override { return new TimedTask(level, order, &cancelled); }
    bool kindOfClassName(const core::stringc& className, ELevelTaskKind& kind) const override
    {
        for (s32 i = 0; i < 5; ++i)
            if (className == TimedTask::Names[i]) {
                kind = static_cast<ELevelTaskKind>(i);
                return true;
            }
        return false;
    }
    GGameLevelScene* level = nullptr;
    s32 cancelled = 0;
};

inline std::string building(const char* name, s32 type, s32 level, const std::string& more = "")
{
    return gametest::buildingXml(name, type, level, more);
}

const std::string Catalogue =
    "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0) +
    building("Camping1", 0, 1,
             prop("float", "BuildMoneyCost", "5000") + prop("float", "BuildMaterialsCost", "30") +
                 prop("int", "BuildWorkersCost", "1") + prop("float", "Income", "1000") +
                 prop("int", "GuestsCount", "10") + prop("float", "RepairMaterialsCost", "5") +
                 prop("int", "RepairWorkersCost", "1") + prop("int", "DestroyWorkersCost", "1") +
                 prop("float", "SellPrice", "8000") + prop("string", "NextLevelName", "Camping2")) +
    building("Camping2", 0, 2,
             prop("float", "BuildMoneyCost", "2000") + prop("float", "BuildMaterialsCost", "10") +
                 prop("int", "BuildWorkersCost", "1") + prop("float", "Income", "1500") +
                 prop("int", "GuestsCount", "12")) +
    "</BuildingsConfiguration>";

inline std::string levelText(const std::string& modifiers = "")
{
    return "<Level><Properties>" + prop("int", "DayLength", "60") + prop("float", "InitMoney", "20000") +
           prop("float", "InitMaterialsCount", "100") + prop("int", "InitWorkersCount", "5") +
           "</Properties><Objectives><Objective Type=\"Money\" Value=\"1000000000\"/></Objectives>" + modifiers +
           "</Level>";
}

// The parent of the level: takes the game events it posts.
class EventSink : public BaseNode {
public:
    explicit EventSink(SceneManager* manager) : BaseNode(ContentId(), nullptr, manager) { eventMask |= EEC_GAME; }
    bool onEvent(CEvent*) override { return true; }
};

// The screen, with its level set directly (the level start reads the
// level's files; these tests make their level themselves).
class TestScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    void setLevel(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
    void setTutorialStartIndex(s32 index) { tutorialStartIndex = index; }
    s32 getTutorialStartIndex() const { return tutorialStartIndex; }
    bool isGameLoaded() const { return gameLoaded; }
    bool isLevelEndRequested() const { return levelEndRequested; }
};

// A running level of places Place1 and on (an empty name: an empty lot,
// all owned) under a sink, and the screen that holds it.
struct Stage {
    explicit Stage(const std::vector<const char*>& placeKinds = {"", "Camping1", "Camping1"},
                   const std::string& level = levelText())
        : manager(new SceneManager(ContentId(), nullptr, nullptr)), sink(new EventSink(manager.get())),
          screen(new TestScreen(ContentId(), nullptr, nullptr))
    {
        screen->setGameContext(&game);
        makeLevel(placeKinds, level);
    }
    ~Stage()
    {
        screen = RefPtr<TestScreen>();
        sink->drop();
    }

    void makeLevel(const std::vector<const char*>& placeKinds, const std::string& text)
    {
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        if (running)
            sink->removeChild(running);
        running = new GGameLevelScene(ContentId(), nullptr, manager.get());
        sink->addChild(running);
        running->drop();
        addPlaces(running, manager.get(), placeKinds);
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(text).get()));
        tasks.level = running;
        running->setTaskFactory(&tasks);
        running->setBuildingsConfiguration(catalogue.get());
        running->setLevelConfiguration(configuration.get());
        upgrades = RefPtr<GLevelUpgradeState>(new GLevelUpgradeState);
        running->setLevelUpgradeState(upgrades.get());
        running->setPaused(false);
        screen->setLevel(running);
    }

    Parameters* player() const { return game.getActiveProfile(); }
    GBuildingNode* place(u32 i) const { return running->getBuilding(i); }
    const GBuildingDescription* kind(const char* name) const { return catalogue->findBuilding(NameId(name)); }
    // Ticks of 20 ms, each followed by the delivery of what was posted.
    void run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 20) {
            running->update(20);
            manager->update(0);
        }
    }

    TestGame game;
    RefPtr<SceneManager> manager;
    EventSink* sink;
    RefPtr<TestScreen> screen;
    GGameLevelScene* running = nullptr;
    TimedTasks tasks;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GLevelUpgradeState> upgrades;
};

inline std::string readDisk(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeDisk(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What a saved level is compared by.
inline std::string summary(const GGameLevelScene& level)
{
    std::string s = "money " + std::to_string(level.getMoney()) + " materials " + std::to_string(level.getMaterials()) +
                    " workers " + std::to_string(level.getFreeWorkers()) + " tasks " +
                    std::to_string(level.getTaskCount());
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        const GBuildingNode* b = level.getBuilding(i);
        s += " [" + std::string(b->getDescription() ? b->getDescription()->getName().getString().c_str() : "-") +
             " state " + std::to_string(b->getState()) + "]";
    }
    return s;
}

} // namespace gameplaytest
