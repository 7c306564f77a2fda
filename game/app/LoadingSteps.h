#pragma once
// The loading screen's tables: for each way of changing screens, the steps
// that load what the next screen needs, in order, each with the weight by
// which it grows the progress bar. Each update of the loading screen runs
// the cheap steps in a row and the step after them (one that uploads
// pictures or opens a screen), so that a frame is drawn after each step
// that takes long, without a frame after each that takes next to nothing.
//
//   mode                      table (total weight)
//   0 main menu               first start (105) the first time, then main menu (60)
//   1 map                     map (180)
//   2 level                   level (240) entered forwards, short level (70) when
//                             the player comes back to the loading screen (a restart)
//   3 headquarters            headquarters (60)
//   4 a comic by its file     comics (100)
//   5 a scene by its file     scene (60), opened over the current scene
//
// Also the names the steps load by: a level's folder and atlas from the
// player's level index, and a comic's atlas from its scene file.

#include "game/ui/GGameContext.h"

namespace game {

enum class ELoadingStep : u32 {
    RegisterGameClasses,
    LoadSoundPack,
    DoNothing,
    LoadComicsConfiguration,
    LoadCommonAtlas,
    LoadMainMenuAtlas,
    LoadCollections,
    OpenMainMenu,
    LoadGameConfigurations,
    LoadMapMenuAtlas,
    LoadShopMenuAtlas,
    LoadGameMenuAtlas,
    LoadHQAtlas,
    OpenMap,
    LoadBuildingsAtlas,
    LoadEnvironmentAtlases,
    LoadObjMenuAtlas,
    LoadLevelAtlas,
    LoadGamePlayAtlases,
    LoadLevelCollections,
    LoadLevelScene,
    LoadGamePlayScene,
    StartLevel,
    OpenHeadquarters,
    LoadComicsAtlas,
    LoadTargetScene,
    OpenTargetScene,
    Count
};

struct LoadingStep {
    ELoadingStep step;
    f32 weight;
};

struct LoadingTable {
    const LoadingStep* steps = nullptr;
    u32 count = 0;

    f32 getTotalWeight() const;
};

// A step that loads no pictures and opens no screen: configurations, the
// classes, the sound pack, the template and particle collections.
bool isCheapStep(ELoadingStep step);

// The table of a mode; false, leaving table as it was, for an unknown
// mode. forward: the loading screen was entered by a forward switch.
// firstStart is cleared when mode 0 takes the first-start table.
bool chooseLoadingTable(s32 mode, bool forward, bool& firstStart, LoadingTable& table);

// "levels/level<n + 1>/" and "atlases/Level<n + 1>.xml" of a level index.
core::stringw getLevelFolder(s32 levelIndex);
core::stringw getLevelAtlas(s32 levelIndex);
// "atlases/Comics<episode>.xml" for a comic's scene file, the episode being
// the number that ends the folder holding it (".../episode12/Comics.vscn"
// gives atlases/Comics12.xml); empty when the path names no episode.
core::stringw getComicsAtlas(const core::stringw& scenePath);

// The atlases whose pictures the main template collection's templates show
// (the tutorial's window, the gameplay screen's buttons, lists and
// tooltips, the map's and the headquarters' markers, the main menu's street
// movers): the collection is read once, so they are loaded, and held for
// the run, before it.
extern const wchar_t* const MainCollectionAtlases[11];

} // namespace game
