// A particle scene on the OpenGL driver: a particle collection and a scene
// file with two particle nodes (a fountain pre-generated on a point emitter,
// a global frame on a rectangle emitter, tinted) read through the content
// manager, run for a fixed time on the scene's timer manager with the
// seeded generator, drawn through the quad batch into a 128 x 128 render
// target and compared with the committed picture of that moment.
//
// PARTICLE_SCENE_PICTURE=<file.png> writes the picture drawn instead of
// comparing it (to make the reference again after a deliberate change).

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/resources/ParticleCollection.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "OpenGLDriverFixture.h"
#include "engine/scene/DrawingOnOpenGLSupport.h"
#include "tests/engine/resources/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace engine;

namespace {

const u32 Side = 128;

// A soft white dot, 16 x 16, opaque in the middle and clear at the rim.
std::string dotPng()
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(16, 16)));
    for (u32 y = 0; y < 16; ++y) {
        for (u32 x = 0; x < 16; ++x) {
            const f32 dx = f32(x) - 7.5f, dy = f32(y) - 7.5f;
            const f32 edge = 1.f - std::sqrt(dx * dx + dy * dy) / 8.f;
            const u32 alpha = edge > 0.f ? u32(edge * 255.f) : 0u;
            image->setPixel(x, y, video::SColor((alpha << 24) | 0xFFFFFFu));
        }
    }
    return enginetest::pngOf(image.get());
}

const char* const Collection = R"(<?xml version="1.0" encoding="utf-8"?>
<ParticleCollection>
  <ParticleEmitter Type="PointEmitter">
    <Properties>
      <string Name="Name" Value="Fountain" />
      <vector2d Name="PPSRange" Value="60;60" />
      <vector2d Name="LifeTimeRange" Value="1200;1800" />
      <vector2d Name="RadiusRange" Value="0;4" />
      <vector2d Name="VelocityXRange" Value="-30;30" />
      <vector2d Name="VelocityYRange" Value="-110;-80" />
      <vector2d Name="AccelerationYRange" Value="60;80" />
      <vector2d Name="AngleRange" Value="0;360" />
      <vector2d Name="AngVelocityRange" Value="-90;90" />
      <color Name="ColorStart" Value="ffffd040" />
      <color Name="ColorEnd" Value="00ff4010" />
      <vector2d Name="ScaleRange" Value="0.8;0.3" />
      <vector2d Name="StartScaleTimeRange" Value="80;120" />
    </Properties>
  </ParticleEmitter>
  <ParticleEmitter Type="RectangleEmitter">
    <Properties>
      <string Name="Name" Value="Frame" />
      <vector2d Name="PPSRange" Value="80;80" />
      <vector2d Name="LifeTimeRange" Value="600;900" />
      <vector2d Name="XRange" Value="40;48" />
      <vector2d Name="YRange" Value="20;26" />
      <vector2d Name="VelocityYRange" Value="-10;10" />
      <color Name="ColorStart" Value="ff40c0ff" />
      <color Name="ColorEnd" Value="0040c0ff" />
      <vector2d Name="ScaleRange" Value="0.5;0.5" />
      <float Name="ScaleVariation" Value="0.2" />
    </Properties>
  </ParticleEmitter>
</ParticleCollection>
)";

const char* const Scene = R"(<?xml version="1.0" encoding="utf-8"?>
<SceneNode Type="BaseNode">
  <SceneNode Type="ParticleSystemNode">
    <Properties>
      <vector3d Name="Position" Value="64;100;0" />
      <atlasTexture Name="ParticleTexture" Value="images/dot.png" />
      <int Name="PregenTime" Value="1500" />
      <string Name="EmitterName" Value="Fountain" />
    </Properties>
  </SceneNode>
  <SceneNode Type="ParticleSystemNode">
    <Properties>
      <vector3d Name="Position" Value="64;40;1" />
      <color Name="TintColor" Value="c0ffffff" />
      <atlasTexture Name="ParticleTexture" Value="images/dot.png" />
      <bool Name="Global" Value="true" />
      <string Name="EmitterName" Value="Frame" />
    </Properties>
  </SceneNode>
</SceneNode>
)";

class ParticlesOnOpenGLTest : public enginetest::OpenGLDriverFixture {};

} // namespace

TEST_F(ParticlesOnOpenGLTest, ASceneAtAFixedTimeLooksAsItsReferencePicture)
{
    registerEngineClasses(*EngineServices::getInstance()->getNodeFactory());
    *EngineServices::getInstance()->getRandomGenerator() = RandomGenerator();

    RefPtr<enginetest::MemoryFileSystem> files(new enginetest::MemoryFileSystem);
    files->addFile("scenes/images/dot.png", dotPng());
    files->addFile("scenes/ParticleCollection.xml", Collection);
    files->addFile("scenes/Particles.vscn", Scene);
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(driver, files.get(), nullptr));
    addSceneContentProcessors(*processors);
    RefPtr<CContentManager> content(new CContentManager(driver, files.get(), processors.get()));
    RefPtr<IContent> collection(content->getContent(ECT_PARTICLE_COLLECTION, L"scenes/ParticleCollection.xml", false));
    ASSERT_TRUE(dynamic_cast<ParticleCollection*>(collection.get()));
    RefPtr<BaseNode> particles(content->getSceneNode(L"scenes/Particles.vscn", false));
    ASSERT_TRUE(particles && particles->getChildCount() == 2) << "the scene file with its two particle nodes";

    RefPtr<TimerManager> timers(new TimerManager());
    RefPtr<SceneNode> scene(new SceneNode(ContentId(), nullptr, nullptr));
    scene->setTimerManager(timers.get());
    scene->setSceneManager(nullptr, scene.get());
    scene->addChild(particles.get());

    RenderList items;
    // Each frame renders (the first one starts the emitters and
    // pre-generates the fountain) and then updates, 33 frames of 30 ms.
    for (u32 frame = 0; frame <= 33; ++frame) {
        items.set_used(0);
        scene->render(items);
        if (frame < 33)
            timers->update(30);
    }
    ASSERT_EQ(items.size(), 2u) << "both nodes have particles to draw";
    sortRenderList(items);
    RefPtr<CImage> drawn = enginetest::drawIntoRenderTarget(driver, items, Side, Side, 0xFF101820);
    ASSERT_TRUE(drawn);
    driver->setMaterial(SMaterial());
    scene->removeAllChildren();
    scene->setTimerManager(nullptr);

    if (const char* out = std::getenv("PARTICLE_SCENE_PICTURE")) {
        std::ofstream(out, std::ios::binary) << enginetest::pngOf(drawn.get());
        GTEST_SKIP() << "picture written to " << out;
    }

    // Software rasterisers and math libraries may round a little apart:
    // channels within 24, no more than one pixel in a hundred beyond.
    EXPECT_GT(enginetest::referencePixelsUnlike("particles", "ParticleScene", 0xFF101820), Side * Side / 20)
        << "the reference shows particles";
    EXPECT_TRUE(enginetest::matchesReference(drawn.get(), Side, Side, "ParticleScene", 24, Side * Side / 100, "particles"));
}
