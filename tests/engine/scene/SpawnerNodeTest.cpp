/*
 * Tests how a spawner turns elapsed time into copies of template nodes, what each copy receives,
 * and how the spawner is tied to its scene's timer, to property files and to cloning. The fixture
 * registers two templates with the scene manager and shows a recording scene; spawners are then
 * added to that scene. One test calls update directly to check the time arithmetic, one calls
 * spawn directly to check the copies, and the last lets the stage's time run so that the scene's
 * timer drives the spawner. Template names are looked up when they are set inside the shown scene
 * or when their scene is attached, so the order of those calls matters throughout.
 */
#include "engine/scene/SpawnerNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "engine/scene/ControlTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;
using namespace enginetest;

namespace {

// A decoration that publishes the life time the spawner hands it.
class LivingNode : public BaseNode {
public:
    // The class itself stores the life time and never acts on it, so a test can read from a copy
    // exactly what the spawner wrote.
    LivingNode(const ContentId& id, BaseNode* parent, SceneManager* manager) : BaseNode(id, parent, manager) {}
    // Virtual, so code that holds a plain BaseNode still reaches the LifeTime entry by name.
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table =
            PropertyTable::derivedFrom(BaseNode::getClassPropertyTable()).add<&LivingNode::lifeTime>("LifeTime");
        return table;
    }
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<LivingNode>(parent, manager); }
    void copyFrom(BaseNode* source, SceneManager* manager) override
    {
        // The base part is copied first; a source of another class then leaves lifeTime as it was.
        BaseNode::copyFrom(source, manager);
        if (auto* living = dynamic_cast<LivingNode*>(source))
            lifeTime = living->lifeTime;
    }
    s32 lifeTime = 0;
};

// A shown scene with the templates "Balloon" and "Bird" (living nodes).
struct SpawnStage {
    SpawnStage() : templates(new TemplateCollectionNode(noContent(), nullptr, nullptr)), scene(makeRecording<SceneNode>("Scene"))
    {
        for (const char* name : {"Balloon", "Bird"}) {
            RefPtr<LivingNode> model(new LivingNode(noContent(), nullptr, nullptr));
            model->setName(NameId(name));
            // X and Y are zero, so a copy's place equals the drawn delta, while the depth of 3
            // shows whether the template's own Z survives.
            model->setPosition(point3(0.f, 0.f, 3.f));
            templates->addChild(model.get());
        }
        templates->onLoaded();
        // The collection is registered before the scene is attached, since attaching is when a
        // scene's spawners look up their templates.
        stage.manager->setTemplateCollection(templates.get());
        stage.manager->setScene(scene.get());
        stage.tick();
    }
    // The manager belongs to stage, which is declared first and outlives templates, so it is made
    // to let go of the collection here.
    ~SpawnStage() { stage.manager->setTemplateCollection(nullptr); }
    RefPtr<SpawnerNode> add(const char* names = "Balloon")
    {
        RefPtr<SpawnerNode> spawner(new SpawnerNode(noContent(), nullptr, nullptr));
        // The spawner joins the scene before it gets its names. Set on a spawner outside a scene,
        // names find no template until they are set again or the scene is attached.
        scene->addChild(spawner.get());
        spawner->setObjTemplate(names);
        return spawner;
    }
    Stage stage;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<RecordingScene> scene;
};

} // namespace

TEST(SpawnerNode, BanksTimeAndSpawnsAWholeNumberOfObjectsPerStep)
{
    SpawnStage stage;
    struct Case {
        // Both ends of each range are equal in the valid cases, so the random draw has one outcome
        // and the arithmetic is exact.
        core::vector2df perSec;
        core::vector2df delay;
        u32 steps;
        u32 stepMs;
        u32 objects;
        // Milliseconds left on the spawn clock after the last step. For example, 100 steps of 30
        // ms are 3000 ms; the delay takes 2000 and one period 1000, which leaves 0. A negative
        // value marks the capped case, where the remainder is not compared exactly.
        f32 banked;
    };
    const Case cases[] = {
        {{1.f, 1.f}, {0.f, 0.f}, 33, 30, 0, 990.f},     // not yet a second
        {{1.f, 1.f}, {0.f, 0.f}, 34, 30, 1, 20.f},      // the first at 1020 ms, 20 ms carried
        {{10.f, 10.f}, {0.f, 0.f}, 1, 250, 2, 50.f},    // two in one step, 50 ms carried
        {{1.f, 1.f}, {2000.f, 2000.f}, 99, 30, 0, 970.f},  // the delay, then not yet a period
        {{1.f, 1.f}, {2000.f, 2000.f}, 100, 30, 1, 0.f},   // the delay and one period
        {{0.f, 0.f}, {0.f, 0.f}, 10, 300, 0, 3000.f},   // no rate: nothing
        {{-1.f, -1.f}, {0.f, 0.f}, 1, 300, 0, 300.f},
        {{1e9f, 1e9f}, {0.f, 0.f}, 1, 30, u32(SpawnerNode::MAX_SPAWNS_PER_STEP), -1.f},  // capped, no flood
        {{std::numeric_limits<f32>::quiet_NaN(), 1.f}, {0.f, 0.f}, 1, 300, 0, 300.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perSec.X << " per second, delay " << c.delay.X << ", " << c.steps
                                        << " steps of " << c.stepMs);
        // Each case gets a fresh spawner with an empty clock. The stage is not ticked in this
        // loop, so the time passed is exactly steps times stepMs.
        RefPtr<SpawnerNode> spawner = stage.add();
        spawner->setObjectsPerSecRange(c.perSec);
        spawner->setObjectsSpawnStartDelayRange(c.delay);
        spawner->setEnabled(true);
        for (u32 i = 0; i < c.steps; ++i)
            EXPECT_TRUE(spawner->update(c.stepMs));
        EXPECT_EQ(spawner->getChildCount(), c.objects);
        // At 1e9 per second a period is a millionth of a millisecond, so 30 ms would owe 30
        // million objects. The cap cuts that, and the clock must not keep the debt for the next
        // step.
        if (c.banked >= 0.f)
            EXPECT_NEAR(spawner->getSpawnClock(), c.banked, 0.01f);
        else
            EXPECT_LT(spawner->getSpawnClock(), 1.f) << "the rest of a flood is dropped";
    }
}

TEST(SpawnerNode, GivesEachCopyItsLifePlaceAndValuesAndKeepsGhostsOutOfTheFile)
{
    SpawnStage stage;
    // The list is split at semicolons, and the blank before Balloon does not stop it from being
    // found.
    RefPtr<SpawnerNode> spawner = stage.add("Bird;Missing; Balloon");
    EXPECT_EQ(spawner->getTemplateCount(), 2u) << "names without a template are left out";
    spawner->setObjectsLifeTimeRange(core::vector2df(500.f, 800.f));
    spawner->setObjectsXDeltaRange(core::vector2df(-10.f, 10.f));
    // A range with equal ends gives an exact value, so Y can be compared for equality below.
    spawner->setObjectsYDeltaRange(core::vector2df(5.f, 5.f));
    spawner->setObjectsRotationDeltaRange(core::vector2df(0.f, 90.f));
    RefPtr<Properties> values(new Properties());
    values->addColor("TintColor", 0x80FF0000u);
    // No table here has this name; the copies must still be made and take the tint.
    values->addInt("NoSuchProperty", 3);
    spawner->setObjectsProperties(values.get());
    EXPECT_EQ(spawner->spawn(0), nullptr);
    // Twenty draws make a missing kind very unlikely: were both templates equally likely, about
    // two runs in a million would draw just one of them.
    BaseNode* last = spawner->spawn(20);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(spawner->getChildCount(), 20u);
    std::set<std::string> kinds;
    for (u32 i = 0; i < spawner->getChildCount(); ++i) {
        auto* copy = dynamic_cast<LivingNode*>(spawner->getChild(i));
        ASSERT_NE(copy, nullptr);
        kinds.insert(copy->getName().getString().c_str());
        EXPECT_GE(copy->lifeTime, 500);
        EXPECT_LE(copy->lifeTime, 800);
        EXPECT_GE(copy->getPosition().X, -10.f);
        EXPECT_LE(copy->getPosition().X, 10.f);
        EXPECT_EQ(copy->getPosition().Y, 5.f);
        EXPECT_EQ(copy->getPosition().Z, 3.f) << "the template's own depth";
        EXPECT_GE(copy->getRotation().Z, 0.f);
        EXPECT_LE(copy->getRotation().Z, 90.f);
        EXPECT_EQ(copy->getTintColor(), video::SColor(0x80FF0000));
        EXPECT_TRUE(copy->isUnlisted()) << "a ghost";
        EXPECT_TRUE(copy->isVisible());
    }
    EXPECT_EQ(kinds.size(), 2u) << "both templates are drawn";
    const std::string file = asciiOf(sceneText(stage.scene.get()));
    // The closing quote matters. The spawner's own ObjTemplate value holds Bird followed by a
    // semicolon, so a search for the bare word would find that; with the quote it matches a name
    // that ends there.
    EXPECT_EQ(file.find("Bird\""), std::string::npos) << "ghosts are not written";
    EXPECT_NE(file.find("ObjTemplate"), std::string::npos);
    spawner->setSpawnedObjectGhost(false);
    spawner->spawn(1);
    EXPECT_NE(asciiOf(sceneText(stage.scene.get())).find("LifeTime"), std::string::npos)
        << "a spawned object that is no ghost is written";

    RefPtr<SpawnerNode> orphan(new SpawnerNode(noContent(), nullptr, nullptr));
    orphan->setObjTemplate("Balloon");
    EXPECT_EQ(orphan->spawn(3), nullptr) << "without a template collection nothing is spawned";
}

TEST(SpawnerNode, RunsOnItsScenesTimerWhileEnabledAndSavesWhatDiffersFromTheDefaults)
{
    SpawnStage stage;
    RefPtr<Properties> values(new Properties());
    values->addBool("Enabled", false);
    values->addString("ObjTemplate", "Balloon");
    values->addVector2d("ObjectsPerSecRange", core::vector2df(2.f, 4.f));
    // An integer where a range is expected. It loads as (0, 0), which the save check further down
    // relies on as a value that differs from the default.
    values->addInt("ObjectsLifeTimeRange", 5);
    RefPtr<Properties> given(new Properties());
    given->addInt("LifeTime", 1);
    values->addProperties("ObjectsProperties", given.get());
    RefPtr<SpawnerNode> spawner(new SpawnerNode(noContent(), nullptr, nullptr));
    spawner->loadProperties(values.get());
    EXPECT_FALSE(spawner->isEnabled());
    EXPECT_EQ(spawner->getObjectsLifeTimeRange(), core::vector2df(0.f, 0.f)) << "a range of another kind is zero";
    EXPECT_EQ(spawner->getObjectsProperties(), given.get());
    stage.scene->addChild(spawner.get());
    EXPECT_EQ(spawner->getTemplateCount(), 0u) << "loaded outside a scene, the names wait for the templates";
    // Setting the same text again is not skipped: it repeats the lookup, now that the spawner is
    // in a shown scene.
    spawner->setObjTemplate(spawner->getObjTemplate());
    EXPECT_EQ(spawner->getTemplateCount(), 1u);
    RenderList items;
    stage.scene->render(items);
    EXPECT_EQ(spawner->getTimerManager(), nullptr) << "disabled, the spawner stays silent";
    spawner->setEnabled(true);
    EXPECT_EQ(spawner->getTimerManager(), stage.scene->getTimerManager()) << "enabled, it runs on its scene's timer";
    // At 2 to 4 objects per second a period lasts 250 to 500 ms, so 2000 ms leaves room for
    // several. The check asks for one, as the rate is drawn at random.
    stage.stage.advance(2000, 30);
    EXPECT_GE(spawner->getChildCount(), 1u) << "and spawns as the scene's time passes";
    spawner->setEnabled(false);
    EXPECT_EQ(spawner->getTimerManager(), nullptr);
    // Disabling empties the clock, so time banked earlier does not count when the spawner is
    // enabled again.
    EXPECT_EQ(spawner->getSpawnClock(), 0.f);

    RefPtr<Properties> saved(new Properties());
    spawner->saveProperties(saved.get());
    EXPECT_EQ(saved->getString("ObjTemplate"), core::stringc("Balloon"));
    EXPECT_GE(saved->findIndex("Enabled"), 0);
    EXPECT_GE(saved->findIndex("ObjectsPerSecRange"), 0);
    EXPECT_GE(saved->findIndex("ObjectsLifeTimeRange"), 0) << "(0, 0) differs from the default";
    EXPECT_LT(saved->findIndex("ObjectsXDeltaRange"), 0);
    EXPECT_LT(saved->findIndex("IsSpawnedObjectGhost"), 0);
    EXPECT_GE(saved->findIndex("ObjectsProperties"), 0);
    // The spawner has spawned children by now, so the twin's child count of 0 shows that settings
    // are copied and ghosts are not.
    RefPtr<BaseNode> copy(spawner->clone(nullptr, nullptr));
    SpawnerNode* twin = nodeCast<SpawnerNode>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getObjTemplate(), core::stringc("Balloon"));
    EXPECT_EQ(twin->getObjectsPerSecRange(), core::vector2df(2.f, 4.f));
    EXPECT_EQ(twin->getChildCount(), 0u) << "ghosts are not copied";

    RefPtr<RecordingScene> next = makeRecording<SceneNode>("Next");
    RefPtr<SpawnerNode> waiting(new SpawnerNode(noContent(), nullptr, nullptr));
    // The manager already has the collection, but this scene is not attached, so the name finds
    // nothing until setScene below.
    waiting->setObjTemplate("Bird");
    next->addChild(waiting.get());
    EXPECT_EQ(waiting->getTemplateCount(), 0u);
    stage.stage.manager->setScene(next.get());
    EXPECT_EQ(waiting->getTemplateCount(), 1u) << "a scene's spawners find their templates when it is attached";
}
