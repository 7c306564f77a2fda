// The gameplay screen's hover handling: the tab hint for each hovered
// control and state, the tooltips and previews it opens and closes, the
// feature-effect cursor's state, and a selected building left as it was
// found by the previews of its unique upgrades.

#include "GamePlayHoverFixture.h"

#include "game/level/GBuildingNode.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/scene/ControlEvents.h"
#include "engine/scene/ListNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace gameplaytest;

namespace {

// Drives the gameplay screen with hover events on a small stage and reads back what it shows.
// Entering a control can write the hint of the current tab, open a tooltip and remember a preview;
// leaving clears the preview, closes the tooltips and restores the tab's own hint. The remembered
// building, description and upgrade slot are state of the screen, so tests that hover several
// things in turn depend on the order. The last test opens no screen and compares the names used by
// the sources with the content files.
struct HintCase {
    const char* placed;  // the selected plot's building ("" an empty lot)
    s32 service;         // its service state
    const char* button;  // nullptr: the hover leaves the tab
    const char* look;    // the button's template
    bool enabled;
    s32 tab;
    const char* hint;
};

// Each row runs on its own stage: select the plot, bring it into the service state, hover, then
// read the hint from the tab the row names.
void runHintCases(const std::vector<HintCase>& cases)
{
    for (const HintCase& c : cases) {
        SCOPED_TRACE(std::string(c.placed) + " / " + (c.button ? c.button : "none") + " / " + (c.look ? c.look : "-") +
                     (c.enabled ? " enabled" : " disabled"));
        GamePlayStage stage({c.placed});
        stage.select(0);
        // The state is set only when it differs from the present one, since a refused
        // setServiceState would end the case; the assertion below then covers both paths.
        if (stage.place(0)->getServiceState() != c.service) {
            ASSERT_TRUE(stage.place(0)->setServiceState(c.service));
        }
        ASSERT_EQ(stage.place(0)->getServiceState(), c.service);
        if (c.button) {
            ControlNode* button = stage.button(c.button, c.look, c.enabled);
            EXPECT_TRUE(stage.hover(button));
        } else {
            // Leaving a control brings back the tab's own hint; the sell button serves only as the
            // one being left.
            EXPECT_TRUE(stage.unhover(stage.button("SellButton")));
        }
        EXPECT_EQ(textOf(stage.tab(c.tab), "HintText"), c.hint);
    }
}

} // namespace

TEST(GGamePlayHover, EachHoveredControlOfThePlotTabsShowsItsHint)
{
    // The service state is weighed before the enabled flag: RepairButton on a sound camping gives
    // the NoRepare hint whether enabled or not, and only on a broken one does the flag choose
    // between Repare and CantRepare. The template can decide as well: the same enabled
    // UniqUpgradeButton reads not bought with the marker look and already applied with the look of
    // an upgrade.
    runHintCases({
        // The empty plot's tab: the sell button's text follows its look only.
        {"", 0, nullptr, nullptr, true, 11, "%Hint_BuildingPlace%"},
        {"", 0, "SellButton", "Game_UnSellButton", true, 11, "%Hint_BuildingPlaceUnSellButton%"},
        {"", 0, "SellButton", "Game_SellButton", false, 11, "%Hint_BuildingPlaceSellButton%"},
        {"", 0, "HotelsButton", nullptr, true, 11, "%Hint_BuildingPlaceHotels%"},
        {"", 0, "JoysButton", nullptr, true, 11, "%Hint_BuildingPlaceJoys%"},
        {"", 0, "DecorsButton", nullptr, true, 11, "%Hint_BuildingPlaceDecors%"},
        {"", 0, "FactoriesButton", nullptr, true, 11, "%Hint_BuildingPlaceFactories%"},
        // The owned building's tab.
        {"Camping1", 0, nullptr, nullptr, true, 7, "%Hint_BuildingTab%"},
        {"Camping1", 0, "SellButton", "Game_UnSellButton", true, 7, "%Hint_BuildingUnSellButton%"},
        {"Camping1", 0, "SellButton", "Game_SellButton", true, 7, "%Hint_BuildingSellButton%"},
        {"Camping1", 0, "RepairButton", nullptr, true, 7, "%Hint_BuildingTabNoRepare%"},
        {"Camping1", 0, "RepairButton", nullptr, false, 7, "%Hint_BuildingTabNoRepare%"},
        {"Camping1", ESV_BROKEN, "RepairButton", nullptr, true, 7, "%Hint_BuildingTabRepare%"},
        {"Camping1", ESV_BROKEN, "RepairButton", nullptr, false, 7, "%Hint_BuildingTabCantRepare%"},
        {"Camping1", 0, "CleanButton", nullptr, true, 7, "%Hint_BuildingTabNoClean%"},
        {"Camping1", ESV_DIRTY, "CleanButton", nullptr, false, 7, "%Hint_BuildingTabCantClean%"},
        {"Camping1", 0, "DestroyButton", nullptr, true, 7, "%Hint_BuildingTabDestroy%"},
        {"Camping1", 0, "DestroyButton", nullptr, false, 7, "%Hint_BuildingTabCantDestroy%"},
        {"Camping1", 0, "UpgradeButton", nullptr, true, 7, "%Hint_BuildingTabUpgrade%"},
        {"Camping1", 0, "UpgradeButton", nullptr, false, 7, "%Hint_BuildingTabCantUpgrade%"},
        {"Camping2", 0, "UpgradeButton", nullptr, true, 7, "%Hint_BuildingTabNoUpgrade%"},
        {"Camping1", 0, "UniqUpgradeButton", "Game_UniqUpgradeButton", false, 7, "%Hint_BuildingTabCantUniqUpgrade%"},
        {"Camping1", 0, "UniqUpgradeButton", "Game_UpgradeButtonMarker", true, 7,
         "%Hint_BuildingTabUniqUpgradeDontBought%"},
        {"Camping1", 0, "UniqUpgradeButton", "Game_UniqUp1Button", true, 7,
         "%Hint_BuildingTabUniqUpgradeAlreadyApplied%"},
        {"Camping1", 0, "Upgrade2Button", "Game_UpgradeButtonMarker", true, 7, "%Hint_BuildingTabUpgradeDontBought%"},
        {"Camping2", 0, "Upgrade3Button", "Game_UpgradeButtonMarker", true, 7,
         "%Hint_BuildingTabUpgradeAlreadyApplied%"},
        {"Camping1", 0, "Upgrade2Button", "Game_UpgradeButton", false, 7, "%Hint_BuildingTabCantUpgrade%"},
        {"Tower", ESV_IDLE_SPECIAL, "CustomServeButton", nullptr, true, 7, "Build the %Tower%."},
        {"Tower", 0, "CustomServeButton", nullptr, true, 7, "%Hint_BuildingTabFeatureUnavailable%"},
    });
}

TEST(GGamePlayHover, TheBuyAndOfferTabsWeighThePriceAgainstTheMoney)
{
    GamePlayStage stage({"Camping1"});
    GBuildingNode* camping = stage.place(0);
    camping->setOwned(false);
    stage.select(0);
    // Not for sale, and no upgrade lets the player buy such buildings.
    EXPECT_TRUE(stage.hover(stage.button("BuyButton")));
    EXPECT_EQ(textOf(stage.tab(8), "HintText"), "%Hint_CantBuyNotForSaleButton%");
    // Rounds to the nearest whole number, halves upwards, as the tooltip does: 2499.5 would show
    // as 2500.
    const s32 price = static_cast<s32>(std::floor(camping->getPrice() + 0.5f));
    EXPECT_EQ(textOf(stage.screen->moneyInfoNode, "MoneyText"), "x $" + text8(formatGrouped(static_cast<f32>(price))));

    camping->setOnSale(true, 0, 1.f, false);
    // The two amounts meet the limit from both sides: money equal to the price is enough, one less
    // is not.
    for (f32 money : {camping->getPrice(), camping->getPrice() - 1.f}) {
        stage.level->setMoney(money);
        EXPECT_TRUE(stage.hover(stage.button("BuyButton")));
        EXPECT_EQ(textOf(stage.tab(8), "HintText"), money >= camping->getPrice() ? "%Hint_BuyButton%"
                                                                                : "%Hint_CantBuyButton%");
    }
    // The low ball offers the price over the divisor.
    EXPECT_TRUE(stage.hover(stage.button("LowBallButton")));
    // The loop ended with the money one below the price, so the full purchase is out of reach
    // while the low-ball offer, the price over the divisor, is still affordable.
    EXPECT_EQ(textOf(stage.tab(8), "HintText"), "%Hint_BuyButton%");
    const s32 lowBall = static_cast<s32>(std::floor(camping->getPrice() / stage.screen->lowBallDivisor + 0.5f));
    EXPECT_EQ(stage.screen->tooltipMoney, lowBall);
    EXPECT_TRUE(stage.unhover(stage.button("LowBallButton")));
    EXPECT_EQ(textOf(stage.tab(8), "HintText"), "%Hint_BuyTab%");
    EXPECT_FALSE(stage.screen->moneyInfoNode->isVisible());

    for (const char* button : {"AcceptSellOfferButton", "DeclineSellOfferButton"}) {
        EXPECT_TRUE(stage.hover(stage.button(button)));
        EXPECT_EQ(textOf(stage.tab(10), "HintText"),
                  std::string(*button == 'A' ? "%Hint_BuyRequestAcceptButton%" : "%Hint_BuyRequestDeclineButton%"));
    }
}

TEST(GGamePlayHover, ActionButtonsOpenTheirCostTooltipsAndLeavingClosesEveryTooltip)
{
    GamePlayStage stage({"Camping1"});
    stage.select(0);
    TestScreen& screen = *stage.screen;
    EXPECT_TRUE(stage.hover(stage.button("RepairButton")));
    BaseNode* cost = screen.materialsWorkersTooltip;
    EXPECT_TRUE(cost->isVisible());
    EXPECT_EQ(cost->getPosition(), core::vector3df(210.f, 632.f, 0.f));
    EXPECT_EQ(textOf(cost, "MaterialsText"), "x 5");
    EXPECT_EQ(textOf(cost, "WorkersText"), "x 3");

    // The upgrade needs a rating: the tooltip with the rating opens, and the
    // upgrade is previewed in the panel.
    EXPECT_TRUE(stage.hover(stage.button("UpgradeButton")));
    EXPECT_EQ(screen.previewUpgradeDescription, stage.kind("Camping2"));
    BaseNode* rated = screen.materialsWorkersRatingTooltip;
    EXPECT_TRUE(rated->isVisible());
    EXPECT_EQ(textOf(rated, "MaterialsText"), "x 12");
    EXPECT_EQ(textOf(rated, "RatingText"), "x 3");
    EXPECT_TRUE(stage.info(7)->findChild(NameId("AfterUpgradeNode"), 1)->isVisible());

    EXPECT_TRUE(stage.hover(stage.button("DestroyButton")));
    EXPECT_EQ(textOf(screen.workersInfoNode, "WorkersText"), "x 2");
    // The event leaves the upgrade button although the last hover was on DestroyButton. Leaving
    // one control must close the tooltips of the others too, so all six are checked.
    EXPECT_TRUE(stage.unhover(stage.button("UpgradeButton")));
    EXPECT_EQ(screen.previewUpgradeDescription, nullptr);
    for (BaseNode* tooltip : {screen.materialsWorkersTooltip, screen.materialsWorkersRatingTooltip,
                              screen.workersInfoNode, screen.moneyInfoNode, screen.featureInfoNode,
                              screen.featureInfoNodeWithMoney})
        EXPECT_FALSE(tooltip->isVisible()) << text8(core::stringw(tooltip->getName().getString().c_str()));
}

TEST(GGamePlayHover, BuildListItemsArePreviewedOnAnEmptyLotOnly)
{
    GamePlayStage stage({"", "Camping1"});
    ListNode* list = nodeCast<ListNode>(stage.tab(1)->findChild(NameId("HotelsBuildList"), 1));
    ASSERT_NE(list, nullptr);
    // Item 0 carries the camping's description and item 1 stays without one, as a locked kind
    // would.
    list->setItemsCount(2);
    list->setItemUserData(0, const_cast<GBuildingDescription*>(stage.kind("Camping1")));
    list->setPosition(core::vector3df(40.f, 0.f, 0.f));
    auto hoverItem = [&](s32 index) {
        RefPtr<CEventListItemHovered> event(new CEventListItemHovered(list, index));
        return stage.screen->onListItemHovered(event.get());
    };

    // On a built plot the item shows nothing.
    stage.select(1);
    EXPECT_TRUE(hoverItem(0));
    EXPECT_FALSE(stage.screen->materialsWorkersRatingTooltip->isVisible());
    // The hover is still handled on a built plot, but no preview may be remembered, since the item
    // could not be built there.
    EXPECT_EQ(stage.screen->previewBuilding, nullptr);

    stage.place(1)->setFocused(false);
    stage.select(0);
    EXPECT_TRUE(hoverItem(0));
    // The preview pairs the plot with the description of the kind that would stand on it, and both
    // stay remembered until the hover ends.
    EXPECT_EQ(stage.screen->previewBuilding, stage.place(0));
    EXPECT_EQ(stage.screen->previewDescription, stage.kind("Camping1"));
    BaseNode* rated = stage.screen->materialsWorkersRatingTooltip;
    EXPECT_TRUE(rated->isVisible());
    // Rounded costs, the name from the dictionary.
    EXPECT_EQ(textOf(rated, "NameText"), "Camping");
    EXPECT_EQ(textOf(rated, "MaterialsText"), "x 31");
    EXPECT_EQ(textOf(rated, "WorkersText"), "x 2");
    EXPECT_EQ(textOf(rated, "RatingText"), "x 5");
    EXPECT_EQ(rated->getPosition().Y, 632.f);
    EXPECT_EQ(textOf(stage.tab(1), "HintText"), "Build: Camping");
    EXPECT_TRUE(stage.info(1)->isVisible());
    EXPECT_FALSE(child(stage.tab(1), "LabelText")->isVisible());

    // A locked item (no description) ends the preview.
    EXPECT_TRUE(hoverItem(1));
    EXPECT_EQ(stage.screen->previewBuilding, nullptr);
    EXPECT_EQ(textOf(stage.tab(1), "HintText"), "%Hint_BuildTab_Hotels%");
    EXPECT_EQ(textOf(stage.tab(3), "Label"), "%Hint_BuildTabJoys%");
}

TEST(GGamePlayHover, AnOfferHoveredWhileItsDeliveryRunsLeavesTheHint)
{
    GamePlayStage stage({"Camping1"});
    BaseNode* tab5 = stage.tab(5);
    ListNode* list = add<ListNode>(tab5, "BuyMaterialsList", stage.manager.get());
    list->setItemsCount(1);
    // The first number is the amount and the second the price, as the hint "1,500 for $250" shows.
    // The reference held here keeps the offer alive for the whole test.
    RefPtr<GDeliveryOffer> offer(new GDeliveryOffer(1500.f, 250.f, 1000.f));
    list->setItemUserData(0, offer.get());
    RefPtr<CEventListItemHovered> event(new CEventListItemHovered(list, 0));
    EXPECT_TRUE(stage.screen->onListItemHovered(event.get()));
    EXPECT_EQ(textOf(tab5, "HintText"), "1,500 for $250");
    // The same event is sent again: the handler reads the item's enabled flag at each hover, so
    // disabling the item changes the text.
    list->setItemEnabled(0, false);
    EXPECT_TRUE(stage.screen->onListItemHovered(event.get()));
    EXPECT_EQ(textOf(tab5, "HintText"), "1,500 short");

    ASSERT_TRUE(stage.level->buyMaterials(offer.get()));
    // A text that the hover code would not write by itself: if it survives, the handler left the
    // hint alone while the delivery was under way.
    child(tab5, "HintText")->setText(L"delivering");
    EXPECT_TRUE(stage.screen->onListItemHovered(event.get()));
    EXPECT_EQ(textOf(tab5, "HintText"), "delivering");
}

TEST(GGamePlayHover, TheFeatureCursorTellsWhetherTheHoveredBuildingCanTakeTheWaitingFeature)
{
    // What is done to the hovered building before the check. None leaves it as the stage built it;
    // Nothing passes no building at all, as when the cursor is over empty ground.
    enum Change { None, Broken, CannotBreak, NotOwned, Busy, OnSale, Nothing };
    struct Case {
        const char* waiting; // the selected building, its feature running
        const char* hovered; // "" an empty lot
        Change change;
        const char* state;
    };
    // The two effects judge a building differently. Guard's accepts a camping that is broken or
    // can break and refuses one that cannot, is not owned or is busy; Booster's refuses a broken
    // hut or one on sale, and a camping whose next level needs more rating than there is. With
    // nothing hovered the cursor shows the enabled state, and Depot's feature shows no cursor.
    const Case cases[] = {
        {"Guard", "Camping1", Nothing, "DisableBrokenEnabled"},
        {"Guard", "Camping1", None, "DisableBrokenEnabled"},
        {"Guard", "Camping1", Broken, "DisableBrokenEnabled"},
        {"Guard", "Camping1", CannotBreak, "DisableBrokenDisabled"},
        {"Guard", "Camping1", NotOwned, "DisableBrokenDisabled"},
        {"Guard", "Camping1", Busy, "DisableBrokenDisabled"},
        {"Guard", "", None, "DisableBrokenDisabled"},
        {"Guard", "Cinema", None, "DisableBrokenDisabled"},
        {"Booster", "Hut1", Nothing, "InstantUpgradeEnabled"},
        {"Booster", "Hut1", None, "InstantUpgradeEnabled"},
        {"Booster", "Hut1", OnSale, "InstantUpgradeDisabled"},
        {"Booster", "Hut1", Broken, "InstantUpgradeDisabled"},
        {"Booster", "Hut2", None, "InstantUpgradeDisabled"},
        // The next level needs a rating the level does not have.
        {"Booster", "Camping1", None, "InstantUpgradeDisabled"},
        {"Depot", "Camping1", None, "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.waiting) + " over " + c.hovered + " change " + std::to_string(c.change));
        GamePlayStage stage({c.waiting, c.hovered});
        GBuildingNode* waiting = stage.place(0);
        GBuildingNode* hovered = stage.place(1);
        waiting->activateFeature(0);
        switch (c.change) {
        case Broken:
            ASSERT_TRUE(hovered->setServiceState(ESV_BROKEN));
            break;
        case CannotBreak:
            hovered->setCanBeBroken(false);
            break;
        case NotOwned:
            hovered->setOwned(false);
            break;
        case Busy:
            hovered->setState(EBS_CONSTRUCTION, nullptr);
            break;
        case OnSale:
            hovered->setOnSale(true, 0, 1.f, false);
            break;
        default:
            break;
        }
        // Starts false although the rows other than Depot's expect true, so a call that forgets to
        // write it is caught; the check after the loop starts from true for the same reason.
        bool show = false;
        EXPECT_EQ(stage.screen->featureEffectPreviewState(waiting, c.change == Nothing ? nullptr : hovered, show),
                  NameId(c.state));
        EXPECT_EQ(show, std::string(c.state) != "Off");
    }
    GamePlayStage stage({"Guard"});
    bool show = true;
    EXPECT_EQ(stage.screen->featureEffectPreviewState(nullptr, stage.place(0), show), NameId("Off"));
    EXPECT_FALSE(show);
}

TEST(GGamePlayHover, AUniqueUpgradePreviewLeavesTheBuildingAsItWasFound)
{
    // The values that a unique upgrade can change, taken together with the ids of the applied
    // upgrades in order, so a lost, doubled or reordered one shows as a difference.
    struct Snapshot {
        std::vector<u32> upgrades;
        s32 income, rating, guests;
        f32 bonus;
        // Compares the bonus exactly as well: the preview must leave the same value, not one that
        // is merely close.
        bool operator==(const Snapshot& o) const
        {
            return upgrades == o.upgrades && income == o.income && rating == o.rating && guests == o.guests &&
                   bonus == o.bonus;
        }
    };
    auto snapshot = [](const GBuildingNode& b) {
        Snapshot s{{}, b.getUniqUpIncome(), b.getUniqUpRating(), b.getUniqUpGuests(), b.getIncomeBonusPercent()};
        for (u32 i = 0; i < b.getUniqUpgrades().size(); ++i)
            s.upgrades.push_back(static_cast<u32>(b.getUniqUpgrades()[i].getId()));
        return s;
    };
    // Both starts matter. A preview of a new upgrade must not leave it on the building, while a
    // preview of one the building already has must not take it away on leaving.
    for (bool applied : {false, true}) {
        SCOPED_TRACE(applied ? "already applied" : "not applied");
        GamePlayStage stage({"Camping1", "Camping1"});
        GBuildingNode* camping = stage.place(0);
        stage.select(0);
        if (applied)
            camping->addUniqUpgrade(stage.catalogue->findUniqUpgrade(NameId("Pool")));
        const Snapshot before = snapshot(*camping);
        // Three rounds let an error that adds up show itself, such as a bonus that grows a little
        // at each hover.
        for (int round = 0; round < 3; ++round) {
            EXPECT_TRUE(stage.hover(stage.button("UniqUp1Button", "Game_UniqUp1Button")));
            EXPECT_EQ(stage.screen->hoveredUniqUpgradeSlot, 1);
            EXPECT_TRUE(stage.screen->materialsWorkersTooltip->isVisible());
            EXPECT_EQ(textOf(stage.screen->materialsWorkersTooltip, "MaterialsText"), "x 5");
            EXPECT_TRUE(stage.info(12)->findChild(NameId("IncomeText"), 1)->isVisible());
            EXPECT_EQ(textOf(stage.tab(12), "HintText"), "%Hint_BuildingTabUniqUp1%");
            // The building must match even while the hover lasts: the panel already shows the
            // previewed income, yet the building's own numbers stay as they were.
            EXPECT_TRUE(snapshot(*camping) == before);
            EXPECT_TRUE(stage.unhover(stage.button("UniqUp1Button", "Game_UniqUp1Button")));
            EXPECT_EQ(stage.screen->hoveredUniqUpgradeSlot, 0);
            EXPECT_FALSE(stage.info(12)->findChild(NameId("IncomeText"), 1)->isVisible());
            EXPECT_TRUE(snapshot(*camping) == before);
        }
        EXPECT_EQ(textOf(stage.tab(12), "HintText"), "%Hint_BuildingTab%");
    }

    // A button that shows the marker (the upgrade not bought) does nothing.
    GamePlayStage stage({"Camping1"});
    stage.select(0);
    EXPECT_TRUE(stage.hover(stage.button("UniqUp1Button", "Game_UpgradeButtonMarker")));
    // The tab's hint was never written on this new stage, so an empty text shows that the hover
    // stopped before setting one.
    EXPECT_EQ(textOf(stage.tab(12), "HintText"), "");
    EXPECT_EQ(stage.screen->hoveredUniqUpgradeSlot, 0);
}

TEST(GGamePlayHover, APreviewedPlotAndItsDescriptionStayReadableAfterThePlotChanges)
{
    GamePlayStage stage({"Camping1", "Camping1"});
    stage.select(1);
    GBuildingNode* camping = stage.place(0);
    // The return value is false even though the preview is set: unlike a button's hover, a plot's
    // is not claimed by the screen.
    EXPECT_FALSE(stage.hover(camping));
    ASSERT_EQ(stage.screen->previewBuilding, camping);
    ASSERT_EQ(stage.screen->previewDescription, camping->getDescription());
    EXPECT_TRUE(stage.screen->incomeGuestsInfoNode->isVisible());
    // The plot gets new descriptions (it keeps its own copy of the last but
    // one): the remembered one is the first copy, which the HUD refresh
    // reads again.
    camping->setDescription(stage.kind("Camping2"), false, false);
    camping->setDescription(stage.kind("Hut1"), false, false);
    // Passes the remembered pointers back, as a later refresh would. After two replacements the
    // plot has let go of the first description, so something else must still hold it; the name
    // Camping shows that the old copy was read and not Hut1's.
    stage.screen->showBuildingInfoTooltip(stage.screen->previewDescription, stage.screen->previewBuilding);
    EXPECT_EQ(textOf(stage.screen->incomeGuestsInfoNode, "NameText"), "Camping");
    stage.unhover(camping);
    EXPECT_EQ(stage.screen->previewBuilding, nullptr);
    EXPECT_FALSE(stage.screen->incomeGuestsInfoNode->isVisible());

    stage.hover(camping);
    stage.screen->forgetHoverPreview();
    EXPECT_EQ(stage.screen->previewBuilding, nullptr);
    EXPECT_EQ(stage.screen->previewDescription, nullptr);
}

// Every name the information, tooltip and hover code looks up in content is
// in the content: the tooltips with the children they write and the cursor
// with its states in the screen's scene file, the information panel's
// children in its template, and every dictionary tag in the texts.
TEST(GGamePlayHover, TheNamesItLooksUpAreInTheContent)
{
    // Paths start two folders above the test data. A missing file gives an empty string rather
    // than an error, hence the emptiness checks on the results.
    auto read = [](const std::string& path) {
        std::ifstream in(std::string(ENGINE_TEST_DATA_DIR) + "/../../" + path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    const std::string scene = read("assets/src/scenes/GamePlayScene.vscn");
    const std::string templates = read("assets/src/scenes/TemplateCollection.vscn");
    const std::string texts = read("assets/src/strings/Dictionary.xml");
    ASSERT_FALSE(scene.empty());
    ASSERT_FALSE(texts.empty());
    // Finds a node by the exact text of its name property, spacing included, from the given offset
    // on, and returns npos when there is none.
    auto named = [](const std::string& xml, const std::string& name, size_t from = 0) {
        return xml.find("<string Name=\"Name\" Value=\"" + name + "\" />", from);
    };
    // Each tooltip with the children its operation writes, before the next tooltip starts.
    const std::vector<std::vector<std::string>> tooltips = {
        {"IncomeGuestsInfoNode", "NameText", "IncomeText", "GuestsText"},
        {"GuestsInfoNode", "NameText", "IncomeText", "GuestsText"},
        {"MaterialsWorkersTooltipNode", "NameText", "MaterialsText", "WorkersText"},
        {"MaterialsWorkersRatingTooltipNode", "NameText", "MaterialsText", "WorkersText", "RatingText"},
        {"WorkersInfoNode", "NameText", "WorkersText"},
        {"MoneyInfoNode", "NameText", "MoneyText"},
        {"FeatureInfoNode", "NameText"},
        {"FeatureInfoNodeWithMoney", "NameText", "MoneyText"},
    };
    for (const auto& tooltip : tooltips) {
        const size_t at = named(scene, tooltip[0]);
        ASSERT_NE(at, std::string::npos) << tooltip[0];
        // The next XML comment marks the end of this tooltip, so a child of the same name in a
        // later tooltip does not count. A name that is not found gives npos, which is never below
        // end, and the comparison fails as it should.
        const size_t end = scene.find("<!--", at);
        for (size_t i = 1; i < tooltip.size(); ++i)
            EXPECT_LT(named(scene, tooltip[i], at), end) << tooltip[0] << " " << tooltip[i];
    }
    const size_t cursor = named(scene, "Cursor");
    ASSERT_NE(cursor, std::string::npos);
    for (const char* state : {"Off", "DisableBrokenShow", "DisableBrokenEnabled", "DisableBrokenDisabled",
                              "InstantUpgradeShow", "InstantUpgradeEnabled", "InstantUpgradeDisabled"})
        EXPECT_NE(scene.find("<State Name=\"" + std::string(state) + "\">", cursor), std::string::npos) << state;

    // If the template file could not be read, the search gives npos here and the test stops.
    const size_t panel = named(templates, "Game_BuildingInfoNode");
    ASSERT_NE(panel, std::string::npos);
    for (const char* name : {"NameText", "StatsText", "IncomeText", "GuestsText", "RatingText", "AfterUpgradeNode",
                             "BrokenNode", "DescriptionNode", "Text", "Preview"})
        EXPECT_NE(named(templates, name, panel), std::string::npos) << name;
    for (const char* state : {"Highlight", "Normal", "AlignTop", "AlignCenter", "AlignTopShift"})
        EXPECT_NE(templates.find("<State Name=\"" + std::string(state) + "\">", panel), std::string::npos) << state;

    // The tags of the sources: "%Tag%" in texts and "Tag" handed to the dictionary.
    std::set<std::string> tags;
    // percent finds tags inside hint texts; direct finds tags given as a literal to getText,
    // format or withTag, with an optional leading *texts argument.
    const std::regex percent("%([A-Za-z_0-9]+)%"), direct("(?:getText|format|withTag)\\((?:\\*texts, )?\"([A-Za-z_0-9]+)\"");
    // Catches whole literals with a Hint_ or GamePlay_ prefix wherever they stand, for example in
    // a table that is passed on later.
    const std::regex tagged("\"((?:Hint|GamePlay)_[A-Za-z_0-9]+)\"");
    // The source text itself is scanned, so a new literal tag in these two files is checked
    // without a change here.
    for (const char* source : {"game/gameplay/GGamePlayInfo.cpp", "game/gameplay/GGamePlayHover.cpp"}) {
        const std::string code = read(source);
        ASSERT_FALSE(code.empty()) << source;
        for (const std::regex* pattern : {&percent, &direct, &tagged})
            for (std::sregex_iterator i(code.begin(), code.end(), *pattern), e; i != e; ++i)
                tags.insert((*i)[1]);
    }
    // If the patterns stopped matching, the set would be empty and the loop below would pass
    // without checking anything. These four tags show that the scan still works.
    for (const char* known : {"Hint_BuildingPlace", "Hint_MaterialsBuy", "GamePlay_Income", "GuestsSign"})
        EXPECT_EQ(tags.count(known), 1u) << known;
    for (const std::string& tag : tags)
        EXPECT_NE(texts.find("<phrase tag=\"" + tag + "\" "), std::string::npos) << tag;
    // A text that takes numbers has a place for each.
    for (const char* tag : {"Hint_MaterialsBuy", "Hint_WorkersBuy"}) {
        const size_t at = texts.find("<phrase tag=\"" + std::string(tag) + "\" ");
        // A phrase is taken to fill one line of the dictionary, so the text is cut at the line
        // break and the # places in it are counted: one for each of the two numbers.
        const std::string line = texts.substr(at, texts.find('\n', at) - at);
        EXPECT_EQ(std::count(line.begin(), line.end(), '#'), 2) << tag;
    }
}
