#pragma once
// The game's configuration of the engine: the names of its folders and
// window, the defaults of every machine and player setting, the keys that
// the build gives it, and the rules that turn the settings into the
// device's creation parameters.
//
// Machine settings (the profile store's common set): "FullScreen" true,
// "WindowsCursor" false, "VSync" true, "AntiAlias" 0 (multisamples),
// "VideoDriver" 2 (1 Direct3D 8, 2 Direct3D 9, 3 OpenGL). Player settings:
// full screen, cursor, sound and music switches and volumes (0 to 100),
// progress lists and tutorial flags; see writePlayerDefaults.
//
// The keys and the developer switch are settings of the build
// (GameBuildSettings.cpp, made by CMake); no file read at run time changes
// them.

#include "game/simulation/GameTypes.h"

#include "engine/video/DeviceCreationParameters.h"

namespace engine {
class Properties;
}

namespace game {

// The key of the engine archive "assets.vca"; the profile files' key.
const char* getArchiveKey();
const char* getProfileKey();
// A developer build has developer keys, switched on by its code word (8
// lowercase letters; empty when none is set, and in every other build).
bool isDeveloperBuild();
const char* getDeveloperCodeWord();

// The desktop height up to which the game refuses to run in a window:
// windows would not fit with their frame.
constexpr s32 WindowedMinDesktopHeight = 789;
// The design resolution of every scene.
constexpr s32 UIWidth = 1024;
constexpr s32 UIHeight = 768;
// The longest side, in pixels, of any picture of the game's content (its
// atlas pages are at most 2048 a side); the image loaders refuse longer
// ones, so that a damaged header cannot ask for a huge picture.
constexpr u32 LargestPictureSide = 2048;
// The hot spot of the game's own cursor image, in image pixels.
constexpr s32 CursorHotSpotX = 2;
constexpr s32 CursorHotSpotY = 2;

// "PublisherName", "TitleName", "TitleCaption": the user folders, the
// window class and the first caption.
void writeDeviceSettings(Properties& settings);
void writeMachineDefaults(Properties& defaults);
void writePlayerDefaults(Properties& defaults);

// The configured driver type; anything outside 1 to 3 is Direct3D 9.
s32 chooseVideoDriverType(s32 setting);
// Full screen as wanted, or forced on a desktop too low for a window.
bool startsInFullScreen(bool wanted, s32 desktopHeight);

// The creation parameters of the game's window: 1024 x 768 x 32 without a
// depth buffer, full screen at the desktop's size when on, the machine's
// "VSync" and "AntiAlias", OpenAL with its update thread.
DeviceCreationParameters makeCreationParameters(s32 driverType, bool fullScreen, bool vsync, s32 antiAlias);

// A save-file name the game makes and accepts from a profile: "s" followed
// by six digits. Any other text (a path, a name of another file) is not
// used as the player's save file.
bool isSavedFileName(const core::stringc& name);

} // namespace game
