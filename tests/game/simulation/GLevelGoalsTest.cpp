/*
 * Creates level goals from XML attributes and compares their state and texts with a TestLevel
 * whose numbers, places and history the tests set directly. The fixture's goal helper creates a
 * goal by type, lets it read its attributes and resets it; after that isDone and the progress text
 * are worked out from the level passed in. The concurrent features goal also remembers that it was
 * reached until the next reset. The last test loads a whole list with GLevelGoals instead.
 */
#include "game/simulation/GLevelGoals.h"

#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Unicode.h"

#include "game/simulation/TestLevel.h"

#include <gtest/gtest.h>

using namespace game;
using gametest::TestLevel;
using gametest::TestPlace;

namespace {

class GLevelGoalTest : public testing::Test {
protected:
    // The dictionary and the thousands delimiter are kept outside the fixture, so they are set
    // before every test and do not depend on which test ran first.
    void SetUp() override
    {
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        dictionary->setText("MoneyDollar", L"$#p");
        dictionary->setText("Obj_Income", L"Earn #p a day");
        dictionary->setText("Obj_IncomeFull", L"Earn at least #p every day");
        dictionary->setText("Obj_Workers", L"Hire #p workers");
        dictionary->setText("Obj_HaveGuests", L"Host #p guests");
        dictionary->setText("Obj_Rating", L"Reach rating #p");
        setThousandsDelimiter(L',');
    }

    // The goal of one <Objective> element with these attributes.
    static std::unique_ptr<GLevelGoal> goal(const std::string& attributes)
    {
        RefPtr<XmlReader> reader = enginetest::xmlReaderOn("<Objective " + attributes + "/>");
        // The reader starts before the element; only after this step can Type and the other
        // attributes be read.
        reader->read();
        std::unique_ptr<GLevelGoal> result = createLevelGoal(narrow(reader->getAttributeValue(L"Type")));
        EXPECT_TRUE(result) << "the goal type should be known: " << attributes;
        if (result) {
            // The reader still stands on the same element, so read finds the attributes that Type
            // was taken from. reset comes last and leaves the goal in its starting state.
            result->read(reader.get());
            result->reset();
        }
        return result;
    }

    static std::string text(const core::stringw& wide) { return toUtf8(wide); }

    // GoogleTest builds a new fixture object for each test, so places and history never carry
    // over.
    TestLevel level;
};

} // namespace

TEST_F(GLevelGoalTest, MoneyGoalIsDoneAtItsValueAndShowsRoundedMoney)
{
    std::unique_ptr<GLevelGoal> money = goal("Type=\"Money\" Value=\"5000\" InfoStr=\"%Obj_Money%\"");
    level.money = 5000.f;
    EXPECT_TRUE(money->isDone(level));
    // The comparison uses the exact amount: 4999.6 is below 5000 and the goal is open, although
    // the text rounds it up to $5,000.
    level.money = 4999.6f;
    EXPECT_FALSE(money->isDone(level));
    EXPECT_EQ(text(money->getProgressText(level)), "$5,000/$5,000") << "money should be rounded, then grouped";
    EXPECT_EQ(text(money->getInfoText(true)), "%Obj_Money%");
    EXPECT_EQ(text(money->getHintText()), "%GamePlay_CompleteHintMoney%");
    EXPECT_EQ(text(money->getIconPath()), "scenes/images/GameMenu/GoalIcons/Money.png");
    EXPECT_EQ(text(money->getTaskText()), "");
    // The Icon attribute replaces the file name only; the folder stays the same.
    EXPECT_EQ(text(goal("Type=\"Money\" Icon=\"Gold.png\"")->getIconPath()),
              "scenes/images/GameMenu/GoalIcons/Gold.png");
}

TEST_F(GLevelGoalTest, SimpleGoalsCompareTheirQuantityWithValue)
{
    // The current income is shown rounded and the target truncated, so 12345.5 against 12345.5
    // reads $12,346/$12,345 although both are equal.
    level.dailyIncome = 12345.5f;
    level.hiredWorkers = 6;
    level.guests = 99;
    // Ratings are compared exactly but shown truncated. 39.99 misses 40 and shows 39/40; it passes
    // 39.9 and shows 39/39.
    level.rating = 39.99f;
    struct Case {
        const char* attributes;
        bool done;
        const char* progress;
        const char* info;
        const char* hint;
        const char* icon;
    } cases[] = {
        {"Type=\"Income\" Value=\"12345.5\"", true, "$12,346/$12,345", "Earn 12,345 a day",
         "%GamePlay_CompleteHintIncome%", "Income.png"},
        {"Type=\"Income\" Value=\"20000\"", false, "$12,346/$20,000", "Earn 20,000 a day",
         "%GamePlay_CompleteHintIncome%", "Income.png"},
        {"Type=\"Workers\" Value=\"6\"", true, "6/6", "Hire 6 workers", "%GamePlay_CompleteHintWorkers%",
         "Workers.png"},
        {"Type=\"GuestsCount\" Value=\"1000\"", false, "99/1000", "Host 1000 guests", "%GamePlay_CompleteHintGuests%",
         "GuestsCount.png"},
        {"Type=\"Rating\" Value=\"40\"", false, "39/40", "Reach rating 40", "%GamePlay_CompleteHintRating%",
         "Rating.png"},
        {"Type=\"Rating\" Value=\"39.9\"", true, "39/39", "Reach rating 39", "%GamePlay_CompleteHintRating%",
         "Rating.png"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GLevelGoal> g = goal(c.attributes);
        EXPECT_EQ(g->isDone(level), c.done) << c.attributes;
        EXPECT_EQ(text(g->getProgressText(level)), c.progress) << c.attributes;
        EXPECT_EQ(text(g->getInfoText(false)), c.info) << c.attributes;
        EXPECT_EQ(text(g->getHintText()), c.hint) << c.attributes;
        EXPECT_EQ(text(g->getIconPath()), std::string("scenes/images/GameMenu/GoalIcons/") + c.icon) << c.attributes;
    }
    // The argument selects the full text, Obj_IncomeFull; the table above uses the short
    // Obj_Income.
    EXPECT_EQ(text(goal("Type=\"Income\" Value=\"5000\"")->getInfoText(true)), "Earn at least 5,000 every day");
}

TEST_F(GLevelGoalTest, EachTypeGoalCapsEveryKindAtValue)
{
    std::unique_ptr<GLevelGoal> each =
        goal("Type=\"HaveEachTypeBuildingsCount\" BuildingTypes=\"Hostel1;Casino1\" Value=\"2\" InfoStr=\"x\"");
    // Each kind counts up to Value only: three hostels give 2 and one casino gives 1, so the total
    // is 3 of 2 times 2.
    for (int i = 0; i < 3; ++i)
        level.addPlace("Hostel1");
    level.addPlace("Casino1", 2);
    EXPECT_EQ(text(each->getProgressText(level)), "3/4");
    EXPECT_FALSE(each->isDone(level));
    EXPECT_EQ(text(each->getTaskText()), "%Briffings_Build%");
    EXPECT_EQ(text(each->getHintText()), "");
    EXPECT_EQ(text(each->getIconPath()), "scenes/images/GameMenu/GoalIcons/HaveEachTypeBuildingsCount.png");

    // The goal has no MustOwn, so a casino that is not owned still fills the last gap: 2 plus 2
    // makes 4.
    level.addPlace("Casino1", 2).owned = false;
    EXPECT_TRUE(each->isDone(level));
    std::unique_ptr<GLevelGoal> owned =
        goal("Type=\"HaveEachTypeBuildingsCount\" BuildingTypes=\"Hostel1;Casino1\" Value=\"2\" MustOwn=\"true\"");
    EXPECT_EQ(text(owned->getProgressText(level)), "3/4") << "with MustOwn the casino not owned should not count";
    EXPECT_EQ(text(owned->getTaskText()), "%Briffings_Own%");
    EXPECT_EQ(text(goal("Type=\"HaveEachTypeBuildingsCount\" MustOwn=\"True\"")->getTaskText()), "%Briffings_Build%")
        << "only the exact text true switches MustOwn on";
}

TEST_F(GLevelGoalTest, PlacesCountAsTheDescriptionTheyStandFor)
{
    std::unique_ptr<GLevelGoal> hostels =
        goal("Type=\"HaveEachTypeBuildingsCount\" BuildingTypes=\"Hostel1\" Value=\"10\"");
    level.addPlace("Hostel1");
    level.addPlace("Hostel1").state = EBS_DEMOLITION;
    // While an upgrade is under construction the place counts as its previous description. This
    // one is already described as Hostel2 but still adds to the Hostel1 count.
    TestPlace& upgrading = level.addPlace("Hostel2");
    upgrading.state = EBS_CONSTRUCTION;
    upgrading.previous = gametest::makeDescription("Hostel1", 0, 1);
    level.addPlace("Hostel1").state = EBS_CONSTRUCTION; // a new building: no previous description
    level.addPlace("Hostel1", 0, 0);     // Level 0
    TestPlace& broken = level.addPlace("Hostel1");
    broken.serviceState = ESV_BROKEN;
    EXPECT_EQ(text(hostels->getProgressText(level)), "3/10")
        << "the finished hostel, the one being upgraded and the broken one should count";

    // MustOwn asks for a working building as well as an owned one, so the broken hostel drops out
    // and 3 becomes 2.
    std::unique_ptr<GLevelGoal> working =
        goal("Type=\"HaveEachTypeBuildingsCount\" BuildingTypes=\"Hostel1\" Value=\"10\" MustOwn=\"true\"");
    EXPECT_EQ(text(working->getProgressText(level)), "2/10") << "a broken building is not working";
}

TEST_F(GLevelGoalTest, TypedGoalCountsKindsPlacesAndEveryHotel)
{
    level.addPlace("Camping1");
    level.addPlace("Hostel1");
    level.addPlace("Casino1", 2);
    // A Value of -1 makes the number of hotels on the level the target. The casino is not a hotel,
    // so the target is 2, and it grows to 3 when BusinessHotel1 is added, which reopens a goal
    // that was done.
    std::unique_ptr<GLevelGoal> allHotels =
        goal("Type=\"HaveTypedBuildingsCount\" BuildingTypes=\"Camping1;Hostel1\" Value=\"-1\"");
    EXPECT_TRUE(allHotels->isDone(level));
    EXPECT_EQ(text(allHotels->getProgressText(level)), "2/2");
    EXPECT_EQ(text(allHotels->getIconPath()), "scenes/images/GameMenu/GoalIcons/Camping1.png")
        << "without Icon the first building type names the icon";
    level.addPlace("BusinessHotel1");
    EXPECT_FALSE(allHotels->isDone(level)) << "a hotel of another kind should be missing";
    EXPECT_EQ(text(allHotels->getProgressText(level)), "2/3");
    EXPECT_TRUE(goal("Type=\"HaveTypedBuildingsCount\" Value=\"-1\"")->isDone(level))
        << "without building types every hotel counts";

    // Places are numbered from 1 in the order they were added, so Place3 is the casino at index 2
    // of level.places.
    std::unique_ptr<GLevelGoal> casinoOnPlace =
        goal("Type=\"HaveTypedBuildingsCount\" BuildingTypes=\"Casino1\" PlaceNames=\"Place3\" Value=\"1\"");
    EXPECT_TRUE(casinoOnPlace->isDone(level));
    level.places[2]->visibleAndEnabled = false;
    EXPECT_FALSE(casinoOnPlace->isDone(level)) << "a hidden place should not count";
    level.places[2]->visibleAndEnabled = true;
    level.places[2]->onSale = true;
    EXPECT_TRUE(casinoOnPlace->isDone(level)) << "without MustOwn a building on sale still counts";
    EXPECT_FALSE(
        goal("Type=\"HaveTypedBuildingsCount\" BuildingTypes=\"Casino1\" Value=\"1\" MustOwn=\"true\"")->isDone(level))
        << "with MustOwn a building on sale should not count";
}

TEST_F(GLevelGoalTest, TypedGoalAppliesItsIncomeAndGuestLimits)
{
    TestPlace& poor = level.addPlace("Hostel1");
    poor.incomeBonus = 5.f;
    poor.servedGuests = 10;
    TestPlace& rich = level.addPlace("Hostel1");
    rich.incomeBonus = 25.f;
    rich.servedGuests = 40;
    TestPlace& casino = level.addPlace("Casino1", 2);
    casino.incomeBonus = -50.f;
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" BuildingTypes=\"Hostel1\" MinIncomeBonus=\"20\" Value=\"2\"")
                       ->getProgressText(level)),
              "1/2");
    // Without building types the casino counts too, and its bonus of -50 is not held against the
    // limit. With the hostel at 25 that makes 2.
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" MinIncomeBonus=\"20\" Value=\"5\"")->getProgressText(level)),
              "2/5")
        << "the income limit applies to counted hotels only, not to the casino";
    // The guest limit treats the casino differently: the hostel with 40 guests is the only place
    // that counts.
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" MinServedGuests=\"20\" Value=\"5\"")->getProgressText(level)),
              "1/5");
}

TEST_F(GLevelGoalTest, TypedGoalBriefings)
{
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\"")->getTaskText()), "%Briffings_Build%");
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" MustOwn=\"true\"")->getTaskText()), "%Briffings_Own%");
    // Exception overrides MustOwn, which alone would give the Own text. Without ExceptionName the
    // Build text is used.
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" MustOwn=\"true\" Exception=\"true\"")->getTaskText()),
              "%Briffings_Build%");
    EXPECT_EQ(text(goal("Type=\"HaveTypedBuildingsCount\" Exception=\"true\" ExceptionName=\"%Briffings_Special%\"")
                       ->getTaskText()),
              "%Briffings_Special%");
}

TEST_F(GLevelGoalTest, HistoryGoalCountsMatchingActions)
{
    level.addHistory(EHA_SOLD, "Hostel1", "Place1");
    level.addHistory(EHA_SOLD, "Casino1", "Place2");
    level.addHistory(EHA_BUILT, "Hostel1", "Place1");
    level.addHistory(EHA_SOLD, "Hostel1", "Place4");
    // Action 3 selects the three EHA_SOLD records; the EHA_BUILT one does not count.
    std::unique_ptr<GLevelGoal> sales =
        goal("Type=\"TypedHistoryActionsCount\" Action=\"3\" Value=\"3\" Icon=\"Sell.png\"");
    EXPECT_TRUE(sales->isDone(level));
    EXPECT_EQ(text(sales->getProgressText(level)), "3/3");
    EXPECT_EQ(text(sales->getIconPath()), "scenes/images/GameMenu/GoalIcons/Sell.png");
    // Both filters must match: the casino sale at Place2 fails, which leaves the two hostel sales
    // at Place1 and Place4.
    std::unique_ptr<GLevelGoal> hostelSales = goal("Type=\"TypedHistoryActionsCount\" Action=\"3\" Value=\"3\" "
                                                   "BuildingTypes=\"Hostel1\" PlaceNames=\"Place1;Place4\"");
    EXPECT_EQ(text(hostelSales->getProgressText(level)), "2/3");
    EXPECT_FALSE(hostelSales->isDone(level));

    const struct {
        int action;
        const char* briefing;
    } briefings[] = {{0, "%Briffings_Build%"},
                     {1, "%Briffings_Destroy%"},
                     {2, "%Briffings_Buy%"},
                     {3, "%Briffings_Sell%"},
                     {4, "%Briffings_Own%"},
                     {5, "%Briffings_OnLevel%"},
                     {9, "%Briffings_UniqUpgrade%"},
                     {6, ""},
                     {8, ""}};
    for (const auto& b : briefings) {
        EXPECT_EQ(
            text(goal("Type=\"TypedHistoryActionsCount\" Action=\"" + std::to_string(b.action) + "\"")->getTaskText()),
            b.briefing)
            << "action " << b.action;
    }
}

TEST_F(GLevelGoalTest, ConcurrentFeaturesNeedOnePlacePerPairAndStayDone)
{
    // The two lists are paired by position, which gives Casino1 with feature 0 and Casino1 with
    // feature 1. A place can serve one pair only, so two casinos are needed.
    std::unique_ptr<GLevelGoal> features =
        goal("Type=\"HaveConcurrentFeatures\" BuildingTypes=\"Casino1;Casino1\" FeatureIndices=\"0;1\"");
    TestPlace& first = level.addPlace("Casino1", 4, 1, 2);
    first.running = {true, true};
    EXPECT_FALSE(features->isDone(level)) << "one casino running both features counts for the first pair only";
    EXPECT_EQ(text(features->getProgressText(level)), "1/2");

    TestPlace& second = level.addPlace("Casino1", 4, 1, 2);
    second.running = {false, true};
    second.serviceState = ESV_BROKEN;
    EXPECT_FALSE(features->isDone(level)) << "a broken casino is not working";
    second.serviceState = ESV_IN_SERVICE;
    // This is the one call made while both pairs are met, so isDone itself has to store that the
    // goal was reached. Otherwise that would be lost at the next step, where the features stop.
    EXPECT_TRUE(features->isDone(level));

    // The reference first is still valid after the second addPlace because level.places holds
    // pointers to the places.
    first.running = {false, false};
    second.running = {false, false};
    EXPECT_TRUE(features->isDone(level)) << "once reached the goal stays done";
    EXPECT_EQ(text(features->getProgressText(level)), "2/2");
    features->reset();
    EXPECT_FALSE(features->isDone(level)) << "reset should forget that the goal was reached";
}

TEST_F(GLevelGoalTest, ConcurrentFeaturesPairTheShorterList)
{
    EXPECT_TRUE(goal("Type=\"HaveConcurrentFeatures\" FeatureIndices=\"0\"")->isDone(level))
        << "without building types there are no pairs and the goal is done at once";
    EXPECT_TRUE(goal("Type=\"HaveConcurrentFeatures\" BuildingTypes=\"Casino1\"")->isDone(level));

    TestPlace& casino = level.addPlace("Casino1", 4, 1, 4);
    casino.running = {false, true, false, false};
    std::unique_ptr<GLevelGoal> indices =
        goal("Type=\"HaveConcurrentFeatures\" BuildingTypes=\"Casino1;Casino1\" FeatureIndices=\"1, 3\"");
    // Feature 1 runs and feature 3 does not, so one of the two pairs is met.
    EXPECT_EQ(text(indices->getProgressText(level)), "1/2") << "the text 1, 3 should give the indices 1 and 3";
    std::unique_ptr<GLevelGoal> trimmed =
        goal("Type=\"HaveConcurrentFeatures\" BuildingTypes=\"Casino1;Casino1;Casino1\" FeatureIndices=\"1\"");
    EXPECT_TRUE(trimmed->isDone(level)) << "the building types beyond the indices should be dropped";
}

TEST(GLevelGoals, ReadsKnownGoalsInFileOrder)
{
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(
        "<Level><Objectives>"
        "<Objective Type=\"Workers\" Value=\"3\"/><Objective Type=\"money\"/><Other Type=\"Money\"/>"
        "<Objective Type=\"Rating\" Value=\"7\"/>"
        "</Objectives><Objectives/><Objective Type=\"Money\"/></Level>");
    // load is given a reader that already stands on the list element. The text has no whitespace
    // between tags, so the first step reaches Level and the second Objectives.
    reader->read();
    reader->read();
    RefPtr<GLevelGoals> goals(new GLevelGoals);
    EXPECT_TRUE(goals->load(reader.get()));
    // Workers and Rating are kept. The type money fails because case matters, and Other is not an
    // Objective even though its type is known.
    ASSERT_EQ(goals->getCount(), 2u);
    EXPECT_EQ(toUtf8(goals->get(1)->getIconPath()), "scenes/images/GameMenu/GoalIcons/Rating.png");

    // After the first load the reader stands at the end of the first list, so one step brings it
    // to the empty one.
    reader->read();
    EXPECT_TRUE(goals->load(reader.get())) << "a self-closing list should be complete";
    EXPECT_EQ(goals->getCount(), 0u) << "a self-closing list should hold nothing of what follows";
}
