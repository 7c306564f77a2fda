#pragma once
// The names the gameplay screen's HUD and build menu look up in the
// content beyond the children the screen binds: the states they play, the
// nodes they find by name, the dictionary texts they fill, the build
// menu's fixed tables, its pictures, templates and markers. The content
// tests check each against the real content.

namespace game {
namespace GamePlayHudContent {

// States set on "GameMenu" for the delivery bars.
inline const char* const MaterialsProgressAppear = "MaterialsProgressAppear";
inline const char* const MaterialsProgressDisappear = "MaterialsProgressDisappear";
inline const char* const WorkersProgressAppear = "WorkersProgressAppear";
inline const char* const WorkersProgressDisappear = "WorkersProgressDisappear";

// The level page's rating stars.
inline const char* const StarFull = "Full";
inline const char* const StarEmpty = "Empty";

// The goals' plate under "GameMenu", the room of its small look, and the
// plate's two looks.
inline const char* const UpperPanelBg = "UpperPanelBg";
inline const char* const UpperGoalsPanelBg = "UpperGoalsPanelBg";
inline const char* const BgGoalsBig = "BgGoalsBig";
inline const char* const BgGoalsSmall = "BgGoalsSmall";

// The texts of the level page ("Tab9") and the dictionary texts they show,
// in the same order.
inline const char* const LevelPageTexts[] = {"LevelText",  "MoneyText",          "IncomeText",
                                             "GuestsText", "PossibleIncomeText", "PossibleGuestsText"};
inline const char* const LevelPageTags[] = {"GamePlay_LEVEL",  "GamePlay_MONEY",           "GamePlay_INCOME",
                                            "GamePlay_GUESTS", "GamePlay_POSSIBLE_INCOME", "GamePlay_POSSIBLE_GUESTS"};
inline const char* const GuestsSign = "GuestsSign";
inline const char* const MoneyDollar = "MoneyDollar";

// The build menu's tables, in list order.
inline const char* const HotelKinds[] = {"Camping1",       "Hostel1",  "GuestHouse1",
                                         "BusinessHotel1", "HotelN51", "HotelN61"};
inline const char* const JoyKinds[] = {"SteakHouse1", "WeddingChapel1", "Casino1"};
inline const char* const DecorKinds[] = {"Fountain1", "NeonStatue1", "RollerCoaster1", "AlleyOfStars1"};
inline const char* const FactoryKinds[] = {"TruckStation", "REAgency", "PRAgency"};

// Shown on the list item of a kind the level does not allow yet.
inline const wchar_t* const LockPicture = L"scenes/images/GameMenu/Buttons/Button_Lock.png";

// Direct children of the empty-plot page ("Tab11"), in the order of the
// tables above: hotels, joys, decors, factories.
inline const char* const CategoryButtons[] = {"HotelsButton", "JoysButton", "DecorsButton", "FactoriesButton"};
inline const char* const SellButton = "SellButton";
inline const char* const BuildingInfoNode = "BuildingInfoNode";
inline const char* const SellTemplate = "Game_SellButton";
inline const char* const UnSellTemplate = "Game_UnSellButton";

// The new-item marker's states on a button.
inline const char* const MarkerFirstShow = "FirstShow";
inline const char* const MarkerHidden = "Hidden";
inline const char* const MarkerHide = "Hide";

} // namespace GamePlayHudContent
} // namespace game
