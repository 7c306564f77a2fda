// The tutorial controller and its action kinds through synthetic events:
// which presses each kind refuses, when hints are left, the window, the
// arrows and the skip prompt, the requests sent to the level, and the
// registration with the device's input.

#include "TutorialTestSupport.h"

#include "game/gameplay/GTutorialGameActions.h"

#include <functional>

using namespace gametest;

namespace {

// Put behind the hints under test. It has no actions, so it stays current once reached, and
// leaving the tested hint shows as a higher index instead of ending the tutorial.
const char* const NextHint = "<Hint><Text Value=\"Next\"/></Hint>";

// The buildings pressed in the tests: an empty lot on Place1, a camping on
// Place2.
struct Places {
    // The pointers are taken from references that addPlace returns, so whatever captures them must
    // not outlive this object and its level.
    Places()
    {
        lot = &level.addPlace(0, gametest::building("BuildingPlace", 0, 0));
        camping = &level.addPlace(1, gametest::building("Camping1", 0, 1));
    }
    BuildingTestLevel level;
    GBuildingNode* lot;
    GBuildingNode* camping;
};

// Hands the completion straight to the receiver and returns its answer, true meaning that it took
// the event. The RefPtr holds the event for the length of the call.
bool complete(EventReceiver* receiver, GBuildingNode* building)
{
    RefPtr<GBuildingCompletedEvent> event(new GBuildingCompletedEvent(building, nullptr, false));
    return receiver->onEvent(event.get());
}

// Needs a request kind with a default constructor. A specialization such as
// request<GMoneyLetterRequestEvent> can stand in the table of steps as it is, since its signature
// fits Send.
template <class Request>
bool request(EventReceiver* receiver)
{
    RefPtr<Request> event(new Request);
    return receiver->onEvent(event.get());
}

} // namespace

// Runs a table of action kinds. Each case gets a new controller showing one hint with just that
// action, sends its steps in order, and checks the answer, the ButtonMissed count and the action's
// state after each one. A single update at the end shows whether the hint is left.
TEST(GTutorialActions, EachKindRefusesTheWrongPressesWithButtonMissedAndIsDoneByItsOwn)
{
    Places places;
    RefPtr<ControlNode> hud = control("BuildButton"), buy = control("BuyButton"), abort = control("AbortButton");
    RefPtr<ControlNode> shop = control("Shop"), other = control("Other"), unnamed = control("");
    using Send = std::function<bool(EventReceiver*)>;
    // taken is the expected return value of onEvent, missed says whether this step adds one
    // ButtonMissed, and done is the state of the action after the step. An action that is done
    // stays so, which is why the finishing step comes last.
    struct Step {
        const char* what;
        Send send;
        bool taken;
        bool missed;
        bool done;
    };
    // The steps share one controller, so their order matters, and the list must not be empty
    // because its last entry decides the expected hint index.
    struct Case {
        const char* action;
        std::vector<Step> steps;
    };
    // The senders capture the controls and places by reference, so these have to be declared
    // before the table and live as long as it does.
    const Send pressHud = [&](EventReceiver* r) { return press(r, hud.get()); };
    const Send pressLot = [&](EventReceiver* r) { return press(r, places.lot); };
    const Send pressCamping = [&](EventReceiver* r) { return press(r, places.camping); };
    const Send pressShopItem = [&](EventReceiver* r) { return pressItem(r, shop.get(), 0); };
    // A refusal and being done are separate results: MouseClick takes the press, plays
    // ButtonMissed and is done all the same. An absent attribute does not mean the same for each
    // kind. BuildingPress without a list accepts the lot, while ControlPress without Controls
    // refuses even a button, and ListItemPress without Indices matches no item. Without List only
    // the list with an empty name fits.
    const Case cases[] = {
        {"<Action Type=\"MouseClick\"/>",
         {{"a list item", pressShopItem, true, true, true}, {"a button", pressHud, true, true, true}}},
        {"<Action Type=\"BuildingPress\" Places=\"Place2;Place3\"/>",
         {{"a HUD button", pressHud, true, true, false},
          {"a building elsewhere", pressLot, true, true, false},
          {"a list item, silently", pressShopItem, true, false, false},
          {"the building on a listed place", pressCamping, false, false, true}}},
        {"<Action Type=\"BuildingPress\" Buildings=\"Camping1\"/>",
         {{"an empty lot", pressLot, true, true, false}, {"a camping anywhere", pressCamping, false, false, true}}},
        {"<Action Type=\"BuildingPress\"/>", {{"any building", pressLot, false, false, true}}},
        {"<Action Type=\"ControlPress\"/>",
         {{"any button", pressHud, true, true, false}, {"a building", pressCamping, true, true, false}}},
        {"<Action Type=\"ControlPress\" Controls=\"BuyButton\"/>",
         {{"another button", pressHud, true, true, false},
          {"a list item, silently", pressShopItem, true, false, false},
          {"the listed button", [&](EventReceiver* r) { return press(r, buy.get()); }, false, false, true}}},
        {"<Action Type=\"ListItemPress\" List=\"Shop\" Indices=\"1;3\"/>",
         {{"an index not listed", pressShopItem, true, true, false},
          {"a listed index of another list", [&](EventReceiver* r) { return pressItem(r, other.get(), 3); }, true,
           true, false},
          {"a button", pressHud, true, true, false},
          {"a listed index", [&](EventReceiver* r) { return pressItem(r, shop.get(), 3); }, false, false, true}}},
        {"<Action Type=\"ListItemPress\" Indices=\"0\"/>",
         {{"a named list", pressShopItem, true, true, false},
          {"the list without a name", [&](EventReceiver* r) { return pressItem(r, unnamed.get(), 0); }, false, false,
           true}}},
        {"<Action Type=\"ListItemPress\" List=\"Shop\"/>", {{"no index matches", pressShopItem, true, true, false}}},
        {"<Action Type=\"ListItemHovered\" List=\"Shop\" Indices=\"0\"/>",
         {{"another item", [&](EventReceiver* r) { return hoverItem(r, shop.get(), 1); }, false, false, false},
          {"a press", pressShopItem, false, false, false},
          {"the item", [&](EventReceiver* r) { return hoverItem(r, shop.get(), 0); }, false, false, true}}},
        {"<Action Type=\"BuildingCompleted\" Buildings=\"Camping1\"/>",
         {{"the abort button", [&](EventReceiver* r) { return press(r, abort.get()); }, true, true, false},
          {"another button", pressHud, false, false, false},
          {"another kind done", [&](EventReceiver* r) { return complete(r, places.lot); }, false, false, false},
          {"a camping done", [&](EventReceiver* r) { return complete(r, places.camping); }, false, false, true}}},
        {"<Action Type=\"BuildingCompletedOrExist\" Places=\"Place1\"/>",
         {{"the abort button", [&](EventReceiver* r) { return press(r, abort.get()); }, false, false, false},
          {"elsewhere", [&](EventReceiver* r) { return complete(r, places.camping); }, false, false, false},
          {"on the place", [&](EventReceiver* r) { return complete(r, places.lot); }, false, false, true}}},
        {"<Action Type=\"WaitDirty\"/>",
         {{"a letter", request<GMoneyLetterRequestEvent>, false, false, false},
          {"a dirty building", request<GDirtyBuildingRequestEvent>, false, false, true}}},
        {"<Action Type=\"WaitLetter\"/>",
         {{"a dirty building", request<GDirtyBuildingRequestEvent>, false, false, false},
          {"a letter", request<GMoneyLetterRequestEvent>, false, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The false leaves the controller without a level, so each step reaches it directly and
        // BuildingCompletedOrExist cannot be settled by a building already owned.
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Hi\"/><Actions>" + std::string(c.action) + "</Actions>") +
                                   NextHint),
                        false);
        rig.controller->start(0);
        // A running total, because the context counts the plays since the rig was made. For the
        // case with Place2;Place3 the expected counts after the four steps are 1, 2, 2, 2.
        s32 missed = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            EXPECT_EQ(step.send(rig.controller.get()), step.taken) << "taken means the screen never sees it";
            missed += step.missed ? 1 : 0;
            EXPECT_EQ(rig.context.plays("ButtonMissed"), missed);
            // Read before any update, so handling the event must be enough to settle the action.
            // The hint itself is left only by the update after the loop.
            EXPECT_EQ(rig.action(0)->isDone(), step.done);
        }
        // True for finished and unfinished cases alike, since the hint behind the tested one keeps
        // the tutorial running.
        EXPECT_TRUE(rig.controller->update(20));
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), c.steps.back().done ? 1 : 0);
    }
}

// Covers the actions that need no press: one settled by elapsed time and one settled by asking the
// level what is owned.
TEST(GTutorialActions, TimedAndTheLevelsAnswerSettleOnUpdates)
{
    {
        TutorialRig rig(tutorialOf(hint("", "<Actions><Action Type=\"Timed\"/></Actions>") +
                                   hint("", "<Actions><Action Type=\"Timed\" Time=\"1000\"/></Actions>") + NextHint));
        rig.controller->start(0);
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "no time: done at the first update";
        // 600 is short of the 1000 asked for, so the hint stays. The 400 of the next update brings
        // the sum to 1000 and ends it.
        rig.controller->update(600);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1);
        rig.controller->update(400);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 2) << "done once the updates add up to the time";
    }
    {
        // Place9 holds nothing here and Camping1 is only the second kind listed, so the hint can
        // end only if ownership is judged by kind, over the whole list and without regard to the
        // place.
        TutorialRig rig(tutorialOf(
            hint("", "<Actions><Action Type=\"BuildingCompletedOrExist\" Buildings=\"Hostel1;Camping1\" "
                     "Places=\"Place9\"/></Actions>") +
            NextHint));
        // Set before the start, so the answer is in place whenever the controller asks.
        rig.level->owns.push_back(NameId("Camping1"));
        rig.controller->start(0);
        rig.controller->update(20);
        // One query covers both listed kinds.
        EXPECT_EQ(rig.level->count(EGET_BUILDING_EXISTS_QUERY), 1);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "an owned camping anywhere will do";
    }
    {
        TutorialRig rig(
            tutorialOf(
                hint("", "<Actions><Action Type=\"BuildingCompletedOrExist\" Buildings=\"Camping1\"/></Actions>") +
                NextHint),
            false);
        // With no level to ask, the action cannot learn of an owned building, and the update
        // leaves it waiting.
        rig.controller->start(0);
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 0) << "without a level only a completion ends it";
    }
}

// Follows requests from the generating action through the controller to the recording level, then
// checks how often they are sent and when the pause is raised and lifted.
TEST(GTutorialRequests, GeneratorsSendTheLevelTheirRequestsOnceAndPauseWhileTheirHintIsCurrent)
{
    // A dirty request passes the controller in front of the level, and the
    // hint's own wait sees it.
    {
        // The generator and the first wait share a hint, so the wait can see the request made in
        // the same update. The second hint holds a wait alone, to show that a request already seen
        // does not settle it.
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Look\"/><Actions>"
                                            "<Action Type=\"GenerateDirtyBuildingRequest\" BuildingTypes=\"Fountain\"/>"
                                            "<Action Type=\"WaitDirty\"/></Actions>") +
                                   hint("", "<Actions><Action Type=\"WaitDirty\"/></Actions>") + NextHint));
        rig.controller->start(0);
        EXPECT_TRUE(rig.controller->update(20));
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "left at its first update";
        // Stops the test unless exactly one request arrived, because the next line takes the first
        // element.
        ASSERT_EQ(rig.level->requests.size(), 1u);
        // The cast checks nothing at run time; the type id compared below confirms the kind.
        const auto* dirty = static_cast<const GDirtyBuildingRequestEvent*>(rig.level->requests[0].get());
        EXPECT_EQ(dirty->getTypeId(), u32(EGET_DIRTY_BUILDING_REQUEST));
        ASSERT_EQ(dirty->buildingTypes.size(), 1u);
        EXPECT_EQ(dirty->buildingTypes[0], NameId("Fountain"));
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "a wait in the next hint waits for a later request";
        // Sent to the level and not to the controller, so it takes the way of a real request: the
        // controller sees it first, then the level records it. With the generated one that makes
        // two.
        request<GDirtyBuildingRequestEvent>(rig.level.get());
        EXPECT_EQ(rig.level->count(EGET_DIRTY_BUILDING_REQUEST), 2) << "the wait passes the request on to the level";
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 2);
    }
    // Two letters in one update, with the tutorial's sum and waiting time.
    {
        // Both generators run in the hint's single update. The text is checked before that update,
        // since afterwards the next hint is current.
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Mail\"/><Actions>"
                                            "<Action Type=\"GenerateLetterRequest\" PlaceNames=\"Place4\"/>"
                                            "<Action Type=\"GenerateLetterRequest\"/></Actions>") +
                                   NextHint));
        rig.controller->start(0);
        EXPECT_TRUE(rig.controller->getWindow()->isVisible());
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "the text shows for one update only";
        ASSERT_EQ(rig.level->requests.size(), 2u);
        // Requests are recorded in the order of the actions, so the first one is the letter with a
        // place name.
        const auto* letter = static_cast<const GMoneyLetterRequestEvent*>(rig.level->requests[0].get());
        EXPECT_EQ(letter->moneyRange, core::vector2df(1.5f, 2.f));
        // Both ends of the range are equal, so the tutorial's letter has one fixed waiting time.
        EXPECT_EQ(letter->waitTimeRange, core::vector2df(200000000.f, 200000000.f));
        ASSERT_EQ(letter->placeNames.size(), 1u);
        EXPECT_EQ(letter->placeNames[0], NameId("Place4"));
        // Only place names were given in the action, and they must not end up in the area as well.
        EXPECT_TRUE(letter->area.empty());
        rig.controller->update(20);
        EXPECT_EQ(rig.level->requests.size(), 2u) << "each generator sends once";
    }
    // The sell and broken requests go out as their kinds.
    {
        TutorialRig rig(tutorialOf(hint("", "<Actions><Action Type=\"GenerateSellBuildingRequest\"/>"
                                            "<Action Type=\"GenerateBrokenBuildingRequest\"/></Actions>") +
                                   NextHint));
        rig.controller->start(0);
        rig.controller->update(20);
        EXPECT_EQ(rig.level->count(EGET_SELL_BUILDING_REQUEST), 1);
        EXPECT_EQ(rig.level->count(EGET_BROKEN_BUILDING_REQUEST), 1);
    }
    // A pause with a click: paused while shown, resumed after the click.
    {
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Wait\"/><Actions><Action Type=\"GeneratePauseRequest\"/>"
                                            "<Action Type=\"MouseClick\"/></Actions>") +
                                   NextHint));
        rig.controller->start(0);
        // The pause is sent by the start itself, before any update, so the level does not run on
        // under the first hint.
        EXPECT_TRUE(rig.level->paused());
        rig.controller->update(20);
        EXPECT_TRUE(rig.level->paused()) << "the pause alone never ends its hint";
        RefPtr<ControlNode> anything = control("Anything");
        // The click settles only MouseClick. Leaving the hint in the next update then finishes the
        // pause action too, which is what resumes the level.
        press(rig.controller.get(), anything.get());
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1);
        // Comparing the whole record also rules out repeats: one pause on entering and one resume
        // on leaving, however many updates lie between.
        EXPECT_EQ(rig.level->pauses, (std::vector<bool>{true, false}));
    }
    // Without a level nothing is sent; the pause keeps its hint current and
    // the request generators are done at once.
    {
        // The first update finishes the sell generator and moves on to the pause hint; the two
        // after it must not move further.
        TutorialRig rig(tutorialOf(hint("", "<Actions><Action Type=\"GenerateSellBuildingRequest\"/></Actions>") +
                                   hint("", "<Actions><Action Type=\"GeneratePauseRequest\"/></Actions>") + NextHint),
                        false);
        rig.controller->start(0);
        rig.controller->update(20);
        rig.controller->update(20);
        rig.controller->update(20);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1);
        // The rig still has a level object to look into, but the controller was not given it, so
        // its record stays empty.
        EXPECT_TRUE(rig.level->types.empty());
    }
}

// Separates the three ways a hint behaves: with no actions it stays, with several it ends as soon
// as one is done, and as a message box it waits for a press.
TEST(GTutorialController, LeavesAHintWhenAnActionIsDoneOrItsMessageIsAcknowledged)
{
    {
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Stay\"/>") + NextHint));
        rig.controller->start(0);
        for (s32 i = 0; i < 5; ++i)
            EXPECT_TRUE(rig.controller->update(1000));
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 0) << "a hint without actions stays";
    }
    // Shared by the two message boxes. The pause does not finish by itself, so only the
    // acknowledgement can end those hints.
    const std::string pause = "<Actions><Action Type=\"GeneratePauseRequest\"/></Actions>";
    // Expected course: the Timed action ends hint 0 in the first update, then each of the two
    // messages takes one press and one update, which leads to index 3.
    TutorialRig rig(tutorialOf(
        hint("", "<Text Value=\"Two\"/><Actions><Action Type=\"GeneratePauseRequest\"/><Action Type=\"Timed\"/>"
                 "</Actions>") +
        hint("MessageBox=\"true\"", "<Text Value=\"First\"/>" + pause) +
        hint("MessageBox=\"true\"", "<Text Value=\"Second\"/>" + pause) +
        NextHint));
    rig.controller->start(0);
    rig.controller->update(20);
    EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "either action done leaves the hint";
    // The false in the middle comes from leaving hint 0, whose pause was not yet done, and the
    // last true from entering the first message. Without finishing every action of the hint that
    // is left, its pause would have no matching resume.
    EXPECT_EQ(rig.level->pauses, (std::vector<bool>{true, false, true})) << "both actions were finished";

    RefPtr<ControlNode> ok = control("Button");
    // Pressed through the level, so that the controller gets it first and the count below shows
    // that it was let through.
    press(rig.level.get(), ok.get());
    EXPECT_EQ(rig.level->count(EET_NODE_PRESSED), 1) << "the acknowledgement reaches the screen";
    // Checked before the update: the press lifts the pause, while the index moves only with the
    // next update.
    EXPECT_FALSE(rig.level->paused()) << "and resumes the level at once";
    rig.controller->update(20);
    EXPECT_EQ(rig.controller->getCurrentHintIndex(), 2);
    EXPECT_TRUE(rig.level->paused()) << "the next message pauses again";
    // The press that closed the first message must not carry over to the second, so updates alone
    // leave it open.
    for (s32 i = 0; i < 3; ++i)
        rig.controller->update(20);
    EXPECT_EQ(rig.controller->getCurrentHintIndex(), 2) << "each message box waits for a press of its own";
    press(rig.level.get(), ok.get());
    rig.controller->update(20);
    EXPECT_EQ(rig.controller->getCurrentHintIndex(), 3);
}

// Steps through four differing hints in one window, one click and one update each, to see what is
// shown, what is replaced and what is hidden.
TEST(GTutorialController, ShowsEachHintsTextArrowsAndSkipLinkInItsWindow)
{
    TutorialRig rig(tutorialOf(
        hint("", "<Position Value=\"100;200\"/><TextPosition Value=\"-20;-5;7\"/><Text Value=\"%Tut%\"/>"
                 "<Arrows><Arrow Position=\"1;2;0\" Rotation=\"-90\"/><Arrow Position=\"3;4;0\"/></Arrows>"
                 "<Actions><Action Type=\"MouseClick\"/></Actions>") +
        hint("Tip=\"true\"", "<TextBgType Value=\"1\"/><Text Value=\"Tip\"/><Actions><Action Type=\"MouseClick\"/>"
                             "</Actions>") +
        hint("Linnet=\"true\"", "<Actions><Action Type=\"MouseClick\"/></Actions>") +
        hint("", "<Actions><Action Type=\"MouseClick\"/></Actions>") + NextHint));
    BaseNode* window = rig.controller->getWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getParent(), rig.parent.get());
    EXPECT_FALSE(window->isVisible()) << "hidden until a hint shows";
    // The depth of 2000 belongs to the layer; the arrows inside keep the positions written in
    // their hint.
    EXPECT_EQ(rig.controller->getArrowLayer()->getPosition(), core::vector3df(0.f, 0.f, 2000.f));

    rig.controller->start(0);
    EXPECT_TRUE(window->isVisible());
    // Only two values are given for the window, and the third coordinate comes out as 0.
    EXPECT_EQ(window->getPosition(), core::vector3df(100.f, 200.f, 0.f));
    EXPECT_EQ(rig.context.plays("TutorialWindow"), 1);
    EXPECT_EQ(rig.text()->getText(), core::stringw(L"%Tut%"));
    // The third value in the hint is 7, yet the text stands at depth 1: only the first two values
    // are taken over.
    EXPECT_EQ(rig.text()->getPosition(), core::vector3df(-20.f, -5.f, 1.f));
    // The height follows the text, -5 + 85 = 80, so moving the text moves the link with it.
    EXPECT_EQ(rig.skipButton()->getPosition(), core::vector3df(10.f, 80.f, 2.f)) << "85 below the text";
    EXPECT_EQ(rig.skipButton()->getText(), core::stringw(L"%GamePlay_SkipTutorialBtn%"));
    BaseNode* arrows = rig.controller->getArrowLayer();
    // Must hold before the children are taken by index below.
    ASSERT_EQ(arrows->getChildCount(), 2u);
    EXPECT_EQ(arrows->getChild(0)->getPosition(), core::vector3df(1.f, 2.f, 0.f));
    // The single number in the hint becomes the rotation about the third axis.
    EXPECT_EQ(arrows->getChild(0)->getRotation(), core::vector3df(0.f, 0.f, -90.f));
    EXPECT_TRUE(arrows->getChild(1)->isVisible());

    RefPtr<ControlNode> anything = control("Anything");
    // The click settles the action, and the update that follows switches to the next hint. Both
    // are needed for each step of this test.
    press(rig.controller.get(), anything.get());
    rig.controller->update(20);
    EXPECT_EQ(rig.context.plays("TutorialWindow"), 1) << "a window already shown does not come again";
    // The wording of the link depends on whether the current hint is a tip.
    EXPECT_EQ(rig.skipButton()->getText(), core::stringw(L"%GamePlay_SkipTipsBtn%"));
    EXPECT_EQ(arrows->getChildCount(), 0u) << "the arrows are the current hint's";
    EXPECT_TRUE(rig.controller->isCurrentHintTip());

    press(rig.controller.get(), anything.get());
    rig.controller->update(20);
    EXPECT_TRUE(window->isVisible()) << "the linnet shows without text";
    EXPECT_FALSE(rig.text()->isVisible());
    EXPECT_FALSE(rig.skipButton()->isVisible());

    press(rig.controller.get(), anything.get());
    rig.controller->update(20);
    EXPECT_FALSE(window->isVisible()) << "no text, no linnet: no window";
    // The same button is let through while the window shows, so here the refusal comes from the
    // window being hidden.
    RefPtr<ControlNode> skip = control("SkipTutorialButton");
    EXPECT_TRUE(press(rig.controller.get(), skip.get())) << "the hidden window's skip link is refused";
}

// Checks the presses that pass whatever the hint wants, and the glow that follows the mouse.
TEST(GTutorialController, MenuHelpAndAShownSkipLinkAreNeverRefusedAndTheLinkGlowsUnderTheMouse)
{
    // ControlPress without Controls refuses every ordinary button, so a press that gets through
    // here owes it to its name alone.
    TutorialRig rig(tutorialOf(hint("", "<Text Value=\"Hi\"/><Actions><Action Type=\"ControlPress\"/></Actions>")));
    rig.controller->start(0);
    for (const char* name : {"MenuButton", "HelpButton", "SkipTutorialButton"}) {
        RefPtr<ControlNode> button = control(name);
        EXPECT_FALSE(press(rig.controller.get(), button.get())) << name;
    }
    EXPECT_EQ(rig.context.plays("ButtonMissed"), 0);
    EXPECT_FALSE(rig.action(0)->isDone());

    BaseNode* glow = rig.skipButton()->findChild(NameId("bg"), 1);
    ASSERT_TRUE(glow);
    // The window stands at (570, 516), the link 10 to the right of it and
    // 85 below the text, at (580, 590).
    for (const auto& move : {std::make_pair(core::vector2d<s32>(600, 595), true),
                             std::make_pair(core::vector2d<s32>(300, 300), false)}) {
        RefPtr<CEventInputMouseMove> event(new CEventInputMouseMove(move.first.X, move.first.Y));
        // Moves are only watched, so the screen still receives them.
        EXPECT_FALSE(rig.controller->onEvent(event.get()));
        EXPECT_EQ(glow->isVisible(), move.second);
    }
}

// The first press replaces the hint with a question and keeps the controller alive; the second
// ends everything. The return value tells the caller whether the tutorial goes on.
TEST(GTutorialController, TheSkipPromptAsksFirstAndEndsTheTutorialOnTheSecondPress)
{
    TutorialRig rig(tutorialOf(
        hint("", "<Text Value=\"Hi\"/><Arrows><Arrow Position=\"1;1;0\"/></Arrows>"
                 "<Actions><Action Type=\"GeneratePauseRequest\"/></Actions>") +
        NextHint));
    rig.controller->start(0);
    // Has to stop the test on failure, since operator[] in the next line would add a missing entry
    // with the value 0 and so look like the expected priority.
    ASSERT_EQ(rig.context.receivers.count(rig.controller.get()), 1u);
    EXPECT_EQ(rig.context.receivers[rig.controller.get()], 0) << "at priority 0";
    EXPECT_TRUE(rig.level->paused());

    EXPECT_TRUE(rig.controller->toggleSkipPrompt()) << "the prompt stays";
    EXPECT_EQ(rig.text()->getText(), core::stringw(L"%GamePlay_SkipTutorialMsg%"));
    EXPECT_EQ(rig.skipButton()->getText(), core::stringw(L"%GamePlay_TutorialContinue%"));
    EXPECT_FALSE(rig.controller->getArrowLayer()->isVisible());
    EXPECT_TRUE(rig.controller->getWindow()->isVisible());
    // The hint's pause has to be lifted when the prompt takes its place, or the level would stay
    // paused behind the question.
    EXPECT_FALSE(rig.level->paused()) << "no hint holds the level any more";
    // The prompt is not a hint that can run out, so updating keeps the tutorial alive and
    // registered until the second press.
    EXPECT_TRUE(rig.controller->update(20));
    EXPECT_EQ(rig.context.receivers.count(rig.controller.get()), 1u);

    EXPECT_FALSE(rig.controller->toggleSkipPrompt());
    EXPECT_EQ(rig.context.receivers.count(rig.controller.get()), 0u);
    EXPECT_EQ(rig.controller->getWindow(), nullptr);
    EXPECT_EQ(rig.parent->getChildCount(), 0u) << "the window and the arrows are gone";
    EXPECT_FALSE(rig.controller->update(20));
}

// Three ways to end: an explicit stop, destruction in the middle of a message, and destruction
// after the hints have run out. Each must leave no registered receiver behind.
TEST(GTutorialController, StoppingOrDroppingItUnregistersAndNeverLeavesTheLevelPaused)
{
    const std::string paused =
        tutorialOf(hint("MessageBox=\"true\"", "<Text Value=\"Hi\"/><Actions><Action Type=\"GeneratePauseRequest\"/>"
                                               "</Actions>") +
                   NextHint);
    {
        TutorialRig rig(paused);
        rig.controller->start(0);
        // False has the same meaning as from update: the tutorial is over.
        EXPECT_FALSE(rig.controller->stop());
        EXPECT_FALSE(rig.level->paused());
        EXPECT_TRUE(rig.context.receivers.empty());
        EXPECT_EQ(rig.parent->getChildCount(), 0u);
    }
    {
        TutorialRig rig(paused);
        rig.controller->start(0);
        // Taken out of the level first, so the level no longer refers to the controller when the
        // rig lets go of it.
        rig.level->removePreHandler(rig.controller.get());
        // No stop is called, so the resume, the unregistering and the removal of the nodes all
        // have to come from the destruction.
        rig.controller = nullptr;
        EXPECT_FALSE(rig.level->paused()) << "dropped while the message held the level";
        EXPECT_TRUE(rig.context.receivers.empty());
        EXPECT_EQ(rig.parent->getChildCount(), 0u);
    }
    {
        // Ended on its own, then dropped without a stop.
        TutorialRig rig(tutorialOf(hint("", "<Actions><Action Type=\"Timed\"/></Actions>")));
        rig.controller->start(0);
        // Running out takes two updates: this one leaves the only hint and still returns true, the
        // next finds nothing to show and returns false.
        EXPECT_TRUE(rig.controller->update(20));
        EXPECT_FALSE(rig.controller->update(20));
        // Reaching the end does not unregister the controller. That is left to a stop or to its
        // destruction, checked below.
        EXPECT_EQ(rig.context.receivers.size(), 1u);
        rig.level->removePreHandler(rig.controller.get());
        rig.controller = nullptr;
        EXPECT_TRUE(rig.context.receivers.empty()) << "the device never keeps a dead controller";
    }
}

// Covers starts that find little or nothing to show: hints filtered out, an index beyond the list,
// and a rig without its window.
TEST(GTutorialController, FiltersTipsEndsPastTheListAndRunsNothingWithoutItsWindow)
{
    const std::string tips =
        tutorialOf(hint("Tip=\"true\"", "<Text Value=\"A\"/>") + hint("Tip=\"true\"", "<Text Value=\"B\"/>"));
    {
        TutorialRig rig(tips);
        // Set before the start, so the filter already applies when the first hint is looked for.
        rig.controller->setNoTips();
        rig.controller->start(0);
        EXPECT_FALSE(rig.controller->update(20)) << "every hint a tip, tips off: over at once";
        // The window must not flash up for a tutorial with nothing to show.
        EXPECT_EQ(rig.context.plays("TutorialWindow"), 0);
    }
    {
        TutorialRig rig(tutorialOf(hint("", "<Text Value=\"A\"/>") + hint("Tip=\"true\"", "<Text Value=\"B\"/>")));
        rig.controller->setTipsOnly();
        // Starting at 0 still lands on 1, because the ordinary hint in front is passed over during
        // the start.
        rig.controller->start(0);
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 1) << "only the tips are shown";
        EXPECT_EQ(rig.text()->getText(), core::stringw(L"B"));
        // Changes the filter while a tip is showing. The tip has no actions, so only the filter
        // can make the next update leave it.
        rig.controller->setNoTips();
        EXPECT_TRUE(rig.controller->update(20));
        // Index 2 is one past the last hint, so the update after this one reports the end.
        EXPECT_EQ(rig.controller->getCurrentHintIndex(), 2) << "switching tips off leaves the tip";
        EXPECT_FALSE(rig.controller->update(20));
    }
    {
        TutorialRig rig(tips);
        // The list has two hints, so 7 is well past it. The start accepts the index and the first
        // update reports the end.
        rig.controller->start(7);
        EXPECT_FALSE(rig.controller->update(20)) << "an index past the list ends it";
    }
    {
        // With the last argument false the controller has no window. It then has no hint list
        // either, and starting it neither registers with the input nor lets an update run.
        TutorialRig rig(tips, true, false);
        EXPECT_EQ(rig.controller->getHintList(), nullptr);
        rig.controller->start(0);
        EXPECT_TRUE(rig.context.receivers.empty());
        EXPECT_FALSE(rig.controller->update(20));
    }
}
