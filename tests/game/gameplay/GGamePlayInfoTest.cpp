// The building information panel and the info tooltips of the gameplay
// screen: the texts each writes, the tints of what cannot be paid and where
// the tooltips stand, on a headless screen over a small level.

#include "GamePlayHoverFixture.h"

#include "game/level/GBuildingNode.h"

#include <gtest/gtest.h>

using namespace gameplaytest;

namespace {

// The tests compare the whole 32-bit value, alpha byte included, so a figure of the right hue but
// another opacity fails as well.
const u32 White = 0xFFFFFFFFu;
const u32 LightRed = 0xFFFF8888u;

// The result of child() is dereferenced unchecked, so the name must exist under the parent. The
// helper below is the one to use where a node may be absent.
u32 tintOf(const BaseNode* parent, const char* name) { return child(parent, name)->getTintColor().color; }

bool shown(const BaseNode* parent, const char* name)
{
    // A missing node counts as hidden. EXPECT_FALSE(shown(...)) therefore also passes for a
    // misspelled name, and only an EXPECT_TRUE on the same name proves that the node is there.
    const BaseNode* node = parent->findChild(NameId(name), 1);
    return node && node->isVisible();
}

} // namespace

TEST(GGamePlayInfo, ThePanelDescribesAPlotWithTheValuesOfTheDescriptionShownOnIt)
{
    // What stands on the plot and what the panel describes are given apart, because the marks come
    // from comparing the two. With Camping1 placed and Camping2 shown, income 1,500 beats 1,000
    // and guests 12 beat 10, so both marks are expected; with Camping1 shown on itself neither is.
    struct Case {
        const char* placed;  // what stands on the plot
        const char* shownOn; // the description shown
        const char* name;
        const char* stats; // "-" for hidden statistics
        bool incomeMark, guestsMark;
    };
    const Case cases[] = {
        // An empty plot: the name with its price only.
        {"", "BuildingPlace", "Lot: $1,000", "-", false, false},
        // The building itself: nothing would improve.
        {"Camping1", "Camping1", "Camping: $5,001", "Income: 1,000\nGuests: 10 guests\n", false, false},
        // The next level on the same plot: income and guests would rise.
        {"Camping1", "Camping2", "Big camping: $8,000", "Income: 1,500\nGuests: 12 guests\n", true, true},
        // A decoration shows its description's rating.
        {"", "Fountain", "%Fountain%: $0", "Rating: 7\n", false, false},
        // Income 0 and serve income 0: no income line.
        {"", "Cinema", "%Cinema%: $0", "Serves: 0 guests\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownOn);
        // Each row gets a stage of its own, so a mark raised by one row cannot be mistaken for the
        // next row's.
        GamePlayStage stage({c.placed});
        BaseNode* info = stage.info(7);
        stage.screen->fillBuildingInfo(info, stage.kind(c.shownOn), stage.place(0), false);
        EXPECT_EQ(textOf(info, "NameText"), c.name);
        // Hidden statistics are turned into "-" so that they differ from a visible node with an
        // empty text, which would compare as "".
        EXPECT_EQ(shown(info, "StatsText") ? textOf(info, "StatsText") : "-", c.stats);
        EXPECT_EQ(shown(info, "IncomeText"), c.incomeMark);
        EXPECT_EQ(shown(info, "GuestsText"), c.guestsMark);
        // No row remembers an upgrade preview, so even the row that shows the next level must not
        // be labelled as an upgrade.
        EXPECT_FALSE(shown(info, "AfterUpgradeNode"));
        EXPECT_FALSE(shown(info, "BrokenNode"));
    }
}

TEST(GGamePlayInfo, LoweredGuestsShowTheDifferenceAndSpecialBuildingsKeepTwoLinesBesideALongText)
{
    GamePlayStage stage({"Camping1", "Tower"}, prop("float", "GuestsCountM", "1"));
    // Half of the 10 guests stay away. The line keeps the full count and appends the loss, 10 - 10
    // x 0.5 = 5, rather than writing the result alone.
    stage.configuration->getModifiers().guestsFactor = 0.5f;
    BaseNode* info = stage.info(7);
    stage.screen->fillBuildingInfo(info, stage.kind("Camping1"), stage.place(0), false);
    EXPECT_EQ(textOf(info, "StatsText"), "Income: 1,000\nGuests: 10 guests - 5 guests\n");

    // The factor goes back to 1 because screen and panel are used again: with 0.5 the Tower's
    // guests would carry a difference too.
    stage.configuration->getModifiers().guestsFactor = 1.f;
    stage.screen->fillBuildingInfo(info, stage.kind("Tower"), stage.place(1), true);
    EXPECT_TRUE(shown(info, "DescriptionNode"));
    EXPECT_EQ(textOf(info->findChild(NameId("DescriptionNode"), 1), "Text"), "One\nTwo\nThree\nFour");
    // Beside the four-line description only two lines of statistics remain, and the line break
    // after the second goes as well. "Rating: 3" is the line that is dropped. The two spaces after
    // the guests are part of the expected text.
    EXPECT_EQ(textOf(info, "StatsText"), "Income: 500\nGuests: 20 guests  ");
    // The short form of the same building keeps every line.
    stage.screen->fillBuildingInfo(info, stage.kind("Tower"), stage.place(1), false);
    EXPECT_EQ(textOf(info, "StatsText"), "Income: 500\nGuests: 20 guests  \nRating: 3\n");
}

TEST(GGamePlayInfo, HighlightsAndWarningsFollowThePreviewAndTheBuildingsState)
{
    GamePlayStage stage({"Camping1"});
    GBuildingNode* camping = stage.place(0);
    BaseNode* info = stage.info(7);
    // The previewed upgrade is marked as such.
    stage.screen->rememberUpgradePreview(stage.kind("Camping2"));
    // The label needs the description remembered one line earlier; a fill with the same
    // description but no remembered preview would not be marked.
    stage.screen->fillBuildingInfo(info, stage.kind("Camping2"), camping, true);
    EXPECT_TRUE(shown(info, "AfterUpgradeNode"));
    EXPECT_TRUE(shown(info, "IncomeText"));

    // A busy building shows no highlight and loses the one it had.
    stage.screen->clearInfoHighlights(info);
    camping->setState(EBS_CONSTRUCTION, nullptr);
    stage.screen->fillBuildingInfo(info, stage.kind("Camping2"), camping, true);
    EXPECT_FALSE(shown(info, "IncomeText"));
    EXPECT_FALSE(shown(info, "GuestsText"));
    // Back to idle, or the remaining fills would be judged as those of a busy building and show no
    // highlight.
    camping->setState(EBS_IDLE, nullptr);

    // The guests slot of the unique upgrades marks the guests, changed or not.
    stage.screen->rememberUpgradePreview(nullptr);
    // The description shown next is the building's own, so nothing differs and no mark would come
    // from the comparison. The guests mark can only come from slot 2.
    stage.screen->hoveredUniqUpgradeSlot = 2;
    stage.screen->fillBuildingInfo(info, camping->getDescription(), camping, true);
    EXPECT_TRUE(shown(info, "GuestsText"));
    EXPECT_FALSE(shown(info, "IncomeText"));
    EXPECT_FALSE(shown(info, "AfterUpgradeNode"));
    stage.screen->clearInfoHighlights(info);
    EXPECT_FALSE(shown(info, "GuestsText"));

    // An owned broken building says so.
    stage.screen->hoveredUniqUpgradeSlot = 0;
    // An ASSERT, since the check below means nothing if the building refuses the broken state.
    ASSERT_TRUE(camping->setServiceState(ESV_BROKEN));
    stage.screen->fillBuildingInfo(info, camping->getDescription(), camping, true);
    EXPECT_TRUE(shown(info, "BrokenNode"));
}

TEST(GGamePlayInfo, CostFiguresThePlayerCannotPayAreLightRed)
{
    GamePlayStage stage({"Camping1"});
    TestScreen& screen = *stage.screen;
    const core::vector3df at(210.f, 632.f, 0.f);
    // The stock is compared as it is and not as it would be displayed: 99.9 would round to 100 and
    // look sufficient, yet a cost of 100 must be red. The expected tint is chosen by the first
    // character of the stock text.
    for (const char* stock : {"99.9", "100"}) {
        GamePlayStage stocked({"Camping1"}, "", stock);
        stocked.screen->showCostTooltip(at, L"", 100, 1, 0);
        EXPECT_EQ(tintOf(stocked.screen->materialsWorkersTooltip, "MaterialsText"), *stock == '9' ? LightRed : White)
            << stock;
    }
    // Materials 100 in stock: 100 is white, 101 is red; workers 5 free.
    screen.showCostTooltip(at, L"%Hint_RepairBuildingTitle%", 100, 5, 0);
    BaseNode* cost = screen.materialsWorkersTooltip;
    EXPECT_TRUE(cost->isVisible());
    EXPECT_FALSE(screen.materialsWorkersRatingTooltip->isVisible());
    EXPECT_EQ(cost->getPosition(), at);
    EXPECT_EQ(textOf(cost, "MaterialsText"), "x 100");
    EXPECT_EQ(tintOf(cost, "MaterialsText"), White);
    EXPECT_EQ(tintOf(cost, "WorkersText"), White);
    EXPECT_EQ(textOf(cost, "RatingText"), "");
    EXPECT_EQ(textOf(cost, "NameText"), "%Hint_RepairBuildingTitle%");
    screen.showCostTooltip(at, L"Build", 101, 6, 3);
    BaseNode* rated = screen.materialsWorkersRatingTooltip;
    EXPECT_TRUE(rated->isVisible());
    EXPECT_EQ(tintOf(rated, "MaterialsText"), LightRed);
    EXPECT_EQ(tintOf(rated, "WorkersText"), LightRed);
    EXPECT_EQ(textOf(rated, "RatingText"), "x 3");
    EXPECT_EQ(tintOf(rated, "RatingText"), LightRed);
    EXPECT_EQ(text8(screen.tooltipName), "Build");
    EXPECT_EQ(screen.tooltipMaterials, 101);
    // One field serves two tooltips: it holds the number of workers here, but 1 or 0 for "check
    // the price" after showMoneyTooltip. Its meaning depends on the tooltip shown last.
    EXPECT_EQ(screen.tooltipWorkersOrCheck, 6);
    EXPECT_EQ(screen.tooltipRating, 3);
}

TEST(GGamePlayInfo, TheBuildingTooltipStandsOverItsPlotWithinTheScreen)
{
    struct Case {
        f32 x;
        f32 shownX;
    };
    GamePlayStage stage({"Camping1"});
    GBuildingNode* camping = stage.place(0);
    // The x is held between 38 and 846: 20 is moved right to 38, 900 left to 846, and 500 stays.
    // The plot's y is kept, while its z of 3 is replaced by 100.
    for (const Case& c : {Case{20.f, 38.f}, Case{900.f, 846.f}, Case{500.f, 500.f}}) {
        camping->setPosition(core::vector3df(c.x, 410.f, 3.f));
        stage.screen->showBuildingInfoTooltip(camping->getDescription(), camping);
        EXPECT_EQ(stage.screen->incomeGuestsInfoNode->getPosition(), core::vector3df(c.shownX, 410.f, 100.f)) << c.x;
    }
    BaseNode* tooltip = stage.screen->incomeGuestsInfoNode;
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_EQ(textOf(tooltip, "NameText"), "Camping");
    // The expected income is taken from the building itself, so this checks the "x $" form and not
    // the amount.
    EXPECT_EQ(textOf(tooltip, "IncomeText"), "x $" + text8(camping->formatIncome()));
    EXPECT_EQ(textOf(tooltip, "GuestsText"), "x 10 guests");
    EXPECT_FALSE(stage.screen->guestsInfoNode->isVisible());
}

TEST(GGamePlayInfo, OnlyHotelsAndEntertainmentGetABuildingTooltip)
{
    struct Case {
        const char* kind;
        bool owned;
        const char* income; // nullptr: no tooltip
        const char* guests;
    };
    const Case cases[] = {
        {"Camping1", false, "x ", "x 10 guests"},
        {"Cinema", true, "x $0", "x 0 guests"},
        {"Cinema", false, "x ", "x 0 guests"},
        {"Lounge", true, "x ", "x "}, // entertainment of Level 0
        {"BuildingPlace", true, nullptr, nullptr},
        {"Fountain", true, nullptr, nullptr},
        {"Depot", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.owned ? " owned" : " not owned"));
        GamePlayStage stage({c.kind});
        GBuildingNode* place = stage.place(0);
        place->setOwned(c.owned);
        stage.screen->showBuildingInfoTooltip(place->getDescription(), place);
        // Ownership alone decides which node is used: the one with income for an owned building,
        // the one with guests only otherwise. The other must stay hidden in every row.
        BaseNode* tooltip = c.owned ? stage.screen->incomeGuestsInfoNode : stage.screen->guestsInfoNode;
        BaseNode* other = c.owned ? stage.screen->guestsInfoNode : stage.screen->incomeGuestsInfoNode;
        EXPECT_FALSE(other->isVisible());
        EXPECT_EQ(tooltip->isVisible(), c.income != nullptr);
        // Without a tooltip there is nothing written to compare, so the texts are read only for
        // rows that expect one.
        if (c.income) {
            EXPECT_EQ(textOf(tooltip, "IncomeText"), c.income);
            EXPECT_EQ(textOf(tooltip, "GuestsText"), c.guests);
        }
    }
}

TEST(GGamePlayInfo, MoneyWorkersAndFeatureTooltipsWriteTheirFiguresAndKeepTheirArguments)
{
    GamePlayStage stage({"Camping1"});
    TestScreen& screen = *stage.screen;
    const core::vector3df at(40.f, 632.f, 0.f);
    // The level has 20,000: a price checked against it turns red above.
    screen.showMoneyTooltip(at, L"%Hint_BuyBuildingTitle%", true, 25000);
    EXPECT_EQ(textOf(screen.moneyInfoNode, "MoneyText"), "x $25,000");
    EXPECT_EQ(tintOf(screen.moneyInfoNode, "MoneyText"), LightRed);
    EXPECT_EQ(screen.tooltipMoney, 25000);
    EXPECT_EQ(screen.tooltipWorkersOrCheck, 1);
    // What the player gets is never checked.
    screen.showMoneyTooltip(at, L"%Hint_SaleBuildingTitle%", false, 25000);
    EXPECT_EQ(tintOf(screen.moneyInfoNode, "MoneyText"), White);
    EXPECT_EQ(screen.tooltipWorkersOrCheck, 0);
    EXPECT_EQ(screen.moneyInfoNode->getPosition(), at);

    // Five workers are free.
    for (s32 workers : {5, 6}) {
        screen.showWorkersTooltip(at, L"%Hint_CleanBuildingTitle%", workers);
        EXPECT_EQ(textOf(screen.workersInfoNode, "WorkersText"), "x " + std::to_string(workers));
        EXPECT_EQ(tintOf(screen.workersInfoNode, "WorkersText"), workers == 5 ? White : LightRed);
        EXPECT_EQ(screen.tooltipWorkersOrCheck, workers);
    }

    // A feature that costs less than a whole unit has no money line.
    screen.showFeatureTooltip(at, L"Party", 0);
    EXPECT_TRUE(screen.featureInfoNode->isVisible());
    EXPECT_FALSE(screen.featureInfoNodeWithMoney->isVisible());
    EXPECT_EQ(textOf(screen.featureInfoNode, "NameText"), "Party");
    screen.showFeatureTooltip(at, L"Party", 1200);
    EXPECT_TRUE(screen.featureInfoNodeWithMoney->isVisible());
    // Unlike the money tooltip's "x $25,000", the feature's price is written without the "x ".
    EXPECT_EQ(textOf(screen.featureInfoNodeWithMoney, "MoneyText"), "$1,200");
    EXPECT_EQ(text8(screen.tooltipName), "Party");
}
