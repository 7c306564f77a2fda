/*
 * Tests a scene node that runs a copy of a cached emitter, keeps its particles in a pool and
 * builds them into one mesh buffer for drawing. The fixture supplies a content manager holding a
 * small texture, a scene with its own timer manager, and helpers that publish emitters and make
 * nodes by emitter name. Some tests let the scene drive everything through render and advance.
 * Others keep the node off the timers and call the emitter's update first, which adds particles,
 * then the node's update, which ages, moves and builds them. That order matters, since the
 * expected ages and positions count from the emission.
 */
#include "engine/scene/ParticleSystemNode.h"

#include "engine/core/Properties.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/QuadBatch.h"

#include "tests/engine/resources/ParticleTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/video/RecordingVideoDriver.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::collectionXml;
using enginetest::emitterXml;
using enginetest::range;

namespace {

// Records the world transform of every draw and owns a quad batch.
class DrawRecorder : public enginetest::RecordingVideoDriver {
public:
    // Keeps the last world matrix and drops the other states, so that a draw call can be paired
    // with the matrix in force when it was made.
    void setTransform(ETransformationState state, const core::matrix4& matrix) override
    {
        if (state == ETS_WORLD)
            world = matrix;
    }
    void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                 EVertexType vertexType, EIndexType indexType, EPrimitiveType primitiveType) override
    {
        RecordingVideoDriver::drawVertexPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType,
                                                      indexType, primitiveType);
        // Stored by value at the time of the draw, because the node sets the identity again
        // afterwards and would otherwise overwrite the matrix under test.
        worlds.push_back(world);
    }
    QuadBatch* getQuadBatch() override { return &batch; }

    core::matrix4 world;
    std::vector<core::matrix4> worlds;
    // The batch is built on this recorder, so quads it flushes show up in the same list of draws
    // as the particles, and their order can be checked.
    QuadBatch batch{this};
};

// Puts the Name property ahead of the given ones. It is the name under which setEmitterName later
// looks the emitter up.
std::string emitter(const char* name, const std::string& properties, const char* type = "PointEmitter")
{
    return emitterXml(type, std::string("<string Name=\"Name\" Value=\"") + name + "\" />" + properties);
}

class ParticleSystemNodeTest : public testing::Test {
protected:
    void SetUp() override
    {
        enginetest::engineFactory();
        // Emitters take their values from ranges. The tests mostly give both ends of a range the
        // same value, so the results do not hang on the random draw.
        enginetest::restartRandomGenerator();
        addSceneContentProcessors(*setup.processors);
        // The picture measures 8 x 4 pixels. The corner positions expected in the quad test are
        // worked out from this size.
        setup.files->addFile("fx/dot.png", enginetest::pngBytes(8, 4));
        dot = RefPtr<CAtlasTexture>(setup.manager->getAtlasTexture(L"fx/dot.png", false));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use dot
        // without checking it.
        ASSERT_TRUE(dot);
    }

    // Publishes the emitters in the content cache for the test's length.
    void publish(const std::string& emitters)
    {
        // The number of collections already held goes into the file name, so a second publish in
        // one test gets a file of its own.
        const std::string name = "fx/Collection" + std::to_string(collections.size()) + ".xml";
        collections.push_back(enginetest::loadCollection(setup, name, collectionXml(emitters)));
    }

    // A node of the test's content manager with the dot texture, running
    // the named emitter, in the test scene when inScene.
    RefPtr<ParticleSystemNode> makeNode(const char* emitterName, bool inScene = true)
    {
        ContentId id;
        // The node finds emitters by name through the manager in its content id. A node built with
        // an empty ContentId finds none, even while the emitter is published.
        id.manager = setup.manager.get();
        RefPtr<ParticleSystemNode> node(new ParticleSystemNode(id, nullptr, nullptr));
        node->setTexture(dot.get());
        node->setEmitterName(emitterName);
        if (inScene)
            scene.add(node.get());
        return node;
    }

    void render()
    {
        // Empties the list first, because rendering appends. Items of an earlier render would
        // otherwise be counted by the size checks.
        list.set_used(0);
        scene.scene->render(list);
    }

    enginetest::ContentSetup setup;
    RefPtr<CAtlasTexture> dot;
    std::vector<RefPtr<ParticleCollection>> collections;
    enginetest::TestScene scene;
    RenderList list;
};

} // namespace

TEST_F(ParticleSystemNodeTest, RunsACopyOfTheCachedEmitterOfItsName)
{
    publish(emitter("Sparks", range("PPSRange", 100.f, 100.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Sparks");
    BaseEmitter* own = node->getEmitter();
    ASSERT_TRUE(own);
    EXPECT_NE(own, collections[0]->findEmitter("Sparks")) << "its own instance, not the prototype";
    EXPECT_EQ(own->getTarget(), &node->getParticles()) << "emitting into the node's pool";
    EXPECT_EQ(node->getEmitterName(), core::stringc("Sparks"));
    // makeNode has put the node in the scene, but joining the scene alone starts nothing. The
    // emitter gets its timer manager at the first render.
    EXPECT_EQ(own->getTimerManager(), nullptr) << "not started before the node is rendered";

    // The capture begins after the successful lookup, so the text checked below can only come from
    // the failed one.
    enginetest::LogCapture log;
    node->setEmitterName("Nowhere");
    EXPECT_EQ(node->getEmitter(), nullptr) << "a name nothing is cached under leaves the node without one";
    EXPECT_EQ(node->getEmitterName(), core::stringc(""));
    EXPECT_EQ(log.text(), "") << "and reports nothing";
    RefPtr<ParticleSystemNode> loose(new ParticleSystemNode(ContentId(), nullptr, nullptr));
    loose->setEmitterName("Sparks");
    EXPECT_EQ(loose->getEmitter(), nullptr) << "without a content manager nothing is found";
}

TEST_F(ParticleSystemNodeTest, StartsOnItsScenesTimerManagerAtTheFirstRender)
{
    // A lifetime of 5000 ms is far longer than the time advanced in this test, so a change in the
    // count can only come from emission.
    publish(emitter("Sparks", range("PPSRange", 100.f, 100.f) + range("LifeTimeRange", 5000.f, 5000.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Sparks");
    render();
    EXPECT_EQ(node->getTimerManager(), scene.timers.get()) << "the node runs on the scene's timer manager";
    EXPECT_EQ(node->getEmitter()->getTimerManager(), scene.timers.get()) << "and so does its emitter";
    EXPECT_EQ(list.size(), 0u) << "no item while no particle lives";

    // Three steps of 30 ms make 0.09 s, and 100 particles per second over that time give 9. The
    // render before it was needed to put the emitter and the node on the timers.
    scene.advance(90, 30);
    EXPECT_EQ(node->getParticles().getCount(), 9u) << "100 per second";
    render();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].node, node.get());
    EXPECT_EQ(list[0].texture, dot->getImageTexture()) << "sorted with the other items of its texture";

    node->setEmitterEnabled(false);
    // An enabled emitter would add 30 particles in these 300 ms. The nine already made go on
    // living, since disabling the emitter does not clear the pool.
    scene.advance(300, 30);
    EXPECT_EQ(node->getParticles().getCount(), 9u) << "a disabled emitter makes no more";
    node->setEnabled(false);
    EXPECT_EQ(node->getTimerManager(), nullptr) << "a disabled node leaves its timer manager";
    node->setEnabled(true);
    EXPECT_EQ(node->getTimerManager(), scene.timers.get()) << "and an enabled one joins it again";

    node->setTexture(nullptr);
    render();
    EXPECT_EQ(list.size(), 0u) << "without a texture nothing is drawn";
    EXPECT_FALSE(node->update(30)) << "and nothing updated";
}

TEST_F(ParticleSystemNodeTest, MovesTurnsRecoloursAndRemovesItsParticles)
{
    publish(emitter("Move", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 1000.f, 1000.f) +
                                range("VelocityXRange", 10.f, 10.f) + range("AccelerationXRange", 100.f, 100.f) +
                                range("VelocityYRange", -20.f, -20.f) + range("AngVelocityRange", 90.f, 90.f) +
                                "<color Name=\"ColorEnd\" Value=\"00ffffff\" />") +
            emitter("Brief", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 0.f, 0.f)));
    // Left out of the scene, so no timer manager touches the node and the test decides each step
    // itself.
    RefPtr<ParticleSystemNode> node = makeNode("Move", false);
    // At 1000 particles per second, one millisecond makes exactly one particle. Emitting does not
    // age it, so the node's update below starts from age 0.
    node->getEmitter()->update(1);
    ASSERT_EQ(node->getParticles().getCount(), 1u);
    // In 0.1 s the velocity grows from 10 by 100 * 0.1 to 20, and the position moves by 20 * 0.1 =
    // 2. Moving before accelerating would give 1. The angle gains 90 * 0.1 = 9, and the alpha has
    // covered 100 of the 1000 ms on its way from 1 to 0, which leaves 0.9.
    ASSERT_TRUE(node->update(100));
    // This refers to a record inside the pool, so it may be read only while the particle is alive
    // and in the first place.
    const SParticle& p = node->getParticles()[0];
    EXPECT_EQ(p.age, 100u);
    EXPECT_FLOAT_EQ(p.velocityX, 20.f) << "velocity first";
    EXPECT_FLOAT_EQ(p.positionX, 2.f) << "then the position with the new velocity";
    EXPECT_FLOAT_EQ(p.positionY, -2.f);
    EXPECT_FLOAT_EQ(p.angle, 9.f);
    EXPECT_FLOAT_EQ(p.color[3], 0.9f) << "a tenth of the way to ColorEnd";
    EXPECT_FLOAT_EQ(p.color[0], 1.f);

    // Brings the age to 999, one short of the lifetime. The next millisecond makes it 1000, and
    // reaching the lifetime is enough to die.
    node->update(899);
    EXPECT_EQ(node->getParticles().getCount(), 1u) << "alive until its age reaches the lifetime";
    node->update(1);
    EXPECT_EQ(node->getParticles().getCount(), 0u);

    node->setEmitterName("Brief");
    node->getEmitter()->update(3);
    ASSERT_EQ(node->getParticles().getCount(), 3u);
    node->update(30);
    EXPECT_EQ(node->getParticles().getCount(), 0u) << "a lifetime of 0 ends at the first update";
}

TEST_F(ParticleSystemNodeTest, DeadParticlesMakeWayForTheLast)
{
    publish(emitter("Short", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 100.f, 100.f)) +
            emitter("Long", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 1000.f, 1000.f) +
                                range("VelocityXRange", 5.f, 5.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Short", false);
    node->getEmitter()->update(2);
    // Changing the emitter leaves the particles already in the pool alone. The pool now holds two
    // short-lived records followed by a long-lived one.
    node->setEmitterName("Long");
    node->getEmitter()->update(1);
    ASSERT_EQ(node->getParticles().getCount(), 3u);
    // The first record dies and the last one takes its place. The update must then handle that
    // place again: skipping it would leave the age at 0, and ageing the moved record twice would
    // give 200.
    node->update(100);
    ASSERT_EQ(node->getParticles().getCount(), 1u) << "both short ones died";
    EXPECT_EQ(node->getParticles()[0].lifetime, 1000u) << "the last record moved forward";
    EXPECT_EQ(node->getParticles()[0].age, 100u) << "and was aged once";
}

TEST_F(ParticleSystemNodeTest, GrowsInToItsStartScaleThenToTheEndScale)
{
    // ScaleRange serves here as the start scale 2 and the end scale 5, not as bounds for one
    // random value. The growth from 2 to 5 is spread over the 600 ms between the end of the
    // growing in and the end of life.
    publish(emitter("Grow", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 900.f, 900.f) +
                                range("StartScaleTimeRange", 300.f, 300.f) + range("ScaleRange", 2.f, 5.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Grow", false);
    node->getEmitter()->update(1);
    const SParticle& p = node->getParticles()[0];
    std::vector<f32> scales;
    // Eight steps reach 800 ms, so the particle is still alive at each read through p. The ninth
    // step, after the loop, ends it.
    for (int i = 0; i < 8; ++i) {
        node->update(100);
        scales.push_back(p.scale);
    }
    // The second value is 2 * 100 / 300, the scale for the age before that step, and the third is
    // the full start scale. From there the speed is (5 - 2) / 600 per millisecond, or 0.5 for each
    // step of 100 ms.
    const std::vector<f32> expected = {0.f, 2.f / 3.f, 2.f, 2.5f, 3.f, 3.5f, 4.f, 4.5f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(scales[i], expected[i], 1e-5f)
            << "from nothing to the start scale in 300 ms, then at the scale speed towards 5, at "
            << (i + 1) * 100 << " ms";
    node->update(100);
    EXPECT_EQ(node->getParticles().getCount(), 0u) << "dead at 900 ms, when the scale would reach 5";
}

TEST_F(ParticleSystemNodeTest, PreGeneratesOnceInStepsOf200Ms)
{
    // Ten per second makes 2 particles in a step of 200 ms. The long lifetime outlasts the longest
    // pre-generation, so no particle dies and the oldest age tells how much time was run.
    publish(emitter("Steady", range("PPSRange", 10.f, 10.f) + range("LifeTimeRange", 100000.f, 100000.f)));
    struct Case {
        const char* what;
        s32 pregenTime;
        bool fromProperties;
        bool copied;
        u32 particles;
        u32 oldest;
    };
    // 1000 ms take 5 steps, which give 10 particles, the oldest aged 5 * 200. 250 ms are rounded
    // up to 2 steps, so 4 particles and an age of 400. The longest case would make 600 particles
    // in its minute, but the pool stops at 500.
    for (const Case& c :
         {Case{"1000 ms: five steps", 1000, false, false, 10, 1000},
          Case{"250 ms: two steps", 250, false, false, 4, 400},
          Case{"as read from a file: none", 1000, true, false, 0, 0},
          Case{"a copy of the node read from a file", 1000, true, true, 10, 1000},
          Case{"no more than a minute however long", 0x7FFFFFFF, false, false, 500,
               u32(ParticleSystemNode::MAX_PREGEN_TIME)}}) {
        RefPtr<ParticleSystemNode> node = makeNode("Steady", false);
        // Setting the time through setPregenTime arms the pre-generation, while loading it only
        // stores the value. That is why the third case gets no particles at its first render.
        if (c.fromProperties) {
            RefPtr<Properties> properties(new Properties());
            properties->addInt("PregenTime", c.pregenTime);
            node->loadProperties(properties.get());
        } else {
            node->setPregenTime(c.pregenTime);
        }
        // The copy is armed by being cloned and takes the place of the loaded node, which is
        // released here. It has to happen before the node joins the scene, so makeNode was told to
        // leave the node out.
        if (c.copied)
            node = RefPtr<ParticleSystemNode>(static_cast<ParticleSystemNode*>(node->clone(nullptr, nullptr)));
        scene.add(node.get());
        render();
        EXPECT_EQ(node->getParticles().getCount(), c.particles) << c.what;
        u32 oldest = 0;
        for (u32 i = 0; i < node->getParticles().getCount(); ++i)
            oldest = core::max_(oldest, node->getParticles()[i].age);
        EXPECT_EQ(oldest, c.oldest) << c.what;
        EXPECT_EQ(node->getPregenLeft(), 0) << c.what;
        // No time is advanced between the two renders, so a higher count could only mean that the
        // pre-generation ran a second time.
        render();
        EXPECT_EQ(node->getParticles().getCount(), c.particles) << c.what << ": only at the start";
        // The cases share the fixture's scene, and a node left in it would be rendered along with
        // the next one.
        scene.scene->removeChild(node.get());
    }
}

TEST_F(ParticleSystemNodeTest, GlobalParticlesStayWhereTheyWereBornLocalOnesFollowTheNode)
{
    publish(emitter("Still", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 5000.f, 5000.f)));
    for (bool global : {true, false}) {
        RefPtr<ParticleSystemNode> node = makeNode("Still", false);
        node->setGlobal(global);
        node->setPosition(core::vector3df(100.f, 50.f, 7.f));
        scene.add(node.get());
        // The node is placed and rendered before each emission, so the emitter works from the
        // node's current position. The timers are not advanced, and each update by hand adds one
        // particle.
        render();
        node->getEmitter()->update(1);
        node->update(30);
        node->setPosition(core::vector3df(300.f, 50.f, 7.f));
        render();
        node->getEmitter()->update(1);
        node->update(30);
        ASSERT_EQ(node->getParticles().getCount(), 2u);
        // The emitter gives no velocity, so a position changes only through where the particle was
        // born. A global particle stores the node's place at birth, 100 and then 300. A local one
        // stores 0 both times and gets its place from the world matrix when drawn.
        const f32 first = node->getParticles()[0].positionX;
        const f32 second = node->getParticles()[1].positionX;
        EXPECT_EQ(first, global ? 100.f : 0.f) << (global ? "global" : "local") << ": born at the emitter";
        EXPECT_EQ(second, global ? 300.f : 0.f);

        DrawRecorder driver;
        node->draw(&driver, nullptr);
        ASSERT_EQ(driver.worlds.size(), 1u);
        const core::matrix4& world = driver.worlds[0];
        EXPECT_EQ(world.getTranslation(), global ? core::vector3df(0.f, 0.f, 0.f) : core::vector3df(300.f, 50.f, 0.f))
            << "scene coordinates, or the node's transform without its depth";
        // world holds the last matrix set and worlds[0] the one used by the draw, so the two
        // checks tell the transform during the call from the one left behind.
        EXPECT_TRUE(driver.world.isIdentity()) << "the identity is set again after drawing";
        scene.scene->removeChild(node.get());
    }
}

TEST_F(ParticleSystemNodeTest, DrawsOneBufferOfTexturedQuadsAfterTheBatch)
{
    publish(emitter("Turned", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 5000.f, 5000.f) +
                                  range("AngleRange", 90.f, 90.f) + range("ScaleRange", 2.f, 2.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Turned", false);
    node->setTintColor(video::SColor(0x80FFFFFF));
    render();
    node->render(list);
    node->getEmitter()->update(2);
    node->update(30);

    DrawRecorder driver;
    SMaterial sprite;
    // Leaves a quad waiting in the batch. The node has to flush it before its own draw, or the
    // sprite would come out after particles that should cover it.
    driver.batch.addQuad(&sprite, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}, {0.f, 0.f}, {1.f, 0.f},
                         {1.f, 1.f}, {0.f, 1.f}, 0.f, video::SColor(0xFFFFFFFF));
    node->draw(&driver, nullptr);
    ASSERT_EQ(driver.draws.size(), 2u) << "the batch first, then the particles in one call";
    const enginetest::RecordedDraw& draw = driver.draws[1];
    EXPECT_EQ(draw.primitiveCount, 4u) << "two triangles per particle";
    const SMaterial& material = draw.material;
    EXPECT_EQ(material.materialType, u32(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA));
    EXPECT_EQ(material.layers[0].texture, dot->getImageTexture());
    EXPECT_FALSE(material.lighting || material.zWriteEnable || material.gouraudShading);
    EXPECT_EQ(material.zBuffer, u8(ECFN_NEVER));
    // Two particles use 12 indices, six for each quad. The second six are the first six plus 4,
    // since each quad has four vertices of its own.
    const std::vector<u16> indices(draw.indices.begin(), draw.indices.begin() + 12);
    EXPECT_EQ(indices, (std::vector<u16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // An 8 x 4 frame at scale 2, turned by 90 degrees, around the origin.
    const S2DVertex* v = draw.vertices.data();
    // The quad is 16 x 8 and reaches 8 and 4 from its centre. A turn by 90 degrees takes (x, y) to
    // (-y, x), so the first corner goes from (-8, -4) to (4, -8). The comparison allows a small
    // error because the turn is computed in floating point.
    const core::vector2df expected[4] = {{4.f, -8.f}, {4.f, 8.f}, {-4.f, 8.f}, {-4.f, -8.f}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].position.X, expected[i].X, 1e-4f) << "corner " << i;
        EXPECT_NEAR(v[i].position.Y, expected[i].Y, 1e-4f) << "corner " << i;
        EXPECT_EQ(v[i].position.Z, 0.f);
        EXPECT_EQ(v[i].color.color, 0x80FFFFFFu) << "half-transparent white draws at half alpha";
    }
    EXPECT_EQ(v[0].texCoord, core::vector2df(0.f, 0.f));
    EXPECT_EQ(v[2].texCoord, core::vector2df(1.f, 1.f));

    RefPtr<CAtlasTexture> half(new CAtlasTexture(ContentId(), dot->getImageTexture(), core::rectf(0.f, 0.f, .5f, .25f)));
    node->setTexture(half.get());
    // There is no update between setTexture and this check, so the coordinates must have been
    // rewritten in the existing vertices.
    EXPECT_EQ(node->getMeshBuffer()->getVertices()[2].texCoord, core::vector2df(.5f, .25f))
        << "a new texture sets the coordinates of the quads built";
}

TEST_F(ParticleSystemNodeTest, TheBufferOnlyGrows)
{
    publish(emitter("Burst", range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 100.f, 100.f)));
    RefPtr<ParticleSystemNode> node = makeNode("Burst", false);
    node->getEmitter()->update(600);
    ASSERT_EQ(node->getParticles().getCount(), 500u) << "the pool holds 500";
    node->update(30);
    // 500 particles need 4 vertices and 6 indices each, hence 2000 and 3000.
    EXPECT_EQ(node->getMeshBuffer()->getVertexCount(), 2000u);
    EXPECT_EQ(node->getMeshBuffer()->getIndexCount(), 3000u);
    // The ages go from 30 to 110, past the lifetime of 100, which empties the pool. The three
    // particles made next need only 6 triangles, so the count to draw is kept apart from the size
    // of the buffer.
    node->update(80);
    EXPECT_EQ(node->getParticles().getCount(), 0u);
    node->getEmitter()->update(3);
    node->update(30);
    EXPECT_EQ(node->getMeshBuffer()->getVertexCount(), 2000u) << "fewer particles keep the room";
    EXPECT_EQ(node->getMeshBuffer()->primitiveCount, 6u) << "and draw only their own quads";
}

TEST_F(ParticleSystemNodeTest, LettingAnEmitterGoStopsItFeedingThePool)
{
    publish(emitter("First", range("PPSRange", 1000.f, 1000.f)) + emitter("Second", range("PPSRange", 1.f, 1.f)));
    RefPtr<ParticleSystemNode> node = makeNode("First");
    // Disabling the node does not hold back its emitter: the render below still puts the emitter
    // on the scene's timers.
    node->setEnabled(false);
    render();
    // Takes a reference of its own, so the emitter outlives its replacement and can still be asked
    // about its timer manager and target.
    RefPtr<BaseEmitter> first = RefPtr<BaseEmitter>::share(node->getEmitter());
    ASSERT_EQ(first->getTimerManager(), scene.timers.get());
    node->setEmitterName("Second");
    EXPECT_EQ(first->getTimerManager(), nullptr) << "the replaced emitter leaves the timer manager";
    EXPECT_EQ(first->getTarget(), nullptr) << "and no longer points at the pool";
    first.reset();
    scene.scene->removeChild(node.get());
    node.reset();
    // Run under AddressSanitizer: an emitter left running would write into
    // the pool of the node that is gone.
    scene.advance(60, 30);
}

TEST_F(ParticleSystemNodeTest, SavesItsPropertiesAndReadsThemFromASceneFile)
{
    publish(emitter("Sparks", range("PPSRange", 10.f, 10.f)));
    const PropertyTable& table = ParticleSystemNode::getClassPropertyTable();
    // The node's own properties follow the inherited ones in the table, so their indices start at
    // the size of the base table.
    const u32 base = BaseNode::getClassPropertyTable().size();
    const char* const names[] = {"EmitterName", "AtlasTexture", "Enabled", "EmitterEnabled", "PregenTime", "Global"};
    ASSERT_EQ(table.size(), base + 6);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(table[base + i].name, core::stringc(names[i]));

    RefPtr<ParticleSystemNode> node = makeNode("Sparks", false);
    node->setName(NameId("Fx"));
    node->setEnabled(false);
    node->setPregenTime(1500);
    node->setGlobal(true);
    RefPtr<Properties> saved(new Properties(setup.manager.get()));
    node->saveProperties(saved.get());
    // A negative index means the key is absent. The texture is listed as AtlasTexture in the
    // table, but it is saved and read under ParticleTexture.
    for (const char* name : {"EmitterName", "ParticleTexture", "Enabled", "PregenTime", "Global"})
        EXPECT_GE(saved->findIndex(name), 0) << name << " differs from its default";
    EXPECT_LT(saved->findIndex("EmitterEnabled"), 0) << "a default is not written";

    // Enabled is left out on purpose of the check below, which expects the default of true. The
    // texture path starts from the scenes folder, so it leads to fx/dot.png and yields the same
    // cached object as dot.
    setup.files->addFile("scenes/Fx.vscn",
                         "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"ParticleSystemNode\"><Properties>"
                         "<string Name=\"Name\" Value=\"Fx\" />"
                         "<string Name=\"EmitterName\" Value=\"Sparks\" />"
                         "<atlasTexture Name=\"ParticleTexture\" Value=\"../fx/dot.png\" />"
                         "<bool Name=\"EmitterEnabled\" Value=\"false\" />"
                         "<int Name=\"PregenTime\" Value=\"1500\" />"
                         "<bool Name=\"Global\" Value=\"true\" />"
                         "</Properties></SceneNode></SceneNode>");
    RefPtr<BaseNode> root(setup.manager->getSceneNode(L"scenes/Fx.vscn"));
    ASSERT_TRUE(root);
    ParticleSystemNode* loaded = nodeCast<ParticleSystemNode>(root->findChild(NameId("Fx")));
    ASSERT_TRUE(loaded) << "made by the node factory under its class name";
    EXPECT_EQ(loaded->getEmitterName(), core::stringc("Sparks"));
    EXPECT_EQ(loaded->getTexture(), dot.get()) << "the texture named relative to the scene file";
    EXPECT_FALSE(loaded->isEmitterEnabled());
    EXPECT_TRUE(loaded->isEnabled());
    EXPECT_TRUE(loaded->isGlobal());
    EXPECT_EQ(loaded->getPregenTime(), 1500);
    // The loaded node has not been rendered, so the whole time is still left. The first render
    // would use it up.
    EXPECT_EQ(loaded->getPregenLeft(), 1500) << "the cache hands out a copy, and copying arms the pre-generation";
}
