// The hint particle node: its configuration file (damaged and missing
// files among them), bursts counted at fixed times of a seeded run on a
// test timer, the rings' geometry, particles dead at birth, draining, the
// timelines, its quads and its properties.

#include "game/nodes/GHOHintParticlesNode.h"

#include "engine/core/Properties.h"
#include "engine/video/CMeshBuffer.h"

#include "ParticleNodesTestSupport.h"
#include "tests/engine/video/RecordingVideoDriver.h"

#include <cmath>

using namespace game;
using gametest::ParticleNodeFixture;

namespace {

// The text starts with the XML declaration and holds one root element. What a test puts before or
// after the result lies outside that root.
std::string hintFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<HintParticle>\n" + body + "</HintParticle>\n";
}

std::string value(const char* element, const char* text)
{
    return std::string("  <") + element + " Value=\"" + text + "\" />\n";
}

// Both ends of each range are equal, so a random pick between them has one outcome and the counts
// and radii are exact. The phase of each ring is still left to chance. PPS is read as a whole
// number, so 10.9 gives 10 bursts a second.
const std::string Rings = value("EmitRadiusXRange", "10;10") + value("EmitRadiusYRange", "10;10") +
                          value("ParticlesDensity", "3;3") + value("ParticlesVelRange", "20;20") +
                          value("ParticlesLifetimeRange", "1000;1000") + value("PPS", "10.9");

class GHOHintParticlesNodeTest : public ParticleNodeFixture {
protected:
    // Each call writes the same path again, and the node reads it when the filename is set, so a
    // test can make several nodes with different settings in turn. The texture is set here because
    // a node without one does not start. Pass false for inScene to keep the node out of the render
    // pass and off the timer.
    RefPtr<GHOHintParticlesNode> makeNode(const std::string& body, bool inScene = true)
    {
        addFile("fx/Hint.xml", hintFile(body));
        RefPtr<GHOHintParticlesNode> node(new GHOHintParticlesNode(content(), nullptr, nullptr));
        node->setConfigurationFilename("fx/Hint.xml");
        node->setAtlasTexture(dot.get());
        if (inScene)
            scene.add(node.get());
        return node;
    }
};

} // namespace

TEST_F(GHOHintParticlesNodeTest, ReadsEveryElementOfItsFileAndKeepsWhatTheFileDoesNotName)
{
    RefPtr<GHOHintParticlesNode> node(new GHOHintParticlesNode(content(), nullptr, nullptr));
    EXPECT_EQ(node->pps, 0) << "no bursts until a file gives PPS";
    EXPECT_EQ(node->particlesDensity, core::vector2df(20, 20));
    addFile("fx/Full.xml", "<Unknown Value=\"1\" />" +
                               hintFile(value("EmitRadiusXRange", "1;2") + value("EmitRadiusYRange", "-3;4") +
                                        value("ParticlesDensity", "5") + value("ParticlesVelRange", "x7 ; 8") +
                                        value("ParticlesLifetimeRange", "900;1100") + value("PPS", "4.8") +
                                        "<Other><k T=\"1\" V=\"9\" /></Other>"
                                        "<ParticlesTimeline><Scale><k T=\"0\" V=\"0.5\" /><k T=\"1\" />"
                                        "</Scale><ColorA /></ParticlesTimeline>") +
                               value("PPS", "99"));
    // The file has traps around the root as well as in it: an element before it, a second PPS of
    // 99 after it, and a key inside an element that is no timeline. None of them may change a
    // setting. The closed ColorA has no end tag of its own, so a reader that waits for one would
    // run on into what follows.
    node->setConfigurationFilename("fx/Full.xml");
    EXPECT_EQ(node->emitRadiusXRange, core::vector2df(1, 2));
    EXPECT_EQ(node->emitRadiusYRange, core::vector2df(-3, 4));
    EXPECT_EQ(node->particlesDensity, core::vector2df(5, 0)) << "a missing number is 0";
    EXPECT_EQ(node->particlesVelRange, core::vector2df(7, 8)) << "other characters are skipped";
    EXPECT_EQ(node->particlesLifetimeRange, core::vector2df(900, 1100));
    EXPECT_EQ(node->pps, 4) << "truncated; reading stops at the root's end tag";
    ASSERT_EQ(node->scaleKeys.size(), 2u);
    EXPECT_EQ(node->scaleKeys[0].V, 0.5f);
    EXPECT_EQ(node->scaleKeys[1].T, 1.f);
    EXPECT_EQ(node->scaleKeys[1].V, 0.f) << "a missing V is 0";
    EXPECT_EQ(node->colorAKeys.size(), 0u) << "an empty timeline element empties it and ends there";
    EXPECT_EQ(node->angularVelocityKeys.size(), 0u);

    addFile("fx/Partial.xml", hintFile(value("ParticlesDensity", "3;3")));
    // The same node loads a second file on top of the first, so whatever is not named there must
    // still have the values of fx/Full.xml.
    node->setConfigurationFilename("fx/Partial.xml");
    EXPECT_EQ(node->pps, 4) << "a file without PPS leaves it";
    EXPECT_EQ(node->scaleKeys.size(), 2u) << "and the timelines it does not name";
}

TEST_F(GHOHintParticlesNodeTest, AMissingOrDamagedFileIsLoggedAndKeepsTheSettings)
{
    RefPtr<GHOHintParticlesNode> node = makeNode(Rings);
    // Gives the node live particles, without which the later check that they are cleared would
    // prove nothing.
    render();
    ASSERT_GT(node->getParticleCount(), 0u);
    {
        // The inner block ends this capture before the next one starts, so each message is looked
        // for in the log of its own load.
        enginetest::LogCapture log;
        node->setConfigurationFilename("fx/Nowhere.xml");
        EXPECT_TRUE(log.contains("WRN: Hint particle configuration \"fx/Nowhere.xml\" could not be opened"))
            << log.text();
    }
    EXPECT_EQ(node->pps, 10) << "the settings stay";
    EXPECT_EQ(node->getParticleCount(), 0u) << "the particles are cleared";

    // The text breaks off inside the Value attribute of the second element. PPS is complete before
    // that point and changes from 10 to 3, while the density of 7;7 must not replace the 3;3 from
    // Rings.
    addFile("fx/Cut.xml", "<HintParticle>\n" + value("PPS", "3") + "  <ParticlesDensity Value=\"7;7");
    enginetest::LogCapture log;
    node->setConfigurationFilename("fx/Cut.xml");
    EXPECT_TRUE(log.contains("ERR: Hint particle configuration \"fx/Cut.xml\" is damaged")) << log.text();
    EXPECT_EQ(node->pps, 3) << "what came before the damage is read";
    EXPECT_EQ(node->particlesDensity, core::vector2df(3, 3)) << "the damaged element is not";
}

TEST_F(GHOHintParticlesNodeTest, EmitsItsBurstsOnTheTestTimer)
{
    RefPtr<GHOHintParticlesNode> node = makeNode(Rings);
    EXPECT_EQ(node->getParticleCount(), 0u) << "idle until the first render";
    render();
    EXPECT_EQ(node->getTimerManager(), scene.timers.get()) << "the first render attaches it";
    // 10 bursts a second of 3 particles that live 1000 ms; the first
    // render throws 500 ms of bursts at once.
    struct Moment {
        u32 ms;
        u32 count;
    };
    // A burst falls due every 100 ms and appears in the first 30 ms step that reaches it. By 600
    // ms six bursts have joined the first 15 particles: 15 + 18 = 33. By 1050 ms ten have, but the
    // first 15 are past their 1000 ms, which leaves 30. At 1500 ms the burst due at 500 was born
    // at 510 and still lives, so eleven bursts remain: 33.
    const Moment moments[] = {
        {0, 15}, {90, 15}, {120, 18}, {300, 24}, {600, 33}, {1050, 30}, {1500, 33},
    };
    u32 now = 0;
    for (const Moment& moment : moments) {
        // The table holds times since the start, but the timer takes the time to add. Each
        // difference is a multiple of the 30 ms step.
        scene.advance(moment.ms - now, 30);
        now = moment.ms;
        EXPECT_EQ(node->getParticleCount(), moment.count) << "at " << moment.ms << " ms";
    }
    render();
    ASSERT_EQ(list.size(), 1u) << "queued while particles live";
    EXPECT_EQ(list[0].node, node.get());

    node->setEnabled(false);
    // 1050 ms is longer than the 1000 ms lifetime, so even a particle born just before the switch
    // is gone.
    scene.advance(1050, 30);
    EXPECT_EQ(node->getParticleCount(), 0u) << "switched off, the particles live out their lives";
    EXPECT_EQ(node->getTimerManager(), nullptr) << "and the node detaches when the last one dies";
    node->setEnabled(true);
    // Enabling alone does not attach the node again. The render does, and it throws the 500 ms of
    // bursts once more: 5 * 3 = 15.
    render();
    EXPECT_EQ(node->getParticleCount(), 15u) << "switched on again it restarts at the next render";
}

TEST_F(GHOHintParticlesNodeTest, EachBurstIsAnEvenRingFlyingStraightOut)
{
    RefPtr<GHOHintParticlesNode> node = makeNode(Rings);
    render();
    // The first render's five bursts lie one after another in the pool, three particles each, so
    // ring * 3 + i finds the particles of one ring in the order they were placed.
    for (u32 ring = 0; ring < 5; ++ring) {
        f32 angles[3];
        for (u32 i = 0; i < 3; ++i) {
            const GHOHintParticlesNode::Particle& p = node->getParticle(ring * 3 + i);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 10.f, 1e-4f) << "on the ellipse of radius 10";
            // The velocity should be the position divided by the radius 10 and multiplied by the
            // speed 20. Multiplying both sides out avoids the division and checks direction and
            // speed together.
            EXPECT_NEAR(p.velocityX * 10.f, p.x * 20.f, 1e-3f) << "flying out from the origin at 20";
            EXPECT_NEAR(p.velocityY * 10.f, p.y * 20.f, 1e-3f);
            EXPECT_EQ(p.scale, 1.f) << "no keys: scale 1, opacity 1, no turning";
            EXPECT_EQ(p.opacity, 1.f);
            EXPECT_EQ(p.angularVelocity, 0.f);
            angles[i] = std::atan2(p.y, p.x);
        }
        for (u32 i = 1; i < 3; ++i) {
            f32 step = angles[i] - angles[i - 1];
            // The angles from atan2 jump from pi to -pi, so a step across that edge comes out
            // negative. Two turns are added before the remainder is taken: from 170 to -70 degrees
            // is -240, plus 720 is 480, which leaves 120.
            step = std::fmod(step + 4.f * 3.14159265f, 2.f * 3.14159265f);
            EXPECT_NEAR(step, 2.f * 3.14159265f / 3.f, 1e-3f) << "120 degrees apart";
        }
    }
    EXPECT_NE(node->getParticle(0).x, node->getParticle(3).x) << "each ring starts at its own phase";
}

TEST_F(GHOHintParticlesNodeTest, AParticleWithoutALifetimeIsDeadAtOnce)
{
    // Zero, negative and mixed ranges, and a number too large for an f32. Dividing an age by such
    // a lifetime could give no usable share of a life, so each of them must end the particle.
    for (const char* lifetime : {"0;0", "-500;-500", "-1;0", "1e39;1e39"}) {
        RefPtr<GHOHintParticlesNode> node = makeNode(value("ParticlesDensity", "4;4") + value("PPS", "10") +
                                                     value("ParticlesLifetimeRange", lifetime));
        render();
        EXPECT_EQ(node->getParticleCount(), 20u) << lifetime << ": born";
        // Stops new bursts, so that the count can reach 0 and stay there. The 20 before it are the
        // first render's 5 bursts of 4.
        node->setEnabled(false);
        scene.advance(30, 30);
        EXPECT_EQ(node->getParticleCount(), 0u) << lifetime << ": gone at the next update";
        scene.advance(30, 30);
        EXPECT_EQ(node->getTimerManager(), nullptr) << lifetime << ": a disabled node drains";
        // Takes the node out of the scene so that the next round renders its own node alone.
        scene.scene->removeChild(node.get());
    }
}

TEST_F(GHOHintParticlesNodeTest, WithoutPPSOrTextureItEmitsNothing)
{
    RefPtr<GHOHintParticlesNode> silent = makeNode(value("ParticlesLifetimeRange", "1000;1000"));
    render();
    scene.advance(600, 30);
    EXPECT_EQ(silent->getParticleCount(), 0u) << "PPS 0 gives no bursts";
    render();
    EXPECT_EQ(list.size(), 0u) << "and no render item";

    RefPtr<GHOHintParticlesNode> bare = makeNode(Rings);
    render();
    // The node is already running here, so this covers losing the texture in flight. The plain
    // node below covers never having had one; it reads the same file, last written with Rings.
    bare->setAtlasTexture(nullptr);
    scene.advance(30, 30);
    EXPECT_EQ(bare->getTimerManager(), nullptr) << "without its texture the node detaches";
    render();
    EXPECT_EQ(bare->getTimerManager(), nullptr) << "and stays so";
    RefPtr<GHOHintParticlesNode> plain(new GHOHintParticlesNode(content(), nullptr, nullptr));
    plain->setConfigurationFilename("fx/Hint.xml");
    scene.add(plain.get());
    render();
    EXPECT_EQ(plain->getTimerManager(), nullptr) << "without an atlas texture it does not start";
    EXPECT_FALSE(plain->update(30)) << "nor update";

    // A flood of bursts fills the pool and stops there.
    RefPtr<GHOHintParticlesNode> flood =
        makeNode(value("ParticlesDensity", "1000000;1000000") + value("PPS", "2000000000") +
                 value("ParticlesLifetimeRange", "5000;5000"));
    // Half a second at this rate is 1000000000 bursts of 1000000 particles, a product far beyond
    // 32 bits. The count must stop at the pool's size without the node working through them all.
    render();
    EXPECT_EQ(flood->getParticleCount(), GHOHintParticlesNode::POOL_SIZE);
}

TEST(GHOHintParticlesTimeline, TakesOneKeyPerStepAndRunsStraightBetweenKeys)
{
    Timeline keys;
    keys.push_back(TimelineKey{0.f, 2.f});
    keys.push_back(TimelineKey{0.5f, 4.f});
    keys.push_back(TimelineKey{1.f, 0.f});
    struct Step {
        f32 age;
        s32 index;
        f32 value;
    };
    // From the start value 2 at key index 1.
    const Step steps[] = {
        {0.25f, 1, 3.f},  // half way to the second key
        {0.75f, 2, 4.f},  // passed it: the key's value, one key a step
        {0.75f, 2, 2.f},  // then the line to the third
        {1.5f, 3, 0.f},   // past the last key
        {2.f, 3, 0.f},    // the value stays
    };
    // The index names the key the value is heading for, so it starts at 1 with the value of key 0.
    // Index and value carry over from call to call, so the order of the steps matters: the two
    // calls at age 0.75 first land on key 1 and then run from 4 towards 0, half way, to 2.
    s32 index = 1;
    f32 v = 2.f;
    for (const Step& step : steps) {
        followTimeline(keys, step.age, index, v);
        EXPECT_EQ(index, step.index) << "at age " << step.age;
        EXPECT_FLOAT_EQ(v, step.value) << "at age " << step.age;
    }
    Timeline twins;
    twins.push_back(TimelineKey{0.5f, 1.f});
    twins.push_back(TimelineKey{0.5f, 3.f});
    index = 1;
    // A start value that neither key has shows that the call writes the value and does not just
    // leave it alone.
    v = 7.f;
    followTimeline(twins, 0.2f, index, v);
    EXPECT_EQ(v, 1.f) << "two keys at one time: no division by zero";
    Timeline single;
    single.push_back(TimelineKey{0.3f, 5.f});
    // With one key the index already equals the number of keys, so there is nothing to head for
    // and the start value stays.
    index = 1;
    v = 5.f;
    followTimeline(single, 0.9f, index, v);
    EXPECT_EQ(v, 5.f) << "a single key fixes the value";
}

TEST_F(GHOHintParticlesNodeTest, BuildsOneQuadPerParticleAndDrawsThemInOneCall)
{
    RefPtr<GHOHintParticlesNode> node =
        makeNode(Rings + "<ParticlesTimeline><Scale><k T=\"0\" V=\"2\" /></Scale>"
                         "<ColorA><k T=\"0\" V=\"0.5\" /><k T=\"1\" V=\"3\" /></ColorA></ParticlesTimeline>");
    node->setTintColor(video::SColor(0xFF80FFFF));
    render();
    // The quads are filled by an update, so the render that attaches the node must come first. 30
    // ms is too short for another burst, which keeps the count at 15.
    scene.advance(30, 30);
    const CMeshBuffer* buffer = node->getQuads().getMeshBuffer();
    const u32 count = node->getParticleCount();
    ASSERT_EQ(count, 15u);
    EXPECT_EQ(buffer->primitiveCount, 2 * count);
    // The buffer may hold more vertices than are in use. The primitive count above is what limits
    // the draw.
    ASSERT_GE(buffer->getVertexCount(), 4 * count);
    // The last index of the last quad, number 14, points at that quad's fourth vertex: entry 89
    // holds 59.
    EXPECT_EQ(buffer->getIndices()[6 * 14 + 5], 4 * 14 + 3) << "two triangles a quad";
    const GHOHintParticlesNode::Particle& p = node->getParticle(0);
    const S2DVertex* v = buffer->getVertices();
    // 8 x 4 frame at scale 2, not turned: 16 x 8 about the particle.
    EXPECT_NEAR(v[0].position.X, p.x - 8.f, 1e-4f);
    EXPECT_NEAR(v[0].position.Y, p.y - 4.f, 1e-4f);
    EXPECT_NEAR(v[2].position.X, p.x + 8.f, 1e-4f);
    EXPECT_NEAR(v[2].position.Y, p.y + 4.f, 1e-4f);
    EXPECT_EQ(v[1].texCoord, core::vector2df(1, 0)) << "the frame's corners";
    EXPECT_EQ(v[3].texCoord, core::vector2df(0, 1));
    // After 30 of 1000 ms the age is 0.03, so the opacity is 0.5 + 2.5 * 0.03 = 0.575. Times 255
    // that is 146.6, cut to 146.
    const u32 alpha = u32((0.5f + 2.5f * p.age) * 255.f);
    EXPECT_EQ(alpha, 146u);
    EXPECT_EQ(v[0].color, video::SColor(multiplyColors((alpha << 24) | 0xFFFFFF, 0xFF80FFFF)))
        << "opacity over white times the tint";

    RefPtr<GHOHintParticlesNode> bright = makeNode(Rings + "<ParticlesTimeline><ColorA><k T=\"0\" V=\"1.5\" />"
                                                           "</ColorA></ParticlesTimeline>");
    render();
    scene.advance(30, 30);
    // 1.5 * 255 is 382, which does not fit in the colour's eight alpha bits and would wrap to 126
    // if it were not limited first.
    EXPECT_EQ(bright->getQuads().getMeshBuffer()->getVertices()[0].color.getAlpha(), 255u)
        << "an opacity above 1 is opaque";

    render();
    enginetest::RecordingVideoDriver driver;
    node->draw(&driver, nullptr);
    ASSERT_EQ(driver.draws.size(), 1u) << "one draw call";
    // The first node has now run 60 ms, still short of its next burst, so its 15 quads make 30
    // triangles.
    EXPECT_EQ(driver.draws[0].primitiveCount, 30u);
}

TEST_F(GHOHintParticlesNodeTest, SavesLoadsAndClonesItsSettings)
{
    RefPtr<GHOHintParticlesNode> node = makeNode(Rings, false);
    RefPtr<Properties> saved(new Properties());
    node->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("ConfigurationFilename"), 0);
    EXPECT_GE(saved->findIndex("AtlasTexture"), 0);
    EXPECT_LT(saved->findIndex("Enabled"), 0) << "true is not written";

    RefPtr<GHOHintParticlesNode> loaded(new GHOHintParticlesNode(content(), nullptr, nullptr));
    // Only the filename and the texture are stored, not the numbers from the file, so loading
    // needs the file to be present.
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->pps, 10) << "loading reads the file";
    EXPECT_EQ(loaded->getAtlasTexture(), dot.get());

    // With the file gone, a clone that tried to read it again would be left with PPS 0. The 10
    // below can only come from the node being cloned.
    setup.files->files.erase("fx/Hint.xml");
    scene.add(node.get());
    // Fills the source with particles first, so that the clone's count of 0 shows they are not
    // copied.
    render();
    RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
    GHOHintParticlesNode* clone = nodeCast<GHOHintParticlesNode>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->pps, 10) << "a clone carries the settings without the file";
    EXPECT_EQ(clone->particlesDensity, core::vector2df(3, 3));
    EXPECT_EQ(clone->getConfigurationFilename(), core::stringc("fx/Hint.xml"));
    EXPECT_EQ(clone->getParticleCount(), 0u) << "and starts with no particles";
    EXPECT_EQ(clone->getAtlasTexture(), dot.get());
}
