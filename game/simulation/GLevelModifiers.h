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

// The level's rule block: factors start at 1, sums at 0, switches off
// except canBuildingsBreak.
struct GModifierAccumulator {
    f32 materialDeliveryFactor = 1.f;          // "MaterialDeliveryTimeM", x
    f32 workerDeliveryFactor = 1.f;            // "WorkerDeliveryTimeM", x
    f32 materialPriceFactor = 1.f;             // "MaterialPriceM", x
    f32 workerPriceFactor = 1.f;               // "WorkerPriceM", x
    f32 workersCostReduction = 0.f;            // "WorkersCostA", +
    f32 buildTimeFactor = 1.f;                 // "BuildTimeM", x
    bool canReceiveMoneyLetters = false;       // "CanReceiveMoneyLetters", switch
    bool canBuildingsBreak = true;             // "CanBuildingsBroke", switch
    f32 pyramidIncomeBonus = 0.f;              // "PyramidIncomeBonus", +
    f32 stationIncomeBonus1 = 0.f;             // "StationIncomeBonus1", +
    f32 stationIncomeBonus2 = 0.f;             // "StationIncomeBonus2", +
    f32 aquaParkIncomeBonus = 0.f;             // "AquaParkIncomeBonus", +
    f32 prIncomeBonus = 0.f;                   // "PRIncomeBonus", +
    f32 buyNotForSalePriceBonus = 0.f;         // "BuyNotForSaleBuildingPriceBonus", + (percent)
    f32 buyPriceDiscount = 0.f;                // "BuyBuildingPriceDiscount", + (percent)
    f32 ownedPriceBonus = 0.f;                 // "OwnedBuildingPriceBonus", + (percent)
    bool incomeBonusAffectsSellPrice = false;  // "IsIncomeBonusAffectsOnSellPrice", switch
    bool canInstantSell = false;               // "CanInstantSell", switch
    bool truckStationRemovesPollution = false; // "TruckStationRemovePollution", switch
    f32 rollerCoasterGuestsIncrease = 0.f;     // "RollerCoasterGuestsInc", +
    f32 alleyOfStarsSellPriceIncrease = 0.f;   // "AlleyOfStarsSellPriceInc", +
    bool reAgencyOnTheLevel = false;           // "REAgencyOnTheLevel", switch
    bool casinoOnTheLevel = false;             // "CasinoOnTheLevel", switch (no rule reads it)
    f32 jackpotBonus = 0.f;                    // "JackpotBonus", + (percent)
    f32 weddingPalaceGuestsIncrease = 0.f;     // "WeddingPalaceGuestsInc", +
    f32 ratingIncrease = 0.f;                  // "RatingInc", +
    bool onlyOurHotelsRating = false;          // "OnlyOurHotelsRatingInc", switch
    f32 lowBallChance = 0.f;                   // "REAgencyLowBall", + (percent)
    f32 guestsFactor = 1.f;                    // "GuestsCountM", x
    bool onlyOurHotelsGuests = false;          // "OnlyOurHotelsGeuestsCountM", switch
    s32 killMinusIncomeBonus = 0;              // "KillMinusIncomeBonus", + (truncated)
    f32 dailyIncomeDivider = 1.f;              // "DailyIncomeDivider", x
    s32 additionalDecorationPercent = 0;       // "AdditionalDecorationPercent", + (truncated; no rule reads it)
    f32 commercialIncomeMultiplier = 1.f;      // "CommercialIncomeMultiplier", x (no rule reads it)
    f32 selfIncomeBonus = 0.f;                 // "SelfIncomeBonus", +
    f32 selfGuestsMultiplier = 1.f;            // "SelfGuestsMultiplier", x (no rule reads it)
    s32 bankAccountAddPercent = 0;             // "BankAccountAddPercent", + (truncated)

    // Back to the start values.
    void reset() { *this = GModifierAccumulator(); }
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
