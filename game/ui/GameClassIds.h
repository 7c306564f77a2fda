#pragma once
// The type ids of the game's reflected classes. Every game class answers
// its id through getTypeId and accepts its own id, each ancestor's id and 0
// in isKindOf; game code tests kinds with these ids (a scene asks whether
// the scene below it is the gameplay screen, a mover whether an ancestor is
// the main menu). The engine's own ids are below 100 (ENodeTypeId).

#include "game/simulation/GameTypes.h"

namespace game {

enum EGameClassId : u32 {
    GCI_BASE_SCENE = 2000,
    GCI_DEBUG_STATS_SCENE = 2001,
    GCI_LOGOS_SCENE = 2002,
    GCI_INTRO_SCENE = 2003,
    GCI_MAIN_MENU_SCENE = 2004,
    GCI_MAIN_MENU_PEDESTRIAN = 2005,
    GCI_MAIN_MENU_CAR = 2006,
    GCI_MAIN_MENU_CLOUD = 2007,
    GCI_MAIN_MENU_BIKE = 2008,
    GCI_SELECT_PLAYER_SCENE = 2009,
    GCI_SELECT_PLAYER_INPUT_NAME_SCENE = 2010,
    GCI_OPTIONS_SCENE = 2011,
    GCI_ACHIEVEMENTS_SCENE = 2014,
    GCI_CREDITS_SCENE = 2015,
    GCI_HELP_SCENE = 2016,
    GCI_MAP_SCENE = 2017,
    GCI_HEADQUARTERS_SCENE = 2018,
    GCI_SHOP_SCENE = 2019,
    GCI_GAME_PLAY_SCENE = 2022,
    GCI_LEVEL_OBJECTIVES_SCENE = 2023,
    GCI_ACHIEVEMENT_UNLOCKED_SCENE = 2024,
    GCI_LEVEL_COMPLETED_SCENE = 2025,
    GCI_IN_GAME_MENU_SCENE = 2027,
    GCI_QUIT_CONFIRMATION_SCENE = 2028,
    GCI_WINDOW_MODE_WARNING_SCENE = 2029,
    GCI_COMICS_SCENE = 2030,
    GCI_RECTANGLE_NODE = 2037,
    GCI_GAME_LEVEL_SCENE = 2040,
    GCI_BUILDING_NODE = 2041,
    GCI_PATH_MOVABLE_NODE = 2042,
    GCI_SHIELD_STAR_NODE = 2090,
    GCI_SHIELD_EFFECT_NODE = 2091,
    GCI_GAME_SHIELD_EFFECT = 2092,
    GCI_SELECT_GRID_NODE = 2093,
    GCI_SELF_DESTRUCT_NODE = 2094,
};

} // namespace game
