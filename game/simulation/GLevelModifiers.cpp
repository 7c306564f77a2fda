/*
 * Turns the Modifier elements of a list into objects that each change one field of the level's
 * rule block. A pointer to member, fixed as a template argument, ties a class to its field, and
 * the kKinds table pairs each type name with such a class. GLevelModifiers::load finds the class
 * by name, lets the new object read its value and stores it; applyAll later runs the list over the
 * block. Modifiers build on the values they find there, so the block has to be reset before the
 * first list is applied.
 */
#include "game/simulation/GLevelModifiers.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Unicode.h"

namespace game {

void GLevelModifier::read(XmlReader* reader) { value = reader->getAttributeValueAsFloat(L"Value", 0.f); }

namespace {

using A = GModifierAccumulator;

// Factors compound: from the start value 1, two modifiers of 0.8 and 0.5 leave 0.4. A single 0
// keeps the field at 0 for all later finite factors.
template <f32 A::*Field>
class GMultiplyModifier : public GLevelModifier {
public:
    void apply(GLevelConfiguration& configuration) const override
    {
        A& block = configuration.getModifiers();
        block.*Field = block.*Field * value;
    }
};

template <f32 A::*Field>
class GAddModifier : public GLevelModifier {
public:
    void apply(GLevelConfiguration& configuration) const override
    {
        A& block = configuration.getModifiers();
        block.*Field = block.*Field + value;
    }
};

// Integer fields keep whole numbers: the sum is truncated toward zero
// (3 + 0.9 stays 3, 3 - 0.5 gives 2).
template <s32 A::*Field>
class GAddIntModifier : public GLevelModifier {
public:
    // The sum is formed in f64 because f32 cannot hold every s32 above 2^24; 16777217 would
    // already be rounded. Each modifier truncates on its own, so order counts: from 0, adding 1.5
    // and then -0.5 gives 1 and then 0, while -0.5 first gives 0 and then 1.
    void apply(GLevelConfiguration& configuration) const override
    {
        A& block = configuration.getModifiers();
        block.*Field = truncateToS32(static_cast<f64>(block.*Field) + static_cast<f64>(value));
    }
};

// On for a value above 0; 0, negative values and NaN switch off.
template <bool A::*Field>
class GSwitchModifier : public GLevelModifier {
public:
    // The field is assigned, not combined with its old value, so a later modifier of 0 turns off
    // what an earlier one turned on.
    void apply(GLevelConfiguration& configuration) const override { configuration.getModifiers().*Field = value > 0.f; }
};

// The names are matched against the "Type" attribute, so changing a spelling here makes existing
// files lose that modifier silently. A field of the wrong type does not compile, but multiply and
// add both accept any f32 field: pick multiply for fields that start at 1 and add for those that
// start at 0.
const GKindEntry<GLevelModifier> kKinds[] = {
    {"MaterialDeliveryTimeM", &makeKind<GLevelModifier, GMultiplyModifier<&A::materialDeliveryFactor>>},
    {"WorkerDeliveryTimeM", &makeKind<GLevelModifier, GMultiplyModifier<&A::workerDeliveryFactor>>},
    {"MaterialPriceM", &makeKind<GLevelModifier, GMultiplyModifier<&A::materialPriceFactor>>},
    {"WorkerPriceM", &makeKind<GLevelModifier, GMultiplyModifier<&A::workerPriceFactor>>},
    {"WorkersCostA", &makeKind<GLevelModifier, GAddModifier<&A::workersCostReduction>>},
    {"BuildTimeM", &makeKind<GLevelModifier, GMultiplyModifier<&A::buildTimeFactor>>},
    {"CanReceiveMoneyLetters", &makeKind<GLevelModifier, GSwitchModifier<&A::canReceiveMoneyLetters>>},
    {"CanBuildingsBroke", &makeKind<GLevelModifier, GSwitchModifier<&A::canBuildingsBreak>>},
    {"PyramidIncomeBonus", &makeKind<GLevelModifier, GAddModifier<&A::pyramidIncomeBonus>>},
    {"StationIncomeBonus1", &makeKind<GLevelModifier, GAddModifier<&A::stationIncomeBonus1>>},
    {"StationIncomeBonus2", &makeKind<GLevelModifier, GAddModifier<&A::stationIncomeBonus2>>},
    {"AquaParkIncomeBonus", &makeKind<GLevelModifier, GAddModifier<&A::aquaParkIncomeBonus>>},
    {"PRIncomeBonus", &makeKind<GLevelModifier, GAddModifier<&A::prIncomeBonus>>},
    {"BuyNotForSaleBuildingPriceBonus", &makeKind<GLevelModifier, GAddModifier<&A::buyNotForSalePriceBonus>>},
    {"BuyBuildingPriceDiscount", &makeKind<GLevelModifier, GAddModifier<&A::buyPriceDiscount>>},
    {"OwnedBuildingPriceBonus", &makeKind<GLevelModifier, GAddModifier<&A::ownedPriceBonus>>},
    {"IsIncomeBonusAffectsOnSellPrice", &makeKind<GLevelModifier, GSwitchModifier<&A::incomeBonusAffectsSellPrice>>},
    {"CanInstantSell", &makeKind<GLevelModifier, GSwitchModifier<&A::canInstantSell>>},
    {"TruckStationRemovePollution", &makeKind<GLevelModifier, GSwitchModifier<&A::truckStationRemovesPollution>>},
    {"RollerCoasterGuestsInc", &makeKind<GLevelModifier, GAddModifier<&A::rollerCoasterGuestsIncrease>>},
    {"AlleyOfStarsSellPriceInc", &makeKind<GLevelModifier, GAddModifier<&A::alleyOfStarsSellPriceIncrease>>},
    {"REAgencyOnTheLevel", &makeKind<GLevelModifier, GSwitchModifier<&A::reAgencyOnTheLevel>>},
    {"CasinoOnTheLevel", &makeKind<GLevelModifier, GSwitchModifier<&A::casinoOnTheLevel>>},
    {"JackpotBonus", &makeKind<GLevelModifier, GAddModifier<&A::jackpotBonus>>},
    {"WeddingPalaceGuestsInc", &makeKind<GLevelModifier, GAddModifier<&A::weddingPalaceGuestsIncrease>>},
    {"RatingInc", &makeKind<GLevelModifier, GAddModifier<&A::ratingIncrease>>},
    {"OnlyOurHotelsRatingInc", &makeKind<GLevelModifier, GSwitchModifier<&A::onlyOurHotelsRating>>},
    {"REAgencyLowBall", &makeKind<GLevelModifier, GAddModifier<&A::lowBallChance>>},
    {"GuestsCountM", &makeKind<GLevelModifier, GMultiplyModifier<&A::guestsFactor>>},
    {"OnlyOurHotelsGeuestsCountM", &makeKind<GLevelModifier, GSwitchModifier<&A::onlyOurHotelsGuests>>},
    {"KillMinusIncomeBonus", &makeKind<GLevelModifier, GAddIntModifier<&A::killMinusIncomeBonus>>},
    {"DailyIncomeDivider", &makeKind<GLevelModifier, GMultiplyModifier<&A::dailyIncomeDivider>>},
    {"AdditionalDecorationPercent", &makeKind<GLevelModifier, GAddIntModifier<&A::additionalDecorationPercent>>},
    {"CommercialIncomeMultiplier", &makeKind<GLevelModifier, GMultiplyModifier<&A::commercialIncomeMultiplier>>},
    {"SelfIncomeBonus", &makeKind<GLevelModifier, GAddModifier<&A::selfIncomeBonus>>},
    {"SelfGuestsMultiplier", &makeKind<GLevelModifier, GMultiplyModifier<&A::selfGuestsMultiplier>>},
    {"BankAccountAddPercent", &makeKind<GLevelModifier, GAddIntModifier<&A::bankAccountAddPercent>>},
};

} // namespace

GLevelModifier* createLevelModifier(const core::stringc& type) { return createKind(kKinds, type); }

const core::array<core::stringc>& getLevelModifierKinds()
{
    // Built from the table on the first call and kept until the program ends, so the returned
    // reference stays valid and new table rows appear without further work.
    static const core::array<core::stringc> names = [] {
        core::array<core::stringc> list;
        for (const GKindEntry<GLevelModifier>& kind : kKinds)
            list.push_back(kind.name);
        return list;
    }();
    return names;
}

bool GLevelModifiers::load(XmlReader* reader)
{
    modifiers.clear();
    return readElementContent(reader, L"LevelModifiers", [&] {
        // Returning from the callback skips just this element; the reading of the list goes on.
        if (reader->getNodeName() != L"Modifier")
            return;
        GLevelModifier* modifier = createLevelModifier(narrow(reader->getAttributeValue(L"Type")));
        if (!modifier)
            return;
        // The value has to be read while the reader still stands on this element. The append then
        // takes over the reference the modifier was created with, so nothing is released here.
        modifier->read(reader);
        append(modifier);
    });
}

// Nothing is reset here: applying the same list twice without a reset counts it twice, so a factor
// of 0.8 would end as 0.64.
void GLevelModifiers::applyAll(GLevelConfiguration& configuration) const
{
    for (u32 i = 0; i < modifiers.size(); ++i)
        modifiers[i]->apply(configuration);
}

} // namespace game
