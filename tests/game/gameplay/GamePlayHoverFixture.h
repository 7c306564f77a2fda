/*
 * Lets a test send hover events straight to a gameplay screen and read the tooltips and panels
 * that answer. GamePlayStage parses the catalogue and level texts, gives both to a level, builds
 * the screen's node tree and hands the level to the screen, so its constructor leaves everything
 * ready to hover. A test then focuses a place, makes a control with button, passes it to hover and
 * reads the result through textOf or the members TestScreen opens. The dictionary and the random
 * generator are shared services, which every new stage writes to again.
 */
#pragma once
// A gameplay screen headless for the information panel, tooltip and hover
// tests: the screen's tree built in code with the nodes those parts write
// (the tooltips, the tab hints, a building information panel per building
// tab), over a level read from small XML texts whose places stand in a row
// on a scene manager without a device. The dictionary gets short texts for
// the tags whose arguments the tests read.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"
#include "tests/game/gameplay/GamePlayLevelParts.h"

#include <string>
#include <vector>

namespace gameplaytest {

using namespace engine;
using namespace game;

using gametest::addPlaces;
using gametest::prop;
using gametest::text8;

// Wraps gametest::buildingXml so that each building also has a DisplayName. The arguments more and
// elements go through as ready XML, so they must already be well formed and escaped.
inline std::string building(const char* name, s32 type, s32 level, const std::string& more = "",
                            const std::string& elements = "")
{
    // DisplayName repeats the catalogue name, which also serves as a dictionary tag: "Camping1" is
    // shown as "Camping" once the stage has set its texts. Names without such a text, like
    // "Tower", have no entry from this fixture.
    return gametest::buildingXml(name, type, level, prop("string", "DisplayName", name) + more, elements);
}

// The text is built on the first call and shared by every later stage, so it comes back as a const
// reference and must stay the same for all tests.
inline const std::string& catalogueText()
{
    // Camping1 names Camping2 as its next level and Camping2 names none, so the chain ends after
    // one step; between them income goes from 1000 to 1500 and guests from 10 to 12. Costs such as
    // 30.6, 12.7 and 5.9 have fractions, so a test can tell how a shown number was rounded. Cinema
    // writes its income and guests as 0 while Lounge leaves them out, and Tower pairs a one-line
    // description with a four-line full one. Changing a value here changes what the tests of every
    // stage read.
    static const std::string text =
        "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0, prop("float", "SellPrice", "1000")) +
        building("Camping1", 0, 1,
                 prop("float", "BuildMoneyCost", "5000") + prop("float", "BuildMaterialsCost", "30.6") +
                     prop("int", "BuildWorkersCost", "2") + prop("float", "BuildRequiredRating", "4.5") +
                     prop("float", "Income", "1000") + prop("int", "GuestsCount", "10") +
                     prop("float", "RepairMaterialsCost", "5.9") + prop("int", "RepairWorkersCost", "3") +
                     prop("int", "DestroyWorkersCost", "2") + prop("string", "NextLevelName", "Camping2") +
                     prop("float", "SellPrice", "5000.5")) +
        building("Camping2", 0, 2,
                 prop("float", "BuildMoneyCost", "2000") + prop("float", "BuildMaterialsCost", "12.7") +
                     prop("int", "BuildWorkersCost", "1") + prop("float", "BuildRequiredRating", "3.9") +
                     prop("float", "Income", "1500") + prop("int", "GuestsCount", "12") +
                     prop("float", "SellPrice", "8000")) +
        building("Fountain", 3, 1, prop("float", "Rating", "7") + prop("float", "BuildMaterialsCost", "99.5")) +
        building("Cinema", 2, 1, prop("float", "Income", "0") + prop("int", "GuestsCount", "0")) +
        building("Lounge", 2, 0) + building("Depot", 1, 1) +
        building("Hut1", 0, 1, prop("string", "NextLevelName", "Hut2")) +
        building("Hut2", 0, 2, prop("float", "BuildMaterialsCost", "1")) +
        building("Guard", 1, 1, "",
                 "<ActiveFeature FeatureName=\"Guard\" DurationTime=\"3000\">"
                 "<Feature Type=\"DisableBroken\" Value=\"1\"/></ActiveFeature>") +
        building("Booster", 1, 1, "",
                 "<ActiveFeature FeatureName=\"Boost\" DurationTime=\"3000\">"
                 "<Feature Type=\"InstantUpgrade\" Value=\"1\"/></ActiveFeature>") +
        building("Tower", 4, 1,
                 prop("float", "Income", "500") + prop("int", "GuestsCount", "20") + prop("float", "Rating", "3") +
                     prop("stringw", "Description", "Short") +
                     prop("stringw", "FullDescription", "One\nTwo\nThree\nFour")) +
        "<UniqUpgrade><Name Value=\"Pool\"/><Type Value=\"Up1\"/><UniqUpIncomeBonus Value=\"10\"/>"
        "<BuildingTypes Value=\"Camping1\"/><BuildMaterialsCost Value=\"5.8\"/><BuildWorkersCost Value=\"2\"/>"
        "</UniqUpgrade>"
        "<UniqUpgrade><Name Value=\"Spa\"/><Type Value=\"Up2\"/><UniqUpGuestsBonus Value=\"4\"/>"
        "<BuildingTypes Value=\"Camping1\"/></UniqUpgrade>"
        "</BuildingsConfiguration>";
    return text;
}

// Both arguments are text: properties is ready XML placed after the default properties, and
// materials is the starting amount as written, so a fraction can be passed too.
inline std::string levelText(const std::string& properties, const std::string& materials)
{
    // The money objective of 1000000000 lies far above the 20000 the level starts with, so a test
    // that only hovers does not come near to meeting it.
    return "<Level><Properties>" + prop("int", "DayLength", "60") + prop("float", "InitMoney", "20000") +
           prop("float", "InitMaterialsCount", materials) + prop("int", "InitWorkersCount", "5") + properties +
           "</Properties><Objectives><Objective Type=\"Money\" Value=\"1000000000\"/></Objectives></Level>";
}

// The screen with its protected state open to the tests.
class TestScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    // Sets the level directly instead of going through startLevel, so no level folder or game
    // context is needed. share takes a reference for the screen itself, apart from the one the
    // stage gives up in its destructor.
    void useLevel(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
    using GGamePlayScene::featureCursor;
    using GGamePlayScene::featureInfoNode;
    using GGamePlayScene::featureInfoNodeWithMoney;
    using GGamePlayScene::guestsInfoNode;
    using GGamePlayScene::hoveredFeatureSlot;
    using GGamePlayScene::hoveredUniqUpgradeSlot;
    using GGamePlayScene::incomeGuestsInfoNode;
    using GGamePlayScene::lowBallDivisor;
    using GGamePlayScene::materialsWorkersRatingTooltip;
    using GGamePlayScene::materialsWorkersTooltip;
    using GGamePlayScene::moneyInfoNode;
    using GGamePlayScene::previewBuilding;
    using GGamePlayScene::previewDescription;
    using GGamePlayScene::previewUpgradeDescription;
    using GGamePlayScene::tab1;
    using GGamePlayScene::tab3;
    using GGamePlayScene::tab7;
    using GGamePlayScene::tab12;
    using GGamePlayScene::tooltipMaterials;
    using GGamePlayScene::tooltipMoney;
    using GGamePlayScene::tooltipName;
    using GGamePlayScene::tooltipRating;
    using GGamePlayScene::tooltipWorkersOrCheck;
    using GGamePlayScene::workersInfoNode;
};

// Node defaults to BaseNode, so a call without a template argument makes a plain node; name the
// class wherever a later nodeCast has to succeed, as child needs a TextNode.
template <class Node = BaseNode>
Node* add(BaseNode* parent, const char* name, SceneManager* manager)
{
    return gametest::addNode<Node>(parent, name, manager);
}

inline TextNode* child(const BaseNode* parent, const char* name)
{
    // A null parent gives null here, so lookups can be chained without a check in between.
    return parent ? nodeCast<TextNode>(parent->findChild(NameId(name), 1)) : nullptr;
}

// The source text of a hint or label ("" without the node).
inline std::string textOf(const BaseNode* parent, const char* name)
{
    const TextNode* node = child(parent, name);
    return node ? text8(node->getText()) : std::string("<none>");
}

// Builds the panel under parent with the names the screen looks up. The description's text sits
// one level deeper, under DescriptionNode, and the stars sit under Preview, so neither is a direct
// child of the panel.
inline void addInfoPanel(BaseNode* parent, SceneManager* manager)
{
    BaseNode* info = add(parent, "BuildingInfoNode", manager);
    const char* texts[] = {"NameText", "StatsText", "IncomeText", "GuestsText", "RatingText"};
    for (const char* name : texts)
        add<TextNode>(info, name, manager);
    // These three start hidden while NameText and StatsText stay visible, so a test can see which
    // lines the screen turns on. The loop above must have added them first, since the result of
    // child is used unchecked.
    for (const char* name : {"IncomeText", "GuestsText", "RatingText"})
        child(info, name)->setVisible(false);
    add(info, "AfterUpgradeNode", manager);
    add(info, "BrokenNode", manager);
    BaseNode* description = add(info, "DescriptionNode", manager);
    add<TextNode>(description, "Text", manager);
    SpriteNode* preview = add<SpriteNode>(info, "Preview", manager);
    for (const char* star : {"Star1", "Star2", "Star3"})
        add<SpriteNode>(preview, star, manager);
}

// Member order matters: manager is declared first and so is destroyed last, after the buttons and
// configurations. screen and level are raw pointers with one reference each, given up by hand in
// the destructor.
class GamePlayStage {
public:
    // placeKinds names one building per place from left to right, with "" for an empty lot;
    // properties and materials go on to levelText.
    explicit GamePlayStage(const std::vector<const char*>& placeKinds, const std::string& properties = "",
                           const std::string& materials = "100")
        : manager(new SceneManager(ContentId(), nullptr, nullptr))
    {
        // A fixed seed makes random draws repeat from run to run, whatever an earlier test drew
        // from the shared generator.
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        Dictionary* texts = EngineServices::getInstance()->getDictionary();
        // Each #p stands where an argument goes, so the short texts show the arguments and their
        // order: "#p for $#p" filled with 10 and 200 reads "10 for $200".
        const char* tags[][2] = {{"MoneyDollar", "$#p"},           {"GuestsSign", "#p guests"},
                                 {"GamePlay_Income", "Income: #p"}, {"GamePlay_Guests", "Guests: #p"},
                                 {"GamePlay_ServedGuests", "Serves: #p"}, {"GamePlay_Rating", "Rating: #p"},
                                 {"Hint_BuildTabBuild", "Build: #p"}, {"Hint_MaterialsTab", "Materials tab"},
                                 {"Hint_MaterialsBuy", "#p for $#p"}, {"Hint_MaterialsCantBuy", "#p short"},
                                 {"Hint_WorkersBuy", "#p hired for $#p"}, {"Camping1", "Camping"},
                                 {"Camping2", "Big camping"}, {"BuildingPlace", "Lot"},
                                 {"Hint_BuildingTabBuildBuildingP", "Build the #p."}};
        for (auto& tag : tags)
            texts->setText(tag[0], core::stringw(tag[1]));

        level = new GGameLevelScene(ContentId(), nullptr, manager.get());
        // The places stand at x 100, 400, 700 and so on, all at y 400. addPlaces also calls the
        // level's onLoaded, so the places are loaded before the catalogue and configuration are
        // set below.
        addPlaces(level, manager.get(), placeKinds, core::vector3df(100.f, 400.f, 0.f));
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        // EXPECT_TRUE records a failed load but does not stop the constructor, so later failures
        // in the same test may only follow from this one.
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(catalogueText()).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(levelText(properties, materials)).get()));
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        // The RefPtr is a temporary that lets go at the end of this statement; the stage itself
        // keeps no reference to the upgrade state.
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());

        screen = new TestScreen(ContentId(), nullptr, manager.get());
        BaseNode* scene = add<SceneNode>(screen, "Scene", manager.get());
        menu = add<SceneNode>(scene, "GameMenu", manager.get());
        // Each row holds the tooltip's node name and then its texts, with nullptr filling the
        // unused columns.
        const char* tooltips[][5] = {
            {"IncomeGuestsInfoNode", "NameText", "IncomeText", "GuestsText", nullptr},
            {"GuestsInfoNode", "NameText", "IncomeText", "GuestsText", nullptr},
            {"MaterialsWorkersTooltipNode", "NameText", "MaterialsText", "WorkersText", "RatingText"},
            {"MaterialsWorkersRatingTooltipNode", "NameText", "MaterialsText", "WorkersText", "RatingText"},
            {"WorkersInfoNode", "NameText", "WorkersText", nullptr, nullptr},
            {"MoneyInfoNode", "NameText", "MoneyText", nullptr, nullptr},
            {"FeatureInfoNode", "NameText", "MoneyText", nullptr, nullptr},
            {"FeatureInfoNodeWithMoney", "NameText", "MoneyText", nullptr, nullptr}};
        for (auto& tooltip : tooltips) {
            BaseNode* node = add(menu, tooltip[0], manager.get());
            // Tooltips start hidden, so one that is visible after a hover was shown by the screen.
            node->setVisible(false);
            // The bound of 5 ends the full rows, which have no nullptr:
            // MaterialsWorkersTooltipNode gets four texts, while WorkersInfoNode stops at i = 3
            // with two.
            for (u32 i = 1; i < 5 && tooltip[i]; ++i)
                add<TextNode>(node, tooltip[i], manager.get());
        }
        add(menu, "Cursor", manager.get());
        TabSceneNode* tabs = add<TabSceneNode>(menu, "ActionsTabScene", manager.get());
        const char* lists[] = {"HotelsBuildList", "FactoriesBuildList", "JoysBuildList", "DecorsBuildList"};
        for (s32 i = 1; i <= 12; ++i) {
            BaseNode* tab = add(tabs, ("Tab" + std::to_string(i)).c_str(), manager.get());
            add<TextNode>(tab, "HintText", manager.get());
            // Only the first four tabs have a build list, matched by position: Tab1 gets lists[0],
            // HotelsBuildList, and Tab4 gets lists[3], DecorsBuildList.
            if (i <= 4) {
                add<TextNode>(tab, "Label", manager.get());
                add<TextNode>(tab, "LabelText", manager.get());
                add<ListNode>(tab, lists[i - 1], manager.get());
            }
            // Tabs 5, 6, 8, 9 and 10 get a HintText but no information panel, so info is meant for
            // the other seven.
            if (i <= 4 || i == 7 || i == 11 || i == 12)
                addInfoPanel(tab, manager.get());
        }
        // onLoaded comes after the whole tree is built, because the screen finds its nodes by
        // name; a node added later could be missed. The level follows only then, so loading runs
        // without one.
        screen->onLoaded();
        screen->useLevel(level);
    }
    ~GamePlayStage()
    {
        // The screen goes first and lets go of its share of the level, then the stage drops its
        // own. Pointers from menu, tab or info must not be used after this.
        screen->drop();
        level->drop();
    }

    GBuildingNode* place(u32 i) const { return level->getBuilding(i); }
    // Looks up by catalogue name, such as "Camping2", not by the dictionary's "Big camping".
    const GBuildingDescription* kind(const char* name) const { return catalogue->findBuilding(NameId(name)); }
    // Selects through the place's own focus, and does not itself take the focus from a place
    // selected earlier.
    void select(u32 i) const { place(i)->setFocused(true); }
    BaseNode* tab(s32 i) const { return screen->findChild(NameId(("Tab" + std::to_string(i)).c_str())); }
    // tab(i) is used unchecked, so i must be from 1 to 12.
    BaseNode* info(s32 i) const { return tab(i)->findChild(NameId("BuildingInfoNode"), 1); }

    // A control of that name and template, enabled or not, to hover.
    ControlNode* button(const char* name, const char* look = nullptr, bool enabled = true)
    {
        RefPtr<ControlNode> control(new ControlNode(ContentId(), nullptr, manager.get()));
        control->setName(NameId(name));
        // Without a look the control keeps the template name it was made with.
        if (look)
            control->setTemplateName(NameId(look));
        control->setEnabled(enabled);
        control->setPosition(core::vector3df(210.f, 20.f, 0.f));
        // The control is given no parent here, so this list is what keeps the returned raw pointer
        // valid until the stage ends.
        buttons.push_back(control);
        return control.get();
    }
    bool hover(BaseNode* node, BaseNode* before = nullptr)
    {
        // The event takes the node left before the node entered, the reverse of this method's
        // parameters. It goes straight to the screen's handler, so neither the pointer nor the
        // control's position plays a part in choosing the node.
        RefPtr<CEventNodeHovered> event(new CEventNodeHovered(before, node));
        return screen->onNodeHovered(event.get());
    }
    bool unhover(BaseNode* node)
    {
        // Here the node being left comes first, and null says that no other node is entered.
        RefPtr<CEventNodeUnhovered> event(new CEventNodeUnhovered(node, nullptr));
        return screen->onNodeUnhovered(event.get());
    }

    RefPtr<SceneManager> manager;
    GGameLevelScene* level;
    TestScreen* screen;
    BaseNode* menu;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    std::vector<RefPtr<ControlNode>> buttons;
};

} // namespace gameplaytest
