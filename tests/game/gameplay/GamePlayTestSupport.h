#pragma once
// A gameplay screen over a headless level, without the application or a
// device (on the game and nodes every screen test shares,
// tests/game/ui/GameScreenTestSupport.h): a game of one player in a scratch folder (its level folders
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
#include "tests/game/gameplay/GamePlayLevelParts.h"
#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace gameplaytest {

using namespace game;
using gametest::addPlaces;
using gametest::buildingXml;
using gametest::prop;
using gametest::StateProbe;
using gametest::wide;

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

// The game of one player, "Ann", in a scratch folder, with the two scene
// managers, the catalogues above and the cues the screen plays.
class ScreenGame : public gametest::ScratchPlayerGame {
public:
    ScreenGame() : ScratchPlayerGame("tavorin_gameplay_", false)
    {
        EXPECT_TRUE(ready());
        profile()->setBool("ShowTutorialOn", false);
        profile()->setBool("ShowTipsOn", false);
        profile()->setInt("LevelIndex", 0);
        profile()->setInt("ShowTutorialLevel", -1);
        loadingScreenOpens = false;
        makeSceneManagers();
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

    // The cues write to soundLog until the sound goes.
    ~ScreenGame() override
    {
        releaseScenes();
        sound = RefPtr<SoundManager>();
    }

    // How often the cue has started.
    int plays(const std::string& cue) const
    {
        return static_cast<int>(std::count(soundLog.begin(), soundLog.end(), "play " + cue));
    }

    Parameters* profile() const { return getActiveProfile(); }

    // Where the level folders of the test lie.
    std::filesystem::path content() const { return folder / "content"; }
    // Writes a file below the content folder.
    void write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = content() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::vector<std::string> soundLog;
};

template <class Node>
Node* addChild(BaseNode* parent, const char* name)
{
    return gametest::addNode<Node>(parent, name);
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
    addPlaces(level.get(), nullptr, placeKinds);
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
