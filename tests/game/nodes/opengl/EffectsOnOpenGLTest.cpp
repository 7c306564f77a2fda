// The effect nodes drawn for real on the OpenGL driver: a small scene with
// rain, a ring of hint sparkles, a firework and a floating picture, run for
// a fixed time on the scene's timer manager with the seeded generator,
// drawn through the quad batch into a 128 x 128 render target and compared
// with the committed picture of that moment.
//
// EFFECTS_SCENE_PICTURE=<file.png> writes the picture drawn instead of
// comparing it (to make the reference again after a deliberate change).

#include "game/nodes/GEffectNodes.h"
#include "game/nodes/GHOHintParticlesNode.h"
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
using namespace game;

namespace {

const u32 Side = 128;
const u32 Background = 0xFF101820;

// A soft dot of the colour, opaque in the middle and clear at the rim.
RefPtr<CImage> dotPicture(u32 side, u32 colour)
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(side, side)));
    const f32 half = f32(side) / 2.f;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const f32 dx = f32(x) + 0.5f - half, dy = f32(y) + 0.5f - half;
            const f32 edge = 1.f - std::sqrt(dx * dx + dy * dy) / half;
            const u32 alpha = edge > 0.f ? u32(edge * 255.f) : 0u;
            image->setPixel(x, y, video::SColor((alpha << 24) | (colour & 0xFFFFFFu)));
        }
    }
    return image;
}

// A streak of rain, 2 x 12, fading in towards its lower end.
RefPtr<CImage> streakPicture()
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(2, 12)));
    for (u32 y = 0; y < 12; ++y)
        for (u32 x = 0; x < 2; ++x)
            image->setPixel(x, y, video::SColor((u32(255.f * f32(y + 1) / 12.f) << 24) | 0xC0E8FFu));
    return image;
}

template <class Node>
void configure(Node* node, const char* text)
{
    RefPtr<MemoryFile> file(new MemoryFile(const_cast<char*>(text), s32(std::strlen(text)), L"fx.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    node->readConfiguration(reader.get());
}

const char* const Rain = R"(<WeatherParticle>
  <EmitRectangleXSize Value="-10;138" /><EmitRectangleYSize Value="128;0" /><CenterPoint Value="40;2000" />
  <ParticleVelRange Value="160;200" /><ParticleLifetimeRange Value="500;700" /><PPS Value="120" />
  <ParticleNormalDeltaRange Value="1;2" /><ParticleNormalDeltaPeriodRange Value="300;400" />
  <ParticleTimeline><ColorA><k T="0" V="0" /><k T="0.2" V="0.8" /><k T="1" V="0" /></ColorA></ParticleTimeline>
</WeatherParticle>)";

const char* const Sparkles = R"(<HintParticle>
  <EmitRadiusXRange Value="12;14" /><EmitRadiusYRange Value="6;7" /><ParticlesDensity Value="8;8" />
  <ParticlesVelRange Value="20;30" /><ParticlesLifetimeRange Value="700;900" /><PPS Value="3" />
  <ParticlesTimeline>
    <AngularVelocity><k T="0" V="180" /></AngularVelocity>
    <Scale><k T="0" V="0.4" /><k T="0.3" V="1" /><k T="1" V="0.3" /></Scale>
    <ColorA><k T="0" V="0.2" /><k T="0.2" V="1" /><k T="1" V="0" /></ColorA>
  </ParticlesTimeline>
</HintParticle>)";

class EffectsOnOpenGLTest : public enginetest::NodeDrawingOnOpenGLFixture {
protected:
    EffectsOnOpenGLTest() : NodeDrawingOnOpenGLFixture(64, 64) {}

    // An atlas frame showing the whole picture, on the driver.
    CAtlasTexture* frameOf(CImage* picture)
    {
        frames.push_back(enginetest::makeFrame(upload(picture), core::rectf(0, 0, 1, 1)));
        return frames.back().get();
    }

    SpriteNode* addSprite(BaseNode* parent, CAtlasTexture* frame, f32 x, f32 y)
    {
        SpriteNode* sprite = new SpriteNode(ContentId(), parent, nullptr);
        sprite->drop();
        sprite->setAtlasTexture(frame);
        sprite->setPosition(core::vector3df(x, y, 0.f));
        return sprite;
    }
};

} // namespace

TEST_F(EffectsOnOpenGLTest, ASceneOfEveryEffectAtAFixedTimeLooksAsItsReferencePicture)
{
    *EngineServices::getInstance()->getRandomGenerator() = RandomGenerator();
    RefPtr<TimerManager> timers(new TimerManager());
    RefPtr<SceneNode> scene(new SceneNode(ContentId(), nullptr, nullptr));
    scene->setTimerManager(timers.get());
    scene->setSceneManager(nullptr, scene.get());

    RefPtr<GWeatherParticlesNode> rain(new GWeatherParticlesNode(ContentId(), scene.get(), nullptr));
    configure(rain.get(), Rain);
    rain->setAtlasTexture(frameOf(streakPicture().get()));
    rain->setPosition(core::vector3df(0, 0, 5000));

    RefPtr<GHOHintParticlesNode> hint(new GHOHintParticlesNode(ContentId(), scene.get(), nullptr));
    configure(hint.get(), Sparkles);
    hint->setAtlasTexture(frameOf(dotPicture(12, 0xFFE58A).get()));
    hint->setPosition(core::vector3df(36, 40, 1));

    GFireworkNode* rocket = new GFireworkNode(ContentId(), scene.get(), nullptr);
    rocket->drop();
    rocket->velocityXRange.set(10.f, 20.f);
    rocket->velocityYRange.set(-90.f, -80.f);
    rocket->acceleration.set(0.f, 30.f);
    rocket->moveTimeRange.set(5000.f, 5000.f);
    rocket->setPosition(core::vector3df(90, 110, 2));
    addSprite(rocket, frameOf(dotPicture(10, 0xFF9B33).get()), -5.f, -5.f);

    GPicEffectNode* coin = new GPicEffectNode(ContentId(), scene.get(), nullptr);
    coin->drop();
    coin->animTime = 800;
    coin->widthRange.set(8.f, 8.f);
    coin->yVelocityRange.set(-30.f, -30.f);
    coin->lifeTime = 1500;
    coin->setPosition(core::vector3df(100, 60, 3));
    addSprite(coin, frameOf(dotPicture(14, 0xF2B640).get()), -7.f, -7.f);

    // Each frame renders (the first starts every effect) and then updates,
    // 33 frames of 30 ms.
    RenderList items;
    for (u32 frame = 0; frame <= 33; ++frame) {
        items.set_used(0);
        scene->render(items);
        if (frame < 33)
            timers->update(30);
    }
    ASSERT_GT(rain->getParticleCount(), 0u);
    ASSERT_GT(hint->getParticleCount(), 0u);
    ASSERT_EQ(scene->getChildCount(), 4u) << "the firework still flies and the picture still floats";
    sortRenderList(items);

    RefPtr<CImage> drawn = enginetest::drawIntoRenderTarget(driver, items, Side, Side, Background);
    ASSERT_TRUE(drawn);
    scene->removeAllChildren();
    scene->setTimerManager(nullptr);

    if (const char* out = std::getenv("EFFECTS_SCENE_PICTURE")) {
        std::ofstream(out, std::ios::binary) << enginetest::pngOf(drawn.get());
        GTEST_SKIP() << "picture written to " << out;
    }

    // Software rasterisers and math libraries may round a little apart:
    // channels within 24, no more than one pixel in a hundred beyond.
    EXPECT_GT(enginetest::referencePixelsUnlike("game/nodes", "EffectsScene", Background), Side * Side / 20)
        << "the reference shows the effects";
    EXPECT_TRUE(enginetest::matchesReference(drawn.get(), Side, Side, "EffectsScene", 24, Side * Side / 100, "game/nodes"));
}
