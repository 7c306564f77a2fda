// The shop against a game of the test's own: its tabs as plain nodes in the
// shape of the scene file, a real profile store on disk, the catalogues
// read from text. The shop's buttons on their own first.

#include "tests/game/map/MapTestGame.h"

#include "game/map/GShopButton.h"
#include "game/map/GShopScene.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Properties.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

using namespace maptest;

namespace {

// Values are pasted into the XML unescaped, so a name must hold no quotes, ampersands or angle
// brackets. Without a rank the attribute is still written, with an empty value.
std::string upgrade(const char* name, s32 price, s32 level, const char* rank = "")
{
    // The leading std::string makes the chain of + a string concatenation; two bare literals could
    // not be added.
    return std::string("<Upgrade><Name Value=\"") + name + "\"/><Price Value=\"" + std::to_string(price) +
           "\"/><Level Value=\"" + std::to_string(level) + "\"/><RequiredRank Value=\"" + rank + "\"/></Upgrade>";
}

// Describes one building by its own name and the two upgrades it can turn into. The shop offers
// the second name in a tab's first panel and the third name in its second panel.
std::string building(const char* first, const char* second, const char* third)
{
    return std::string("<Building><Properties><string Name=\"Name\" Value=\"") + first +
           "\"/><string Name=\"NextLevelName\" Value=\"" + second + "\"/><string Name=\"NextLevelName2\" Value=\"" +
           third + "\"/></Properties></Building>";
}

// Adds filled catalogues to the map's game. The numbers in them are what the tests count with, so
// changing a price or level here moves expectations further down.
class ShopTestGame : public MapTestGame {
public:
    ShopTestGame()
    {
        // With level index 1 passed, the entries of level 1 are open, while WorkersBuyDiscount (4)
        // and both casino upgrades (9) are not. UniqUpgrade1 alone asks for a rank. The casinos
        // cost just 100, so that it is their level and not the price that keeps them shut.
        const std::string body = upgrade("UniqUpgrade1", 3000, 1, "Rank_Manager") +
                                 upgrade("RapidMaterialsDelivery", 1000, 1) + upgrade("WorkersBuyDiscount", 500, 4) +
                                 upgrade("SteakHouse2", 1500, 1) + upgrade("SteakHouse3", 2000, 1) +
                                 upgrade("Casino2", 100, 9) + upgrade("Casino3", 100, 9) +
                                 upgrade("TruckStationDisableBroken", 700, 1) +
                                 upgrade("TruckStationInstantMaterialsDelivery", 800, 1);
        // The base constructor has already made the empty upgrade and score catalogues; they are
        // only filled here. A failed load is reported but does not stop the constructor, where a
        // fatal assertion cannot be used.
        EXPECT_TRUE(upgrades->load(
            enginetest::xmlReaderOn("<UpgradesConfiguration>" + body + "</UpgradesConfiguration>").get()));
        // Two ranks split the ratings at 100: a rating of 50 gives Rank_Novice and 150 gives
        // Rank_Manager.
        EXPECT_TRUE(scores->load(enginetest::xmlReaderOn("<LevelScores><GameRanks><Rank Name=\"Rank_Novice\" "
                                                         "Rating=\"0\"/><Rank Name=\"Rank_Manager\" Rating=\"100\"/>"
                                                         "</GameRanks></LevelScores>")
                                     .get()));
        // The base makes no building catalogue, so it is created here before it is loaded.
        buildings = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(buildings->load(enginetest::xmlReaderOn("<BuildingsConfiguration>" +
                                                            building("SteakHouse1", "SteakHouse2", "SteakHouse3") +
                                                            building("Casino1", "Casino2", "Casino3") +
                                                            "</BuildingsConfiguration>")
                                        .get()));
    }
    // Hands out a plain pointer; the reference stays with this game, which must therefore outlive
    // whoever uses it.
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return buildings.get(); }

    RefPtr<GBuildingsConfiguration> buildings;
};

// A panel with its buy button (a price text and a bought mark in it) and
// its texts.
struct Panel {
    BaseNode* node = nullptr;
    GShopButton* buy = nullptr;
    TextNode* name = nullptr;
    // Stays null in panels from addPanel; only the stage's general panel is given this probe
    // afterwards.
    StateProbe* rank = nullptr;
};

// Builds the panel in the order the button needs: its price text and bought mark come before its
// onLoaded, which is where it binds them. The last three texts are not kept, as no test reads
// them.
Panel addPanel(BaseNode* tab, const char* name, const char* buyName)
{
    Panel panel;
    panel.node = addChild<BaseNode>(tab, name);
    panel.buy = addChild<GShopButton>(panel.node, buyName);
    addChild<TextNode>(panel.buy, "PriceText");
    addChild<BaseNode>(panel.buy, "Bought");
    panel.buy->onLoaded();
    panel.name = addChild<TextNode>(panel.node, "Name");
    addChild<TextNode>(panel.node, "NameText");
    addChild<TextNode>(panel.node, "Cost");
    addChild<TextNode>(panel.node, "Description");
    return panel;
}

// The kind is the building's own name, such as SteakHouse1. The shop goes from it through the
// building catalogue to SteakHouse2 and SteakHouse3, so it must match a first argument given to
// building().
GShopButton* addBuildingButton(BaseNode* container, const char* name, const char* kind)
{
    GShopButton* button = addChild<GShopButton>(container, name);
    button->setUpgradeName(NameId(kind));
    addChild<TextNode>(button, "Text");
    addChild<StateProbe>(button, "NewItemMarker");
    button->onLoaded();
    return button;
}

// Whether the button's new-item marker was given the state.
bool saw(BaseNode* button, const char* state)
{
    StateProbe* probe = nodeCast<StateProbe>(button->findChild(NameId("NewItemMarker"), 1));
    // Searches the whole record rather than the last entry, so a later state does not hide an
    // earlier one. States given directly carry no "play " prefix, hence "Hide" here but "play
    // Hide" for the tab markers. A button without a probe gives false.
    return probe && std::find(probe->states.begin(), probe->states.end(), state) != probe->states.end();
}

// A loaded shop with handles to its nodes. The constructor stops short of entering: a test calls
// setPlayer first, then enter, and only then presses, hovers or leaves, because money, markers and
// enabled buttons are checked after entry.
struct ShopStage {
    ShopStage() : shop(new GShopScene(ContentId(), nullptr, nullptr))
    {
        // The context is set before the shop is loaded at the end of this constructor.
        shop->setGameContext(&game);
        BaseNode* scene = addChild<BaseNode>(shop.get(), "Scene");
        score = addChild<TextNode>(scene, "Score");
        rank = addChild<TextNode>(scene, "Rank");
        // The order gives the tab index used throughout the tests: 0 general, 1 commercial, 2
        // decoration, 3 service. The markers below follow the same order.
        const char* const tabButtons[] = {"GeneralButton", "CommercialButton", "DecorationButton", "ServiceButton"};
        const char* const markers[] = {"NewItemMarkerGeneral", "NewItemMarkerCommercial", "NewItemMarkerDecoration",
                                       "NewItemMarkerService"};
        for (u32 i = 0; i < 4; ++i) {
            tabButton[i] = addChild<ButtonNode>(scene, tabButtons[i]);
            marker[i] = addChild<StateProbe>(scene, markers[i]);
        }
        tabs = addChild<TabSceneNode>(scene, "TabScene");
        // Node names count from one while the arrays count from zero, so tab[3] is "Tab4".
        for (u32 i = 0; i < 4; ++i)
            tab[i] = addChild<BaseNode>(tabs, ("Tab" + std::to_string(i + 1)).c_str());
        tabs->setTabsCount(4);
        tabs->onLoaded();
        tabs->setActiveTab(0, true);
        generalList = addChild<ListNode>(tab[0], "UpgradeButtonsList");
        general = addPanel(tab[0], "Upgrade1", "BuyUpgrade1Button");
        general.rank = addChild<StateProbe>(general.node, "RequiredRank");
        // Tabs 1 and 2 share one layout, with a button container and two panels. Only the
        // commercial tab gets building buttons; the decoration container stays empty.
        for (u32 t = 1; t < 3; ++t) {
            BaseNode* container = addChild<BaseNode>(tab[t], "UpgradeButtons");
            if (t == 1) {
                steakHouse = addBuildingButton(container, "SteakHouseButton", "SteakHouse1");
                casino = addBuildingButton(container, "CasinoButton", "Casino1");
            }
            building1[t] = addPanel(tab[t], "Upgrade1", "BuyUpgrade1Button");
            building2[t] = addPanel(tab[t], "Upgrade2", "BuyUpgrade2Button");
        }
        serviceList = addChild<ListNode>(tab[3], "UpgradeButtonsList");
        service1 = addPanel(tab[3], "Upgrade1", "BuyUpgrade1Button");
        service2 = addPanel(tab[3], "Upgrade2", "BuyUpgrade2Button");
        // Loaded last, when the whole tree stands, so that whatever the shop looks up by name is
        // already there.
        shop->onLoaded();
    }
    // The live profile in memory, which also shows changes not yet saved; stored() shows what
    // reached the disk.
    Parameters* player() const { return game.player(); }
    // Lists are strings joined by semicolons, with one number per level in scores and ratings:
    // "1000;2000" is 3000 scored. Nothing is saved here, and leaving out the last two arguments
    // empties those lists instead of keeping their old content.
    void setPlayer(const char* scores, const char* ratings, s32 maxPassed, const char* bought = "",
                   const char* notMarked = "")
    {
        player()->setString("Scores", scores);
        player()->setString("Ratings", ratings);
        player()->setInt("MaxUnlockedLevelIndex", maxPassed);
        player()->setString("BoughtUpgrades", bought);
        player()->setString("NotMarkedUpgrades", notMarked);
    }
    // Plays the start of a switch from no scene to the shop, and sends no finishing event.
    bool enter()
    {
        RefPtr<CEventSceneSwitchStarted> event(new CEventSceneSwitchStarted(nullptr, shop.get(), true));
        return shop->onSceneChanging(event.get());
    }
    // Sends both halves of the switch in their real order, started and then finished, with the
    // shop as the scene being left.
    void leave()
    {
        RefPtr<CEventSceneSwitchStarted> changing(new CEventSceneSwitchStarted(shop.get(), nullptr, true));
        shop->onSceneChanging(changing.get());
        RefPtr<CEventSceneSwitchFinished> changed(new CEventSceneSwitchFinished(shop.get(), nullptr, true, false));
        shop->onSceneChanged(changed.get());
    }
    // Hands the event straight to the shop without asking whether the control is enabled, so a
    // test can also press a disabled button and see the shop refuse it.
    void press(ControlNode* control)
    {
        RefPtr<CEventNodePressed> event(new CEventNodePressed(control));
        shop->onNodePressed(event.get());
    }
    // Tells the shop that the pointer came onto the node from no other node.
    void hover(BaseNode* node)
    {
        RefPtr<CEventNodeHovered> event(new CEventNodeHovered(nullptr, node));
        shop->onNodeHovered(event.get());
    }
    // Sends the release of a key, not its press, and passes on the shop's answer whether it used
    // the key.
    bool key(s32 code)
    {
        RefPtr<CEventInputKeyUp> event(new CEventInputKeyUp(0, code, false, false, false));
        return shop->onKeyUp(event.get());
    }
    // The profile as a second program would read it from disk.
    core::stringc stored(const char* key) const
    {
        // A fresh store over the same files knows nothing of the first one's memory, so a change
        // that was not saved does not show. A missing profile gives a text of its own, which
        // cannot be mistaken for an empty list.
        RefPtr<ProfileStore> other(new ProfileStore(game.files.get(), nullptr));
        other->load();
        Parameters* profile = other->getActiveProfile();
        return profile ? profile->getString(key) : core::stringc("<no profile>");
    }

    // Declared before the shop, so it is built first and destroyed last: the shop holds a plain
    // pointer to it as its context.
    ShopTestGame game;
    RefPtr<GShopScene> shop;
    // This and the node pointers below are filled by the constructor and hold no reference; they
    // are good only while the shop's tree exists.
    TextNode* score;
    TextNode* rank;
    ButtonNode* tabButton[4];
    StateProbe* marker[4];
    TabSceneNode* tabs;
    BaseNode* tab[4];
    ListNode* generalList;
    ListNode* serviceList;
    Panel general;
    // Three elements so that the tab number is the index. Element 0 keeps its null pointers, since
    // the general tab has one panel of another kind.
    Panel building1[3];
    Panel building2[3];
    Panel service1;
    Panel service2;
    GShopButton* steakHouse;
    GShopButton* casino;
};

} // namespace

// Price and bought mark are opposites, one hidden when the other shows, while selector and arrow
// go together. The flags must work even where these children are absent.
TEST(GShopButton, BoughtAndSelectedLooksFollowTheFlags)
{
    RefPtr<GShopButton> button(new GShopButton(ContentId(), nullptr, nullptr));
    TextNode* price = addChild<TextNode>(button.get(), "PriceText");
    BaseNode* bought = addChild<BaseNode>(button.get(), "Bought");
    BaseNode* selector = addChild<BaseNode>(button.get(), "Selector");
    BaseNode* arrow = addChild<BaseNode>(button.get(), "SelectorArrow");
    button->onLoaded();
    button->setBought(true);
    EXPECT_TRUE(button->isBought());
    EXPECT_FALSE(price->isVisible());
    EXPECT_TRUE(bought->isVisible());
    button->setBought(false);
    EXPECT_TRUE(price->isVisible());
    EXPECT_FALSE(bought->isVisible());
    button->setSelected(true);
    EXPECT_TRUE(selector->isVisible() && arrow->isVisible());
    button->setSelected(false);
    // With "or" inside EXPECT_FALSE both nodes must be hidden; the "and" above asks for both to be
    // visible.
    EXPECT_FALSE(selector->isVisible() || arrow->isVisible());

    // Without its children only the flags change.
    RefPtr<GShopButton> bare(new GShopButton(ContentId(), nullptr, nullptr));
    addChild<BaseNode>(bare.get(), "PriceText"); // not a text: not bound
    bare->onLoaded();
    EXPECT_EQ(bare->getPriceText(), nullptr);
    // These calls must not touch the missing children, and the getters must still report what was
    // set.
    bare->setBought(true);
    bare->setSelected(true);
    EXPECT_TRUE(bare->isBought() && bare->isSelected());
}

TEST(GShopButton, UpgradeNameIsSavedWhenSetAndKeptByClones)
{
    RefPtr<GShopButton> button(new GShopButton(ContentId(), nullptr, nullptr));
    RefPtr<Properties> empty(new Properties());
    button->saveProperties(empty.get());
    // A negative index means no such entry: an unset name is left out of the properties, and
    // loading them leaves the name empty.
    EXPECT_LT(empty->findIndex("UpgradeName"), 0);
    button->loadProperties(empty.get());
    EXPECT_EQ(button->getUpgradeName(), NameId());

    button->setUpgradeName(NameId("SteakHouse1"));
    RefPtr<Properties> saved(new Properties());
    button->saveProperties(saved.get());
    EXPECT_EQ(saved->getString("UpgradeName"), core::stringc("SteakHouse1"));
    RefPtr<GShopButton> loaded(new GShopButton(ContentId(), nullptr, nullptr));
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getUpgradeName(), NameId("SteakHouse1"));

    // Gives the original a mark to bind, so that the clone can be checked for one of its own. The
    // clone is not loaded by the test, so cloning itself must do the binding.
    addChild<BaseNode>(button.get(), "Bought");
    button->onLoaded();
    RefPtr<BaseNode> copy(button->clone(nullptr, nullptr));
    GShopButton* clone = nodeCast<GShopButton>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getUpgradeName(), NameId("SteakHouse1"));
    ASSERT_NE(clone->getBoughtMark(), nullptr);
    EXPECT_NE(clone->getBoughtMark(), button->getBoughtMark()) << "the clone binds its own children";
}

// Covers how the general list and its panel show an upgrade. A row's state depends on purchase and
// level; rank and money matter for the buy button, so a row can be selectable and still not for
// sale.
TEST(GShopScene, GeneralItemsFollowMoneyLevelRankAndPurchases)
{
    ShopStage stage;
    // 3000 scored, 1000 spent on the rapid delivery; rating 50 (below the
    // manager rank); the second level passed.
    stage.setPlayer("1000;2000", "50", 1, "RapidMaterialsDelivery");
    stage.enter();
    EXPECT_EQ(stage.shop->getMoney(), 2000);
    EXPECT_EQ(text8(stage.score->getText()), "2,000");
    EXPECT_EQ(text8(stage.rank->getText()), "%Rank_Novice%");
    ListNode* list = stage.generalList;
    // There are thirteen rows although the catalogue of this game has nine upgrades, so the rows
    // do not come from the catalogue.
    ASSERT_EQ(list->getItemsCount(), 13);
    EXPECT_FALSE(list->isItemChecked(0));
    EXPECT_TRUE(list->isItemChecked(3)) << "bought";
    EXPECT_FALSE(list->isItemEnabled(4)) << "opens with level 4, only level 1 is passed";
    // Row 0 is selected although its upgrade costs 3000 against 2000 in hand and its rank is
    // missing: neither of these disables the row.
    EXPECT_EQ(list->getSelectedItem(), 0) << "the first item neither bought nor disabled";

    // Draws a chosen row into the panel without selecting it, so different rows can be checked on
    // one panel.
    stage.shop->refreshGeneralItem(0, stage.general.node, false);
    EXPECT_FALSE(stage.general.buy->isEnabled()) << "rank not reached, price above money";
    EXPECT_EQ(stage.general.rank->last(), "play Unavailable");
    EXPECT_EQ(stage.general.buy->getUpgradeName(), NameId("UniqUpgrade1"));
    EXPECT_EQ(text8(stage.general.name->getText()), "%UniqUpgrade1%");

    // The same panel again, so what row 0 left in it has to be overwritten.
    stage.shop->refreshGeneralItem(3, stage.general.node, false);
    EXPECT_TRUE(stage.general.buy->isBought());
    EXPECT_FALSE(stage.general.buy->isEnabled());

}

TEST(GShopScene, APurchaseIsOnDiskAtOnce)
{
    // Enough rating and exactly the price: it is bought, and on disk before
    // anything else happens (a program killed now loses nothing).
    ShopStage stage;
    // 1000 + 2000 equals the price of 3000, and 150 is above the 100 of Rank_Manager. The upgrade
    // is also the only one marked as new, so buying it empties that list.
    stage.setPlayer("1000;2000", "150", 1, "", "UniqUpgrade1");
    stage.enter();
    // Entry shows the marker first and then switches it to the look of the open tab, as tab 0 is
    // active. Markers of closed tabs stop at FirstShow.
    EXPECT_EQ(stage.marker[0]->states, (std::vector<std::string>{"play FirstShow", "play ActiveTab"}));
    EXPECT_EQ(stage.general.rank->last(), "play Available");
    ASSERT_TRUE(stage.general.buy->isEnabled());
    stage.press(stage.general.buy);
    EXPECT_EQ(stage.shop->getMoney(), 0);
    EXPECT_EQ(text8(stage.score->getText()), "0");
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc("UniqUpgrade1"));
    EXPECT_EQ(stage.stored("JustBoughtUpgrades"), core::stringc("UniqUpgrade1"));
    EXPECT_EQ(stage.stored("NotMarkedUpgrades"), core::stringc("")) << "the bought item is no longer new";
    EXPECT_TRUE(stage.generalList->isItemChecked(0));
    EXPECT_EQ(stage.marker[0]->last(), "play Hide") << "the tab's last new item went";

    // A second press of the same (now bought) button buys nothing.
    stage.press(stage.general.buy);
    // The press does reach the shop, since press() ignores the disabled state. A second purchase
    // would have put the name in the list again.
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc("UniqUpgrade1"));

    // A purchase that touches no marker is saved all the same.
    ShopStage plain;
    plain.setPlayer("1000", "0", 1);
    plain.enter();
    // The row is chosen and the panel drawn before the press, so that the buy button carries
    // RapidMaterialsDelivery. Its price of 1000 is again exactly the money there is.
    plain.generalList->setSelectedItem(3);
    plain.shop->refreshGeneralItem(3, plain.general.node, false);
    plain.press(plain.general.buy);
    EXPECT_EQ(plain.stored("BoughtUpgrades"), core::stringc("RapidMaterialsDelivery"));
    // Not every purchase goes into this list: UniqUpgrade1 and SteakHouse2 do, this one does not.
    EXPECT_EQ(plain.stored("JustBoughtUpgrades"), core::stringc(""));
}

// A building has two upgrades of which only one can be bought. Buying either settles the pair:
// both leave the list of new items and neither button stays enabled.
TEST(GShopScene, BuildingUpgradesAreExclusiveAndClearTheirMarkers)
{
    ShopStage stage;
    // 5000 pays for either steak house upgrade (1500 or 2000), so money decides nothing here.
    // Casino2 is listed as new although its level 9 is out of reach, which keeps the tab's marker
    // alive later.
    stage.setPlayer("5000", "0", 1, "", "SteakHouse2;SteakHouse3;Casino2");
    stage.enter();
    EXPECT_TRUE(stage.steakHouse->isSelected()) << "the first building open and not bought";
    EXPECT_FALSE(stage.casino->isEnabled()) << "neither casino upgrade is reachable";
    EXPECT_TRUE(stage.tabButton[1]->isEnabled());
    EXPECT_EQ(stage.marker[1]->last(), "play FirstShow");
    EXPECT_TRUE(saw(stage.steakHouse, "FirstShow"));

    stage.press(stage.tabButton[1]);
    EXPECT_EQ(stage.shop->getActiveTab(), 1);
    // Opening the tab changes its marker from FirstShow to ActiveTab without hiding it.
    EXPECT_EQ(stage.marker[1]->last(), "play ActiveTab");
    Panel& first = stage.building1[1];
    Panel& second = stage.building2[1];
    EXPECT_EQ(first.buy->getUpgradeName(), NameId("SteakHouse2"));
    EXPECT_EQ(second.buy->getUpgradeName(), NameId("SteakHouse3"));
    ASSERT_TRUE(first.buy->isEnabled() && second.buy->isEnabled());

    stage.press(first.buy);
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc("SteakHouse2"));
    EXPECT_EQ(stage.stored("JustBoughtUpgrades"), core::stringc("SteakHouse2"));
    // SteakHouse3 is gone from the list as well, although only SteakHouse2 was bought.
    EXPECT_EQ(stage.stored("NotMarkedUpgrades"), core::stringc("Casino2"));
    EXPECT_TRUE(stage.steakHouse->isBought());
    EXPECT_TRUE(first.buy->isBought());
    // 3500 is left and SteakHouse3 costs 2000, so the second button is disabled by the purchase of
    // its partner and not by lack of money.
    EXPECT_FALSE(first.buy->isEnabled() || second.buy->isEnabled());
    EXPECT_TRUE(saw(stage.steakHouse, "Hide"));
    EXPECT_NE(stage.marker[1]->last(), "play Hide") << "Casino2 is still new";

    // The partner cannot be bought afterwards, even by a direct call.
    stage.shop->buy(second.buy);
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc("SteakHouse2"));
    // 5000 - 1500 = 3500: the refused purchase took nothing.
    EXPECT_EQ(stage.shop->getMoney(), 3500);
}

TEST(GShopScene, HoveringABuildingButtonClearsItsNewUpgrades)
{
    ShopStage stage;
    stage.setPlayer("5000", "0", 1, "", "SteakHouse2;SteakHouse3");
    stage.enter();
    stage.press(stage.tabButton[1]);
    // Hovering is enough to clear both upgrades of the building, without buying, and the change is
    // saved at once.
    stage.hover(stage.steakHouse);
    EXPECT_EQ(stage.stored("NotMarkedUpgrades"), core::stringc(""));
    EXPECT_TRUE(saw(stage.steakHouse, "Hide"));
    // No other commercial upgrade was new, so the tab's marker goes too; with Casino2 still
    // listed, as in the test above, it would stay.
    EXPECT_EQ(stage.marker[1]->last(), "play Hide");
    EXPECT_FALSE(stage.shop->hasNewCommercial());

    stage.leave();
    // With nothing new left in the shop, the profile must hold -1 here after leaving.
    EXPECT_EQ(stage.player()->getInt("ShowMarkerOnShopButton"), -1);
}

// One row of the service list stands for two upgrades shown in two panels. Either of them can make
// the tab new, and buying either checks the row and closes the other.
TEST(GShopScene, ServiceEntriesPairTwoUpgrades)
{
    ShopStage stage;
    stage.setPlayer("1000", "0", 1, "", "TruckStationInstantMaterialsDelivery");
    stage.enter();
    ASSERT_EQ(stage.serviceList->getItemsCount(), 5);
    EXPECT_TRUE(stage.shop->hasNewService()) << "the second upgrade of an entry counts";
    EXPECT_TRUE(stage.tabButton[3]->isEnabled());
    stage.press(stage.tabButton[3]);
    EXPECT_EQ(stage.service1.buy->getUpgradeName(), NameId("TruckStationDisableBroken"));
    // 1000 covers either price, 700 or 800, though not both.
    EXPECT_TRUE(stage.service1.buy->isEnabled());
    EXPECT_TRUE(stage.service2.buy->isEnabled());
    stage.press(stage.service2.buy);
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc("TruckStationInstantMaterialsDelivery"));
    EXPECT_EQ(stage.stored("NotMarkedUpgrades"), core::stringc(""));
    EXPECT_TRUE(stage.serviceList->isItemChecked(0));
    EXPECT_FALSE(stage.service1.buy->isEnabled()) << "the partner is no longer for sale";

    // Nothing of the service tab reachable: its tab button is disabled.
    ShopStage early;
    // Level index -1 means that not even the first level is passed, so nothing that needs level 5
    // can be open.
    early.setPlayer("1000", "0", -1);
    std::string late;
    // The names come from the shop's own entries, so both halves of each pair are put out of reach
    // whatever the list holds. At a price of 10 against 1000 in hand, only the level can be the
    // cause.
    const auto& entries = early.shop->getServiceEntries();
    for (u32 i = 0; i < entries.size(); ++i) {
        const GShopScene::FeatureEntry& entry = entries[i];
        late += upgrade(entry.first.getString().c_str(), 10, 5);
        late += upgrade(entry.second.getString().c_str(), 10, 5);
    }
    // Loaded before the shop is entered, so the levels are in place when the tab buttons are set.
    ASSERT_TRUE(early.game.upgrades->load(
        enginetest::xmlReaderOn("<UpgradesConfiguration>" + late + "</UpgradesConfiguration>").get()));
    early.enter();
    EXPECT_FALSE(early.tabButton[3]->isEnabled());
}

TEST(GShopScene, DeveloperKeysOnlyInDeveloperMode)
{
    ShopStage stage;
    stage.setPlayer("500", "30;50;90", 1, "RapidMaterialsDelivery");
    stage.enter();
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (s32 key : {s32(KEY_KEY_R), s32(KEY_ADD), s32(KEY_SUBTRACT), s32(KEY_MULTIPLY), s32(KEY_DIVIDE)})
        stage.key(key);
    // Read from memory rather than from disk, so even an unsaved change would be noticed.
    EXPECT_EQ(stage.player()->getString("BoughtUpgrades"), core::stringc("RapidMaterialsDelivery"));
    EXPECT_EQ(stage.player()->getString("Scores"), core::stringc("500"));
    EXPECT_EQ(stage.player()->getString("Ratings"), core::stringc("30;50;90"));

    // Switched on after entry: the same shop obeys the keys from now on without being entered
    // again. The results are read from disk, so each of these keys must also save.
    stage.game.developer = true;
    stage.key(KEY_MULTIPLY);
    // 100 is taken off the ratings from the front: 30 and 50 go entirely, and the remaining 20
    // come off 90, leaving 70.
    EXPECT_EQ(stage.stored("Ratings"), core::stringc("0;0;70"));
    stage.key(KEY_DIVIDE);
    // The 100 goes back to the first level alone, so the sum is 170 again but the split is not the
    // old one.
    EXPECT_EQ(stage.stored("Ratings"), core::stringc("100;0;70"));
    stage.key(KEY_SUBTRACT);
    // The score stops at zero instead of going negative.
    EXPECT_EQ(stage.stored("Scores"), core::stringc("0"));
    stage.key(KEY_ADD);
    EXPECT_EQ(stage.stored("Scores"), core::stringc("1000"));
    stage.key(KEY_KEY_R);
    EXPECT_EQ(stage.stored("BoughtUpgrades"), core::stringc(""));
}

TEST(GShopScene, TutorialsByProgressAndTheirFlagsClearedOnLeaving)
{
    // The progress and flags a player arrives with, and whether the tutorial should then run.
    struct Case {
        s32 maxPassed;
        bool shop1, map2;
        const char* file;
        bool runs;
    };
    // The first row runs. The second lacks the shop's own flag, and the third has both flags but
    // has passed one level too many.
    const Case cases[] = {
        {1, true, false, "scenes/ShopTutorial1.xml", true},
        {1, false, true, "scenes/ShopTutorial1.xml", false},
        {2, true, true, "scenes/ShopTutorial1.xml", false},
    };
    for (const Case& c : cases) {
        ShopStage stage;
        // Written for the rows that must not run as well, so a missing file cannot be why no
        // tutorial appears. It has to exist before the shop is entered.
        stage.game.writeFile(c.file, "<Tutorial><Hint Text=\"x\"/></Tutorial>");
        stage.setPlayer("0", "0", c.maxPassed);
        stage.player()->setBool("ShowTutorialOn", true);
        stage.player()->setBool("ShowTutorialShop1", c.shop1);
        stage.player()->setBool("ShowTutorialMap2", c.map2);
        stage.enter();
        EXPECT_EQ(stage.shop->getTutorial() != nullptr, c.runs) << c.maxPassed << c.shop1 << c.map2;
        if (c.runs) {
            // The key may be used up by the tutorial; what must not happen is a trip to another
            // screen.
            EXPECT_FALSE(stage.key(KEY_ESCAPE) && !stage.game.trips.empty()) << "Escape does not leave";
            EXPECT_TRUE(stage.game.trips.empty());
        }
        stage.leave();
        EXPECT_EQ(stage.shop->getTutorial(), nullptr);
        // At this progress both flags are cleared on leaving, even in the second row, where no
        // tutorial ran.
        if (c.maxPassed == 1) {
            EXPECT_FALSE(stage.player()->getBool("ShowTutorialShop1"));
            EXPECT_FALSE(stage.player()->getBool("ShowTutorialMap2"));
        } else {
            EXPECT_TRUE(stage.player()->getBool("ShowTutorialShop1")) << "no tutorial after the third level";
        }
    }
}

TEST(GShopScene, BackGoesToTheMap)
{
    ShopStage stage;
    stage.setPlayer("0", "0", 1);
    stage.enter();
    // Without a tutorial the same key does leave, by exactly one trip.
    EXPECT_TRUE(stage.key(KEY_ESCAPE));
    ASSERT_EQ(stage.game.trips.size(), 1u);
    EXPECT_EQ(stage.game.trips[0].mode, ELM_MAP);
}

TEST(GShopScene, PreviewsMoveOnlyUnderThePointer)
{
    // A game whose main scene manager has a host to make the clocks.
    class HostedGame : public ShopTestGame {
    public:
        HostedGame() : manager(new SceneManager(ContentId(), nullptr, nullptr)) { manager->setHost(&host); }
        SceneManager* getMainSceneManager() const override { return manager.get(); }
        // Declared before the manager that points to it, so the manager is released first and its
        // host is still there at that moment.
        SceneHost host;
        RefPtr<SceneManager> manager;
    };
    HostedGame game;
    RefPtr<GShopScene> shop(new GShopScene(ContentId(), nullptr, nullptr));
    shop->setGameContext(&game);
    BaseNode* scene = addChild<BaseNode>(shop.get(), "Scene");
    // The panels hang directly below the scene node, with no tabs or lists, as this test needs
    // only the hovering.
    BaseNode* panels[2] = {addChild<ControlNode>(scene, "Upgrade1"), addChild<ControlNode>(scene, "Upgrade2")};
    shop->onLoaded();
    for (u32 i = 0; i < 2; ++i) {
        TimerManager* timers = shop->getPreviewTimer(i);
        // The loop cannot go on without the clock, so a missing one ends the test here.
        ASSERT_TRUE(timers);
        EXPECT_FALSE(timers->isEnabled());
        RefPtr<CEventNodeHovered> over(new CEventNodeHovered(nullptr, panels[i]));
        EXPECT_TRUE(shop->onNodeHovered(over.get()));
        EXPECT_TRUE(timers->isEnabled());
        // 1 - i is the other panel: 1 for 0 and 0 for 1. In the second round this also shows that
        // the first clock stayed stopped.
        EXPECT_FALSE(shop->getPreviewTimer(1 - i)->isEnabled());
        RefPtr<CEventNodeUnhovered> out(new CEventNodeUnhovered(panels[i], nullptr));
        shop->onNodeUnhovered(out.get());
        EXPECT_FALSE(timers->isEnabled());
    }
    // The shop is released while the game, with its manager and host, still exists.
    shop.reset();
}
