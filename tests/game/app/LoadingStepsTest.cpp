// The loading screen's step tables by mode, and the names its steps load.

#include "game/app/LoadingSteps.h"

#include <gtest/gtest.h>

using namespace game;

// Pins the loading screen's step tables and the names built for its steps. chooseLoadingTable
// picks a table by mode, direction and a first-start flag that the caller owns. The first test
// threads one flag and one table through its calls, so their order matters. The second test maps
// level numbers and comics scene paths to folders and atlases.
TEST(LoadingSteps, ChooseTheTableOfEachModeWithItsWeights)
{
    bool firstStart = true;
    LoadingTable table;
    ASSERT_TRUE(chooseLoadingTable(ELM_MAIN_MENU, true, firstStart, table));
    EXPECT_EQ(table.getTotalWeight(), 105.f) << "the first start";
    EXPECT_EQ(table.steps[0].step, ELoadingStep::RegisterGameClasses) << "registers the game's classes first";
    EXPECT_EQ(table.steps[table.count - 1].step, ELoadingStep::OpenMainMenu);
    // The call clears the caller's flag, so the same arguments at the next main menu choose the
    // shorter table.
    EXPECT_FALSE(firstStart);
    f32 done = 0.f;
    // Sums the weights that come before the main menu atlas. They make 45, the same amount by
    // which the first table outweighs the later one, 105 - 60.
    for (u32 i = 0; i < table.count && table.steps[i].step != ELoadingStep::LoadMainMenuAtlas; ++i)
        done += table.steps[i].weight;
    EXPECT_EQ(done, 45.f) << "after the common atlas the bar stands at 45 of 105";
    ASSERT_TRUE(chooseLoadingTable(ELM_MAIN_MENU, true, firstStart, table));
    EXPECT_EQ(table.getTotalWeight(), 60.f) << "every later main menu";

    struct Case {
        s32 mode;
        bool forward;
        f32 total;
        ELoadingStep last;
    };
    for (const Case& c : {Case{ELM_MAP, true, 180, ELoadingStep::OpenMap},
                          Case{ELM_LEVEL, true, 260, ELoadingStep::StartLevel},
                          Case{ELM_LEVEL, false, 70, ELoadingStep::StartLevel},
                          Case{ELM_HEADQUARTERS, true, 60, ELoadingStep::OpenHeadquarters},
                          Case{ELM_COMICS, true, 100, ELoadingStep::OpenTargetScene},
                          Case{ELM_SCENE, true, 60, ELoadingStep::OpenTargetScene}}) {
        ASSERT_TRUE(chooseLoadingTable(c.mode, c.forward, firstStart, table)) << "mode " << c.mode;
        EXPECT_EQ(table.getTotalWeight(), c.total) << "mode " << c.mode;
        EXPECT_EQ(table.steps[table.count - 1].step, c.last) << "mode " << c.mode;
    }
    const LoadingTable before = table;
    EXPECT_FALSE(chooseLoadingTable(9, true, firstStart, table));
    EXPECT_EQ(table.steps, before.steps) << "an unknown mode keeps the previous table";
}

TEST(LoadingSteps, NameTheLevelFolderAndAtlasesFromTheirNumbers)
{
    // Level numbers count from zero while the names count from one: 4 gives level5, and -1 gives
    // level0.
    EXPECT_EQ(getLevelFolder(4), core::stringw(L"levels/level5/"));
    EXPECT_EQ(getLevelAtlas(4), core::stringw(L"atlases/Level5.xml"));
    EXPECT_EQ(getLevelFolder(-1), core::stringw(L"levels/level0/"));

    struct Case {
        const wchar_t* path;
        const wchar_t* atlas;
    };
    // The atlas takes the whole number after episode, so episode12 gives Comics12 and not Comics1.
    // A path without such a folder gives an empty name.
    for (const Case& c : {Case{L"scenes/Comics/episode1/ComicsScene.vscn", L"atlases/Comics1.xml"},
                          Case{L"scenes/Comics/episode3/ComicsScene.vscn", L"atlases/Comics3.xml"},
                          Case{L"scenes/Comics/episode12/ComicsScene.vscn", L"atlases/Comics12.xml"},
                          Case{L"scenes/Comics/final/ComicsScene.vscn", L""}, Case{L"", L""},
                          Case{L"ep1/ComicsScene.vscn", L""}}) {
        EXPECT_EQ(getComicsAtlas(c.path), core::stringw(c.atlas)) << core::stringc(c.path).c_str();
    }
}
