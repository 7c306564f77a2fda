/*
 * Builds hint lists from short XML texts and checks what the reader makes of them: field values,
 * defaults, action kinds, nesting, and input that breaks off. Most tests go through readHints,
 * then look at the hints and their actions by position, so the order of elements in each text
 * matters. The action tests cast a base action to its concrete class by index and therefore rely
 * on the kinds being what the text asked for. One test also starts a hint's actions and drives
 * them by hand with time steps, and another swaps the function that creates them.
 */
#include "game/simulation/GTutorialHints.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;

namespace {

// Returns the list even when readXml answers otherwise than expected. The check is an EXPECT, so
// the mismatch is reported together with the text and the caller can still examine what was read.
RefPtr<GTutorialHintList> readHints(const std::string& xml, bool expectComplete = true)
{
    RefPtr<GTutorialHintList> list(new GTutorialHintList);
    EXPECT_EQ(list->readXml(enginetest::xmlReaderOn(xml).get()), expectComplete) << xml;
    return list;
}

// Turns the ids into plain strings, in order, so that a failed comparison prints readable names.
std::vector<std::string> names(const core::array<NameId>& ids)
{
    std::vector<std::string> out;
    for (u32 i = 0; i < ids.size(); ++i)
        out.push_back(ids[i].getString().c_str());
    return out;
}

// Reduces the actions to their kinds in reading order, so one comparison covers count, order and
// type.
std::vector<GTutorialActionKind> kinds(const GTutorialHint& hint)
{
    std::vector<GTutorialActionKind> out;
    for (u32 i = 0; i < hint.getActions().size(); ++i)
        out.push_back(hint.getActions()[i]->getKind());
    return out;
}

// Compares each axis by itself with gtest's float tolerance; the shared label tells which vector
// failed.
void expectVector(const core::vector3df& v, f32 x, f32 y, f32 z, const char* what)
{
    EXPECT_FLOAT_EQ(v.X, x) << what;
    EXPECT_FLOAT_EQ(v.Y, y) << what;
    EXPECT_FLOAT_EQ(v.Z, z) << what;
}

} // namespace

TEST(GTutorialHintList, ReadsEveryFieldOfAHint)
{
    RefPtr<GTutorialHintList> list = readHints(
        "<Tutorial><Hint Tip=\"true\" MessageBox=\"true\" Linnet=\"true\">"
        "<Position Value=\"1;2;3\"/><Position Value=\"100;200\"/>"
        "<TextPosition Value=\"-5;6;7\"/><TextBgType Value=\"2.9\"/>"
        "<Text Value=\"%Tut_Hello%\"/><ImageFilename Value=\"pic.png\"/>"
        "<Unknown Value=\"x\"/>"
        "<Arrows><Arrow Position=\"10;20;0\" Rotation=\"90.5\"/><Arrow/></Arrows>"
        "<Arrows><Arrow Position=\"3;4\"/></Arrows>"
        "</Hint></Tutorial>");
    ASSERT_EQ(list->size(), 1u);
    // The hint belongs to the list, so list has to stay alive for as long as this reference is
    // used.
    const GTutorialHint& hint = *list->getHints()[0];
    EXPECT_TRUE(hint.isTip());
    EXPECT_TRUE(hint.isMessageBox());
    EXPECT_TRUE(hint.isLinnet());
    // The second Position replaces the whole vector. Its Z is 0 because "100;200" has no third
    // number, not the 3 left over from "1;2;3".
    expectVector(hint.getPosition(), 100.f, 200.f, 0.f, "the later Position wins; a missing third number is 0");
    expectVector(hint.getTextPosition(), -5.f, 6.f, 7.f, "TextPosition");
    EXPECT_EQ(hint.getTextBgType(), 2) << "TextBgType is truncated";
    EXPECT_EQ(hint.getText(), core::stringw(L"%Tut_Hello%"));
    EXPECT_EQ(hint.getImageFilename(), core::stringc("pic.png"));
    // The first Arrows element gives two arrows, one of them without attributes, and the second
    // gives one more. An empty Arrow still counts.
    ASSERT_EQ(hint.getArrows().size(), 3u) << "two Arrows elements append in order";
    expectVector(hint.getArrows()[0].position, 10.f, 20.f, 0.f, "first arrow");
    // The single number in Rotation goes to Z; X and Y stay 0.
    expectVector(hint.getArrows()[0].rotation, 0.f, 0.f, 90.5f, "rotation about the screen normal");
    expectVector(hint.getArrows()[1].rotation, 0.f, 0.f, 0.f, "an arrow without Rotation");
    expectVector(hint.getArrows()[2].position, 3.f, 4.f, 0.f, "third arrow");
}

TEST(GTutorialHintList, DefaultsAndFlagsTakeOnlyTheExactTrue)
{
    RefPtr<GTutorialHintList> list = readHints(
        "<Tutorial><Hint Tip=\"True\" MessageBox=\"1\" Linnet=\"true \"></Hint>"
        "<Hint><TextBgType Value=\"abc\"/></Hint></Tutorial>");
    ASSERT_EQ(list->size(), 2u);
    // Both hints must end up the same by different ways: the first has flag texts that nearly
    // match (wrong case, a number, a trailing blank), the second has no flags and a TextBgType
    // that is not a number.
    for (u32 i = 0; i < list->size(); ++i) {
        const GTutorialHint& hint = *list->getHints()[i];
        EXPECT_FALSE(hint.isTip()) << "a flag is on only for the exact text \"true\"";
        EXPECT_FALSE(hint.isMessageBox());
        EXPECT_FALSE(hint.isLinnet());
        expectVector(hint.getPosition(), 570.f, 516.f, 0.f, "the default window position");
        expectVector(hint.getTextPosition(), -35.f, -11.f, 1.f, "the default text position");
        EXPECT_EQ(hint.getTextBgType(), 0) << "absent or not a number gives 0";
        EXPECT_TRUE(hint.getText().empty());
        EXPECT_TRUE(hint.getArrows().empty());
        EXPECT_TRUE(hint.getActions().empty());
    }
}

TEST(GTutorialHintList, ReadsEachActionKindWithItsAttributes)
{
    // The position of each Action matters, as the checks below index the result. Of the 17
    // elements, "NoSuchKind" and the lower-case "timed" give no action, which leaves 15.
    // ControlPress is thus at index 3 although it stands sixth in the text, and
    // GenerateSellBuildingRequest, the first of the second Actions element, is at index 10.
    RefPtr<GTutorialHintList> list = readHints(
        "<Tutorial><Hint><Actions>"
        "<Action Type=\"Timed\" Time=\"1500.7\"/>"
        "<Action Type=\"MouseClick\"/>"
        "<Action Type=\"BuildingPress\" Buildings=\" Camping1 ;; Hostel1\t\" Places=\"Place1\"/>"
        "<Action Type=\"NoSuchKind\" Time=\"5\"/>"
        "<Action Type=\"timed\"/>"
        "<Action Type=\"ControlPress\" Controls=\"BuyButton;SellButton\"/>"
        "<Action Type=\"ListItemPress\" List=\" BuildList\" Indices=\"0, 2;5\"/>"
        "<Action Type=\"ListItemHovered\"/>"
        "<Action Type=\"BuildingCompleted\"/>"
        "<Action Type=\"BuildingCompletedOrExist\" Buildings=\"Camping1\"/>"
        "<Action Type=\"WaitDirty\"/><Action Type=\"WaitLetter\"/>"
        "</Actions><Actions>"
        "<Action Type=\"GenerateSellBuildingRequest\" BuildingTypes=\"Camping1\" PlaceNames=\"Place2;Place3\"/>"
        "<Action Type=\"GenerateBrokenBuildingRequest\"/>"
        "<Action Type=\"GenerateDirtyBuildingRequest\"/>"
        "<Action Type=\"GenerateLetterRequest\"/>"
        "<Action Type=\"GeneratePauseRequest\"/>"
        "</Actions></Hint></Tutorial>");
    ASSERT_EQ(list->size(), 1u);
    const GTutorialHint& hint = *list->getHints()[0];
    using K = GTutorialActionKind;
    const std::vector<K> expected = {K::Timed,
                                     K::MouseClick,
                                     K::BuildingPress,
                                     K::ControlPress,
                                     K::ListItemPress,
                                     K::ListItemHovered,
                                     K::BuildingCompleted,
                                     K::BuildingCompletedOrExist,
                                     K::WaitDirty,
                                     K::WaitLetter,
                                     K::GenerateSellBuildingRequest,
                                     K::GenerateBrokenBuildingRequest,
                                     K::GenerateDirtyBuildingRequest,
                                     K::GenerateLetterRequest,
                                     K::GeneratePauseRequest};
    // Has to be an ASSERT: the static_casts below are valid only if each index holds the expected
    // kind, and going on after a mismatch would be undefined behaviour.
    ASSERT_EQ(kinds(hint), expected) << "unknown types are dropped, later actions still read, two Actions append";
    // Each kind listed above must have a type name that is not empty, so a kind added without a
    // name shows up here once it joins the list.
    for (u32 i = 0; i < expected.size(); ++i)
        EXPECT_NE(std::string(tutorialActionTypeName(expected[i])), "");

    const auto& actions = hint.getActions();
    // "1500.7" loses its fraction; it is not rounded to 1501.
    EXPECT_EQ(static_cast<GTutorialActionTimed&>(*actions[0]).getRemaining(), 1500);
    const auto& press = static_cast<GTutorialActionBuildings&>(*actions[2]);
    // " Camping1 ;; Hostel1\t" splits into three pieces. The outer two lose their blanks and the
    // tab, and the middle one is empty and gives no name.
    EXPECT_EQ(names(press.getBuildings()), (std::vector<std::string>{"Camping1", "Hostel1"}))
        << "pieces trimmed, empty pieces dropped";
    EXPECT_EQ(names(press.getPlaces()), std::vector<std::string>{"Place1"});
    EXPECT_EQ(names(static_cast<GTutorialActionControlPress&>(*actions[3]).getControls()),
              (std::vector<std::string>{"BuyButton", "SellButton"}));
    const auto& item = static_cast<GTutorialActionListItem&>(*actions[4]);
    // Unlike the names in Buildings, this one keeps its leading blank, so " BuildList" and
    // "BuildList" are different lists.
    EXPECT_EQ(item.getList(), NameId(" BuildList")) << "the list name is taken whole";
    // "0, 2;5" mixes a comma, a blank and a semicolon, and each of them separates.
    ASSERT_EQ(item.getIndices().size(), 3u);
    EXPECT_EQ(item.getIndices()[0], 0);
    EXPECT_EQ(item.getIndices()[1], 2);
    EXPECT_EQ(item.getIndices()[2], 5);
    const auto& hovered = static_cast<GTutorialActionListItem&>(*actions[5]);
    EXPECT_EQ(hovered.getList(), NameId()) << "no List gives the empty name";
    EXPECT_TRUE(hovered.getIndices().empty());
    EXPECT_TRUE(static_cast<GTutorialActionBuildings&>(*actions[6]).getBuildings().empty());
    const auto& sell = static_cast<GTutorialActionRequest&>(*actions[10]);
    EXPECT_EQ(names(sell.getBuildingTypes()), std::vector<std::string>{"Camping1"});
    EXPECT_EQ(names(sell.getPlaceNames()), (std::vector<std::string>{"Place2", "Place3"}));
}

// A self-closing Hint, Actions or Arrows element is complete as it stands:
// what follows it belongs to the enclosing element, not to it.
TEST(GTutorialHintList, EmptyAndSelfClosingElements)
{
    // The length of actionsPerHint is also the expected number of hints. arrowsPerHint is indexed
    // by the same i, so a new case needs both vectors equally long.
    struct Case {
        const char* xml;
        std::vector<size_t> actionsPerHint;
        std::vector<size_t> arrowsPerHint;
    };
    // The fifth case puts an Action and an Arrow straight into the Hint after the self-closing
    // containers. They must not be counted, which would happen if the reader still believed itself
    // inside Actions or Arrows. The sixth case checks the opposite: after a self-closing
    // container, a full one of the same name is still read.
    const Case cases[] = {
        {"<Tutorial></Tutorial>", {}, {}},
        {"<Tutorial/>", {}, {}},
        {"<Tutorial><Hint/><Hint><Actions><Action Type=\"MouseClick\"/></Actions></Hint></Tutorial>", {0, 1}, {0, 0}},
        {"<Tutorial><Hint></Hint><Hint/></Tutorial>", {0, 0}, {0, 0}},
        {"<Tutorial><Hint><Actions/><Arrows/><Position Value=\"1;2\"/>"
         "<Action Type=\"MouseClick\"/><Arrow/></Hint></Tutorial>",
         {0},
         {0}},
        {"<Tutorial><Hint><Actions/><Actions><Action Type=\"Timed\"/></Actions>"
         "<Arrows/><Arrows><Arrow/><Arrow/></Arrows></Hint><Hint/></Tutorial>",
         {1, 0},
         {2, 0}},
        {"<Tutorial><Hint><Actions></Actions><Arrows></Arrows></Hint></Tutorial>", {0}, {0}},
    };
    for (const Case& c : cases) {
        RefPtr<GTutorialHintList> list = readHints(c.xml);
        // An ASSERT, because the loop below indexes the expected vectors by the list's own size.
        ASSERT_EQ(list->size(), c.actionsPerHint.size()) << c.xml;
        for (u32 i = 0; i < list->size(); ++i) {
            EXPECT_EQ(list->getHints()[i]->getActions().size(), c.actionsPerHint[i]) << c.xml << " hint " << i;
            EXPECT_EQ(list->getHints()[i]->getArrows().size(), c.arrowsPerHint[i]) << c.xml << " hint " << i;
        }
    }
    RefPtr<GTutorialHintList> list =
        readHints("<Tutorial><Hint><Arrows/><Position Value=\"1;2\"/></Hint></Tutorial>");
    expectVector(list->getHints()[0]->getPosition(), 1.f, 2.f, 0.f, "the element after <Arrows/> is the hint's own");
}

TEST(GTutorialHintList, DamagedFileIsLoggedAndKeepsWhatWasRead)
{
    // hints is the number expected to survive. A Hint that was opened but never closed counts too,
    // so the third text gives 2.
    struct Case {
        const char* xml;
        size_t hints;
    };
    const Case cases[] = {
        {"", 0},
        {"not xml at all", 0},
        {"<Tutorial><Hint><Text Value=\"a\"/></Hint><Hint>", 2},
        {"<Tutorial><Hint><Actions><Action Type=\"MouseClick\"/>", 1},
        {"<Tutorial><Hint><Arrows><Arrow/>", 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a message logged by an earlier text from satisfying
        // the check for this one.
        enginetest::LogCapture log;
        RefPtr<GTutorialHintList> list = readHints(c.xml, false);
        EXPECT_EQ(list->size(), c.hints) << c.xml;
        EXPECT_NE(log.text().find("ERR: Tutorial: the file ends before its closing Tutorial element"), std::string::npos)
            << c.xml << " should be logged:\n"
            << log.text();
    }
    enginetest::LogCapture log;
    RefPtr<GTutorialHintList> list = readHints("<Tutorial><Hint><Text Value=\"kept\"/></Hint><Hint>", false);
    log.text();
    // The unfinished second hint must not cost the finished first one its contents.
    EXPECT_EQ(list->getHints()[0]->getText(), core::stringw(L"kept"));

    RefPtr<GTutorialHintList> reread(new GTutorialHintList);
    // A null reader is answered with false and leaves the list empty; the same list can be read
    // into afterwards.
    EXPECT_FALSE(reread->readXml(nullptr));
    EXPECT_EQ(reread->size(), 0u);
    ASSERT_TRUE(reread->readXml(enginetest::xmlReaderOn("<Tutorial><Hint/><Hint/></Tutorial>").get()));
    // The second successful read goes into a list that already holds two hints. A result of 1
    // shows that they were replaced, where appending would give 3.
    ASSERT_TRUE(reread->readXml(enginetest::xmlReaderOn("<Tutorial><Hint/></Tutorial>").get()));
    EXPECT_EQ(reread->size(), 1u) << "reading again drops the hints held";
}

TEST(GTutorialAction, TimedAndGeneratorsSettleWithoutEvents)
{
    RefPtr<GTutorialHintList> list = readHints(
        "<Tutorial><Hint><Actions>"
        "<Action Type=\"Timed\"/><Action Type=\"Timed\" Time=\"1000\"/>"
        "<Action Type=\"GenerateLetterRequest\"/><Action Type=\"GeneratePauseRequest\"/>"
        "<Action Type=\"BuildingCompletedOrExist\"/><Action Type=\"BuildingPress\"/><Action Type=\"WaitDirty\"/>"
        "</Actions></Hint></Tutorial>");
    const GTutorialHint& hint = *list->getHints()[0];
    const auto& actions = hint.getActions();
    // A bare EventReceiver is enough as the level, since the checks only compare its address.
    RefPtr<EventReceiver> level(new EventReceiver);
    // Hands the level to the actions of the hint. It has to run before the checks below, which
    // look at which actions keep that level and which are done without any further event.
    list->getHints()[0]->startActions(level.get());

    EXPECT_TRUE(actions[0]->isDone()) << "Timed without Time is done at once";
    // Only positive steps may count: 400 + 599 = 999, one short of 1000. If the -50 counted as
    // well, the sum would be 949 and the single millisecond after the loop would not finish the
    // action.
    for (s32 step : {400, -50, 0, 599}) {
        actions[1]->update(step);
        EXPECT_FALSE(actions[1]->isDone()) << "999 ms of 1000 are not enough";
    }
    actions[1]->update(1);
    EXPECT_TRUE(actions[1]->isDone());
    // The largest s32 step on a finished timer must not wrap around and make it unfinished again.
    actions[1]->update(0x7fffffff);
    EXPECT_TRUE(actions[1]->isDone());

    EXPECT_TRUE(actions[2]->isDone()) << "a request generator is done at once";
    EXPECT_EQ(static_cast<GTutorialActionRequest&>(*actions[2]).getLevel(), level.get());
    // The two request kinds differ here: a letter request is done right after the start, whereas a
    // pause request keeps the level but stays open.
    EXPECT_FALSE(actions[3]->isDone()) << "a pause request never ends its hint";
    EXPECT_EQ(static_cast<GTutorialActionPauseRequest&>(*actions[3]).getLevel(), level.get());
    EXPECT_EQ(static_cast<GTutorialActionBuildings&>(*actions[4]).getLevel(), level.get())
        << "BuildingCompletedOrExist keeps the level to ask";
    // BuildingPress shares its class with BuildingCompletedOrExist but holds no level after the
    // start.
    EXPECT_EQ(static_cast<GTutorialActionBuildings&>(*actions[5]).getLevel(), nullptr);
    auto& dirty = static_cast<GTutorialActionWait&>(*actions[6]);
    EXPECT_FALSE(dirty.isDone());
    // Starting the hint does not finish a WaitDirty action; it takes a call of setDone from
    // outside.
    dirty.setDone();
    EXPECT_TRUE(dirty.isDone());
    // The answer false has to come without looking into the event, as the pointer is null.
    EXPECT_FALSE(actions[6]->onEvent(nullptr)) << "events pass by default";
}

namespace {

// Makes an action for a single type and gives null for the rest, which the reader takes as a type
// to leave out.
GTutorialAction* onlyTimed(const core::stringc& type)
{
    return type == "Timed" ? new GTutorialActionTimed : nullptr;
}

} // namespace

TEST(GTutorialHintList, ActionsComeFromTheGivenFactory)
{
    RefPtr<GTutorialHintList> list(new GTutorialHintList);
    // The given function replaces the default one and does not add to it: MouseClick, which the
    // default knows, is dropped here.
    ASSERT_TRUE(list->readXml(enginetest::xmlReaderOn("<Tutorial><Hint><Actions><Action Type=\"MouseClick\"/>"
                                                      "<Action Type=\"Timed\" Time=\"7\"/></Actions></Hint></Tutorial>")
                                  .get(),
                              onlyTimed));
    const GTutorialHint& hint = *list->getHints()[0];
    ASSERT_EQ(hint.getActions().size(), 1u);
    // Time is still read for an action made by the given function, so the function only has to
    // choose the class.
    EXPECT_EQ(static_cast<GTutorialActionTimed&>(*hint.getActions()[0]).getRemaining(), 7);
}
