#pragma once
// The scene files of the game's screens, dialogs and template collections,
// as the game's content holds them (paths within the content folders). A
// screen opens another by these names, so each file is named once.

namespace game {
namespace SceneFiles {

inline constexpr const wchar_t* Logos = L"scenes/LogosScene.vscn";
inline constexpr const wchar_t* Intro = L"scenes/IntroScene.vscn";
inline constexpr const wchar_t* MainMenu = L"scenes/MainMenuScene.vscn";
inline constexpr const wchar_t* Map = L"scenes/MapNewScene.vscn";
inline constexpr const wchar_t* Headquarters = L"scenes/HeadquartersScene.vscn";
inline constexpr const wchar_t* GamePlay = L"scenes/GamePlayScene.vscn";
inline constexpr const wchar_t* Options = L"scenes/OptionsScene.vscn";
inline constexpr const wchar_t* Help = L"scenes/HelpScene.vscn";
inline constexpr const wchar_t* Credits = L"scenes/CreditsScene.vscn";
inline constexpr const wchar_t* Achievements = L"scenes/AchievementsScene.vscn";
inline constexpr const wchar_t* SelectPlayer = L"scenes/SelectPlayerScene.vscn";
inline constexpr const wchar_t* SelectPlayerInputName = L"scenes/SelectPlayerInputNameScene.vscn";
inline constexpr const wchar_t* QuitConfirmation = L"scenes/QuitConfirmationScene.vscn";
inline constexpr const wchar_t* WindowModeWarning = L"scenes/WindowModeWarningScene.vscn";
// The windows the gameplay screen opens over the running level (its
// commands and its level end).
inline constexpr const wchar_t* InGameMenu = L"scenes/InGameMenuScene.vscn";
inline constexpr const wchar_t* LevelObjectives = L"scenes/LevelObjectivesScene.vscn";
inline constexpr const wchar_t* LevelCompleted = L"scenes/LevelCompletedScene.vscn";
inline constexpr const wchar_t* AchievementUnlocked = L"scenes/AchievementUnlockedScene.vscn";
// The template collections of the front end and of every level.
inline constexpr const wchar_t* Templates = L"scenes/TemplateCollection.vscn";
inline constexpr const wchar_t* LevelTemplates = L"levels/common/TemplateCollection.vscn";

} // namespace SceneFiles
} // namespace game
