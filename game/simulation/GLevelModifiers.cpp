#include "game/simulation/GLevelModifiers.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Unicode.h"

namespace game {

void GModifierAccumulator::reset()
{
    materialDeliveryFactor = 1.f;
    workerDeliveryFactor = 1.f;
    materialPriceFactor = 1.f;
    workerPriceFactor = 1.f;
    workersCostReduction = 0.f;
    buildTimeFactor = 1.f;
    canReceiveMoneyLetters = false;
    canBuildingsBreak = true;
    pyramidIncomeBonus = 0.f;
    stationIncomeBonus1 = 0.f;
    stationIncomeBonus2 = 0.f;
    aquaParkIncomeBonus = 0.f;
    prIncomeBonus = 0.f;
    buyNotForSalePriceBonus = 0.f;
    buyPriceDiscount = 0.f;
    ownedPriceBonus = 0.f;
    incomeBonusAffectsSellPrice = false;
    canInstantSell = false;
    truckStationRemovesPollution = false;
    rollerCoasterGuestsIncrease = 0.f;
    alleyOfStarsSellPriceIncrease = 0.f;
    reAgencyOnTheLevel = false;
    casinoOnTheLevel = false;
    jackpotBonus = 0.f;
    weddingPalaceGuestsIncrease = 0.f;
    ratingIncrease = 0.f;
    onlyOurHotelsRating = false;
    lowBallChance = 0.f;
    guestsFactor = 1.f;
    onlyOurHotelsGuests = false;
    killMinusIncomeBonus = 0;
    dailyIncomeDivider = 1.f;
    additionalDecorationPercent = 0;
    commercialIncomeMultiplier = 1.f;
    selfIncomeBonus = 0.f;
    selfGuestsMultiplier = 1.f;
    bankAccountAddPercent = 0;
}

void GLevelModifier::read(XmlReader* reader) { value = reader->getAttributeValueAsFloat(L"Value", 0.f); }

namespace {

using A = GModifierAccumulator;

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
    void apply(GLevelConfiguration& configuration) const override { configuration.getModifiers().*Field = value > 0.f; }
};

template <class Kind>
GLevelModifier* make()
{
    return new Kind;
}

struct ModifierKind {
    const char* name;
    GLevelModifier* (*create)();
};

const ModifierKind kKinds[] = {
    {"MaterialDeliveryTimeM", &make<GMultiplyModifier<&A::materialDeliveryFactor>>},
    {"WorkerDeliveryTimeM", &make<GMultiplyModifier<&A::workerDeliveryFactor>>},
    {"MaterialPriceM", &make<GMultiplyModifier<&A::materialPriceFactor>>},
    {"WorkerPriceM", &make<GMultiplyModifier<&A::workerPriceFactor>>},
    {"WorkersCostA", &make<GAddModifier<&A::workersCostReduction>>},
    {"BuildTimeM", &make<GMultiplyModifier<&A::buildTimeFactor>>},
    {"CanReceiveMoneyLetters", &make<GSwitchModifier<&A::canReceiveMoneyLetters>>},
    {"CanBuildingsBroke", &make<GSwitchModifier<&A::canBuildingsBreak>>},
    {"PyramidIncomeBonus", &make<GAddModifier<&A::pyramidIncomeBonus>>},
    {"StationIncomeBonus1", &make<GAddModifier<&A::stationIncomeBonus1>>},
    {"StationIncomeBonus2", &make<GAddModifier<&A::stationIncomeBonus2>>},
    {"AquaParkIncomeBonus", &make<GAddModifier<&A::aquaParkIncomeBonus>>},
    {"PRIncomeBonus", &make<GAddModifier<&A::prIncomeBonus>>},
    {"BuyNotForSaleBuildingPriceBonus", &make<GAddModifier<&A::buyNotForSalePriceBonus>>},
    {"BuyBuildingPriceDiscount", &make<GAddModifier<&A::buyPriceDiscount>>},
    {"OwnedBuildingPriceBonus", &make<GAddModifier<&A::ownedPriceBonus>>},
    {"IsIncomeBonusAffectsOnSellPrice", &make<GSwitchModifier<&A::incomeBonusAffectsSellPrice>>},
    {"CanInstantSell", &make<GSwitchModifier<&A::canInstantSell>>},
    {"TruckStationRemovePollution", &make<GSwitchModifier<&A::truckStationRemovesPollution>>},
    {"RollerCoasterGuestsInc", &make<GAddModifier<&A::rollerCoasterGuestsIncrease>>},
    {"AlleyOfStarsSellPriceInc", &make<GAddModifier<&A::alleyOfStarsSellPriceIncrease>>},
    {"REAgencyOnTheLevel", &make<GSwitchModifier<&A::reAgencyOnTheLevel>>},
    {"CasinoOnTheLevel", &make<GSwitchModifier<&A::casinoOnTheLevel>>},
    {"JackpotBonus", &make<GAddModifier<&A::jackpotBonus>>},
    {"WeddingPalaceGuestsInc", &make<GAddModifier<&A::weddingPalaceGuestsIncrease>>},
    {"RatingInc", &make<GAddModifier<&A::ratingIncrease>>},
    {"OnlyOurHotelsRatingInc", &make<GSwitchModifier<&A::onlyOurHotelsRating>>},
    {"REAgencyLowBall", &make<GAddModifier<&A::lowBallChance>>},
    {"GuestsCountM", &make<GMultiplyModifier<&A::guestsFactor>>},
    {"OnlyOurHotelsGeuestsCountM", &make<GSwitchModifier<&A::onlyOurHotelsGuests>>},
    {"KillMinusIncomeBonus", &make<GAddIntModifier<&A::killMinusIncomeBonus>>},
    {"DailyIncomeDivider", &make<GMultiplyModifier<&A::dailyIncomeDivider>>},
    {"AdditionalDecorationPercent", &make<GAddIntModifier<&A::additionalDecorationPercent>>},
    {"CommercialIncomeMultiplier", &make<GMultiplyModifier<&A::commercialIncomeMultiplier>>},
    {"SelfIncomeBonus", &make<GAddModifier<&A::selfIncomeBonus>>},
    {"SelfGuestsMultiplier", &make<GMultiplyModifier<&A::selfGuestsMultiplier>>},
    {"BankAccountAddPercent", &make<GAddIntModifier<&A::bankAccountAddPercent>>},
};

} // namespace

GLevelModifier* createLevelModifier(const core::stringc& type)
{
    for (const ModifierKind& kind : kKinds) {
        if (type == kind.name)
            return kind.create();
    }
    return nullptr;
}

const core::array<core::stringc>& getLevelModifierKinds()
{
    static const core::array<core::stringc> names = [] {
        core::array<core::stringc> list;
        for (const ModifierKind& kind : kKinds)
            list.push_back(kind.name);
        return list;
    }();
    return names;
}

bool GLevelModifiers::load(XmlReader* reader)
{
    modifiers.clear();
    return readElementContent(reader, L"LevelModifiers", [&] {
        if (reader->getNodeName() != L"Modifier")
            return;
        GLevelModifier* modifier = createLevelModifier(narrow(reader->getAttributeValue(L"Type")));
        if (!modifier)
            return;
        modifier->read(reader);
        append(modifier);
    });
}

void GLevelModifiers::applyAll(GLevelConfiguration& configuration) const
{
    for (u32 i = 0; i < modifiers.size(); ++i)
        modifiers[i]->apply(configuration);
}

} // namespace game
