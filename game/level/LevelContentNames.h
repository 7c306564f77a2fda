#pragma once
// Every name the game tasks look up in content: templates of the level's
// template collection, their children and states, sound cues and the
// building states the tasks play. A missing template only switches its
// strand off (the task counts that strand as done), so the content check
// runs over these very lists.

#include "engine/core/NameId.h"

namespace game {
namespace LevelContent {

// ---- templates of the level's template collection ----------------------------
inline const engine::NameId Helicopter("Helicopter");
inline const engine::NameId Bus("Bus");
inline const engine::NameId Bus2("Bus2");
inline const engine::NameId Bus3("Bus3");
inline const engine::NameId Construction("Construction");
inline const engine::NameId ConstructionSelector("ConstructionSelector");
inline const engine::NameId Cargo("Cargo");
inline const engine::NameId ProgressBarOverBuilding("ProgressBarOverBuilding");
inline const engine::NameId LevelStarEffect("LevelStarEffect");
inline const engine::NameId Cloud1("Cloud1");
inline const engine::NameId Cloud2("Cloud2");
inline const engine::NameId Cloud3("Cloud3");

// ---- children ---------------------------------------------------------------------
// Of "Helicopter" (descendants).
inline const engine::NameId CargoShadow("CargoShadow");
// Of a "MovingTo"/"MovingFrom" state of "Helicopter": the two-key move.
inline const engine::NameId Mover("Mover");
// Of "Construction".
inline const engine::NameId ProgressBar("ProgressBar");
// Of a building's template node.
inline const engine::NameId Selector("Selector");
inline const engine::NameId WorkersText("WorkersText");
inline const engine::NameId SmileIcon("SmileIcon");
inline const engine::NameId FeatureText("FeatureText");

// ---- states ---------------------------------------------------------------------
inline const engine::NameId MovingTo("MovingTo");
inline const engine::NameId MovingFrom("MovingFrom");
// Helicopter directions, each also with these suffixes.
inline const char* const Directions[] = {"RightUp", "RightDown", "LeftUp", "LeftDown"};
inline const char* const BeforeUnloading = "_BeforeUnloading";
inline const char* const Unloading = "_Unloading";
inline const char* const AfterUnloading = "_AfterUnloading";
// Of "Construction".
inline const engine::NameId PreBuild1("PreBuild1");
inline const engine::NameId PreBuild2("PreBuild2");
inline const engine::NameId PreBuild3("PreBuild3");
inline const engine::NameId Build("Build");
inline const engine::NameId Working("Working");
inline const engine::NameId PostBuild1("PostBuild1");
inline const engine::NameId PostBuild2("PostBuild2");
inline const engine::NameId PostBuild3("PostBuild3");
inline const engine::NameId End("End");
// Of "ConstructionSelector" and the building.
inline const engine::NameId Focus("Focus");
inline const engine::NameId Normal("Normal");
// Of "LevelStarEffect".
inline const engine::NameId Activate("Activate");
// Of the building.
inline const engine::NameId Done("Done");
inline const engine::NameId AfterBuild("AfterBuild");
inline const engine::NameId Destroy("Destroy");
inline const engine::NameId Restoring("Restoring");
inline const engine::NameId CancelRestoring("CancelRestoring");
// "DestroySetting" / "DoneSetting" + the level's SettingIndex.
inline const char* const DestroySettingPrefix = "DestroySetting";
inline const char* const DoneSettingPrefix = "DoneSetting";
// The empty place's template.
inline const engine::NameId BuildingPlace("BuildingPlace");

// ---- sound cues -------------------------------------------------------------------
inline const engine::NameId HelicopterCue("Helicopter");
inline const engine::NameId BusCue("Bus");
inline const engine::NameId DestroyingCue("Destroying");

// ---- the lists the content check walks ------------------------------------------------
inline const char* const TemplateNames[] = {"Helicopter", "Bus",      "Bus2",   "Bus3",
                                            "Construction", "ConstructionSelector", "Cargo",
                                            "ProgressBarOverBuilding", "LevelStarEffect", "Cloud1",
                                            "Cloud2",     "Cloud3"};
// Templates that must be path movers.
inline const char* const MoverTemplateNames[] = {"Helicopter", "Bus", "Bus2", "Bus3", "Cloud1", "Cloud2", "Cloud3"};
inline const char* const ConstructionStates[] = {"PreBuild1",  "PreBuild2",  "PreBuild3",  "Build", "Working",
                                                 "PostBuild1", "PostBuild2", "PostBuild3", "End"};
inline const char* const BusStates[] = {"MovingTo", "MovingFrom"};
inline const char* const CueNames[] = {"Helicopter", "Bus", "Destroying"};

} // namespace LevelContent
} // namespace game
