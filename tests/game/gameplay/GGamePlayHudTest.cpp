// The HUD of the gameplay screen against a screen tree built in the test
// (the nodes the screen binds, by their names) and a headless level whose
// money, income and guests the test sets: the number formats, the counter,
// the delivery bars, the stars, both goal lists with their layout and
// background, and the level page.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;

namespace {

// The narrow copy lets the expectations compare with plain literals and print readable failures.
// The std::string is built before the temporary stringc goes, so the pointer from c_str() is never
// left dangling.
std::string text8(const core::stringw& text) { return core::stringc(text.c_str()).c_str(); }

// A level whose income and guests the test sets.
class HudLevel : public GGameLevelScene {
public:
    using GGameLevelScene::GGameLevelScene;
    // The screen reads income and guests through these virtuals, so a test sets a plain field
    // instead of building attractions and visitors. Money, stock and rating still come from the
    // real level code.
    f32 getDailyIncome() const override { return income; }
    s32 getGuests() const override { return guestCount; }
    f32 income = 0.f;
    s32 guestCount = 0;
};

class HudScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    // Puts a level straight into the screen's own member, without starting the game play. The
    // screen shares ownership while attached; null detaches it again.
    void attach(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
};

// A node that records the states it is given and the ones it plays.
class Recorder : public BaseNode {
public:
    using BaseNode::BaseNode;
    // The call is recorded first and then forwarded, so the node still behaves as a normal one.
    // Repeats are kept in order, which is what lets a test tell one appear or leave from two.
    void setState(NameId state, StateFallback fallback) override
    {
        set.push_back(state.getString().c_str());
        BaseNode::setState(state, fallback);
    }
    // Kept apart from the set states: the bars are checked through setState on the menu, the stars
    // and the background through the animators they play.
    void playStateAnimator(NameId state, StateFallback fallback, NameId reportId) override
    {
        played.push_back(state.getString().c_str());
        BaseNode::playStateAnimator(state, fallback, reportId);
    }
    std::vector<std::string> set;
    std::vector<std::string> played;
};

// Drops the creating reference once the parent holds the node. The returned pointer is therefore
// borrowed and valid only as long as the tree above it lives.
template <class Node>
Node* child(BaseNode* parent, const char* name)
{
    Node* node = new Node(ContentId(), nullptr, nullptr);
    node->setName(NameId(name));
    parent->addChild(node);
    node->drop();
    return node;
}

// The goal box's template: its "Text" is 20 units a line.
RefPtr<TemplateCollectionNode> goalTemplates()
{
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    BaseNode* box = child<BaseNode>(collection.get(), "GoalBox");
    TextNode* text = child<TextNode>(box, "Text");
    text->setKerning(core::vector2df(0.f, 20.f));
    // Called once the box and its text are in place, so the collection is loaded with its full
    // content.
    collection->onLoaded();
    return collection;
}

// Each goal asks for 1000 money, so a test moves all of them from open to done with a single
// setMoney. The info strings go into the attribute unescaped and must not hold quotes, ampersands
// or angle brackets.
std::string goalsXml(const std::vector<std::string>& infos)
{
    std::string xml = "<Level><Properties><string Name=\"Name\" Value=\"Dunes\"/>"
                      "<float Name=\"InitRating\" Value=\"0\"/></Properties><Objectives>";
    for (const std::string& info : infos)
        xml += "<Objective Type=\"Money\" Value=\"1000\" InfoStr=\"" + info + "\"/>";
    return xml + "</Objectives></Level>";
}

// Builds the whole fixture in its constructor, in an order that matters: words and templates, the
// node tree, the scene manager, the box templates, the screen's onLoaded, and last the configured
// level. By default there are two goals for three upper boxes, which leaves one box over to be
// hidden.
struct HudStage {
    explicit HudStage(const std::vector<std::string>& goals = {"%HudTest_One%", "%HudTest_Two%"}, u32 upperBoxes = 3)
        : manager(new SceneManager(ContentId(), nullptr, nullptr)),
          screen(new HudScreen(ContentId(), nullptr, nullptr)), level(new HudLevel(ContentId(), nullptr, nullptr))
    {
        // The dictionary is shared by the whole process, so these words stay until the destructor
        // clears them. "#p" marks where the value goes. HudTest_Two holds a line break, which
        // makes it 40 units high with the goal template, against 20 for HudTest_One.
        Dictionary* words = EngineServices::getInstance()->getDictionary();
        words->setText("MoneyDollar", L"$#p");
        words->setText("GuestsSign", L"#p guests");
        words->setText("GamePlay_LEVEL", L"Level #p");
        words->setText("GamePlay_MONEY", L"Money #p");
        words->setText("GamePlay_INCOME", L"Income #p");
        words->setText("GamePlay_GUESTS", L"Guests #p");
        words->setText("GamePlay_POSSIBLE_INCOME", L"Possible income #p");
        words->setText("GamePlay_POSSIBLE_GUESTS", L"Possible guests #p");
        words->setText("HudTest_One", L"One line");
        words->setText("HudTest_Two", L"First line\nsecond line");
        // The temporary RefPtr ends with this statement, so the collection lives on only through
        // the manager's reference.
        manager->setTemplateCollection(goalTemplates().get());

        BaseNode* scene = child<BaseNode>(screen.get(), "Scene");
        // A Recorder, because the appear and disappear states of the delivery bars are set on the
        // menu and not on the bars.
        menu = child<Recorder>(scene, "GameMenu");
        BaseNode* money = child<BaseNode>(menu, "MoneyNode");
        // Two nodes are called MoneyText: this counter directly under MoneyNode and the plain text
        // under BankCount. The screen has to tell them apart by their parents; the same holds for
        // the RatingNode and GoalsNode that appear again inside Tab9.
        counter = child<GCounterTextNode>(money, "MoneyText");
        bank = child<TextNode>(child<BaseNode>(money, "BankCount"), "MoneyText");
        income = child<TextNode>(money, "IncomeText");
        BaseNode* rating = child<BaseNode>(menu, "RatingNode");
        ratingText = child<TextNode>(rating, "RatingText");
        guests = child<TextNode>(rating, "GuestsText");
        BaseNode* goalsNode = child<BaseNode>(menu, "GoalsNode");
        // A child that is no check box, placed before the boxes. A screen that took the children
        // by index alone would put the first goal here, and the checks on upper[0] would fail.
        child<TextNode>(goalsNode, "NotABox");
        for (u32 i = 0; i < upperBoxes; ++i) {
            CheckBoxNode* box = child<CheckBoxNode>(goalsNode, ("Box" + std::to_string(i)).c_str());
            // The boxes start 50 units apart, far more than a line of text, so a box found 20
            // below the one before it must have been moved by the layout.
            box->setPosition(core::vector3df(10.f, 8.f + 50.f * f32(i), 0.f));
            upper.push_back(box);
        }
        materials = child<TextNode>(menu, "MaterialsAmountTabText");
        materialsChip = child<TextNode>(child<BaseNode>(menu, "ChipsMaterial"), "MaterialsAmountTabText");
        materialsBar = child<BaseProgressBarNode>(menu, "MaterialsProgress");
        workers = child<TextNode>(menu, "WorkersAmountTabText");
        workersChip = child<TextNode>(child<BaseNode>(menu, "ChipsWorkers"), "WorkersAmountTabText");
        workersBar = child<BaseProgressBarNode>(menu, "WorkersProgress");
        background = child<Recorder>(menu, "UpperPanelBg");
        goalsBackground = child<BaseNode>(menu, "UpperGoalsPanelBg");
        goalsBackground->setPosition(core::vector3df(0.f, 0.f, 0.f));
        // The height of 90 is the limit that the stacked goal texts are measured against when the
        // background is chosen.
        goalsBackground->setBounds(core::vector3df(280.f, 90.f, 0.f));

        TabSceneNode* tabs = child<TabSceneNode>(menu, "ActionsTabScene");
        BaseNode* tab9 = child<BaseNode>(tabs, "Tab9");
        BaseNode* tabRating = child<BaseNode>(tab9, "RatingNode");
        for (int i = 1; i <= 6; ++i)
            stars.push_back(child<Recorder>(tabRating, ("Star" + std::to_string(i)).c_str()));
        BaseNode* tabGoals = child<BaseNode>(tab9, "GoalsNode");
        for (int i = 1; i <= 4; ++i) {
            CheckBoxNode* box = child<CheckBoxNode>(tabGoals, ("Goal" + std::to_string(i)).c_str());
            box->setPosition(core::vector3df(0.f, 4.f + 30.f * f32(i - 1), 0.f));
            tab.push_back(box);
        }
        // The order of the names fixes the indices the tests use in tabTexts: 0 level, 1 money, 2
        // income, 3 guests, 4 possible income, 5 possible guests.
        for (const char* name : {"LevelText", "MoneyText", "IncomeText", "GuestsText", "PossibleIncomeText",
                                 "PossibleGuestsText"})
            tabTexts.push_back(child<TextNode>(tab9, name));

        // Must come before applyTemplate below, because the GoalBox template is found by name in
        // the manager's collection.
        screen->setSceneManager(manager.get(), nullptr);
        for (CheckBoxNode* box : upper) {
            box->setTemplateName(NameId("GoalBox"));
            box->applyTemplate();
        }
        for (CheckBoxNode* box : tab) {
            box->setTemplateName(NameId("GoalBox"));
            box->applyTemplate();
        }
        // The screen binds its nodes here, so the tree has to be complete by now; a node added
        // later would not be found.
        screen->onLoaded();

        level->onLoaded();
        RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be
        // used in a constructor. A failed load is reported and the building goes on.
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(goalsXml(goals)).get()));
        level->setLevelConfiguration(configuration.get());
        screen->attach(level.get());
    }
    // Undoes the links and the global state. The screen lets go of the level and the manager
    // before the members are released, and the delimiter and the dictionary are reset because both
    // outlive the stage and would leak into the next test.
    ~HudStage()
    {
        screen->attach(nullptr);
        screen->setSceneManager(nullptr, nullptr);
        setThousandsDelimiter(L',');
        EngineServices::getInstance()->getDictionary()->clear();
    }

    // Materials, workers and the two deliveries, as a saved game holds them.
    void setStock(const std::string& props)
    {
        RefPtr<XmlReader> reader = enginetest::xmlReaderOn("<GameProgress><Props>" + props + "</Props></GameProgress>");
        // Moves to the first element, past anything in front of it, so that loadProgress gets a
        // reader standing on GameProgress.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        level->loadProgress(reader.get());
    }

    // These three own everything. The raw pointers below belong to the screen's tree and must not
    // be dropped or used after it.
    RefPtr<SceneManager> manager;
    RefPtr<HudScreen> screen;
    RefPtr<HudLevel> level;
    Recorder* menu;
    GCounterTextNode* counter;
    TextNode* bank;
    TextNode* income;
    TextNode* ratingText;
    TextNode* guests;
    std::vector<CheckBoxNode*> upper;
    std::vector<CheckBoxNode*> tab;
    TextNode* materials;
    TextNode* materialsChip;
    BaseProgressBarNode* materialsBar;
    TextNode* workers;
    TextNode* workersChip;
    BaseProgressBarNode* workersBar;
    Recorder* background;
    BaseNode* goalsBackground;
    std::vector<Recorder*> stars;
    std::vector<TextNode*> tabTexts;
};

} // namespace

TEST(GGamePlayHud, MoneyIncomeStockAndWorkersShowInTheirFormats)
{
    // Each amount has its own rule. Money is cut toward zero (1234567.9 gives 1,234,567 and -5.5
    // gives -5), while income is rounded (99.5 gives 100, 99.49 gives 99), and -0.5 becomes a 0
    // without a minus sign. Materials are cut as well but not grouped: 4500 stays "4500".
    const struct {
        f32 money, income, materials;
        const char* bank;
        const char* incomeText;
        const char* materialsText;
        s32 counterEnd;
    } cases[] = {
        {1234567.9f, 99.5f, 12.9f, "$1,234,567", "$100", "12", 1234567},
        {-5.5f, 99.49f, 4500.f, "$-5", "$99", "4500", -5},
        {0.f, -0.5f, 0.f, "$0", "$0", "0", 0},
    };
    for (const auto& c : cases) {
        // A fresh stage for each case, so the counter is idle and its start does not depend on the
        // case before.
        HudStage stage;
        stage.level->setMoney(c.money);
        stage.level->income = c.income;
        stage.setStock("<Mat V=\"" + std::to_string(c.materials) + "\"/><Wrk V=\"3\"/><PWrk V=\"17\"/>");
        stage.screen->refreshMoneyAndResources();
        EXPECT_EQ(text8(stage.bank->getText()), c.bank) << c.money;
        EXPECT_EQ(stage.counter->getEndValue(), c.counterEnd) << c.money;
        EXPECT_TRUE(stage.counter->isStartCounting());
        EXPECT_EQ(text8(stage.income->getText()), c.incomeText) << c.income;
        EXPECT_EQ(text8(stage.materials->getText()), c.materialsText) << c.materials;
        EXPECT_EQ(text8(stage.materialsChip->getText()), c.materialsText);
        EXPECT_EQ(text8(stage.workers->getText()), "3/17");
        EXPECT_EQ(text8(stage.workersChip->getText()), "3/17");
    }
}

TEST(GGamePlayHud, EveryGroupedNumberUsesTheDictionarysDelimiter)
{
    HudStage stage;
    // Set after the stage is built; the stage's destructor puts the comma back.
    setThousandsDelimiter(L'.');
    stage.level->setMoney(1234567.9f);
    stage.level->income = 25000.f;
    // A 32-bit float cannot hold this number, the nearest one being 123456792. The expected text
    // thus fails if the count passes through a float on its way to the label.
    stage.level->guestCount = 123456789;
    stage.screen->refreshMoneyAndResources();
    stage.screen->refreshRating();
    stage.screen->refreshLevelInfoPanel();
    EXPECT_EQ(text8(stage.bank->getText()), "$1.234.567");
    EXPECT_EQ(text8(stage.income->getText()), "$25.000");
    EXPECT_EQ(text8(stage.guests->getText()), "123.456.789 guests") << "every digit of a count";
    EXPECT_EQ(text8(stage.tabTexts[1]->getText()), "Money 1.234.567");
    EXPECT_EQ(text8(stage.tabTexts[2]->getText()), "Income 25.000");
    EXPECT_EQ(text8(stage.tabTexts[3]->getText()), "Guests 123.456.789");
}

TEST(GGamePlayHud, TheCounterRunsFromTheLastShownAmountAndAChangeWhileCountingOnlyMovesTheTarget)
{
    HudStage stage;
    // Stands for the amount shown last. The refresh to 500 must take 40 as its start, and the
    // change to 800 must leave that 40 alone because the count is still running.
    stage.counter->setEndValue(40);
    stage.level->setMoney(500.f);
    stage.screen->refreshMoneyAndResources();
    EXPECT_EQ(stage.counter->getStartValue(), 40);
    EXPECT_EQ(stage.counter->getEndValue(), 500);
    ASSERT_TRUE(stage.counter->isCounting());
    stage.level->setMoney(800.f);
    stage.screen->refreshMoneyAndResources();
    EXPECT_EQ(stage.counter->getStartValue(), 40) << "the running count keeps its start";
    EXPECT_EQ(stage.counter->getEndValue(), 800);
    // Once the count has ended, the next one starts where it stopped.
    stage.counter->update(5000);
    ASSERT_FALSE(stage.counter->isCounting());
    // Taken from the counter and not written as a number: the rule under test is only that the
    // next count starts at the value the ended one holds.
    const s32 shown = stage.counter->getEndValue();
    stage.level->setMoney(900.f);
    stage.screen->refreshMoneyAndResources();
    EXPECT_EQ(stage.counter->getStartValue(), shown);
    EXPECT_EQ(stage.counter->getEndValue(), 900);
}

TEST(GGamePlayHud, DeliveryBarsComeInWhileADeliveryRunsAndLeaveOnce)
{
    HudStage stage;
    // A materials delivery of 8 s with 3 s left; no workers delivery.
    stage.setStock("<MatT V=\"3000\"/><MatTT V=\"8000\"/>");
    // Both bars start hidden, so only the running delivery decides which of them is asked to
    // appear.
    stage.materialsBar->setVisible(false);
    stage.workersBar->setVisible(false);
    // The purchase sets the bars' ranges.
    stage.materialsBar->setMaxValue(8000.f);
    stage.workersBar->setMaxValue(400.f);
    stage.screen->refreshMoneyAndResources();
    EXPECT_EQ(stage.menu->set, std::vector<std::string>{"MaterialsProgressAppear"})
        << "a hidden bar left alone when no delivery runs";
    // The bar shows the time passed, not the time left: 8000 - 3000 = 5000.
    EXPECT_FLOAT_EQ(stage.materialsBar->getValue(), 5000.f);

    // The bar is visible and the delivery keeps running: no second appear.
    stage.menu->set.clear();
    // Set by hand, since the tree has no appear animator that would show the bar.
    stage.materialsBar->setVisible(true);
    stage.screen->refreshMaterialsDeliveryProgress();
    EXPECT_TRUE(stage.menu->set.empty());

    // The delivery has ended: the bar leaves once, and not again while it
    // is still leaving.
    stage.setStock("<MatT V=\"-1\"/><MatTT V=\"8000\"/>");
    // The bar needs a real animator for this state. Without one it would have no current state
    // animator, and the screen could not see that the leave is already under way.
    Animator* leave = new Animator(NameId("MaterialsProgressDisappear"));
    stage.materialsBar->addStateAnimator(NameId("MaterialsProgressDisappear"), leave);
    leave->drop();
    stage.menu->set.clear();
    stage.screen->refreshMaterialsDeliveryProgress();
    EXPECT_EQ(stage.menu->set, std::vector<std::string>{"MaterialsProgressDisappear"});
    // Also proves that the state set on the menu reached the bar, on which the next check depends.
    ASSERT_EQ(stage.materialsBar->getCurrentStateAnimator(), leave);
    stage.screen->refreshMaterialsDeliveryProgress();
    EXPECT_EQ(stage.menu->set.size(), 1u) << "the leave is not restarted";

    // Workers: the same rule on their own bar and states.
    stage.setStock("<WrkT V=\"100\"/><WrkTT V=\"400\"/>");
    stage.menu->set.clear();
    stage.screen->refreshWorkersDeliveryProgress();
    EXPECT_EQ(stage.menu->set, std::vector<std::string>{"WorkersProgressAppear"});
    // 400 - 100 = 300, by the same rule as for materials. The workers bar is still hidden from the
    // start of the test, so it is asked to appear.
    EXPECT_FLOAT_EQ(stage.workersBar->getValue(), 300.f);
}

TEST(GGamePlayHud, StarsFollowTheRatingLevelAndTheTextsShowGuestsAndRating)
{
    for (f32 rating : {0.f, 35.f, 1.0e7f}) {
        HudStage stage;
        RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
        ASSERT_TRUE(configuration->load(enginetest::xmlReaderOn("<Level><Properties><float Name=\"InitRating\" "
                                                                "Value=\"" +
                                                                std::to_string(rating) + "\"/></Properties></Level>")
                                            .get()));
        stage.level->setLevelConfiguration(configuration.get());
        // Runs after the new configuration is in place and before the rating level is read, so the
        // expected star count and the screen work from the same rating.
        stage.level->recalculate();
        stage.level->guestCount = 1500;
        const s32 stars = stage.level->getRatingLevel();
        stage.screen->refreshRating();
        EXPECT_EQ(text8(stage.guests->getText()), "1,500 guests");
        // The rating is cut to a whole number and shown without grouping, unlike the guests, where
        // 1500 becomes "1,500".
        EXPECT_EQ(text8(stage.ratingText->getText()), std::to_string(truncateToS32(stage.level->getRating())));
        for (s32 i = 0; i < 6; ++i)
            EXPECT_EQ(stage.stars[i]->played, std::vector<std::string>{i < stars ? "Full" : "Empty"})
                << "rating " << rating << ", star " << i + 1;
        // The star count above comes from the level itself. The two ends are pinned here, so that
        // a level stuck on one value for all ratings would not pass.
        if (rating == 0.f) {
            EXPECT_EQ(stars, 0);
        }
        if (rating > 1.0e6f) {
            EXPECT_GE(stars, 6) << "every star full";
        }
    }
}

TEST(GGamePlayHud, GoalsShowTheirProgressUntilDoneAndAreCheckedInBothLists)
{
    // Three goals and two upper boxes: the third has no upper display.
    HudStage stage({"%HudTest_One%", "%HudTest_Two%", "%HudTest_One%"}, 2);
    // Below the 1000 each goal asks for, so all three are open.
    stage.level->setMoney(400.f);
    stage.screen->refreshGoals();
    GLevelGoal* goal = stage.level->getLevelConfiguration()->getGoals()->get(0);
    // Asked from the goal, so this test fixes only the space and brackets around the progress and
    // not its wording. The boxes hold the raw %key%, not the translated text.
    const std::string progress = text8(goal->getProgressText(*stage.level));
    EXPECT_EQ(text8(stage.upper[0]->getText()), "%HudTest_One% (" + progress + ")");
    EXPECT_FALSE(stage.upper[0]->isChecked());
    EXPECT_FALSE(stage.tab[2]->isChecked());

    // Exactly the goal's value, which already counts as reached.
    stage.level->setMoney(1000.f);
    stage.screen->refreshGoals();
    EXPECT_EQ(text8(stage.upper[0]->getText()), "%HudTest_One%") << "a goal done shows no progress";
    EXPECT_TRUE(stage.upper[0]->isChecked() && stage.upper[1]->isChecked());
    EXPECT_TRUE(stage.tab[0]->isChecked() && stage.tab[1]->isChecked() && stage.tab[2]->isChecked());
    EXPECT_FALSE(stage.tab[3]->isChecked()) << "no fourth goal";
}

TEST(GGamePlayHud, GoalListsStackByTheirTextHeightsAndPickTheBackground)
{
    // Two goals: the upper list with progress, the tab list with a gap of 1.
    {
        HudStage stage;
        // This one call fills both lists, shows or hides their boxes, stacks them and picks the
        // background; no refreshGoals is needed before it.
        stage.screen->refreshGoalsBackground();
        EXPECT_TRUE(stage.upper[0]->isVisible() && stage.upper[1]->isVisible());
        EXPECT_FALSE(stage.upper[2]->isVisible());
        EXPECT_FLOAT_EQ(stage.upper[0]->getPosition().Y, 8.f) << "the first box keeps its place";
        // The second box moves up from 58 to 28, directly below the one line of the first, with no
        // gap in this list.
        EXPECT_FLOAT_EQ(stage.upper[1]->getPosition().Y, 8.f + 20.f);
        EXPECT_FLOAT_EQ(stage.upper[1]->getPosition().X, 10.f);
        // 4 + 20 + 1 = 25, where the box was built at 34.
        EXPECT_FLOAT_EQ(stage.tab[1]->getPosition().Y, 4.f + 20.f + 1.f);
        EXPECT_FALSE(stage.tab[2]->isVisible() || stage.tab[3]->isVisible());
        EXPECT_EQ(text8(stage.tab[0]->getText()), "%HudTest_One%") << "the tab list has no progress";
        // 20 + 40 + 5 passes neither the 90 of the background nor four goals.
        EXPECT_EQ(stage.background->played, std::vector<std::string>{"BgGoalsSmall"});
    }
    // The background is chosen in two steps, and both leave a trace in the played states. More
    // than four goals play the big one at once, otherwise the small one; then text heights plus 5
    // above 90 play the big one again. The long texts give 40 + 40 + 20 + 20 + 5 = 125, so four
    // goals start small and end big.
    const struct {
        const char* what;
        std::vector<std::string> goals;
        std::vector<std::string> played;
    } cases[] = {
        {"no goals", {}, {"BgGoalsSmall"}},
        {"five goals (105 passes 90 too)", std::vector<std::string>(5, "%HudTest_One%"), {"BgGoalsBig", "BgGoalsBig"}},
        {"four one-line goals fit (85)", std::vector<std::string>(4, "%HudTest_One%"), {"BgGoalsSmall"}},
        {"long texts pass the small background",
         {"%HudTest_Two%", "%HudTest_Two%", "%HudTest_One%", "%HudTest_One%"},
         {"BgGoalsSmall", "BgGoalsBig"}},
    };
    for (const auto& c : cases) {
        // Five upper boxes, so that even the largest case has a box for each goal and the heights
        // of all of them count.
        HudStage stage(c.goals, 5);
        stage.screen->refreshGoalsBackground();
        EXPECT_EQ(stage.background->played, c.played) << c.what;
        for (u32 i = 0; i < stage.upper.size(); ++i)
            EXPECT_EQ(stage.upper[i]->isVisible(), i < c.goals.size()) << c.what << ", box " << i;
    }
}

TEST(GGamePlayHud, TheLevelPageShowsNameMoneyIncomeGuestsAndWhatIsPossible)
{
    HudStage stage;
    stage.level->setMoney(2500.7f);
    stage.level->income = 310.5f;
    stage.level->guestCount = 42;
    stage.screen->refreshLevelInfoPanel();
    EXPECT_EQ(text8(stage.tabTexts[0]->getText()), "Level Dunes");
    // The same rules as on the main panel, but without the dollar sign: money is cut (2500.7 to
    // 2,500) and income rounded (310.5 to 311).
    EXPECT_EQ(text8(stage.tabTexts[1]->getText()), "Money 2,500");
    EXPECT_EQ(text8(stage.tabTexts[2]->getText()), "Income 311");
    EXPECT_EQ(text8(stage.tabTexts[3]->getText()), "Guests 42");
    // The possible values are computed by the level from its own data, so they are compared with
    // the level's totals and not with fixed numbers.
    EXPECT_EQ(text8(stage.tabTexts[4]->getText()),
              "Possible income " + text8(formatGrouped(stage.level->getTotalIncome())));
    EXPECT_EQ(text8(stage.tabTexts[5]->getText()),
              "Possible guests " + text8(formatGrouped(f32(stage.level->getTotalGuests()))));
}

TEST(GGamePlayHud, WithoutALevelOrItsNodesNothingIsWritten)
{
    HudStage stage;
    stage.screen->attach(nullptr);
    // Written after the level is detached, so any refresh that still touched the label would
    // replace it.
    stage.bank->setText(L"kept");
    stage.screen->refreshMoneyAndResources();
    stage.screen->refreshRating();
    stage.screen->refreshGoals();
    stage.screen->refreshGoalsBackground();
    stage.screen->refreshLevelInfoPanel();
    EXPECT_EQ(text8(stage.bank->getText()), "kept");
    EXPECT_TRUE(stage.background->played.empty());

    // A screen that found none of its nodes refreshes without a fault.
    RefPtr<HudScreen> bare(new HudScreen(ContentId(), nullptr, nullptr));
    bare->onLoaded();
    bare->attach(stage.level.get());
    bare->refreshMoneyAndResources();
    bare->refreshRating();
    bare->refreshGoals();
    bare->refreshGoalsBackground();
    bare->refreshLevelInfoPanel();
    bare->attach(nullptr);
}
