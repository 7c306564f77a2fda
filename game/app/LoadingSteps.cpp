/*
 * Holds the step lists of the loading screen as constant arrays and picks one by mode, handing it
 * out as a pointer and a count. The arrays last as long as the program, so a chosen table stays
 * valid without an owner. The order of rows is the order of loading: pictures come before the
 * collections and scenes that show them, and the step that opens or starts the next screen stands
 * last. The path helpers at the end derive file names from a level index or a comic's scene path.
 */
#include "game/app/LoadingSteps.h"

namespace game {

namespace {

using S = ELoadingStep;

// Class registration leads, since scenes read later name those classes. The row of weight 0 takes
// a place in the order but does not move the progress bar.
const LoadingStep FirstStartTable[] = {
    {S::RegisterGameClasses, 10}, {S::LoadSoundPack, 20},     {S::DoNothing, 0},
    {S::LoadComicsConfiguration, 5}, {S::LoadCommonAtlas, 10}, {S::LoadMainMenuAtlas, 20},
    {S::LoadCollections, 30},     {S::OpenMainMenu, 10},
};

const LoadingStep MainMenuTable[] = {
    {S::LoadMainMenuAtlas, 20},
    {S::LoadCollections, 30},
    {S::OpenMainMenu, 10},
};

const LoadingStep MapTable[] = {
    {S::LoadGameConfigurations, 10}, {S::LoadMapMenuAtlas, 50}, {S::LoadShopMenuAtlas, 30},
    {S::LoadGameMenuAtlas, 30},      {S::LoadHQAtlas, 20},      {S::LoadCollections, 30},
    {S::OpenMap, 10},
};

const LoadingStep LevelTable[] = {
    {S::LoadBuildingsAtlas, 30},     {S::LoadEnvironmentAtlases, 30}, {S::LoadGameMenuAtlas, 30},
    {S::LoadObjMenuAtlas, 10},       {S::LoadLevelAtlas, 10},         {S::LoadGamePlayAtlases, 20},
    {S::LoadGameConfigurations, 10}, {S::LoadLevelCollections, 30},   {S::LoadCollections, 30},
    {S::LoadLevelScene, 30},         {S::LoadGamePlayScene, 20},      {S::StartLevel, 10},
};

// A restart leaves out the atlas and collection steps of LevelTable and reads the configurations
// and both scenes again.
const LoadingStep ShortLevelTable[] = {
    {S::LoadGameConfigurations, 10},
    {S::LoadLevelScene, 30},
    {S::LoadGamePlayScene, 20},
    {S::StartLevel, 10},
};

const LoadingStep HeadquartersTable[] = {
    {S::LoadHQAtlas, 30},
    {S::LoadCollections, 20},
    {S::OpenHeadquarters, 10},
};

const LoadingStep ComicsTable[] = {
    {S::LoadComicsAtlas, 50},
    {S::LoadTargetScene, 30},
    {S::OpenTargetScene, 20},
};

const LoadingStep SceneTable[] = {
    {S::LoadTargetScene, 30},
    {S::OpenTargetScene, 30},
};

// N is deduced from the array, so the count follows when a row is added or removed.
template <u32 N>
LoadingTable tableOf(const LoadingStep (&steps)[N])
{
    LoadingTable table;
    table.steps = steps;
    table.count = N;
    return table;
}

// Files are numbered from 1 and indexes from 0: index 0 gives "1".
core::stringw levelNumber(s32 levelIndex)
{
    return core::stringw(levelIndex + 1);
}

} // namespace

// A table that was not chosen has no steps and gives 0, which matters to a caller that divides by
// the total.
f32 LoadingTable::getTotalWeight() const
{
    f32 total = 0.f;
    for (u32 i = 0; i < count; ++i)
        total += steps[i].weight;
    return total;
}

bool isCheapStep(ELoadingStep step)
{
    switch (step) {
    case S::RegisterGameClasses:
    case S::LoadSoundPack:
    case S::DoNothing:
    case S::LoadComicsConfiguration:
    case S::LoadCollections:
    case S::LoadGameConfigurations:
        return true;
    // A new step counts as costly until it is listed above, so it ends a run of cheap steps and
    // gets its frame.
    default:
        return false;
    }
}

bool chooseLoadingTable(s32 mode, bool forward, bool& firstStart, LoadingTable& table)
{
    switch (mode) {
    case ELM_MAIN_MENU:
        table = firstStart ? tableOf(FirstStartTable) : tableOf(MainMenuTable);
        // Cleared after the choice above has read it. Other modes leave the flag alone, so a later
        // first visit to the main menu still gets the long table.
        firstStart = false;
        return true;
    case ELM_MAP:
        table = tableOf(MapTable);
        return true;
    case ELM_LEVEL:
        table = forward ? tableOf(LevelTable) : tableOf(ShortLevelTable);
        return true;
    case ELM_HEADQUARTERS:
        table = tableOf(HeadquartersTable);
        return true;
    case ELM_COMICS:
        table = tableOf(ComicsTable);
        return true;
    case ELM_SCENE:
        table = tableOf(SceneTable);
        return true;
    default:
        return false;
    }
}

core::stringw getLevelFolder(s32 levelIndex)
{
    return core::stringw(L"levels/level") + levelNumber(levelIndex) + L"/";
}

core::stringw getLevelAtlas(s32 levelIndex)
{
    return core::stringw(L"atlases/Level") + levelNumber(levelIndex) + L".xml";
}

core::stringw getComicsAtlas(const core::stringw& scenePath)
{
    const s32 slash = scenePath.findLast(L'/');
    // The position is signed, so this test also turns away a negative result for a path without a
    // slash, before it is used as an index.
    if (slash <= 5)
        return core::stringw();
    // Walks back from the slash over the digits before it: in "episode12/Comics.vscn" the slash is
    // at 9 and first stops at 7, which leaves "12". Testing first > 0 before the character keeps
    // the index from going below 0.
    s32 first = slash;
    while (first > 0 && scenePath[first - 1] >= L'0' && scenePath[first - 1] <= L'9')
        --first;
    // No digit stands right before the slash, as in "episode/Comics.vscn".
    if (first == slash)
        return core::stringw();
    return core::stringw(L"atlases/Comics") + scenePath.subString(first, slash - first) + L".xml";
}

// The size is also part of the declaration in the header, so a new atlas changes the number in
// both places.
const wchar_t* const MainCollectionAtlases[11] = {
    L"atlases/Tutorial.xml",     L"atlases/LevelInterface.xml", L"atlases/GamePlay.xml",
    L"atlases/GamePlayHud.xml",  L"atlases/GamePlayInfo.xml",   L"atlases/GamePlayPanels.xml",
    L"atlases/GamePlayCommands.xml", L"atlases/Map.xml",        L"atlases/Headquarters.xml",
    L"atlases/Shop.xml",         L"atlases/MainMenuTraffic.xml",
};

} // namespace game
