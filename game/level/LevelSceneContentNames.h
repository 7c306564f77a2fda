#pragma once
// The names the running level looks up in the content: its scene's
// children, the templates it clones and the states it plays on them, and
// the sound cues it plays. The content tests check each against the real
// content.

#include "engine/core/NameId.h"

namespace game {
namespace LevelSceneContent {

// Direct children of the level's scene.
inline const engine::NameId Buildings("Buildings");
inline const engine::NameId CargosNode("CargosNode");
inline const engine::NameId Pedestrians("Pedestrians");

// The instant upgrade's effect and the state it plays.
inline const engine::NameId LevelUpEffect("LevelUpEffect");
inline const engine::NameId Anim("Anim");

// The rain: its tuning and its picture.
inline const char* const RainConfiguration = "levels/common/Effects/Rain.xml";
inline const char* const RainPicture = "particles/Rain.png";
inline const engine::NameId Rain("Rain");

// The states a building place plays when it is resumed idle.
inline const engine::NameId Operable("Operable");
inline const engine::NameId Normal("Normal");

// Cues.
inline const engine::NameId Income("Income");
inline const engine::NameId MaterialsDelivered("MaterialsDelivered");
inline const engine::NameId WorkersTrained("WorkersTrained");
inline const engine::NameId Sold("Sold");
inline const engine::NameId Bought("Bought");
inline const engine::NameId Broken("Broken");
inline const engine::NameId Dirty("Dirty");
inline const engine::NameId MoneyLetter("MoneyLetter");
inline const engine::NameId ObjFound("ObjFound");
inline const engine::NameId DisableBuildingBroken("DisableBuildingBroken");
inline const engine::NameId InstantBuildingUpgrade("InstantBuildingUpgrade");

inline const char* const CueNames[] = {"Income", "MaterialsDelivered", "WorkersTrained", "Sold", "Bought", "Broken",
                                       "Dirty", "MoneyLetter", "ObjFound", "DisableBuildingBroken",
                                       "InstantBuildingUpgrade", "Rain"};

// The dictionary tags of the completion's blocks.
inline const char* const BlockedHintTags[] = {"GamePlay_CompleteBlocked1Hint", "GamePlay_CompleteBlocked2Hint",
                                              "GamePlay_CompleteBlocked3Hint"};

} // namespace LevelSceneContent
} // namespace game
