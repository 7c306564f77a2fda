// The game's configuration of the engine: settings and defaults, the
// driver choice, full screen on low desktops, the creation parameters and
// the form of save-file names.

#include "game/app/GameSettings.h"

#include "engine/core/Properties.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace game;

TEST(GameSettings, WritesTheMachineAndPlayerDefaultsWithTheirKinds)
{
    // Each group of defaults is written into an empty set of its own, so a value found there can
    // only come from the function under test.
    RefPtr<Properties> machine(new Properties());
    writeMachineDefaults(*machine);
    EXPECT_TRUE(machine->getBool("FullScreen"));
    EXPECT_FALSE(machine->getBool("WindowsCursor"));
    EXPECT_TRUE(machine->getBool("VSync"));
    EXPECT_EQ(machine->getInt("AntiAlias"), 0);
    EXPECT_EQ(machine->getInt("VideoDriver"), 2);

    RefPtr<Properties> player(new Properties());
    writePlayerDefaults(*player);
    EXPECT_EQ(player->getNameAt(0), "FullScreen") << "the defaults keep their order";
    EXPECT_EQ(player->getFloat("SoundVolume"), 50.f);
    EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), -1);
    EXPECT_EQ(player->getInt("ShowTutorialLevel"), -1);
    EXPECT_TRUE(player->getBool("ShowTutorialShop2"));
    EXPECT_FALSE(player->getBool("ShowFinalCredits"));
    // The kind is checked apart from the value. The cast gives both sides the same unsigned type
    // for the comparison.
    EXPECT_EQ(player->get("Scores")->getTypeId(), u32(EPDT_STRING)) << "texts are 8-bit texts";
    EXPECT_EQ(player->get("SoundVolume")->getTypeId(), u32(EPDT_FLOAT));
    // Together with the check of index 0 this pins both ends of the list, so a default added after
    // the last one has to be reflected here.
    EXPECT_EQ(player->getNameAt(static_cast<s32>(player->getCount()) - 1), "LastHQShownRating");

    RefPtr<Properties> settings(new Properties());
    writeDeviceSettings(*settings);
    EXPECT_EQ(settings->getStringW("PublisherName"), L"Quillmere");
    EXPECT_EQ(settings->getStringW("TitleName"), L"Tavorin Dunes");
}

TEST(GameSettings, ChoosesTheDriverAndFullScreenAndMakesTheWindowsParameters)
{
    // Only 1 and 3 are kept as they are; 2 and values outside 1 to 3, such as 0, 4 and -1, end up
    // as 2.
    for (s32 setting : {0, 4, -1, 2})
        EXPECT_EQ(chooseVideoDriverType(setting), 2) << "driver setting " << setting;
    EXPECT_EQ(chooseVideoDriverType(1), 1);
    EXPECT_EQ(chooseVideoDriverType(3), 3);

    // The second argument is the desktop's height. The limit lies above 788 and not above 800, so
    // a desktop exactly as high as the 768 pixel window still starts in full screen. The setting
    // itself wins at any height, as 1200 shows.
    EXPECT_TRUE(startsInFullScreen(false, 768));
    EXPECT_TRUE(startsInFullScreen(false, 788)) << "788 pixels are too low for the window";
    EXPECT_FALSE(startsInFullScreen(false, 800));
    EXPECT_TRUE(startsInFullScreen(true, 1200));

    const DeviceCreationParameters params = makeCreationParameters(3, false, true, 4);
    EXPECT_EQ(params.driverType, EDT_OPENGL);
    EXPECT_EQ(params.width, 1024);
    EXPECT_EQ(params.height, 768);
    EXPECT_EQ(params.bits, 32u);
    EXPECT_EQ(params.depthBits, 0);
    EXPECT_TRUE(params.vsync) << "the machine's VSync is applied";
    EXPECT_EQ(params.antiAlias, 4) << "and its anti-aliasing";
    EXPECT_TRUE(params.useDesktopSizeInFullscreen);
    EXPECT_EQ(params.audioDriverType, 1u);
    EXPECT_TRUE(params.audioThreaded);
    // The sample count is held between 0 and 16: 300 becomes 16 and -3 becomes 0, while the 4
    // above passes unchanged.
    EXPECT_EQ(makeCreationParameters(2, true, false, 300).antiAlias, 16) << "at most 16 samples";
    EXPECT_EQ(makeCreationParameters(2, true, false, -3).antiAlias, 0);
}

TEST(GameSettings, KeysComeFromTheBuildAndDeveloperModeOnlyFromADeveloperBuild)
{
    // Only the lengths are checked, as the keys themselves differ with the build; the profile key
    // must have exactly 16 characters.
    EXPECT_EQ(std::strlen(getProfileKey()), 16u);
    EXPECT_GT(std::strlen(getArchiveKey()), 0u);
    if (!isDeveloperBuild()) {
        EXPECT_STREQ(getDeveloperCodeWord(), "") << "no code word outside a developer build";
    }
}

TEST(GameSettings, AcceptsOnlySaveFileNamesOfTheGamesOwnForm)
{
    EXPECT_TRUE(isSavedFileName("s000000"));
    EXPECT_TRUE(isSavedFileName("s123456"));
    // The form is a small s and exactly six digits, matched over the whole name. "s12/456" has the
    // right length but a separator among its digits, and "../s123456" ends in a valid name but
    // does not start with one.
    for (const char* name : {"", "s12345", "s1234567", "S123456", "s12345a", "../s123456", "s12/456",
                             "/etc/pass", "profile.dat"})
        EXPECT_FALSE(isSavedFileName(name)) << name;
}
