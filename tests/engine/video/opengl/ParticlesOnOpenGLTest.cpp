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

std::string pngOf(CImage* image)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"picture.png", 4096));
    getImageLoaderRegistry()->writeImage(image, file.get(), nullptr);
    std::string bytes(size_t(file->getSize()), '\0');
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    return bytes;
}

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
    return pngOf(image.get());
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

std::string readDataFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

    RefPtr<ITexture> target(driver->addRenderTargetTexture(core::dimension2d<u32>(Side, Side), ECF_A8R8G8B8));
    ASSERT_TRUE(target) << "a render target to draw the scene into";
    QuadBatch* batch = driver->getQuadBatch();
    ASSERT_TRUE(batch);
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
    driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr);
    ASSERT_TRUE(driver->setRenderTarget(target.get(), true, true, video::SColor(0xFF101820)));
    batch->begin();
    for (u32 i = 0; i < items.size(); ++i)
        items[i].node->draw(driver, nullptr);
    batch->end();
    ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, video::SColor(0)));

    const u32* pixels = static_cast<const u32*>(target->lock(true));
    ASSERT_TRUE(pixels);
    RefPtr<CImage> drawn(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(Side, Side)));
    for (u32 y = 0; y < Side; ++y)
        for (u32 x = 0; x < Side; ++x)
            drawn->setPixel(x, y, video::SColor(pixels[y * Side + x] | 0xFF000000u));
    target->unlock();
    driver->setMaterial(SMaterial());
    scene->removeAllChildren();
    scene->setTimerManager(nullptr);

    if (const char* out = std::getenv("PARTICLE_SCENE_PICTURE")) {
        std::ofstream(out, std::ios::binary) << pngOf(drawn.get());
        GTEST_SKIP() << "picture written to " << out;
    }

    std::string bytes = readDataFile(ENGINE_TEST_DATA_DIR "/particles/ParticleScene.png");
    ASSERT_FALSE(bytes.empty()) << "the reference picture is committed";
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], s32(bytes.size()), L"ParticleScene.png", false));
    RefPtr<CImage> reference(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
    ASSERT_TRUE(reference && reference->getDimension() == drawn->getDimension());

    // Software rasterisers and math libraries may round a little apart:
    // channels within 24, no more than one pixel in a hundred beyond.
    u32 differing = 0;
    u32 lit = 0;
    for (u32 y = 0; y < Side; ++y) {
        for (u32 x = 0; x < Side; ++x) {
            const video::SColor a = drawn->getPixel(x, y);
            const video::SColor b = reference->getPixel(x, y);
            const s32 channels[3] = {s32(a.getRed()) - s32(b.getRed()), s32(a.getGreen()) - s32(b.getGreen()),
                                     s32(a.getBlue()) - s32(b.getBlue())};
            bool differs = false;
            for (s32 d : channels)
                differs |= std::abs(d) > 24;
            differing += differs ? 1 : 0;
            lit += (b.color & 0xFFFFFFu) != 0x101820u ? 1 : 0;
        }
    }
    EXPECT_GT(lit, Side * Side / 20) << "the reference shows particles";
    EXPECT_LE(differing, Side * Side / 100) << differing << " pixels differ from the reference";
}
