// The gameplay screen's core over a headless level: the tab a selection
// opens, the game events with and without the action panel, the build
// lists' rule for service buildings, the new day's money bursts, the clock
// and its medal dial, a second level on the same screen, and the loss of
// the window's focus, and the tips of a blocked goal.

#include "game/gameplay/GamePlayTestSupport.h"

#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/TextHelpers.h"
#include "engine/scene/TemplateCollectionNode.h"

using namespace gameplaytest;

namespace {

// Builds the event in place and hands it straight to the screen's onEvent(), past any scene
// manager, so the outcome can be checked on the next line. The RefPtr owns the event until the
// call is over. The result is the screen's own answer whether it handled the event.
template <class Event, class... Args>
bool send(GGamePlayScene& screen, Args&&... args)
{
    RefPtr<Event> event(new Event(std::forward<Args>(args)...));
    return screen.onEvent(event.get());
}

// The new selection comes first, the one it replaces second. A null first argument stands for
// "nothing is selected any more", a null second one for "nothing was selected before".
bool sendChange(GGamePlayScene& screen, GBuildingNode* building, GBuildingNode* previous)
{
    return send<GBuildingChangedEvent>(screen, GBuildingRef(building), GBuildingRef(previous));
}

// A level's progress after t ms of play, in one step.
void play(GGameLevelScene& level, u32 ms) { level.update(ms); }

} // namespace

TEST(GGamePlayScene, ASelectionOpensTheTabOfWhatWasSelected)
{
    struct Case {
        const char* what;
        const char* kind; // the place's building ("" an empty lot)
        bool owned, onSale, buyRequest;
        // 0 leaves the building in the state start() gave it, as setState() is then not called at
        // all.
        s32 state;
        s32 tab;
    };
    // The rows differ in one or two flags to show which one wins. An offer beats the plain sale (9
    // against 6 with onSale set in both), and a lot being built on counts as a building: state 1
    // turns the empty lot's 10 into 6. For another owner's place, a building and an empty lot both
    // give 7.
    const Case cases[] = {
        {"a building of another owner: buy", "Camping1", false, false, false, 0, 7},
        {"an owned building with a buyer's offer", "Camping1", true, true, true, 0, 9},
        {"an owned building on sale without an offer", "Camping1", true, true, false, 0, 6},
        {"an owned building", "Camping1", true, false, false, 0, 6},
        {"an owned empty lot", "", true, false, false, 0, 10},
        {"an owned lot being built on", "", true, false, false, 1, 6},
        {"an empty lot of another owner: buy", "", false, false, false, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stage of its own for each row, so no ownership, offer or tab of the row before can
        // leak into the next.
        ScreenStage stage;
        ASSERT_TRUE(stage.start({c.kind}));
        GBuildingNode* b = stage.level->getBuilding(0);
        b->setOwned(c.owned);
        if (c.onSale)
            b->setOnSale(true, 0, 1.f, false);
        // Unlike the sale above, the offer is set in both directions, since false is a plain value
        // here.
        b->setBuyRequest(c.buyRequest);
        if (c.state)
            b->setState(c.state, nullptr);
        // Tab 0 is expected by no row, so an event that switched nothing fails the check below.
        stage.tree.tabs->setActiveTab(0, true);
        // The same building is passed as new and as previous selection: the tab has to follow the
        // building's present state even when the selection itself has not moved.
        EXPECT_TRUE(sendChange(*stage.screen, b, b));
        EXPECT_EQ(stage.tree.tabs->getActiveTabIndex(), c.tab);
    }
    ScreenStage stage;
    ASSERT_TRUE(stage.start({"Camping1"}));
    stage.tree.tabs->setActiveTab(0, true);
    EXPECT_TRUE(sendChange(*stage.screen, nullptr, stage.level->getBuilding(0)));
    EXPECT_EQ(stage.tree.tabs->getActiveTabIndex(), 8) << "no selection: the level's information";
}

TEST(GGamePlayScene, EveryGameEventIsHandledWithOrWithoutTheActionPanelAndTheLevel)
{
    // Four stages in all, one for each pairing of panel and level. The checks ask only that the
    // answer is "handled" and that nothing breaks on the way; what each event does is left to the
    // other tests.
    for (bool withActions : {true, false}) {
        for (bool withLevel : {true, false}) {
            SCOPED_TRACE(std::string(withActions ? "with" : "without") + " the action panel, " +
                         (withLevel ? "with" : "without") + " a level");
            ScreenStage stage(withActions);
            // Without start() the screen holds no level, and b below stays null, so the building
            // events then carry empty references.
            if (withLevel) {
                ASSERT_TRUE(stage.start({"Camping1", ""}));
            }
            GGamePlayScene& screen = *stage.screen;
            GBuildingNode* b = withLevel ? stage.level->getBuilding(0) : nullptr;
            EXPECT_TRUE(send<GGameEvent>(screen));
            EXPECT_TRUE(send<GNewDayEvent>(screen));
            // Selecting and then deselecting: the second call has no new building, which is also
            // the shape both calls take when there is no level.
            EXPECT_TRUE(sendChange(screen, b, nullptr));
            EXPECT_TRUE(sendChange(screen, nullptr, b));
            EXPECT_TRUE(send<GLevelStatsChangedEvent>(screen));
            EXPECT_TRUE(send<GFeatureEffectEvent>(screen, true, NameId("DisableBrokenShow")));
            EXPECT_TRUE(send<GInstantMaterialsDeliveryEvent>(screen));
            EXPECT_TRUE(send<GBuildingCompletedEvent>(screen, GBuildingRef(b), nullptr, false));
            EXPECT_TRUE(send<GFeatureIncomeEvent>(screen, GBuildingRef(b), 10.f));
            EXPECT_TRUE(send<GTaskEndedEvent>(screen, GBuildingRef(b), 1.f, 1));
        }
    }
}

TEST(GGamePlayScene, TheUnusedGameEventIsAnsweredHandled)
{
    // No class carries the id: an event of the family with it stands in.
    class Unused : public EventType<GGameEvent, EGET_UNUSED> {};
    // The stage is not started, so the answer must not depend on a level.
    ScreenStage stage;
    EXPECT_TRUE(send<Unused>(*stage.screen));
}

TEST(GGamePlayScene, AServiceBuildingAlreadyOwnedCannotBeBuiltAgain)
{
    ScreenStage stage;
    // The agency stands on place 0; place 1 is an empty lot.
    ASSERT_TRUE(stage.start({"Agency", ""}));
    ListNode* list = stage.screen->factoriesList;
    ASSERT_NE(list, nullptr);
    const char* kinds[] = {"Agency", "Station", "Camping1"};
    // The rows must exist before user data can be put on them. The test fills the list by hand to
    // fix which building stands in which row, whatever the catalogue would offer.
    list->setItemsCount(3);
    for (s32 i = 0; i < 3; ++i)
        list->setItemUserData(i, stage.level->getBuildingsConfiguration()->findBuilding(NameId(kinds[i])));
    // Guards the three checks that follow: with too little money a row could be disabled for its
    // price, and the agency's refusal would prove nothing about the rule for service buildings.
    ASSERT_GT(stage.level->getMoney(), 1000.f) << "enough money for every item";
    stage.screen->refreshBuildList(1);
    EXPECT_FALSE(list->isItemEnabled(0)) << "the agency stands on the level already";
    EXPECT_TRUE(list->isItemEnabled(1)) << "no station yet";
    EXPECT_TRUE(list->isItemEnabled(2)) << "hotels may stand many times";
    // The station was enabled a moment ago, so its change can come from the money alone. The
    // refresh has to be called again, as the rows keep their state until then.
    stage.level->setMoney(0.f);
    stage.screen->refreshBuildList(1);
    EXPECT_FALSE(list->isItemEnabled(1)) << "without the money";
}

TEST(GGamePlayScene, ANewDayBurstsMoneyOnlyOverWorkingBuildings)
{
    {
        // The inner block ends this stage before the next one is built, so the two do not live
        // side by side.
        ScreenStage stage;
        ASSERT_TRUE(stage.start({"", ""}));
        EXPECT_TRUE(send<GNewDayEvent>(*stage.screen));
        EXPECT_TRUE(stage.tree.moneyNode->states.empty()) << "empty lots earn nothing";
    }
    ScreenStage stage;
    // One empty lot beside one building: the exact comparison below wants a single burst, so it
    // also proves that the lot added none.
    ASSERT_TRUE(stage.start({"", "Camping1"}));
    // A precondition: a building that does not work would give no burst, and the check would fail
    // for the wrong reason.
    ASSERT_TRUE(stage.level->getBuilding(1)->isWorking());
    EXPECT_TRUE(send<GNewDayEvent>(*stage.screen));
    EXPECT_EQ(stage.tree.moneyNode->states, std::vector<std::string>{"MoneyBurst"});
}

TEST(GGamePlayScene, TheClockHandAndTheMedalDialFollowThePlayTime)
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    ASSERT_NE(dictionary, nullptr) << "the timed update runs with a dictionary";
    struct Case {
        // Both times are in seconds, while played is in milliseconds.
        s32 silver, gold;
        u32 played;
        f32 hand;
        s32 goldStart, goldEnd, silverStart;
        bool goldShown;
    };
    // The whole dial is the silver time. With silver 200 and gold 100 the gold sector ends at 100
    // / 200 * 360 = 180. After 50 s the hand and the gold sector's start stand at 50 / 200 * 360 =
    // 90. After 150 s the gold time is gone: its sector is hidden with its start at 0, and the
    // silver sector starts at the hand, 270. Past 200 s the hand stops at 360.
    const Case cases[] = {
        {200, 100, 0, 0.f, 0, 180, 180, true},
        {200, 100, 50000, 90.f, 90, 180, 180, true},
        {200, 100, 150000, 270.f, 0, 180, 270, false},
        {200, 100, 200000, 360.f, 0, 180, 360, false},
        {200, 100, 500000, 360.f, 0, 180, 360, false},
        {100, 100, 10000, 36.f, 36, 360, 360, true},
        // No silver time: no division, the hand stays at 0, all of it gold.
        {0, 100, 10000, 0.f, 0, 360, 360, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("silver " + std::to_string(c.silver) + " gold " + std::to_string(c.gold) + " after " +
                     std::to_string(c.played) + " ms");
        ScreenStage stage;
        // The times are stored before start(), so the level begins with them. The key is "level"
        // followed by the level's name, here "3".
        stage.game.scores->getScore("level3").silverTime = c.silver;
        stage.game.scores->getScore("level3").goldTime = c.gold;
        ASSERT_TRUE(stage.start({""}));
        // The level's time moves first, then the screen reads it. The screen's own 20 ms must not
        // reach the hand: 50000 ms expects 90, while 50020 ms would give 90.036.
        play(*stage.level, c.played);
        stage.screen->update(20);
        EXPECT_FLOAT_EQ(stage.screen->clockHand->getRotation().Z, c.hand);
        EXPECT_EQ(stage.screen->goldSector->getAngle1(), c.goldStart);
        EXPECT_EQ(stage.screen->goldSector->getAngle2(), c.goldEnd);
        EXPECT_EQ(stage.screen->silverSector->getAngle1(), c.silverStart);
        // The silver sector ends at the full circle in all the rows, so only its start needs a
        // column.
        EXPECT_EQ(stage.screen->silverSector->getAngle2(), 360);
        EXPECT_EQ(stage.screen->goldSector->isVisible(), c.goldShown);
        EXPECT_EQ(stage.screen->timeText->getText(), formatTimeMinSec(c.played));
    }
    // With the clock off nothing of the dial moves.
    ScreenStage stage;
    // The level's configuration turns the clock off; the 50 s played below would otherwise be time
    // for the dial to show.
    ASSERT_TRUE(stage.start({""}, "levels/test/",
                            levelConfigurationXml("3", 1, prop("bool", "IsClockOn", "false"))));
    play(*stage.level, 50000);
    stage.screen->update(20);
    EXPECT_EQ(stage.screen->clockHand->getRotation().Z, 0.f);
    EXPECT_FALSE(stage.tree.timeNode->isVisible());
}

TEST(GGamePlayScene, TheWarningSoundsInTheLastSecondsAndTimeOverOnceAfterIt)
{
    ScreenStage stage;
    // Silver at 200 s is the end the warning counts down to; the gold time of 100 s plays no sound
    // of its own in the steps below.
    stage.game.scores->getScore("level3").silverTime = 200;
    stage.game.scores->getScore("level3").goldTime = 100;
    ASSERT_TRUE(stage.start({""}));
    const ScreenGame& game = stage.game;
    // playTo is the total play time, not the length of the step, and both counts are totals since
    // the start. A 1 that stays 1 means the sound was not repeated.
    struct Step {
        u32 playTo; // ms of play before the update
        int almostEnd, timeOver;
    };
    // With 200000 ms to go in all, 184000 leaves 16 s and is silent, while 185020 leaves 14.98 s
    // and warns. At 200000 exactly nothing is left but the time is not yet over; the next 20 ms
    // make it so.
    const Step steps[] = {
        {184000, 0, 0},
        {185020, 1, 0}, // 14.98 s left
        {190000, 1, 0},
        {200000, 1, 0}, // no time left, none over
        {200020, 1, 1},
        {260000, 1, 1},
    };
    // Remembers the total so far, so that play() gets the difference, such as 185020 - 184000 =
    // 1020. The values are unsigned: the steps must stay in rising order or the difference wraps
    // round.
    u32 played = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("after " + std::to_string(s.playTo) + " ms");
        play(*stage.level, s.playTo - played);
        played = s.playTo;
        stage.screen->update(20);
        EXPECT_EQ(game.plays("AlmostEnd"), s.almostEnd);
        EXPECT_EQ(game.plays("TimeOver"), s.timeOver);
    }

    // Without a silver time nothing warns.
    ScreenStage none;
    none.game.scores->getScore("level3").silverTime = 0;
    ASSERT_TRUE(none.start({""}));
    // Here the values are added up, giving totals of 0, 1000 and 401000 ms.
    for (u32 t : {0u, 1000u, 400000u}) {
        play(*none.level, t);
        none.screen->update(20);
    }
    EXPECT_EQ(none.game.plays("AlmostEnd"), 0);
    EXPECT_EQ(none.game.plays("TimeOver"), 0);
}

TEST(GGamePlayScene, ASecondLevelOnTheSameScreenKeepsNothingOfTheFirst)
{
    ScreenStage stage;
    // Has to come before start(), because the tutorial controller is already expected right after
    // it.
    stage.game.profile()->setBool("ShowTipsOn", true);
    stage.game.write("levels/first/Tutorial.xml", "<Tutorial></Tutorial>");
    ASSERT_TRUE(stage.start({"Agency"}, "levels/first/"));
    // Keeps the first level alive after the stage has moved on to the second. The raw pointers
    // taken from it stay usable, and its address cannot be given to the new level, so comparing
    // the two pointers below is meaningful.
    RefPtr<GGameLevelScene> first = stage.level;
    GTutorialController* firstTutorial = stage.screen->getTutorial();
    ASSERT_NE(firstTutorial, nullptr) << "tips are wanted and the level has a tutorial file";
    const GBuildingDescription* agency = first->getBuildingsConfiguration()->findBuilding(NameId("Agency"));
    // Two features on the level against three in the catalogue: the cut to what the upgrades allow
    // is made on the level's own description, so another level can start from the full list.
    ASSERT_EQ(agency->getActiveFeatures().size(), 2u) << "what the upgrades allow, at most two";
    EXPECT_EQ(stage.game.catalogue->findBuilding(NameId("Agency"))->getActiveFeatures().size(), 3u)
        << "the shared catalogue is left as it was read";
    // What the first level leaves behind on the screen.
    stage.screen->previewBuilding = first->getBuilding(0);
    // This and the lines around it set the opposite of what is expected after the second start, so
    // a field the screen forgot to reset shows up.
    stage.screen->previewDescription = agency;
    stage.screen->gameLoaded = true;
    stage.screen->objectivesShown = true;
    stage.screen->tutorialStarted = true;
    stage.screen->goldSector->setVisible(false);

    // Another folder, with no tutorial file in it, while tips are still wanted: the missing file
    // alone decides that there is no controller.
    ASSERT_TRUE(stage.start({""}, "levels/second/"));
    EXPECT_NE(stage.screen->getLevel(), first.get());
    EXPECT_EQ(stage.screen->getTutorial(), nullptr) << "the second level has no tutorial file";
    EXPECT_EQ(stage.screen->previewBuilding, nullptr);
    EXPECT_EQ(stage.screen->previewDescription, nullptr);
    EXPECT_FALSE(stage.screen->gameLoaded) << "the next level shows its objectives";
    EXPECT_FALSE(stage.screen->tutorialStarted);
    EXPECT_TRUE(stage.screen->goldSector->isVisible());
    EXPECT_EQ(stage.game.levelManager->getCurrentScene(), stage.level.get());
    // The first level's controller is no longer in front of its receivers:
    // a press on the old level reaches the level itself.
    RefPtr<CEvent> press(new CEventInputMouseLeftButtonUp(0, 0));
    // False means no handler in front of the old level took the press.
    EXPECT_FALSE(first->dispatchToPreHandlers(press.get()));
}

TEST(GGamePlayScene, ALevelThatCannotStartChangesNothing)
{
    ScreenStage stage;
    ASSERT_TRUE(stage.start({"Camping1"}));
    // Holds the running level so that its address can be compared after the refused starts.
    RefPtr<GGameLevelScene> running = stage.level;
    // A complete level in itself, so the first two refusals below are due to the folder and not to
    // the level.
    RefPtr<GGameLevelScene> other = makeLevel({""});
    const core::stringw content = wide(stage.game.content()) + L"/";
    // Three separate reasons to refuse: a folder that does not exist, an empty path, and no level
    // for a folder that is otherwise good. None of them may have let go of the running level by
    // the time of the last check.
    EXPECT_FALSE(stage.screen->startLevel(content + L"levels/missing/", other.get()));
    EXPECT_FALSE(stage.screen->startLevel(L"", other.get()));
    EXPECT_FALSE(stage.screen->startLevel(content + L"levels/test/", nullptr));
    EXPECT_EQ(stage.screen->getLevel(), running.get());
}

TEST(GGamePlayScene, LosingTheFocusOpensTheMenuOnlyOnceTheObjectivesWereShown)
{
    ScreenStage stage;
    ASSERT_TRUE(stage.start({"Camping1"}));
    SceneManager& main = *stage.game.mainManager;
    // Entered as from the loading screen.
    ASSERT_TRUE(main.setScene(stage.screen.get()));
    // The scene events are made by hand and passed straight to the screen, so the test decides
    // when the switch counts as finished.
    RefPtr<CEventSceneSwitchFinished> entered(new CEventSceneSwitchFinished(nullptr, stage.screen.get(), true, false));
    EXPECT_TRUE(stage.screen->onSceneChanged(entered.get()));
    EXPECT_EQ(stage.tree.scene->getChild(0), stage.game.levelManager.get())
        << "the level's scene manager lies first under \"Scene\"";
    EXPECT_EQ(stage.level->getSceneManager(), stage.game.levelManager.get());
    EXPECT_EQ(stage.screen->getMusicCue(), NameId("GameMusicSetting1"));
    EXPECT_EQ(stage.tree.tabs->getActiveTabIndex(), 8) << "the level's information first";
    EXPECT_TRUE(stage.screen->isActive());
    EXPECT_EQ(stage.screen->returnKind, 1) << "the objectives open at the next update";

    // False stands for the focus lost, true for the focus regained.
    RefPtr<CEventSystemFlowWindowActivated> lost(new CEventSystemFlowWindowActivated(false));
    stage.screen->onWindowActivated(lost.get());
    EXPECT_EQ(stage.game.redraws, 0) << "before the objectives: no menu";
    // Set directly in place of running the objectives window; it is the one thing that differs
    // between the two calls with the same event.
    stage.screen->objectivesShown = true;
    stage.screen->onWindowActivated(lost.get());
    EXPECT_EQ(stage.game.redraws, 1) << "the menu is drawn at once";
    RefPtr<CEventSystemFlowWindowActivated> back(new CEventSystemFlowWindowActivated(true));
    // Regaining the focus is answered as not handled and draws nothing, so the count stays at 1.
    EXPECT_FALSE(stage.screen->onWindowActivated(back.get()));
    EXPECT_EQ(stage.game.redraws, 1);

    // Entered again from the loading screen for the next level: the level's
    // scene manager is under "Scene" once.
    ASSERT_TRUE(stage.start({""}, "levels/next/"));
    RefPtr<CEventSceneSwitchStarted> entering(new CEventSceneSwitchStarted(nullptr, stage.screen.get(), true));
    EXPECT_TRUE(stage.screen->onSceneChanging(entering.get()));
    // Counts the matches among all the children instead of looking at the first one, as a second
    // entry under "Scene" could lie anywhere.
    u32 held = 0;
    for (u32 i = 0; i < stage.tree.scene->getChildCount(); ++i)
        held += stage.tree.scene->getChild(i) == stage.game.levelManager.get();
    EXPECT_EQ(held, 1u);
    // Takes the screen out of the main manager before the stage is torn down.
    main.setScene(nullptr);
}

TEST(GGamePlayScene, ABlockedGoalsTipShowsOnceFromTheThirdLevelOn)
{
    struct Case {
        const char* levelName;
        bool tips;
    };
    // Level "12" shows that the name is compared as a number: as text it would sort before "3" and
    // get no tip.
    for (const Case& c : {Case{"1", false}, Case{"2", false}, Case{"3", true}, Case{"12", true}}) {
        SCOPED_TRACE(std::string("level ") + c.levelName);
        ScreenStage stage;
        RefPtr<TemplateCollectionNode> templates(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
        BaseNode* window = addChild<BaseNode>(templates.get(), "TutorialWindow");
        addChild<TextNode>(window, "Text");
        addChild<BaseNode>(window, "SkipTutorialButton");
        templates->onLoaded();
        // Must be in place before start(), since the tip window is cloned there.
        stage.game.mainManager->setTemplateCollection(templates.get());
        ASSERT_TRUE(stage.start({""}, "levels/test/", levelConfigurationXml(c.levelName, 1)));
        BaseNode* tip = stage.screen->getTipWindow();
        ASSERT_NE(tip, nullptr) << "cloned from the template at the level's start";
        EXPECT_FALSE(tip->isVisible());
        // The template belongs to the tutorial, and a tip has nothing to skip.
        EXPECT_FALSE(findChildAs(tip, NameId("SkipTutorialButton"))->isVisible());
        TextNode* text = findChildAs<TextNode>(tip, NameId("Text"));
        ASSERT_NE(text, nullptr);

        // One goal left unmet: the level says what blocks it.
        stage.level->checkCompletion();
        // Without this check an empty hint would equal an empty text, and the comparison further
        // down would pass with no tip at all.
        ASSERT_FALSE(stage.level->getCompletionHint().empty());
        stage.screen->update(20);
        EXPECT_EQ(tip->isVisible(), c.tips);
        // For levels 1 and 2 the hint exists on the level but must not reach the window.
        EXPECT_EQ(text->getText(), c.tips ? stage.level->getCompletionHint() : core::stringw());
        if (!c.tips)
            continue;
        // Once closed, the same text does not come again.
        tip->setVisible(false);
        // Clearing the text as well as hiding the window lets the last two checks notice a tip
        // that was written again but not shown.
        text->setText(core::stringw());
        // 45000 / 20 = 2250 updates, so a tip repeated after a pause of up to 45 s would be
        // caught.
        for (u32 t = 0; t < 45000; t += 20)
            stage.screen->update(20);
        EXPECT_FALSE(tip->isVisible());
        EXPECT_TRUE(text->getText().empty());
    }
}
