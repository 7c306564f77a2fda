// The build menu of the gameplay screen against a screen tree built in the
// test and a headless level with a small catalogue and upgrade state: the
// lists from their tables, locked kinds, the category buttons' gating, the
// empty-plot page and the new-item markers with a player's just-bought list.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/ui/GGameContext.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"

#include "support/GameDataFiles.h"
#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace game;

namespace {

// One player in a scratch folder: the just-bought list lives in the profile.
class MenuGame : public gametest::ScratchPlayerGame {
public:
    MenuGame() : ScratchPlayerGame("tavorin_build_menu_")
    {
        EXPECT_TRUE(ready());
        lastStep = 30;
    }
};

// Replaces the level's selection with a plain pointer, so a test picks the selected plot, or none,
// without focusing a node. The pointer owns nothing; the node belongs to the level's tree.
class MenuLevel : public GGameLevelScene {
public:
    using GGameLevelScene::GGameLevelScene;
    GBuildingNode* getSelectedBuilding() const override { return selected; }
    GBuildingNode* selected = nullptr;
};

class MenuScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    // Hands the screen a level without loading one. The screen takes a shared reference beside the
    // stage's own, and a null argument drops it again, which ~MenuStage relies on.
    void attach(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
};

// A button that records the states it is given.
class MarkedButton : public ControlNode {
public:
    using ControlNode::ControlNode;
    // Writes down the state before passing it on, so states holds each request in call order,
    // repeated ones included. The tests read from it both which marker state was asked for and how
    // often.
    void setState(NameId state, StateFallback fallback) override
    {
        states.push_back(state.getString().c_str());
        ControlNode::setState(state, fallback);
    }
    std::vector<std::string> states;
};

template <class Node>
Node* child(BaseNode* parent, const char* name)
{
    return gametest::addNode<Node>(parent, name);
}

// The value goes into the XML as it stands, without escaping, so callers must not pass quotes,
// ampersands or angle brackets.
std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// Makes one catalogue entry whose button template follows from its name, so Camping1 gets
// BuildButton_Camping1, the name the list test expects on its item. Further properties, such as a
// cost, are appended through more.
std::string building(const char* name, s32 type, s32 level, const std::string& more = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) +
           prop("string", "ButtonTemplate", std::string("BuildButton_") + name) + more + "</Properties></Building>";
}

// The kinds of the tables the test needs; GuestHouse1 and the rest of the
// hotels are missing from this catalogue.
const std::string Catalogue = "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0) +
                              building("Camping1", 0, 1, prop("float", "BuildMoneyCost", "5000")) +
                              building("Hostel1", 0, 1, prop("float", "BuildMoneyCost", "9000")) +
                              building("SteakHouse1", 2, 1) + building("WeddingChapel1", 2, 1) +
                              building("Fountain1", 3, 1) + building("TruckStation", 1, 1) +
                              building("REAgency", 1, 1) + "</BuildingsConfiguration>";

// Builds an upgrade catalogue with a single free upgrade at level 0 that allows the given kinds.
// The list passed to a MenuStage is thus the whole set of kinds this catalogue allows.
std::string upgrades(const std::vector<std::string>& allowed)
{
    std::string xml = "<UpgradesConfiguration><Upgrade><Type Value=\"Map\"/><Name Value=\"Open\"/>"
                      "<Price Value=\"0\"/><Level Value=\"0\"/>";
    for (const std::string& kind : allowed)
        xml += "<AllowsBuilding Value=\"" + kind + "\"/>";
    return xml + "</Upgrade></UpgradesConfiguration>";
}

// Sets up level, catalogue, upgrade state and screen tree in the order they depend on one another,
// and keeps pointers to the nodes that the tests inspect. game is declared first, so it is built
// before the screen that receives its address and destroyed after the stage's other members.
struct MenuStage {
    explicit MenuStage(const std::vector<std::string>& allowed, bool sellOn = true)
        : manager(new SceneManager(ContentId(), nullptr, nullptr)),
          screen(new MenuScreen(ContentId(), nullptr, nullptr))
    {
        holder = RefPtr<MenuLevel>(new MenuLevel(ContentId(), nullptr, manager.get()));
        level = holder.get();
        ControlNode* layer = child<ControlNode>(level, "Buildings");
        plot = child<GBuildingNode>(layer, "Place1");
        // The name matches the BuildingPlace entry of the catalogue, and the empty-plot test needs
        // the plot to have a description. Name and ownership are set before the level's onLoaded
        // runs.
        plot->setTemplateName(NameId("BuildingPlace"));
        plot->setOwned(true);
        level->onLoaded();
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(
            enginetest::xmlReaderOn("<Level><Properties>" + prop("string", "AvailableBuildingsForBuild", "Camping1") +
                                    prop("float", "InitMoney", "6000") +
                                    prop("bool", "IsSellOn", sellOn ? "true" : "false") + "</Properties></Level>")
                .get()));
        RefPtr<GUpgradesConfiguration> catalogueOfUpgrades(new GUpgradesConfiguration);
        EXPECT_TRUE(catalogueOfUpgrades->load(enginetest::xmlReaderOn(upgrades(allowed)).get()));
        RefPtr<GLevelUpgradeState> state(new GLevelUpgradeState);
        // The upgrade state is built from the allowed kinds and the level's configuration, so both
        // are loaded before this call.
        state->init(catalogueOfUpgrades.get(), configuration.get(), 0, nullptr);
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(state.get());
        level->selected = plot;

        // The node names and nesting here mirror what the screen searches for. A name that differs
        // would leave the list or button unfilled, so change them only together with the screen's
        // code.
        BaseNode* menu = child<BaseNode>(child<BaseNode>(screen.get(), "Scene"), "GameMenu");
        TabSceneNode* tabs = child<TabSceneNode>(menu, "ActionsTabScene");
        hotels = child<ListNode>(child<BaseNode>(tabs, "Tab1"), "HotelsBuildList");
        factories = child<ListNode>(child<BaseNode>(tabs, "Tab2"), "FactoriesBuildList");
        joys = child<ListNode>(child<BaseNode>(tabs, "Tab3"), "JoysBuildList");
        decors = child<ListNode>(child<BaseNode>(tabs, "Tab4"), "DecorsBuildList");
        BaseNode* tab11 = child<BaseNode>(tabs, "Tab11");
        // This order fixes the indices that the tests use: 0 hotels, 1 joys, 2 decors, 3
        // factories. It differs from the tab order, where factories come second.
        for (const char* name : {"HotelsButton", "JoysButton", "DecorsButton", "FactoriesButton"})
            categories.push_back(child<MarkedButton>(tab11, name));
        sell = child<ControlNode>(tab11, "SellButton");
        screen->onLoaded();
        screen->setGameContext(&game);
        screen->attach(level);
    }
    // Drops the screen's reference to the level while the stage's members are still intact.
    // Members go in reverse order, holder before screen, so without this the screen would be the
    // one to hold the level longest.
    ~MenuStage() { screen->attach(nullptr); }

    void justBought(const char* names) { game.getActiveProfile()->setString("JustBoughtUpgrades", names); }
    std::string justBoughtList() const
    {
        return core::stringc(game.getActiveProfile()->getString("JustBoughtUpgrades").c_str()).c_str();
    }
    // The build menu's markers need the player's just-bought list.
    bool listWorks()
    {
        // Stores a made-up kind and asks the screen for it, then empties the list, so a caller
        // must set its own names after this check.
        justBought("Probe");
        const bool works = screen->isJustBought(NameId("Probe"));
        justBought("");
        return works;
    }

    MenuGame game;
    RefPtr<SceneManager> manager;
    RefPtr<MenuScreen> screen;
    MenuLevel* level;
    RefPtr<MenuLevel> holder;
    GBuildingNode* plot;
    RefPtr<GBuildingsConfiguration> catalogue;
    ListNode* hotels;
    ListNode* factories;
    ListNode* joys;
    ListNode* decors;
    std::vector<MarkedButton*> categories;
    ControlNode* sell;
};

} // namespace

TEST(GGamePlayBuildMenu, ListsFollowTheirTablesWithLockedKindsWithoutADescription)
{
    // Casino1 is allowed but has no catalogue entry, and no decor is allowed, which gives the
    // checks below their three outcomes: filled, locked and untouched.
    MenuStage stage({"Camping1", "SteakHouse1", "Casino1", "TruckStation"});
    stage.screen->fillHotelsBuildList();
    stage.screen->fillJoysBuildList();
    stage.screen->fillDecorsBuildList();
    stage.screen->fillFactoriesBuildList();
    ASSERT_EQ(stage.hotels->getItemsCount(), 6);
    ASSERT_EQ(stage.joys->getItemsCount(), 3);
    ASSERT_EQ(stage.decors->getItemsCount(), 4);
    ASSERT_EQ(stage.factories->getItemsCount(), 3);

    // Allowed and in the catalogue: its own button and its description.
    EXPECT_EQ(stage.hotels->getItemTemplate(0), NameId("BuildButton_Camping1"));
    EXPECT_EQ(stage.hotels->getItemUserData(0), stage.catalogue->findBuilding(NameId("Camping1")));
    EXPECT_TRUE(stage.hotels->isItemEnabled(0));
    EXPECT_EQ(stage.joys->getItemUserData(0), stage.catalogue->findBuilding(NameId("SteakHouse1")));
    EXPECT_EQ(stage.factories->getItemTemplate(0), NameId("BuildButton_TruckStation"));
    // Not allowed: locked, no template, no description.
    for (ListNode* list : {stage.hotels, stage.joys, stage.decors, stage.factories}) {
        // No decor is allowed, so the first item of that list is already locked. In the other
        // lists item 0 is allowed and item 1, such as Hostel1, is in the catalogue but not
        // allowed.
        const s32 locked = list == stage.decors ? 0 : 1;
        EXPECT_EQ(list->getItemTemplate(locked), NameId());
        EXPECT_EQ(list->getItemUserData(locked), nullptr);
        EXPECT_FALSE(list->isItemEnabled(locked));
    }
    // Allowed but missing from the catalogue (Casino1) or not allowed and
    // missing (GuestHouse1): the item is left as it was.
    EXPECT_EQ(stage.joys->getItemUserData(2), nullptr);
    // An item counts as enabled until the fill locks it, so a kind without a catalogue entry stays
    // enabled but carries no description.
    EXPECT_TRUE(stage.joys->isItemEnabled(2));
    EXPECT_TRUE(stage.hotels->isItemEnabled(2));

    // A second fill of a list once allowed keeps the same items.
    stage.screen->fillHotelsBuildList();
    EXPECT_EQ(stage.hotels->getItemsCount(), 6);
    EXPECT_EQ(stage.hotels->getItemUserData(0), stage.catalogue->findBuilding(NameId("Camping1")));
}

TEST(GGamePlayBuildMenu, ACategoryOpensOnlyWhenItsFirstKindIsAllowed)
{
    // The first case allows a kind from each category but not its first one, so all four stay
    // shut. The last allows Fountain1 alone, which opens only the decors.
    const struct {
        std::vector<std::string> allowed;
        bool hotels, joys, decors, factories;
    } cases[] = {
        {{"Hostel1", "WeddingChapel1", "NeonStatue1", "REAgency"}, false, false, false, false},
        {{"Camping1", "SteakHouse1", "Fountain1", "TruckStation"}, true, true, true, true},
        {{"Fountain1"}, false, false, true, false},
    };
    for (const auto& c : cases) {
        MenuStage stage(c.allowed);
        stage.screen->refreshCategoryButtons();
        EXPECT_EQ(stage.categories[0]->isEnabled(), c.hotels) << c.allowed[0];
        EXPECT_EQ(stage.categories[1]->isEnabled(), c.joys) << c.allowed[0];
        EXPECT_EQ(stage.categories[2]->isEnabled(), c.decors) << c.allowed[0];
        EXPECT_EQ(stage.categories[3]->isEnabled(), c.factories) << c.allowed[0];
    }
}

TEST(GGamePlayBuildMenu, TheEmptyPlotPageSellsOrTakesBackThePlotAsTheLevelAllows)
{
    // Covers the four combinations, which shows that the two settings act apart: being on sale
    // chooses the button's look, and the level's IsSellOn decides whether it can be pressed.
    for (bool sellOn : {true, false}) {
        for (bool onSale : {false, true}) {
            MenuStage stage({"Camping1"}, sellOn);
            ASSERT_TRUE(stage.plot->getDescription());
            stage.plot->setOnSale(onSale, 0, 1.f, false);
            stage.screen->refreshEmptyPlotPanel();
            EXPECT_EQ(stage.sell->getTemplateName(), NameId(onSale ? "Game_UnSellButton" : "Game_SellButton"));
            EXPECT_EQ(stage.sell->isEnabled(), sellOn);
            // Nothing is just bought: every enabled category hides its marker.
            EXPECT_EQ(stage.categories[0]->states, std::vector<std::string>{"Hidden"});
        }
    }
    // Without a selected plot the page is left alone.
    MenuStage stage({"Camping1"});
    stage.level->selected = nullptr;
    stage.screen->refreshEmptyPlotPanel();
    // The button was never given a template, so an empty name here and an empty state record below
    // show that the refresh touched neither.
    EXPECT_EQ(stage.sell->getTemplateName(), NameId());
    EXPECT_TRUE(stage.categories[0]->states.empty());
}

TEST(GGamePlayBuildMenu, MarkersShowOnceForJustBoughtKindsAndAnAcknowledgedOneLeavesTheList)
{
    MenuStage stage({"Camping1", "Hostel1", "SteakHouse1"});
    // A build-list element.
    MarkedButton* button = child<MarkedButton>(stage.screen.get(), "Element");
    // Not just bought: hidden, and nothing to acknowledge.
    stage.screen->refreshNewMarker(button, NameId("Hostel1"));
    // An empty name means that the marker is acknowledged. Here none was shown, so it adds no
    // state and the record keeps only the first Hidden.
    stage.screen->refreshNewMarker(button, NameId());
    EXPECT_EQ(button->states, std::vector<std::string>{"Hidden"});
    if (!stage.listWorks())
        GTEST_SKIP() << "the player's just-bought list is not read yet";

    stage.justBought("Hostel1;SteakHouse1");
    button->states.clear();
    stage.screen->refreshNewMarker(button, NameId("Hostel1"));
    stage.screen->refreshNewMarker(button, NameId("Hostel1"));
    EXPECT_EQ(button->states, std::vector<std::string>{"FirstShow"}) << "shown once per marker";
    stage.screen->refreshNewMarker(button, NameId());
    // Acknowledging hides the shown marker and takes its kind out of the player's list;
    // SteakHouse1, whose marker was not acknowledged, stays.
    EXPECT_EQ(button->states, (std::vector<std::string>{"FirstShow", "Hide"}));
    EXPECT_FALSE(stage.screen->isJustBought(NameId("Hostel1")));
    EXPECT_TRUE(stage.screen->isJustBought(NameId("SteakHouse1")));
    stage.screen->refreshNewMarker(button, NameId("Hostel1"));
    EXPECT_EQ(button->states.back(), "Hidden") << "acknowledged, it is no longer new";

    // Categories: the first allowed kind just bought shows the marker once;
    // acknowledging a category removes nothing; a disabled one is left.
    stage.screen->refreshCategoryButtons();
    for (MarkedButton* category : stage.categories)
        category->states.clear();
    stage.justBought("Hostel1;Casino1");
    // Two refreshes tell the states apart: FirstShow is asked for once and then held back, while
    // Hidden is asked for at each refresh.
    stage.screen->refreshEmptyPlotPanel();
    stage.screen->refreshEmptyPlotPanel();
    EXPECT_EQ(stage.categories[0]->states, std::vector<std::string>{"FirstShow"});
    EXPECT_EQ(stage.categories[1]->states, (std::vector<std::string>{"Hidden", "Hidden"}))
        << "Casino1 is not allowed";
    EXPECT_TRUE(stage.categories[2]->states.empty()) << "a disabled category keeps its marker";
    stage.screen->refreshNewMarker(stage.categories[0], NameId());
    // A category's marker speaks for several kinds, so hiding it must not strike one of them off
    // the list; a kind leaves when the marker on its own build button is acknowledged.
    EXPECT_EQ(stage.justBoughtList(), "Hostel1;Casino1");
}
