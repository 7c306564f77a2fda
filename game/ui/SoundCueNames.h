#pragma once
// The names of the game's sound cues, as name ids shared by every game
// source file: the cues themselves (files, groups, volumes, looping) are
// defined in "sounds/SoundPack.xml" and registered with the sound manager by
// the loading screen; the code plays and stops them by these names
// (SoundManager::playCue, SoundManager::stopCue), so a cue is named the same
// way everywhere. Scene files may name cues of their own for sound nodes.
//
// Each id is interned during static initialisation; the numbers depend on
// the order of interning and nothing relies on them.

#include "engine/core/NameId.h"

namespace game {
namespace SoundCues {

inline const engine::NameId ObjectivesWindow("ObjectivesWindow");
inline const engine::NameId AchievementUnlocked("AchievementUnlocked");
inline const engine::NameId TutorialWindow("TutorialWindow");
inline const engine::NameId ButtonMissed("ButtonMissed");
inline const engine::NameId ButtonClick("ButtonClick");
inline const engine::NameId ButtonOver("ButtonOver");
inline const engine::NameId ObjFound("ObjFound");
inline const engine::NameId HOHint("HOHint");
inline const engine::NameId ComicsMusic("ComicsMusic");
inline const engine::NameId MiniGamesMusic("MiniGamesMusic");
inline const engine::NameId MenuMusic("MenuMusic");
inline const engine::NameId MainMenuAmbient("MainMenuAmbient");
inline const engine::NameId MainMenuCarOut("MainMenuCarOut");
inline const engine::NameId MainMenuCarTo("MainMenuCarTo");
inline const engine::NameId Bus("Bus");
inline const engine::NameId Helicopter("Helicopter");
inline const engine::NameId Building("Building");
inline const engine::NameId Upgrading("Upgrading");
inline const engine::NameId Destroying("Destroying");
inline const engine::NameId CleaningDecoration("CleaningDecoration");
inline const engine::NameId Sold("Sold");
inline const engine::NameId Bought("Bought");
inline const engine::NameId FeatureCommercial("FeatureCommercial");
inline const engine::NameId FeatureFactory("FeatureFactory");
inline const engine::NameId FeatureREAgency("FeatureREAgency");
inline const engine::NameId FeaturePRAgency("FeaturePRAgency");
inline const engine::NameId TimedActionEnd("TimedActionEnd");
inline const engine::NameId AlmostEnd("AlmostEnd");
inline const engine::NameId TimeOver("TimeOver");
inline const engine::NameId LevelCompleted("LevelCompleted");
inline const engine::NameId Income("Income");
inline const engine::NameId MaterialsDelivered("MaterialsDelivered");
inline const engine::NameId WorkersTrained("WorkersTrained");
inline const engine::NameId Broken("Broken");
inline const engine::NameId Dirty("Dirty");
inline const engine::NameId MoneyLetter("MoneyLetter");
inline const engine::NameId GameCar("GameCar");
inline const engine::NameId ForSale("ForSale");
inline const engine::NameId BuyRequest("BuyRequest");
inline const engine::NameId SoundVolumeChange("SoundVolumeChange");
inline const engine::NameId HQPartBuy("HQPartBuy");

} // namespace SoundCues
} // namespace game
