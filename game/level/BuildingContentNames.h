#pragma once
// Every name the building place looks up in content: templates of the
// level's template collection, children of a building's template, states
// it plays, pictures, sound cues and dictionary texts. A missing one only
// switches its part off (the building skips what it does not find), so the
// content check runs over these very lists.

#include "engine/core/NameId.h"

namespace game {
namespace BuildingContent {

// ---- templates of the level's template collection ----------------------------
inline const engine::NameId RepairIcon("RepairIcon");
inline const engine::NameId DirtyIcon("DirtyIcon");
inline const engine::NameId MoneyLetter("MoneyLetter");
inline const engine::NameId MoneyLetterUp("MoneyLetterUp");
inline const engine::NameId LevelUpEffect("LevelUpEffect");
inline const engine::NameId ServeArea("ServeArea");
inline const engine::NameId ShieldScene("ShieldScene");

// ---- children of a building's template ----------------------------------------
inline const engine::NameId StarIcons("StarIcons");
inline const engine::NameId SmileIcon("SmileIcon");
inline const engine::NameId IncomeBonusText("IncomeBonusText");
inline const engine::NameId FeatureText("FeatureText");
inline const engine::NameId ForSaleNode("ForSaleNode");
inline const engine::NameId Progress("Progress");
inline const engine::NameId PriceText("PriceText");
inline const engine::NameId SaleDiscount("SaleDiscount");
inline const engine::NameId PhoneIcon("PhoneIcon");
inline const engine::NameId Selector("Selector");
inline const engine::NameId WorkersText("WorkersText");
inline const engine::NameId RatingText("RatingText");
inline const engine::NameId Feature1Icon("Feature1Icon");
inline const engine::NameId Feature2Icon("Feature2Icon");
inline const engine::NameId MoneyBurst("MoneyBurst");
inline const engine::NameId FakeRect("FakeRect");
inline const engine::NameId FeatureNode("FeatureNode");
inline const engine::NameId Smoke("Smoke");
// Children of a money letter.
inline const engine::NameId Text("Text");

// ---- states ---------------------------------------------------------------------
// On the building: "Setting" + the level's SettingIndex, then "Done".
inline const char* const SettingPrefix = "Setting";
inline const engine::NameId Done("Done");
inline const engine::NameId Owned("Owned");
inline const engine::NameId NotOwned("NotOwned");
// "Feature" + (index + 1), and with "Stop" appended when it ends; the
// feature's FeatureName, and FeatureName + "Stop".
inline const char* const FeaturePrefix = "Feature";
inline const char* const StopSuffix = "Stop";
// Of "StarIcons": "Level0".."Level3", "LevelUp0".."LevelUp3".
inline const char* const LevelPrefix = "Level";
inline const char* const LevelUpPrefix = "LevelUp";
// Of "SmileIcon".
inline const engine::NameId Normal("Normal");
inline const engine::NameId Highlight("Highlight");
inline const engine::NameId NegativeIncome("NegativeIncome");
inline const engine::NameId IncomeUpgrade("IncomeUpgrade");
// Of "FeatureText", with "Upgrade" appended after a purchase.
inline const engine::NameId Income("Income");
inline const engine::NameId Rating("Rating");
inline const engine::NameId Guests("Guests");
inline const char* const UpgradeSuffix = "Upgrade";
// Of "RatingText".
inline const engine::NameId RatingUpgrade("RatingUpgrade");
// Of "ForSaleNode".
inline const engine::NameId Show("Show");
inline const engine::NameId Hide("Hide");
inline const engine::NameId Lose("Lose");
inline const engine::NameId Win("Win");
// Of "SaleDiscount".
inline const engine::NameId BuildingPriceBonus("BuildingPriceBonus");
inline const engine::NameId BuyPriceDiscount("BuyPriceDiscount");
// Of "PhoneIcon" and the feature icons.
inline const engine::NameId Active("Active");
inline const engine::NameId Ready("Ready");
inline const engine::NameId Recharging("Recharging");
// Of a dial's sector.
inline const engine::NameId Alert("Alert");
// Of service icons and letters.
inline const engine::NameId Appear("Appear");
inline const engine::NameId Disappear("Disappear");
inline const engine::NameId DisappearHit("DisappearHit");
// Of the focus node and the serve-area grid.
inline const engine::NameId Blue("Blue");
inline const engine::NameId Green("Green");
inline const engine::NameId Red("Red");
// Of "FeatureNode".
inline const engine::NameId Stop("Stop");

// ---- pictures -----------------------------------------------------------------------
inline const wchar_t* const SmileRed = L"levels/common/Smiles/Red.png";
inline const wchar_t* const SmileBlue = L"levels/common/Smiles/Blue.png";
inline const wchar_t* const SmileGreen = L"levels/common/Smiles/Green.png";

// ---- dictionary texts ------------------------------------------------------------------
inline const char* const MoneyDollar = "MoneyDollar";

// ---- building descriptions the building singles out ---------------------------------------
inline const engine::NameId BuildingPlace("BuildingPlace");
inline const engine::NameId TruckStation("TruckStation");
inline const engine::NameId REAgency("REAgency");
inline const engine::NameId PRAgency("PRAgency");

// ---- the lists the content check walks ------------------------------------------------
inline const char* const TemplateNames[] = {"RepairIcon",    "DirtyIcon", "MoneyLetter", "MoneyLetterUp",
                                            "LevelUpEffect", "ServeArea", "ShieldScene"};
// Looked for in every building's template (a building without one of them
// lacks that badge).
inline const char* const ChildNames[] = {"StarIcons", "SmileIcon",    "IncomeBonusText", "FeatureText", "ForSaleNode",
                                         "PriceText", "SaleDiscount", "PhoneIcon",       "Selector",    "WorkersText",
                                         "RatingText", "Feature1Icon", "Feature2Icon",   "MoneyBurst",  "FakeRect"};
inline const char* const StarStates[] = {"Level0",   "Level1",   "Level2",   "Level3",
                                         "LevelUp0", "LevelUp1", "LevelUp2", "LevelUp3"};
inline const char* const SmileStates[] = {"Normal", "Highlight", "NegativeIncome", "IncomeUpgrade"};
inline const char* const FeatureTextStates[] = {"Income",        "Rating",        "Guests",       "Normal",
                                                "IncomeUpgrade", "RatingUpgrade", "GuestsUpgrade"};
inline const char* const ForSaleStates[] = {"Show", "Hide", "Lose", "Win"};
inline const char* const SaleDiscountStates[] = {"BuildingPriceBonus", "BuyPriceDiscount"};
inline const char* const FeatureIconStates[] = {"Ready", "Active", "Recharging"};
inline const char* const BuildingStates[] = {"Done",        "Owned",      "NotOwned",        "Press",
                                             "Focus",       "KillFocus",  "FocusHover",      "NormalHover",
                                             "FocusKillHover", "NormalKillHover"};
inline const char* const ColourStates[] = {"Blue", "Green", "Red", "Normal"};
inline const wchar_t* const Pictures[] = {SmileRed, SmileBlue, SmileGreen};

} // namespace BuildingContent
} // namespace game
