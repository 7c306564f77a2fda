// The level's traffic drawn for real by the OpenGL driver: the neutral
// car templates of the default content sent by the traffic spawner along
// two roads (one curving and shrinking into the distance, one crossing it
// with a lower priority), from a fixed seed, on the scene's timer for a
// fixed time, against a committed picture (tests/data/game/traffic). A
// mismatch, or a missing picture, writes the screenshot beside the test
// program as cars_on_roads.actual.png.

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/app/GameClasses.h"
#include "game/level/GNeutralCarSpawner.h"
#include "game/nodes/GCarNode.h"

#include "support/GameDataFiles.h"
#include "tests/assets/ContentFolder.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/engine/scene/ReferenceImage.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 320, Height = 200;
const video::SColor Asphalt(0xFF8C9096);

class StreetLevel : public game::ITrafficLevel {
public:
    u32 getPlaceCount() const override { return 0; }
    bool isPlaceWorking(u32) const override { return false; }
    void playSoundCue(NameId) override {}
};

// A road the cars take from left to right, bending down and shrinking as
// it goes, and one that comes up from the bottom across it.
const char* const Roads =
    "<LevelPaths><CarPaths>"
    "<Path ID=\"NeutralCar\" v=\"70,80\" Time=\"700,900\" Cars=\"NeutralCar1;NeutralCar2;NeutralCar3\" CrossID=\"1\" "
    "Priority=\"2\"><p p=\"-30;60\" z=\"60\" s=\"1\"/><p p=\"120;70\" z=\"70\" s=\"0.9\"/>"
    "<p p=\"230;130\" z=\"130\" s=\"0.8\"/><p p=\"360;150\" z=\"150\" s=\"0.7\"/></Path>"
    "<Path ID=\"NeutralCar\" v=\"50,60\" Time=\"1200,1500\" Cars=\"NeutralCar2;NeutralCar3\" CrossID=\"1\" "
    "Priority=\"1\"><p p=\"170;230\" z=\"230\" s=\"1\"/><p p=\"180;100\" z=\"100\" s=\"0.8\"/>"
    "<p p=\"150;-30\" z=\"-30\" s=\"0.6\"/></Path>"
    "</CarPaths></LevelPaths>";

class TrafficOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    TrafficOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        atlas = loadAtlas(L"atlases/Env2.xml");
        ASSERT_TRUE(atlas) << "the traffic's atlas loads on the OpenGL driver";
        collection.reset(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
    }

    void releaseContent() override
    {
        collection.reset();
        atlas.reset();
    }

    RefPtr<CAtlasTextureCollection> atlas;
    RefPtr<BaseNode> collection;
};

} // namespace

TEST_F(TrafficOnOpenGLTest, CarsDrawWhereTheirSeededRunTookThem)
{
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    *random = RandomGenerator();
    random->seed(17);

    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
    RefPtr<SceneNode> scene(new SceneNode(noContent(), nullptr, nullptr));
    manager->setScene(scene.get());
    TimerManager* timers = scene->getTimerManager();
    ASSERT_TRUE(timers);
    RefPtr<BaseNode> cargo(new BaseNode(noContent(), scene.get(), nullptr));

    RefPtr<game::GLevelPaths> paths(new game::GLevelPaths());
    RefPtr<XmlReader> reader = xmlReaderOn(Roads);
    ASSERT_TRUE(paths->load(reader.get()));
    StreetLevel level;
    RefPtr<game::GNeutralCarSpawner> spawner(new game::GNeutralCarSpawner(&level, cargo.get(), paths.get()));
    ASSERT_EQ(spawner->getRoadCount(), 2u);

    // The level's 20 ms ticks for 6 s; each new car starts to update as it
    // is first drawn.
    u32 spawned = 0;
    for (u32 t = 0; t < 6000; t += 20) {
        const u32 before = cargo->getChildCount();
        spawner->update(20);
        spawned += cargo->getChildCount() > before ? cargo->getChildCount() - before : 0;
        RenderList list;
        cargo->render(list);
        timers->update(20);
    }
    EXPECT_GE(spawned, 8u);
    EXPECT_GT(cargo->getChildCount(), 3u) << "cars on both roads";

    beginFrame(Asphalt);
    runRenderPass(scene.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "cars_on_roads", 12, 40, "game/traffic"));

    spawner->detach();
    cargo->removeAllChildren();
    manager->setScene(nullptr);
    manager->setTemplateCollection(nullptr);
}
