/*
 * Fills property sets with the game's defaults and turns configured values into what the window's
 * device is created from. The three writers set key after key without looking at what the set
 * already holds, so they belong before any stored values are read into it. The rules after them
 * depend on their arguments alone. makeCreationParameters casts the driver type unchecked, so a
 * configured number has to pass chooseVideoDriverType first.
 */
#include "game/app/GameSettings.h"

#include "engine/core/Properties.h"

namespace game {

void writeDeviceSettings(Properties& settings)
{
    settings.setStringW("PublisherName", L"Quillmere");
    settings.setStringW("TitleName", L"Tavorin Dunes");
    settings.setStringW("TitleCaption", L"Tavorin Dunes");
}

void writeMachineDefaults(Properties& defaults)
{
    defaults.setBool("FullScreen", true);
    defaults.setBool("WindowsCursor", false);
    defaults.setBool("VSync", true);
    defaults.setInt("AntiAlias", 0);
    defaults.setInt("VideoDriver", EDT_DIRECT3D9);
}

void writePlayerDefaults(Properties& defaults)
{
    defaults.setBool("FullScreen", true);
    defaults.setBool("WindowsCursor", false);
    defaults.setBool("SoundOn", true);
    defaults.setBool("MusicOn", true);
    defaults.setFloat("SoundVolume", 50.f);
    defaults.setFloat("MusicVolume", 50.f);
    // Level indexes count from 0, so -1 lies before the first level.
    defaults.setInt("MaxUnlockedLevelIndex", -1);
    defaults.setInt("LevelIndex", -1);
    defaults.setString("LevelProgressFilename", "");
    defaults.setString("Scores", "");
    defaults.setString("Times", "");
    defaults.setString("BoughtUpgrades", "");
    defaults.setBool("ShowTutorialOn", true);
    defaults.setBool("ShowTipsOn", true);
    for (const char* flag : {"ShowTutorialMap1", "ShowTutorialMap2", "ShowTutorialMap3", "ShowTutorialHQ1",
                             "ShowTutorialShop1", "ShowTutorialShop2"})
        defaults.setBool(flag, true);
    defaults.setInt("ShowTutorialLevel", -1);
    defaults.setString("AchievementsProgress", "");
    defaults.setBool("ShowFinalCredits", false);
    defaults.setInt("LastHQShownRating", 0);
}

// Settings 1 to 3 pass unchanged; 0 or 7, for example, gives 2.
s32 chooseVideoDriverType(s32 setting)
{
    return setting >= s32(EDT_DIRECT3D8) && setting <= s32(EDT_OPENGL) ? setting : s32(EDT_DIRECT3D9);
}

// With a window wanted, a desktop 788 pixels high still forces full screen, while 789 allows the
// window.
bool startsInFullScreen(bool wanted, s32 desktopHeight)
{
    return wanted || desktopHeight < WindowedMinDesktopHeight;
}

DeviceCreationParameters makeCreationParameters(s32 driverType, bool fullScreen, bool vsync, s32 antiAlias)
{
    DeviceCreationParameters params;
    params.driverType = static_cast<EDriverType>(driverType);
    params.width = UIWidth;
    params.height = UIHeight;
    params.bits = 32;
    params.depthBits = 0;
    params.fullscreen = fullScreen;
    params.stencilBuffer = false;
    params.vsync = vsync;
    // Clamping comes before the narrowing to eight bits: 300 becomes 16 instead of wrapping to 44,
    // and -1 becomes 0.
    params.antiAlias = static_cast<u8>(core::clamp(antiAlias, 0, 16));
    params.useDesktopSizeInFullscreen = true;
    params.audioDriverType = 1;
    params.audioThreaded = true;
    return params;
}

bool isSavedFileName(const core::stringc& name)
{
    // The length is tested first, so indexes 0 to 6 exist below. "s000042" passes; "s42" and
    // "S000042" do not.
    if (name.size() != 7 || name[0] != 's')
        return false;
    for (u32 i = 1; i < 7; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

} // namespace game
