// The help's paging and the achievements' three lists, their progress
// texts and the cell, on the test content.

#include "GameTestSupport.h"

#include "game/app/GAchievementsScene.h"
#include "game/app/GHelpScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// Looks the control up by its name under the child "Scene". The tests use the result without a
// null check, so the help's content must hold both buttons under exactly these names.
ControlNode* control(SceneNode* scene, const char* name)
{
    return nodeCast<ControlNode>(path(scene, {"Scene", name}));
}

// Narrows the engine's wide text so that it can be compared with plain literals and printed by
// gtest. The characters are copied into the std::string before the temporary stringc dies at the
// end of the return statement, so no pointer into it escapes. It suits the ASCII text keys
// compared here.
std::string plain(const core::stringw& text)
{
    return core::stringc(text.c_str()).c_str();
}

} // namespace

TEST(GHelpScene, TurnsItsPagesWithEachButtonEnabledOnlyWhereThereIsAPage)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    auto* help = nodeCast<GHelpScene>(openOver(game, L"scenes/HelpScene.vscn"));
    ASSERT_TRUE(help && help->getPages());
    EXPECT_FALSE(control(help, "BackButton")->isEnabled()) << "no page before the first";
    // One row is a press followed by the state it must leave: the active page and whether each
    // button is enabled there.
    struct Step {
        const char* press;
        s32 page;
        bool back, next;
    };
    // Walks the pages 0, 1 and 2. Next goes from 0 to 1 and on to 2, where Next is disabled; the
    // third press of Next must leave the page at 2 instead of running past the end. Two presses of
    // Back then return to 0, where Back is disabled again.
    for (const Step& s : {Step{"NextButton", 1, true, true}, Step{"NextButton", 2, true, false},
                          Step{"NextButton", 2, true, false}, Step{"BackButton", 1, true, true},
                          Step{"BackButton", 0, false, true}}) {
        // The event is built by hand and given straight to the scene, so the press arrives even
        // when the button is disabled. The third row depends on this: it proves that the scene
        // checks the range itself and does not rely on the button's state.
        RefPtr<CEvent> pressed(new CEventNodePressed(control(help, s.press)));
        help->deliver(EEP_SELF, pressed.get());
        game.advance(300);
        EXPECT_EQ(help->getPages()->getActiveTabIndex(), s.page) << s.press;
        EXPECT_EQ(control(help, "BackButton")->isEnabled(), s.back) << s.press << " to page " << s.page;
        EXPECT_EQ(control(help, "NextButton")->isEnabled(), s.next) << s.press << " to page " << s.page;
    }
    // 13 is the Enter key, pressed here while the first page shows.
    game.key(13);
    EXPECT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000)) << "back keys close the help";
}

TEST(GAchievementsScene, ProgressIsGroupedAndMoneyAchievementsShowMoney)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    // The delimiter is set through a free function and not on the progress object, so it has to be
    // in place before any text is formatted; the expected texts below contain commas.
    setThousandsDelimiter(L',');
    GAchievementsProgress progress;
    // The values are separated by semicolons and counted from 0: index 1 holds 249, index 3 holds
    // 250, index 4 holds 7500000 and index 6 holds 1234.
    progress.load("75;249;0;250;7500000;0;1234;0");
    struct Case {
        u32 index;
        const wchar_t* text;
    };
    // Index 6 shows that progress is not capped at its goal: 1234 of 39 reads "1,234/39". Indices
    // 3 and 4 are money achievements, so both the progress and the goal get the dollar sign and
    // grouping, as 250 of 2500000 gives "$250/$2,500,000". Index 4 stands exactly at its goal.
    for (const Case& c : {Case{1, L"249/250"}, Case{6, L"1,234/39"}, Case{3, L"$250/$2,500,000"},
                          Case{4, L"$7,500,000/$7,500,000"}}) {
        EXPECT_EQ(formatAchievementProgress(progress, c.index), core::stringw(c.text)) << c.index;
    }
}

TEST(GAchievementsScene, ListsAllEarnedAndOpenAchievementsAndShowsTheCellOfThePageOrTheHoveredItem)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    // The progress has to be loaded before the scene opens, as the lists are read right after it
    // appears. Index 0 with 75 and index 3 with 2500000 count as earned and the six zeros stay
    // open, which gives the 8, 2 and 6 items expected below.
    game.application->getAchievementsProgress()->load("75;0;0;2500000;0;0;0;0");
    pressButton(game, "AchievementsButton");
    // The static_cast relies on the id waited for; if the scene never comes, the null pointer
    // passes through the cast and the next assertion stops the test.
    auto* scene = static_cast<GAchievementsScene*>(game.advanceUntil(GCI_ACHIEVEMENTS_SCENE, 2000));
    ASSERT_TRUE(scene);
    ListNode* all = scene->getList(0);
    ListNode* earned = scene->getList(1);
    ListNode* open = scene->getList(2);
    ASSERT_TRUE(all && earned && open);
    EXPECT_EQ(all->getItemsCount(), 8);
    EXPECT_EQ(earned->getItemsCount(), 2);
    EXPECT_EQ(open->getItemsCount(), 6);
    EXPECT_EQ(plain(nodeCast<TextNode>(path(scene, {"Scene", "EarnedText"}))->getText()), "2/8");
    EXPECT_FALSE(path(scene, {"Scene", "TabScene", "Tab2", "NoneEarnedText"})->isVisible())
        << "the Earned page has its list";
    // Rows count from 0 but the text keys from 1, so row 3 is achievement 4. Column 0 is the name,
    // 1 the description and 2 the progress, which gives way to the "already earned" text once the
    // goal is reached.
    EXPECT_EQ(plain(all->getItemText(3, 2)), "%Achievements_AlreadyEarned%") << "an earned money achievement";
    EXPECT_EQ(plain(all->getItemText(3, 1)), "%Achievements_4DescAfter%");
    EXPECT_EQ(plain(all->getItemText(1, 1)), "%Achievements_2DescBefore%");
    // Achievement 4 moves up to row 1 here, because the Earned list holds just achievements 1 and
    // 4. Its description starts with a line break and its progress column is empty, unlike the
    // same achievement in the list of all.
    EXPECT_EQ(plain(earned->getItemText(1, 0)), "%Achievements_4Name%");
    EXPECT_EQ(plain(earned->getItemText(1, 1)), "\n%Achievements_4DescAfter%");
    EXPECT_EQ(plain(earned->getItemText(1, 2)), "");
    for (s32 i = 0; i < open->getItemsCount(); ++i)
        EXPECT_NE(plain(open->getItemText(i, 0)), "%Achievements_4Name%") << "earned ones are not open";

    BaseNode* cell = scene->getCell();
    ASSERT_TRUE(cell);
    // Hovers row 5 of the first list, so the cell must change to achievement 6 without a change of
    // the selection.
    RefPtr<CEvent> hovered(new CEventListItemHovered(all, 5));
    scene->deliver(EEP_SELF, hovered.get());
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(plain(nodeCast<TextNode>(path(cell, {"Name"}))->getText()), "%Achievements_6Name%");
    // Once the pointer leaves the list, the cell falls back to the selected row. The test has
    // selected nothing itself, so this is the row selected on entering, achievement 1.
    RefPtr<CEvent> unhovered(new CEventNodeUnhovered(all, nullptr));
    scene->deliver(EEP_SELF, unhovered.get());
    EXPECT_EQ(plain(nodeCast<TextNode>(path(cell, {"Name"}))->getText()), "%Achievements_1Name%")
        << "back to the selected item";

    game.key(27);
    EXPECT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000));
}

TEST(GAchievementsScene, WithNothingEarnedTheEarnedPageSaysSoAndHidesTheCell)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    // No progress is loaded before the press, so the new player's count stands at 0 of 8.
    pressButton(game, "AchievementsButton");
    auto* scene = static_cast<GAchievementsScene*>(game.advanceUntil(GCI_ACHIEVEMENTS_SCENE, 2000));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->getList(1)->getItemsCount(), 0);
    EXPECT_EQ(plain(nodeCast<TextNode>(path(scene, {"Scene", "EarnedText"}))->getText()), "0/8");
    EXPECT_TRUE(path(scene, {"Scene", "TabScene", "Tab2", "NoneEarnedText"})->isVisible())
        << "the empty Earned page says why";
    auto* tabs = nodeCast<TabSceneNode>(path(scene, {"Scene", "TabScene"}));
    ASSERT_TRUE(tabs);
    // Page 1 is the Earned page. The time given afterwards lets the scene follow the change of
    // page before the cell is checked.
    tabs->setActiveTabIndex(1);
    game.advance(600);
    EXPECT_FALSE(scene->getCell()->isVisible()) << "nothing earned to show";
    // The Open page has items again, so the cell must come back: hiding it belongs to the empty
    // page and must not outlast it.
    tabs->setActiveTabIndex(2);
    game.advance(600);
    EXPECT_TRUE(scene->getCell()->isVisible());
}
