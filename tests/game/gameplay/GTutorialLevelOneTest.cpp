// The first level's tutorial, as the game ships it, played by synthetic
// presses through the controller hooked in front of a running level
// without a device: its places, a camping that is built and upgraded by
// tasks that count their time, pauses while messages are read, refused
// presses, the broken camping it asks for and its end. Then the same file
// on the gameplay screen, which makes, hooks, starts, updates, skips and
// saves the controller itself.

#include "GamePlayTestSupport.h"
#include "TutorialTestSupport.h"

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"

#include <sstream>

using namespace gametest;

namespace {

// The level's parent: takes every game event that climbs out of it.
class Sink : public BaseNode {
public:
    explicit Sink(SceneManager* manager) : BaseNode(ContentId(), nullptr, manager) { eventMask |= EEC_GAME; }
    bool onEvent(CEvent*) override { return true; }
};

// A task that sends its completion after 5 s and gives its workers back.
class CountingTask : public ILevelTask {
public:
    CountingTask(GGameLevelScene* owner, const GLevelTaskOrder& order)
        : level(owner), kind(order.kind), building(order.building), workers(order.workers)
    {
        if (order.target)
            target = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(order.target));
    }
    bool updateTask(u32 elapsedMs) override
    {
        elapsed += elapsedMs;
        if (elapsed < 5000)
            return true;
        if (kind == ELT_BUILD) {
            RefPtr<GBuildingCompletedEvent> done(new GBuildingCompletedEvent(building, target.get(), false));
            level->postGameEvent(done.get());
        } else if (kind == ELT_REPAIR) {
            RefPtr<GRepairFinishedEvent> done(new GRepairFinishedEvent(building));
            level->postGameEvent(done.get());
        }
        RefPtr<GTaskEndedEvent> ended(new GTaskEndedEvent(building, 0.f, workers));
        level->postGameEvent(ended.get());
        return false;
    }
    void loadFromString(const core::stringc&) override {}
    f32 getProgress() const override { return static_cast<f32>(elapsed) / 5000.f; }
    void cancel() override {}
    core::stringc getTaskClassName() const override { return "CountingTask"; }
    core::stringc getSavedString() const override { return ""; }

private:
    GGameLevelScene* level;
    ELevelTaskKind kind;
    GBuildingNode* building;
    RefPtr<GBuildingDescription> target;
    s32 workers;
    u32 elapsed = 0;
};

class CountingTasks : public ILevelTaskFactory {
public:
    ILevelTask* createTask(const GLevelTaskOrder& order) override { return new CountingTask(level, order); }
    bool kindOfClassName(const core::stringc&, ELevelTaskKind&) const override { return false; }
    GGameLevelScene* level = nullptr;
};

std::string kind(const char* name, s32 level, const std::string& more)
{
    return buildingXml(name, 0, level, more);
}

const std::string Catalogue =
    "<BuildingsConfiguration>" + kind("BuildingPlace", 0, "") +
    kind("Camping1", 1,
         prop("float", "BuildMoneyCost", "500") + prop("float", "BuildMaterialsCost", "10") +
             prop("int", "BuildWorkersCost", "1") + prop("float", "Income", "100") +
             prop("float", "RepairMaterialsCost", "1") + prop("int", "RepairWorkersCost", "1") +
             prop("string", "NextLevelName", "Camping2")) +
    kind("Camping2", 2,
         prop("float", "BuildMoneyCost", "500") + prop("float", "BuildMaterialsCost", "10") +
             prop("int", "BuildWorkersCost", "1") + prop("float", "Income", "200") +
             prop("float", "RepairMaterialsCost", "1") + prop("int", "RepairWorkersCost", "1")) +
    "</BuildingsConfiguration>";

const std::string LevelText = "<Level><Properties>" + prop("int", "DayLength", "60") +
                              prop("float", "InitMoney", "20000") + prop("float", "InitMaterialsCount", "100") +
                              prop("int", "InitWorkersCount", "5") +
                              "</Properties><Objectives><Objective Type=\"Money\" Value=\"1000000000\"/>"
                              "</Objectives></Level>";

// The level of twelve lots, Place1 to Place12, with the tutorial hooked in
// front of it.
struct LevelOne {
    LevelOne() : manager(new SceneManager(ContentId(), nullptr, nullptr)), sink(new Sink(manager.get()))
    {
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        level = new GGameLevelScene(ContentId(), nullptr, manager.get());
        sink->addChild(level);
        level->drop();
        ControlNode* layer = addNode<ControlNode>(level, "Buildings", manager.get());
        addNode<BaseNode>(level, "CargosNode", manager.get());
        for (u32 i = 0; i < 12; ++i) {
            GBuildingNode* place =
                addNode<GBuildingNode>(layer, ("Place" + std::to_string(i + 1)).c_str(), manager.get());
            place->setTemplateName(NameId("BuildingPlace"));
            place->setOwned(true);
            place->setPosition(core::vector3df(static_cast<f32>(i % 6) * 150.f, static_cast<f32>(i / 6) * 150.f, 0.f));
        }
        level->onLoaded();
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(LevelText).get()));
        tasks.level = level;
        level->setTaskFactory(&tasks);
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
        level->setPaused(false);

        templates = tutorialTemplates(manager.get());
        parent = RefPtr<BaseNode>(new BaseNode(ContentId(), nullptr, manager.get()));
        tutorial = RefPtr<GTutorialController>(
            new GTutorialController(parent.get(), templates.get(), nullptr, &context));
        tutorial->loadTutorial(enginetest::openFixture("../../assets/src/levels/level1/Tutorial.xml").get(), level);
        level->addPreHandler(tutorial.get());
    }
    ~LevelOne()
    {
        level->removePreHandler(tutorial.get());
        tutorial->stop();
        tutorial = nullptr;
        sink->drop();
    }

    GBuildingNode* place(u32 index) const { return level->getBuilding(index); }
    // Whether the level's receiver takes the press (a refused one never
    // reaches the level).
    bool pressOnLevel(ControlNode* node) { return press(level, node); }
    // Steps of 20 ms of the level and its buildings, its posted events and
    // the tutorial; false once the tutorial has ended.
    bool run(u32 ms)
    {
        bool running = true;
        for (u32 t = 0; t < ms; t += 20) {
            if (!level->isPaused())
                level->update(20);
            for (u32 i = 0; i < 12; ++i)
                place(i)->update(20);
            manager->update(0);
            running = tutorial->update(20);
        }
        return running;
    }
    void acknowledge()
    {
        RefPtr<ControlNode> ok = control("Button");
        pressOnLevel(ok.get());
    }
    s32 hint() const { return tutorial->getCurrentHintIndex(); }

    TutorialContext context;
    RefPtr<SceneManager> manager;
    Sink* sink;
    GGameLevelScene* level;
    CountingTasks tasks;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<BaseNode> parent;
    RefPtr<GTutorialController> tutorial;
};

} // namespace

TEST(GTutorialController, PlaysTheFirstLevelsTutorialOverARunningLevel)
{
    LevelOne game;
    ASSERT_EQ(game.tutorial->getHintList()->size(), 12u);
    game.tutorial->start(0);

    // The welcome pauses the level until it is acknowledged.
    EXPECT_TRUE(game.level->isPaused());
    EXPECT_TRUE(game.tutorial->getWindow()->isVisible());
    game.run(2000);
    EXPECT_EQ(game.hint(), 0);
    game.acknowledge();
    EXPECT_FALSE(game.level->isPaused());
    game.run(20);
    EXPECT_EQ(game.hint(), 1);

    // Choose the lot: only Place1 is let through.
    RefPtr<ControlNode> hud = control("BuildButton");
    EXPECT_TRUE(game.pressOnLevel(hud.get()));
    EXPECT_TRUE(game.pressOnLevel(game.place(1)));
    EXPECT_EQ(game.context.plays("ButtonMissed"), 2);
    EXPECT_EQ(game.tutorial->getArrowLayer()->getChildCount(), 1u);
    game.pressOnLevel(game.place(0));
    game.run(20);
    EXPECT_EQ(game.hint(), 2);

    // Build the camping there; aborting is refused meanwhile.
    RefPtr<ControlNode> abort = control("AbortButton");
    EXPECT_TRUE(game.pressOnLevel(abort.get()));
    EXPECT_EQ(game.context.plays("ButtonMissed"), 3);
    ASSERT_TRUE(game.level->buildBuilding(game.place(0), game.catalogue->findBuilding(NameId("Camping1"))));
    game.run(4000);
    EXPECT_EQ(game.hint(), 2);
    game.run(1100);
    EXPECT_EQ(game.hint(), 3) << "left when the camping is complete";

    // Two tips on materials and workers, each read with the level paused.
    for (s32 tip = 3; tip <= 4; ++tip) {
        EXPECT_TRUE(game.level->isPaused());
        EXPECT_TRUE(game.tutorial->isCurrentHintTip());
        game.acknowledge();
        game.run(20);
        EXPECT_EQ(game.hint(), tip + 1);
    }
    EXPECT_FALSE(game.level->isPaused());

    // The upgrade; the tutorial lets the new camping run until it can
    // break, breaks it and asks for the repair.
    ASSERT_TRUE(game.level->upgradeBuilding(game.place(0), false));
    game.run(5100);
    EXPECT_EQ(game.hint(), 6) << "left when the upgrade is complete";
    EXPECT_EQ(game.place(0)->getDescription()->getName(), NameId("Camping2"));
    EXPECT_FALSE(game.tutorial->getWindow()->isVisible()) << "a wait without text";
    game.run(10600);
    EXPECT_EQ(game.hint(), 8) << "the broken request is sent in one update";
    EXPECT_EQ(game.place(0)->getServiceState(), ESV_BROKEN) << "the camping the tutorial points at is broken";
    EXPECT_TRUE(game.pressOnLevel(game.place(1)));
    game.pressOnLevel(game.place(0));
    game.run(20);
    EXPECT_EQ(game.hint(), 9);
    ASSERT_TRUE(game.level->repairBuilding(game.place(0)));
    game.run(6000);
    EXPECT_EQ(game.hint(), 10);

    // Selling, then the goals; the last acknowledgement ends the tutorial.
    game.acknowledge();
    game.run(20);
    EXPECT_EQ(game.hint(), 11);
    EXPECT_TRUE(game.level->isPaused());
    game.acknowledge();
    EXPECT_FALSE(game.run(40)) << "the tutorial is over";
    EXPECT_FALSE(game.level->isPaused());
    EXPECT_EQ(game.parent->getChildCount(), 0u);
}

namespace {

std::string shippedTutorial()
{
    std::ifstream in(enginetest::fixturePath("../../assets/src/levels/level1/Tutorial.xml"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player with a save file of her own.
class SavingGame : public gameplaytest::ScreenGame {
public:
    core::stringc getActiveSavedFileName() override { return "s1"; }
};

class TutorialScreen : public gameplaytest::GameplayProbe {
public:
    using GameplayProbe::GameplayProbe;
    using GGamePlayScene::tutorialStartIndex;
};

// A new player's first level on the gameplay screen: twelve lots, the
// shipped tutorial file in the level's folder, the tutorial's templates
// in the main scene manager and tasks that count their time.
struct ScreenLevelOne {
    ScreenLevelOne()
    {
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        Parameters* player = game.profile();
        player->setBool("ShowTutorialOn", true);
        player->setBool("ShowTipsOn", true);
        game.catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(game.catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        RefPtr<SoundCue> missed(new SoundCue(NameId("ButtonMissed")));
        RefPtr<enginetest::ScriptedSound> source(new enginetest::ScriptedSound(&game.soundLog, "ButtonMissed"));
        missed->setGroup(0);
        missed->addSound(source.get());
        game.sound->addCue(missed.get());
        game.sound->getGroup(0).maxInstances = 1000;
        game.mainManager->setTemplateCollection(tutorialTemplates(game.mainManager.get()).get());
        game.write("levels/level1/Tutorial.xml", shippedTutorial());
        screen = RefPtr<TutorialScreen>(new TutorialScreen(ContentId(), nullptr, nullptr));
        screen->setGameContext(&game);
        tree = gameplaytest::buildScreenTree(screen.get(), true);
        screen->onLoaded();
    }
    ~ScreenLevelOne()
    {
        screen->dropTutorial();
        screen = RefPtr<TutorialScreen>();
    }

    // Starts the level as the loading screen does, then closes the
    // objectives over it: the screen starts its tutorial.
    void startLevel(bool closeObjectives = true)
    {
        game.write("levels/level1/LevelConfiguration.xml", gameplaytest::levelConfigurationXml("1", 1));
        level = gameplaytest::makeLevel(std::vector<const char*>(12, ""));
        ASSERT_TRUE(screen->startLevel(gameplaytest::wide(game.content()) + L"/levels/level1/", level.get()));
        tasks.level = level.get();
        level->setTaskFactory(&tasks);
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
        if (!closeObjectives)
            return;
        screen->objectivesShown = true;
        screen->returnKind = 2;
        screen->update(0);
    }

    GTutorialController* tutorial() const { return screen->getTutorial(); }
    s32 hint() const { return tutorial() ? tutorial()->getCurrentHintIndex() : -1; }
    GBuildingNode* place(u32 index) const { return level->getBuilding(index); }
    // Steps of 20 ms of the level and its buildings, then the screen's.
    void run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 20) {
            if (!level->isPaused())
                level->update(20);
            for (u32 i = 0; i < level->getBuildingCount(); ++i)
                place(i)->update(20);
            screen->update(20);
        }
    }
    bool pressOnScreen(ControlNode* node) { return press(screen.get(), node); }
    bool pressOnLevel(ControlNode* node) { return press(level.get(), node); }
    void acknowledge()
    {
        RefPtr<ControlNode> ok = control("Button");
        pressOnLevel(ok.get());
        run(20);
    }
    ButtonNode* skipButton() const
    {
        return nodeCast<ButtonNode>(tutorial()->getWindow()->findChild(NameId("SkipTutorialButton"), 1));
    }
    // The current hint is shown as its file places it: the window (when
    // the hint has text) at its position with its text, its arrows each at
    // its place and turn.
    void expectShownAsFiled() const
    {
        SCOPED_TRACE("hint " + std::to_string(hint()));
        const GTutorialHint* filed = tutorial()->getHintList()->getHints()[static_cast<u32>(hint())].get();
        BaseNode* window = tutorial()->getWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getParent(), tree.scene) << "the window lies on the screen's scene";
        EXPECT_EQ(window->isVisible(), !filed->getText().empty());
        if (!filed->getText().empty()) {
            EXPECT_EQ(window->getPosition(), filed->getPosition());
            TextNode* text = nodeCast<TextNode>(window->findChild(NameId("Text"), 1));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->getText(), filed->getText());
        }
        BaseNode* arrows = tutorial()->getArrowLayer();
        ASSERT_EQ(arrows->getChildCount(), filed->getArrows().size());
        for (u32 i = 0; i < arrows->getChildCount(); ++i) {
            EXPECT_EQ(arrows->getChild(i)->getPosition(), filed->getArrows()[i].position);
            EXPECT_EQ(arrows->getChild(i)->getRotation(), filed->getArrows()[i].rotation);
        }
    }

    SavingGame game;
    RefPtr<TutorialScreen> screen;
    gameplaytest::ScreenTree tree;
    RefPtr<GGameLevelScene> level;
    CountingTasks tasks;
};

} // namespace

TEST(GTutorialController, TheGameplayScreenPlaysTheFirstLevelsTutorialSkipsItAndSavesItsHint)
{
    ScreenLevelOne game;
    game.startLevel(false);
    ASSERT_NE(game.tutorial(), nullptr) << "a new player's first level has its tutorial";
    ASSERT_EQ(game.tutorial()->getHintList()->size(), 12u);
    game.run(200);
    EXPECT_FALSE(game.tutorial()->getWindow()->isVisible()) << "nothing shows while the objectives are read";
    EXPECT_FALSE(game.level->isPaused());
    game.screen->objectivesShown = true;
    game.screen->returnKind = 2;
    game.screen->update(0);

    // The welcome: the level waits until it is acknowledged.
    EXPECT_EQ(game.hint(), 0);
    game.expectShownAsFiled();
    EXPECT_TRUE(game.level->isPaused());
    EXPECT_TRUE(game.skipButton()->isVisible());
    game.run(1000);
    EXPECT_EQ(game.hint(), 0);
    game.acknowledge();
    EXPECT_FALSE(game.level->isPaused());

    // Choose the lot: a press on the screen's HUD or on another lot is
    // refused with the cue; Place1 leads on.
    EXPECT_EQ(game.hint(), 1);
    game.expectShownAsFiled();
    RefPtr<ControlNode> hud = control("BuildButton");
    EXPECT_TRUE(game.pressOnScreen(hud.get()));
    EXPECT_TRUE(game.pressOnLevel(game.place(3)));
    EXPECT_EQ(game.game.plays("ButtonMissed"), 2);
    game.run(20);
    EXPECT_EQ(game.hint(), 1);
    game.pressOnLevel(game.place(0));
    game.run(20);
    EXPECT_EQ(game.hint(), 2);
    game.expectShownAsFiled();

    // The camping built; the tips on materials and workers.
    ASSERT_TRUE(game.level->buildBuilding(game.place(0), game.level->getBuildingsConfiguration()->findBuilding(
                                                                NameId("Camping1"))));
    game.run(5100);
    for (s32 tip = 3; tip <= 4; ++tip) {
        ASSERT_EQ(game.hint(), tip);
        game.expectShownAsFiled();
        EXPECT_TRUE(game.tutorial()->isCurrentHintTip());
        game.acknowledge();
    }

    // The upgrade, the wait, the broken camping and its repair.
    EXPECT_EQ(game.hint(), 5);
    game.expectShownAsFiled();
    ASSERT_TRUE(game.level->upgradeBuilding(game.place(0), false));
    game.run(5100);
    EXPECT_EQ(game.hint(), 6);
    game.expectShownAsFiled();
    game.run(10600);
    EXPECT_EQ(game.hint(), 8);
    game.expectShownAsFiled();
    EXPECT_EQ(game.place(0)->getServiceState(), ESV_BROKEN);
    game.pressOnLevel(game.place(0));
    game.run(20);
    EXPECT_EQ(game.hint(), 9);
    game.expectShownAsFiled();
    ASSERT_TRUE(game.level->repairBuilding(game.place(0)));
    game.run(6000);

    // The tip on selling, saved while it is read.
    ASSERT_EQ(game.hint(), 10);
    game.expectShownAsFiled();
    EXPECT_TRUE(game.level->isPaused());
    ASSERT_TRUE(game.screen->saveGame());
    {
        RefPtr<XmlReader> saved = enginetest::openXmlFile((game.game.folder / "user" / "s1").string());
        core::stringw hintSaved;
        while (saved->read())
            if (saved->getNodeType() == XmlNodeType::Element && saved->getNodeName() == L"TutorialProgress")
                hintSaved = saved->getAttributeValue(core::stringw(L"Hint"));
        EXPECT_EQ(hintSaved, core::stringw(L"10"));
    }
    game.acknowledge();

    // The goals: the skip button's first press asks, the second ends the
    // tutorial; the level goes on and the player wants no more tutorials.
    ASSERT_EQ(game.hint(), 11);
    game.expectShownAsFiled();
    EXPECT_TRUE(game.level->isPaused());
    EXPECT_FALSE(game.pressOnScreen(game.skipButton())) << "the press reaches the screen's command";
    EXPECT_TRUE(game.tutorial()->isSkipPromptShown());
    EXPECT_FALSE(game.level->isPaused()) << "the prompt lifts the goals' pause";
    EXPECT_FALSE(game.game.profile()->getBool("ShowTutorialOn"));
    EXPECT_TRUE(game.game.profile()->getBool("ShowTipsOn"));
    game.run(200);
    ASSERT_NE(game.tutorial(), nullptr) << "the prompt waits for its answer";
    EXPECT_TRUE(game.tutorial()->getWindow()->isVisible());
    RefPtr<BaseNode> window = RefPtr<BaseNode>::share(game.tutorial()->getWindow());
    game.pressOnScreen(game.skipButton());
    game.run(20);
    EXPECT_EQ(game.screen->getTutorial(), nullptr) << "dropped once ended";
    EXPECT_EQ(window->getParent(), nullptr) << "its window is gone";
    EXPECT_FALSE(game.level->isPaused());
    RefPtr<ControlNode> hudAgain = control("BuildButton");
    const s32 missed = game.game.plays("ButtonMissed");
    game.pressOnScreen(hudAgain.get());
    EXPECT_EQ(game.game.plays("ButtonMissed"), missed) << "nothing is refused any more";

    // The save comes back: the same level started again and loaded starts
    // its tutorial at the hint saved, when the player wants it again.
    game.game.profile()->setBool("ShowTutorialOn", true);
    game.startLevel(false);
    ASSERT_TRUE(game.screen->loadGame());
    EXPECT_EQ(game.screen->tutorialStartIndex, 10);
    game.screen->objectivesShown = true;
    game.screen->returnKind = 2;
    game.screen->update(0);
    EXPECT_EQ(game.hint(), 10);
    game.expectShownAsFiled();
}
