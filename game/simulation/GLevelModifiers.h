#pragma once
// Level modifiers: the one mechanism for rules that change during play. A
// bought upgrade, a working building and a running active feature each
// carry a list of modifiers (GLevelModifiers); every modifier multiplies,
// adds to or switches one field of the level's rule block
// (GModifierAccumulator, held by the level's GLevelConfiguration). The
// level rebuilds the block from scratch on every recomputation: reset, then
// the upgrades' lists, then the lists of the working buildings and of their
// running features, in that order.
//
// Multiplying and adding f32 fields gives the same result in any order; a
// switch is decided by the last modifier that sets it, and the three
// integer fields are truncated toward zero after each addition, so they too
// can depend on the order.
//
// Lists are counted; a catalogue record and every copy of a building
// description share one list. A modifier's value is its "Value" attribute
// (0 when missing: a multiply kind then zeroes its factor and a switch
// turns off).

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

namespace engine {
class XmlReader;
}

namespace game {

class GLevelConfiguration;

// The level's rule block. Start values are those of reset().
struct GModifierAccumulator {
    f32 materialDeliveryFactor;        // "MaterialDeliveryTimeM", x
    f32 workerDeliveryFactor;          // "WorkerDeliveryTimeM", x
    f32 materialPriceFactor;           // "MaterialPriceM", x
    f32 workerPriceFactor;             // "WorkerPriceM", x
    f32 workersCostReduction;          // "WorkersCostA", +
    f32 buildTimeFactor;               // "BuildTimeM", x
    bool canReceiveMoneyLetters;       // "CanReceiveMoneyLetters", switch
    bool canBuildingsBreak;            // "CanBuildingsBroke", switch
    f32 pyramidIncomeBonus;            // "PyramidIncomeBonus", +
    f32 stationIncomeBonus1;           // "StationIncomeBonus1", +
    f32 stationIncomeBonus2;           // "StationIncomeBonus2", +
    f32 aquaParkIncomeBonus;           // "AquaParkIncomeBonus", +
    f32 prIncomeBonus;                 // "PRIncomeBonus", +
    f32 buyNotForSalePriceBonus;       // "BuyNotForSaleBuildingPriceBonus", + (percent)
    f32 buyPriceDiscount;              // "BuyBuildingPriceDiscount", + (percent)
    f32 ownedPriceBonus;               // "OwnedBuildingPriceBonus", + (percent)
    bool incomeBonusAffectsSellPrice;  // "IsIncomeBonusAffectsOnSellPrice", switch
    bool canInstantSell;               // "CanInstantSell", switch
    bool truckStationRemovesPollution; // "TruckStationRemovePollution", switch
    f32 rollerCoasterGuestsIncrease;   // "RollerCoasterGuestsInc", +
    f32 alleyOfStarsSellPriceIncrease; // "AlleyOfStarsSellPriceInc", +
    bool reAgencyOnTheLevel;           // "REAgencyOnTheLevel", switch
    bool casinoOnTheLevel;             // "CasinoOnTheLevel", switch (no rule reads it)
    f32 jackpotBonus;                  // "JackpotBonus", + (percent)
    f32 weddingPalaceGuestsIncrease;   // "WeddingPalaceGuestsInc", +
    f32 ratingIncrease;                // "RatingInc", +
    bool onlyOurHotelsRating;          // "OnlyOurHotelsRatingInc", switch
    f32 lowBallChance;                 // "REAgencyLowBall", + (percent)
    f32 guestsFactor;                  // "GuestsCountM", x
    bool onlyOurHotelsGuests;          // "OnlyOurHotelsGeuestsCountM", switch
    s32 killMinusIncomeBonus;          // "KillMinusIncomeBonus", + (truncated)
    f32 dailyIncomeDivider;            // "DailyIncomeDivider", x
    s32 additionalDecorationPercent;   // "AdditionalDecorationPercent", + (truncated; no rule reads it)
    f32 commercialIncomeMultiplier;    // "CommercialIncomeMultiplier", x (no rule reads it)
    f32 selfIncomeBonus;               // "SelfIncomeBonus", +
    f32 selfGuestsMultiplier;          // "SelfGuestsMultiplier", x (no rule reads it)
    s32 bankAccountAddPercent;         // "BankAccountAddPercent", + (truncated)

    GModifierAccumulator() { reset(); }
    // Factors 1, sums 0, switches off except canBuildingsBreak.
    void reset();
};

// One modifier: a value and the field it changes. One class per kind.
class GLevelModifier : public ReferenceCounted {
public:
    // Changes the modifier's field of the configuration's rule block.
    virtual void apply(GLevelConfiguration& configuration) const = 0;
    // Sets the value from the current element's "Value" attribute (0 when
    // missing).
    virtual void read(XmlReader* reader);

    f32 getValue() const { return value; }
    void setValue(f32 newValue) { value = newValue; }

protected:
    GLevelModifier() = default;

    f32 value = 0.f;
};

// A new modifier (count 1, value 0) of the kind named exactly so
// (case-sensitive), or null for any other text.
GLevelModifier* createLevelModifier(const core::stringc& type);
// The 37 kind names, in the order of the rule block's fields.
const core::array<core::stringc>& getLevelModifierKinds();

// An ordered list of modifiers, in file order.
class GLevelModifiers : public ReferenceCounted {
public:
    // The reader stands on an opening <LevelModifiers>: drops the modifiers
    // held, then appends one per <Modifier> of a known "Type" up to the
    // closing </LevelModifiers> (a self-closing list is complete and empty).
    // Unknown types and other elements are skipped. False when the document
    // ended first.
    bool load(XmlReader* reader);
    // Applies every modifier in list order.
    void applyAll(GLevelConfiguration& configuration) const;

    u32 getCount() const { return modifiers.size(); }
    const GLevelModifier* get(u32 index) const { return modifiers[index].get(); }
    // Takes over the caller's reference.
    void append(GLevelModifier* modifier) { modifiers.push_back(RefPtr<GLevelModifier>(modifier)); }
    void clear() { modifiers.clear(); }

private:
    core::array<RefPtr<GLevelModifier>> modifiers;
};

} // namespace game
