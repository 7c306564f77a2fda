#pragma once
// A gameplay screen over a headless level, without the application or a
// device: a game of one player in a scratch folder (its level folders
// written by the test), catalogues read from text, the level's scene
// manager, and a screen whose node tree is built in code with the named
// children its panels bind. The screen class is opened up (GameplayProbe)
// so that a test can read the fields the screen keeps.

#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/nodes/GEllipseNodes.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace gameplaytest {

using namespace game;

inline core::stringw wide(const std::filesystem::path& p) { return core::stringw(p.wstring().c_str()); }

inline std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

inline std::string buildingXml(const char* name, s32 type, s32 level, const std::string& more = "",
                               const std::string& elements = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) + more + "</Properties>" + elements + "</Building>";
}

// An empty lot, a camping that earns, two service buildings (one with two
// features, one of which no upgrade allows) and a feature building.
inline std::string defaultCatalogue()
{
    const std::string cheap = prop("float", "BuildMoneyCost", "100") + prop("float", "BuildMaterialsCost", "1") +
                              prop("int", "BuildWorkersCost", "1");
    return "<BuildingsConfiguration>" + buildingXml("BuildingPlace", 0, 0) +
           buildingXml("Camping1", 0, 1, cheap + prop("float", "Income", "1000") + prop("int", "GuestsCount", "10")) +
           buildingXml("Agency", 1, 1, cheap,
                       "<ActiveFeature FeatureName=\"Advert\"/><ActiveFeature FeatureName=\"Secret\"/>"
                       "<ActiveFeature FeatureName=\"Third\"/>") +
           buildingXml("Station", 1, 1, cheap) + "</BuildingsConfiguration>";
}

// The upgrades: one free one that allows the agency's "Advert" and "Third".
inline std::string defaultUpgrades()
{
    return "<UpgradesConfiguration><Upgrade><Name Value=\"Ads\"/><Price Value=\"0\"/><Level Value=\"0\"/>"
           "<AllowsBuilding Value=\"Camping1\"/><AllowsBuilding Value=\"Agency\"/>"
           "<AllowsBuilding Value=\"Station\"/>"
           "<AllowsBuildingFeature Building=\"Agency\" FeatureName=\"Advert\"/>"
           "<AllowsBuildingFeature Building=\"Agency\" FeatureName=\"Third\"/>"
           "</Upgrade></UpgradesConfiguration>";
}

inline std::string levelConfigurationXml(const std::string& name, s32 settingIndex, const std::string& more = "")
{
    return "<Level><Properties>" + prop("string", "Name", name) + prop("int", "SettingIndex",
                                                                         std::to_string(settingIndex)) +
           prop("int", "DayLength", "100000") + prop("float", "InitMoney", "20000") +
           prop("float", "InitMaterialsCount", "100") + prop("int", "InitWorkersCount", "5") +
           prop("bool", "IsClockOn", "true") + prop("bool", "IsRatingOn", "true") + more +
           "</Properties><Objectives><Objective Type=\"Money\" Value=\"1000000000\"/></Objectives></Level>";
}

// The game of one player, "Ann", in a scratch folder.
class ScreenGame : public GGameContext {
public:
    ScreenGame()
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("tavorin_gameplay_" + std::to_string(random()));
        std::filesystem::create_directories(folder / "user");
        std::filesystem::create_directories(folder / "common");
        files = RefPtr<VirtualFileSystem>(new VirtualFileSystem);
        files->setUserFolder(wide(folder / "user"));
        files->setCommonFolder(wide(folder / "common"));
        store = RefPtr<ProfileStore>(new ProfileStore(files.get(), nullptr));
        store->load();
        EXPECT_TRUE(store->addProfile(L"Ann"));
        EXPECT_TRUE(store->setActiveProfile(0));
        profile()->setBool("ShowTutorialOn", false);
        profile()->setBool("ShowTipsOn", false);
        profile()->setInt("LevelIndex", 0);
        profile()->setInt("ShowTutorialLevel", -1);
        levelManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        mainManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(defaultCatalogue()).get()));
        upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        EXPECT_TRUE(upgrades->load(enginetest::xmlReaderOn(defaultUpgrades()).get()));
        scores = RefPtr<GLevelScores>(new GLevelScores);
        achievements = RefPtr<GAchievementsProgress>(new GAchievementsProgress(store.get()));
        sound = RefPtr<SoundManager>(new SoundManager(nullptr));
        for (const char* name : {"AlmostEnd", "TimeOver", "TutorialWindow", "MenuMusic", "GameMusicSetting1"}) {
            RefPtr<SoundCue> cue(new SoundCue(NameId(name)));
            RefPtr<enginetest::ScriptedSound> scripted(new enginetest::ScriptedSound(&soundLog, name));
            cue->addSound(scripted.get());
            sound->addCue(cue.get());
        }
    }

    // How often the cue has started.
    int plays(const std::string& cue) const
    {
        return static_cast<int>(std::count(soundLog.begin(), soundLog.end(), "play " + cue));
    }
    ~ScreenGame()
    {
        // The queued events and the scenes let go are delivered and freed
        // at the managers' ticks.
        for (SceneManager* manager : {levelManager.get(), mainManager.get()}) {
            manager->setScene(nullptr);
            manager->update(0);
            manager->setTemplateCollection(nullptr);
        }
        store = RefPtr<ProfileStore>();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    Parameters* profile() const { return store->getActiveProfile(); }

    // Where the level folders of the test lie.
    std::filesystem::path content() const { return folder / "content"; }
    // Writes a file below the content folder.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = content() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    ProfileStore* getProfileStore() const override { return store.get(); }
    Parameters* getActiveProfile() const override { return store->getActiveProfile(); }
    void applySoundSettings() override {}
    void applyPlayerSettings() override {}
    void applyCursor(bool) override {}
    void setFullScreen(bool) override {}
    NameId getAspectRatioStateName() const override { return NameId("Ratio_4/3"); }
    CContentManager* getContentManager() const override { return nullptr; }
    VirtualFileSystem* getFileSystem() const override { return files.get(); }
    void holdResource(ReferenceCounted*) override {}
    LogosConfiguration* getLogosConfiguration() const override { return nullptr; }
    GComicsConfiguration* getComicsConfiguration() const override { return nullptr; }
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return catalogue.get(); }
    GUpgradesConfiguration* getUpgradesConfiguration() const override { return upgrades.get(); }
    GLevelScores* getLevelScores() const override { return scores.get(); }
    GAchievementsProgress* getAchievementsProgress() const override { return achievements.get(); }
    GPlayStatistics* getPlayStatistics() const override { return nullptr; }
    SoundManager* getSoundManager() const override { return sound.get(); }
    SceneManager* getMainSceneManager() const override { return mainManager.get(); }
    SceneManager* getLevelSceneManager() const override { return levelManager.get(); }
    TimerManager* getTimerManager(u32) const override { return nullptr; }
    s32 getLastStep() const override { return 20; }
    EngineDevice* getDevice() const override { return nullptr; }
    bool goThroughLoadingScreen(SceneNode*, ELoadingMode, const core::stringw&, s32) override { return false; }
    bool recoverToMainMenu(const core::stringw&) override { return false; }
    core::stringw takeFailureMessage() override { return core::stringw(); }
    void quit(s32) override {}
    bool isDeveloperMode() const override { return developer; }
    void redrawFrame() override { ++redraws; }

    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> files;
    RefPtr<ProfileStore> store;
    RefPtr<SceneManager> levelManager;
    RefPtr<SceneManager> mainManager;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GUpgradesConfiguration> upgrades;
    RefPtr<GLevelScores> scores;
    RefPtr<GAchievementsProgress> achievements;
    std::vector<std::string> soundLog;
    RefPtr<SoundManager> sound;
    bool developer = false;
    s32 redraws = 0;
};

// A plain node that records the states it is asked to take.
class StateProbe : public BaseNode {
public:
    using BaseNode::BaseNode;
    void setState(NameId state, StateFallback) override { states.push_back(state.getString().c_str()); }
    void playStateAnimator(NameId state, StateFallback, NameId) override
    {
        states.push_back(state.getString().c_str());
    }
    std::vector<std::string> states;
};

template <class Node>
Node* addChild(BaseNode* parent, const char* name)
{
    Node* node = new Node(ContentId(), nullptr, nullptr);
    node->setName(NameId(name));
    parent->addChild(node);
    node->drop();
    return node;
}

// The screen with its fields open to the test.
class GameplayProbe : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    using GGamePlayScene::actionsTabScene;
    using GGamePlayScene::clockHand;
    using GGamePlayScene::gameLoaded;
    using GGamePlayScene::goldSector;
    using GGamePlayScene::hotelsList;
    using GGamePlayScene::factoriesList;
    using GGamePlayScene::objectivesShown;
    using GGamePlayScene::previewBuilding;
    using GGamePlayScene::previewDescription;
    using GGamePlayScene::returnKind;
    using GGamePlayScene::silverSector;
    using GGamePlayScene::timeText;
    using GGamePlayScene::tutorialStarted;
};

// The parts of the screen's tree that the core reads, by their names:
// "Scene" > "GameMenu" > the money node, the time dial and (withActions)
// "ActionsTabScene" with its twelve pages and the build lists.
struct ScreenTree {
    StateProbe* scene = nullptr;
    BaseNode* gameMenu = nullptr;
    StateProbe* moneyNode = nullptr;
    StateProbe* materialsChip = nullptr;
    BaseNode* timeNode = nullptr;
    BaseNode* ratingNode = nullptr;
    StateProbe* cursor = nullptr;
    TabSceneNode* tabs = nullptr;
};

inline ScreenTree buildScreenTree(GGamePlayScene* screen, bool withActions)
{
    ScreenTree t;
    t.scene = addChild<StateProbe>(screen, "Scene");
    t.gameMenu = addChild<BaseNode>(t.scene, "GameMenu");
    t.moneyNode = addChild<StateProbe>(t.gameMenu, "MoneyNode");
    t.materialsChip = addChild<StateProbe>(t.gameMenu, "ChipsMaterial");
    t.ratingNode = addChild<BaseNode>(t.gameMenu, "RatingNode");
    t.timeNode = addChild<BaseNode>(t.gameMenu, "TimeNode");
    addChild<GEllipseSectorNode>(t.timeNode, "EllipseGold");
    addChild<GEllipseSectorNode>(t.timeNode, "EllipseSilver");
    addChild<TextNode>(t.timeNode, "TimeText");
    addChild<TextNode>(t.timeNode, "TargetTimeText");
    addChild<BaseNode>(t.timeNode, "LongArrow");
    t.cursor = addChild<StateProbe>(t.gameMenu, "Cursor");
    if (withActions) {
        t.tabs = addChild<TabSceneNode>(t.gameMenu, "ActionsTabScene");
        for (s32 i = 1; i <= 12; ++i) {
            BaseNode* page = addChild<BaseNode>(t.tabs, ("Tab" + std::to_string(i)).c_str());
            if (i == 1)
                addChild<ListNode>(page, "HotelsBuildList");
            if (i == 2)
                addChild<ListNode>(page, "FactoriesBuildList");
        }
        t.tabs->setTabsCount(12);
        t.tabs->onLoaded();
    }
    return t;
}

// A level of places Place1 and on, holding the kinds named (an empty name:
// an empty lot), all owned, as the level file would give them.
inline RefPtr<GGameLevelScene> makeLevel(const std::vector<const char*>& placeKinds)
{
    RefPtr<GGameLevelScene> level(new GGameLevelScene(ContentId(), nullptr, nullptr));
    ControlNode* layer = addChild<ControlNode>(level.get(), "Buildings");
    addChild<BaseNode>(level.get(), "CargosNode");
    for (u32 i = 0; i < placeKinds.size(); ++i) {
        GBuildingNode* place = addChild<GBuildingNode>(layer, ("Place" + std::to_string(i + 1)).c_str());
        place->setTemplateName(NameId(*placeKinds[i] ? placeKinds[i] : "BuildingPlace"));
        place->setOwned(true);
        place->setPosition(core::vector3df(static_cast<f32>(i) * 300.f, 0.f, 0.f));
    }
    level->onLoaded();
    return level;
}

// A screen over a level started from the folder "levels/test/" (or the
// one given), the screen built with or without its action panel.
struct ScreenStage {
    explicit ScreenStage(bool withActions = true)
        : screen(new GameplayProbe(ContentId(), nullptr, nullptr))
    {
        screen->setGameContext(&game);
        tree = buildScreenTree(screen.get(), withActions);
        screen->onLoaded();
    }
    ~ScreenStage()
    {
        screen->dropTutorial();
        screen = RefPtr<GameplayProbe>();
    }

    // Writes the level's files and starts it on the screen.
    bool start(const std::vector<const char*>& places, const std::string& folder = "levels/test/",
               const std::string& configuration = levelConfigurationXml("3", 1))
    {
        game.write(folder + "LevelConfiguration.xml", configuration);
        level = makeLevel(places);
        return screen->startLevel(wide(game.content()) + L"/" + core::stringw(folder.c_str()), level.get());
    }

    ScreenGame game;
    RefPtr<GameplayProbe> screen;
    ScreenTree tree;
    RefPtr<GGameLevelScene> level;
};

} // namespace gameplaytest
