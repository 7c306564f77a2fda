// The first level's tutorial, as the game ships it, played by synthetic
// presses through the controller hooked in front of a running level
// without a device: its places, a camping that is built and upgraded by
// tasks that count their time, pauses while messages are read, refused
// presses, the broken camping it asks for and its end.

#include "TutorialTestSupport.h"

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"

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

std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

std::string kind(const char* name, s32 level, const std::string& more)
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", "0") +
           prop("int", "Level", std::to_string(level)) + more + "</Properties></Building>";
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
