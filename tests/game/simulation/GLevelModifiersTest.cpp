/*
 * Checks that level modifiers, each a kind name plus a number, change the rule block of a level
 * configuration as expected. Lists come either from modifiers(), which builds them in code, or
 * from readList(), which loads them from XML; applied() then runs a list over a freshly reset
 * block and hands back a copy, on which the tests compare fields. Because each list gets its own
 * configuration, no result leaks from one check into the next. The XML tests also cover which
 * entries are skipped and where loading leaves the reader.
 */
#include "game/simulation/GLevelModifiers.h"

#include "game/simulation/GLevelConfiguration.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace game;
using enginetest::xmlReaderOn;

namespace {

// A list read from the <LevelModifiers> element of the text.
RefPtr<GLevelModifiers> readList(const std::string& xml)
{
    RefPtr<XmlReader> reader = xmlReaderOn(xml);
    // The empty body is intended: the condition itself moves the reader until it stands on the
    // list element, where load() is then called. Text without that element ends the loop through
    // read() returning false.
    while (reader->read() && reader->getNodeName() != L"LevelModifiers") {
    }
    RefPtr<GLevelModifiers> list(new GLevelModifiers);
    EXPECT_TRUE(list->load(reader.get())) << "the list should end at its closing element";
    return list;
}

// Builds a list in the order of the entries. The order matters to callers that repeat a switch
// kind, since the last entry decides.
RefPtr<GLevelModifiers> modifiers(std::initializer_list<std::pair<const char*, f32>> entries)
{
    RefPtr<GLevelModifiers> list(new GLevelModifiers);
    for (const auto& entry : entries) {
        GLevelModifier* modifier = createLevelModifier(entry.first);
        // EXPECT and a manual skip are used because the ASSERT macros return without a value and
        // so do not compile in a function that returns a list. An unknown kind is reported and
        // left out, and the remaining entries still go in.
        EXPECT_NE(modifier, nullptr) << entry.first << " should be a modifier kind";
        if (!modifier)
            continue;
        modifier->setValue(entry.second);
        list->append(modifier);
    }
    return list;
}

// The rule block after a reset and the list.
GModifierAccumulator applied(const GLevelModifiers& list)
{
    RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
    // Resetting first gives the modifiers known start values to work on, for example 1 for the
    // build time factor, so one BuildTimeM of 2.6 gives exactly 2.6.
    configuration->getModifiers().reset();
    list.applyAll(*configuration);
    // The return type is a value, so the caller gets a copy that outlives the local configuration.
    return configuration->getModifiers();
}

} // namespace

TEST(GLevelModifiers, EachKindChangesItsOwnFieldByItsOperation)
{
    using A = GModifierAccumulator;
    struct Case {
        const char* kind;
        // Returning f64 lets one table cover float, integer and switch fields; a switch reads as 0
        // or 1.
        std::function<f64(const A&)> field;
        // The fraction in 2.6 tells the operations apart: float fields show 2.6, integer fields
        // show 2 and switches show 1.
        f64 afterValue2; // the field after one modifier of value 2.6 on a reset block
    } cases[] = {
        {"MaterialDeliveryTimeM", [](const A& a) { return a.materialDeliveryFactor; }, 2.6},
        {"WorkerDeliveryTimeM", [](const A& a) { return a.workerDeliveryFactor; }, 2.6},
        {"MaterialPriceM", [](const A& a) { return a.materialPriceFactor; }, 2.6},
        {"WorkerPriceM", [](const A& a) { return a.workerPriceFactor; }, 2.6},
        {"WorkersCostA", [](const A& a) { return a.workersCostReduction; }, 2.6},
        {"BuildTimeM", [](const A& a) { return a.buildTimeFactor; }, 2.6},
        {"CanReceiveMoneyLetters", [](const A& a) { return a.canReceiveMoneyLetters; }, 1},
        {"CanBuildingsBroke", [](const A& a) { return a.canBuildingsBreak; }, 1},
        {"PyramidIncomeBonus", [](const A& a) { return a.pyramidIncomeBonus; }, 2.6},
        {"StationIncomeBonus1", [](const A& a) { return a.stationIncomeBonus1; }, 2.6},
        {"StationIncomeBonus2", [](const A& a) { return a.stationIncomeBonus2; }, 2.6},
        {"AquaParkIncomeBonus", [](const A& a) { return a.aquaParkIncomeBonus; }, 2.6},
        {"PRIncomeBonus", [](const A& a) { return a.prIncomeBonus; }, 2.6},
        {"BuyNotForSaleBuildingPriceBonus", [](const A& a) { return a.buyNotForSalePriceBonus; }, 2.6},
        {"BuyBuildingPriceDiscount", [](const A& a) { return a.buyPriceDiscount; }, 2.6},
        {"OwnedBuildingPriceBonus", [](const A& a) { return a.ownedPriceBonus; }, 2.6},
        {"IsIncomeBonusAffectsOnSellPrice", [](const A& a) { return a.incomeBonusAffectsSellPrice; }, 1},
        {"CanInstantSell", [](const A& a) { return a.canInstantSell; }, 1},
        {"TruckStationRemovePollution", [](const A& a) { return a.truckStationRemovesPollution; }, 1},
        {"RollerCoasterGuestsInc", [](const A& a) { return a.rollerCoasterGuestsIncrease; }, 2.6},
        {"AlleyOfStarsSellPriceInc", [](const A& a) { return a.alleyOfStarsSellPriceIncrease; }, 2.6},
        {"REAgencyOnTheLevel", [](const A& a) { return a.reAgencyOnTheLevel; }, 1},
        {"CasinoOnTheLevel", [](const A& a) { return a.casinoOnTheLevel; }, 1},
        {"JackpotBonus", [](const A& a) { return a.jackpotBonus; }, 2.6},
        {"WeddingPalaceGuestsInc", [](const A& a) { return a.weddingPalaceGuestsIncrease; }, 2.6},
        {"RatingInc", [](const A& a) { return a.ratingIncrease; }, 2.6},
        {"OnlyOurHotelsRatingInc", [](const A& a) { return a.onlyOurHotelsRating; }, 1},
        {"REAgencyLowBall", [](const A& a) { return a.lowBallChance; }, 2.6},
        {"GuestsCountM", [](const A& a) { return a.guestsFactor; }, 2.6},
        {"OnlyOurHotelsGeuestsCountM", [](const A& a) { return a.onlyOurHotelsGuests; }, 1},
        {"KillMinusIncomeBonus", [](const A& a) { return a.killMinusIncomeBonus; }, 2},
        {"DailyIncomeDivider", [](const A& a) { return a.dailyIncomeDivider; }, 2.6},
        {"AdditionalDecorationPercent", [](const A& a) { return a.additionalDecorationPercent; }, 2},
        {"CommercialIncomeMultiplier", [](const A& a) { return a.commercialIncomeMultiplier; }, 2.6},
        {"SelfIncomeBonus", [](const A& a) { return a.selfIncomeBonus; }, 2.6},
        {"SelfGuestsMultiplier", [](const A& a) { return a.selfGuestsMultiplier; }, 2.6},
        {"BankAccountAddPercent", [](const A& a) { return a.bankAccountAddPercent; }, 2},
    };
    // Both counts are pinned, so a kind added to the game without a row here fails at once instead
    // of going untested.
    ASSERT_EQ(getLevelModifierKinds().size(), 37u);
    ASSERT_EQ(std::size(cases), 37u);
    // Default-constructed, not reset: comparing against it also demands that reset() leaves the
    // untouched fields at the values the constructor gives them.
    const GModifierAccumulator start;
    for (const Case& c : cases) {
        const GModifierAccumulator after = applied(*modifiers({{c.kind, 2.6f}}));
        // A tolerance is needed because 2.6f widened to f64 differs from the literal 2.6 by about
        // 1e-7.
        EXPECT_NEAR(c.field(after), c.afterValue2, 1e-5) << c.kind << " should change its field";
        // Every other field keeps its start value.
        for (const Case& other : cases) {
            // Rows are told apart by address. Two rows reading the same field would fail here too,
            // as the other row would see the change.
            if (&other != &c) {
                EXPECT_EQ(other.field(after), other.field(start)) << c.kind << " should leave " << other.kind;
            }
        }
    }
}

TEST(GLevelModifiers, IntegerFieldsTruncateEveryAdditionAndSwitchesFollowTheLastModifier)
{
    const GModifierAccumulator percent = applied(*modifiers({{"BankAccountAddPercent", 2.7f}}));
    EXPECT_EQ(percent.bankAccountAddPercent, 2);

    // The sum is truncated, not the value added: 3 + -0.5 is 2.5 and becomes 2, while truncating
    // -0.5 first would leave 3. Likewise 3 + 0.9 is 3.9 and becomes 3.
    const GModifierAccumulator sums = applied(*modifiers({{"KillMinusIncomeBonus", 3.f},
                                                          {"KillMinusIncomeBonus", 0.9f},
                                                          {"AdditionalDecorationPercent", 3.f},
                                                          {"AdditionalDecorationPercent", -0.5f}}));
    EXPECT_EQ(sums.killMinusIncomeBonus, 3) << "3 plus 0.9 should stay 3";
    EXPECT_EQ(sums.additionalDecorationPercent, 2) << "3 plus -0.5 should give 2";

    // Factors multiply: 1 * 2 * 0.5 is back at 1, where adding would not be.
    const GModifierAccumulator factors = applied(*modifiers({{"BuildTimeM", 2.f}, {"BuildTimeM", 0.5f}}));
    EXPECT_FLOAT_EQ(factors.buildTimeFactor, 1.f);

    EXPECT_FALSE(applied(*modifiers({{"CanBuildingsBroke", 0.f}})).canBuildingsBreak);
    EXPECT_TRUE(applied(*modifiers({{"CanBuildingsBroke", 0.f}, {"CanBuildingsBroke", 1.f}})).canBuildingsBreak);
    // A negative value switches off just as 0 does, so being nonzero is not enough to switch on.
    EXPECT_FALSE(applied(*modifiers({{"CanInstantSell", 1.f}, {"CanInstantSell", -1.f}})).canInstantSell);
}

TEST(GLevelModifiers, ReadsKnownKindsInFileOrderAndSkipsTheRest)
{
    // Three entries must be dropped: a kind with a trailing space, a kind in lower case, and a
    // known kind on an element that is not a Modifier. The two without a Value are kept and count
    // as 0.
    RefPtr<GLevelModifiers> list = readList("<LevelModifiers>"
                                            "  <Modifier Type=\"BuildTimeM\" Value=\"1.25\"/>"
                                            "  <Modifier Type=\"BuildTimeM \" Value=\"4\"/>"
                                            "  <Modifier Type=\"buildtimem\" Value=\"4\"/>"
                                            "  <Other Type=\"RatingInc\" Value=\"4\"/>"
                                            "  <Modifier Type=\"GuestsCountM\"/>"
                                            "  <Modifier Type=\"CanInstantSell\"/>"
                                            "</LevelModifiers>");
    ASSERT_EQ(list->getCount(), 3u) << "only exact kind names should be read";
    const GModifierAccumulator block = applied(*list);
    // Had one of the near-miss names been accepted, its value of 4 would have made this 1.25 * 4 =
    // 5.
    EXPECT_FLOAT_EQ(block.buildTimeFactor, 1.25f);
    EXPECT_FLOAT_EQ(block.ratingIncrease, 0.f);
    EXPECT_FLOAT_EQ(block.guestsFactor, 0.f) << "a missing Value should zero a factor";
    EXPECT_FALSE(block.canInstantSell) << "a missing Value should switch off";
    EXPECT_EQ(createLevelModifier("NoSuchKind"), nullptr);
}

TEST(GLevelModifiers, SelfClosingListIsCompleteAndLeavesWhatFollows)
{
    RefPtr<XmlReader> reader =
        xmlReaderOn("<Building><LevelModifiers/><Modifier Type=\"BuildTimeM\" Value=\"2\"/></Building>");
    // The first read lands on Building, the second on the self-closing LevelModifiers, which is
    // where load() has to start.
    reader->read();
    reader->read();
    RefPtr<GLevelModifiers> list(new GLevelModifiers);
    EXPECT_TRUE(list->load(reader.get()));
    EXPECT_EQ(list->getCount(), 0u);
    // Loading must not read ahead. A search for a closing tag would run past the empty list and
    // take the Modifier behind it as an entry.
    ASSERT_TRUE(reader->read());
    EXPECT_TRUE(reader->getNodeName() == L"Modifier") << "the element after the empty list should still be there";
}
