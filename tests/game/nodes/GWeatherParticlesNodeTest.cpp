// The weather node: its file, particle counts at fixed times of a seeded
// run, the start band and the flight towards the centre point, the sway,
// particles dead at birth, and drawing in the plane whatever its depth.

#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/video/CMeshBuffer.h"

#include "ParticleNodesTestSupport.h"
#include "tests/engine/video/RecordingVideoDriver.h"

#include <cmath>

using namespace game;
using gametest::ParticleNodeFixture;

namespace {

// Wraps the settings in the root element; body may hold value() lines as well as a raw timeline.
std::string weatherFile(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WeatherParticle>\n" + body + "</WeatherParticle>\n";
}

// One setting as an element with a Value attribute. Ranges and points are two numbers with a
// semicolon between them, such as "1000;1000".
std::string value(const char* element, const char* text)
{
    return std::string("  <") + element + " Value=\"" + text + "\" />\n";
}

// Equal ends of the lifetime range take chance out of it: each particle lives 1000 ms, which is
// what makes the counts predictable.
const std::string Steady = value("PPS", "100") + value("ParticleLifetimeRange", "1000;1000");

// Keeps the world matrices in the order they are set and drops the other transform states, so a
// test can tell the matrix set for drawing from the one set afterwards.
class TransformRecordingDriver : public enginetest::RecordingVideoDriver {
public:
    void setTransform(ETransformationState state, const core::matrix4& matrix) override
    {
        if (state == ETS_WORLD)
            worlds.push_back(matrix);
    }
    std::vector<core::matrix4> worlds;
};

class GWeatherParticlesNodeTest : public ParticleNodeFixture {
protected:
    // The file is added before its name is set, since setting the name reads it at once. Every
    // call uses the same path, and the node joins the scene here, so a test that makes several
    // nodes in a loop removes each one before the next.
    RefPtr<GWeatherParticlesNode> makeNode(const std::string& body)
    {
        addFile("fx/Weather.xml", weatherFile(body));
        RefPtr<GWeatherParticlesNode> node(new GWeatherParticlesNode(content(), nullptr, nullptr));
        node->setConfigurationFilename("fx/Weather.xml");
        node->setAtlasTexture(dot.get());
        scene.add(node.get());
        return node;
    }
};

} // namespace

TEST_F(GWeatherParticlesNodeTest, ReadsItsFileOverItsDefaults)
{
    RefPtr<GWeatherParticlesNode> plain(new GWeatherParticlesNode(content(), nullptr, nullptr));
    EXPECT_EQ(plain->pps, 0) << "nothing falls until a file gives PPS";
    EXPECT_EQ(plain->particleLifetimeRange, core::vector2df(0, 0));
    EXPECT_EQ(plain->emitRectangleXSize, core::vector2df(-20, 1044));
    EXPECT_EQ(plain->centerPoint, core::vector2df(512, 2000));
    EXPECT_EQ(plain->particleVelRange, core::vector2df(200, 250));

    // No two settings share a value, so a key read into the wrong field would show.
    RefPtr<GWeatherParticlesNode> node =
        makeNode(value("EmitRectangleXSize", "0;100") + value("EmitRectangleYSize", "50;60") +
                 value("CenterPoint", "40;900") + value("ParticleVelRange", "300;310") +
                 value("ParticleAccRange", "1;2") + value("ParticleAngularVelocityRange", "-5;5") +
                 value("ParticleNormalDeltaRange", "2;3") + value("ParticleNormalDeltaPeriodRange", "400;500") +
                 value("ParticleLifetimeRange", "700;800") + value("PPS", "25") +
                 "<ParticleTimeline><ScaleX><k T=\"0\" V=\"0.5\" /></ScaleX><ScaleY><k T=\"0\" V=\"2\" />"
                 "<k T=\"1\" V=\"3\" /></ScaleY></ParticleTimeline>");
    EXPECT_EQ(node->emitRectangleXSize, core::vector2df(0, 100));
    EXPECT_EQ(node->emitRectangleYSize, core::vector2df(50, 60));
    EXPECT_EQ(node->centerPoint, core::vector2df(40, 900));
    EXPECT_EQ(node->particleVelRange, core::vector2df(300, 310));
    EXPECT_EQ(node->particleAccRange, core::vector2df(1, 2));
    EXPECT_EQ(node->particleAngularVelocityRange, core::vector2df(-5, 5));
    EXPECT_EQ(node->particleNormalDeltaRange, core::vector2df(2, 3));
    EXPECT_EQ(node->particleNormalDeltaPeriodRange, core::vector2df(400, 500));
    EXPECT_EQ(node->particleLifetimeRange, core::vector2df(700, 800));
    EXPECT_EQ(node->pps, 25);
    EXPECT_EQ(node->scaleXKeys.size(), 1u);
    EXPECT_EQ(node->scaleYKeys.size(), 2u);
    EXPECT_EQ(node->colorAKeys.size(), 0u);

    // The text breaks off inside the second ScaleX key, after PPS and one whole key. The node
    // still holds the values of the first file, which shows what a damaged file replaces and what
    // it leaves.
    addFile("fx/Cut.xml", "<WeatherParticle><PPS Value=\"7\" /><ParticleTimeline><ScaleX><k T=\"0\" V=\"4\" />"
                          "<k T=\"1");
    // The capture has to exist before the file is read, or the error line would be missed.
    enginetest::LogCapture log;
    node->setConfigurationFilename("fx/Cut.xml");
    EXPECT_TRUE(log.contains("ERR: Weather particle configuration \"fx/Cut.xml\" is damaged")) << log.text();
    EXPECT_EQ(node->pps, 7);
    // Before this load the list held one key as well, so a size of 1 also rules out that new keys
    // are added to the old ones.
    EXPECT_EQ(node->scaleXKeys.size(), 1u) << "the keys read before the damage";
    EXPECT_EQ(node->scaleYKeys.size(), 2u) << "the other timelines stay";
}

TEST_F(GWeatherParticlesNodeTest, CountsItsParticlesOnTheTestTimer)
{
    RefPtr<GWeatherParticlesNode> node = makeNode(Steady);
    render();
    // A tick of 30 ms emits 3 particles: 50 + 9 = 59 at 90 ms and 50 + 96 = 146 at 960 ms. At 1050
    // ms the first 50 and the 3 of the 30 ms tick have passed 1000 ms, which leaves 34 ticks of 3,
    // or 102. From then on births and deaths balance.
    struct Moment {
        u32 ms;
        u32 count;
    };
    // 100 a second that live 1000 ms; the first render emits 500 ms' worth.
    const Moment moments[] = {{0, 50}, {90, 59}, {300, 80}, {960, 146}, {1050, 102}, {2010, 102}};
    u32 now = 0;
    for (const Moment& moment : moments) {
        // Advances by the difference to the last moment. The moments must rise, because a u32
        // difference would wrap round, and each step is a multiple of 30 ms, so the ticks come out
        // whole.
        scene.advance(moment.ms - now, 30);
        now = moment.ms;
        EXPECT_EQ(node->getParticleCount(), moment.count) << "at " << moment.ms << " ms";
    }
    node->setEnabled(false);
    // 1050 ms is longer than the lifetime of 1000 ms, so even the youngest particle has run out by
    // the end.
    scene.advance(1050, 30);
    EXPECT_EQ(node->getTimerManager(), nullptr) << "switched off it drains and detaches";

    // Half a second's worth of this rate is 1,000,000,000 particles, while the rate itself still
    // fits a signed 32-bit number.
    RefPtr<GWeatherParticlesNode> flood = makeNode(value("PPS", "2000000000") + value("ParticleLifetimeRange", "9;9"));
    render();
    EXPECT_EQ(flood->getParticleCount(), GWeatherParticlesNode::POOL_SIZE) << "a full pool cuts emission";
}

TEST_F(GWeatherParticlesNodeTest, StartsInItsBandAndFliesTowardsTheCentrePoint)
{
    struct Band {
        const char* y;
        f32 low;
        f32 high;
    };
    // A start height lies between -20 and the first number of the range; the 600 leaves no trace
    // in either band. With "-20;600" both ends are -20, so all particles start on one line.
    for (const Band& band : {Band{"-20;600", -20.f, -20.f}, Band{"100;600", -20.f, 100.f}}) {
        RefPtr<GWeatherParticlesNode> node = makeNode(Steady + value("EmitRectangleYSize", band.y));
        render();
        // Both start far outside the possible heights, so the first particle replaces them.
        f32 lowest = 1e9f, highest = -1e9f;
        for (u32 i = 0; i < node->getParticleCount(); ++i) {
            // No time has passed since the render that emitted the particles, so these are still
            // their start positions.
            const GWeatherParticlesNode::Particle& p = node->getParticle(i);
            lowest = std::fmin(lowest, p.y);
            highest = std::fmax(highest, p.y);
            EXPECT_GE(p.x, -20.f);
            EXPECT_LE(p.x, 1044.f);
            // Towards (512, 2000) at 200 to 250 pixels a second.
            const f32 dx = 512.f - p.x, dy = 2000.f - p.y;
            const f32 speed = std::sqrt(p.velocityX * p.velocityX + p.velocityY * p.velocityY);
            // The cross product of the velocity and the line to the centre is 0 when they are
            // parallel. The products grow with speed and distance, so the tolerance grows with
            // them and amounts to about a hundredth of a radian.
            EXPECT_NEAR(p.velocityX * dy, p.velocityY * dx, 1e-2f * speed * dy) << "along the line to the centre";
            // Needed beside the cross product, which is also 0 for a particle flying directly away
            // from the centre.
            EXPECT_GT(p.velocityY, 0.f);
            // The 0.01 on either side leaves room for rounding in the square root.
            EXPECT_GE(speed, 199.99f);
            EXPECT_LE(speed, 250.01f);
        }
        EXPECT_GE(lowest, band.low) << band.y;
        EXPECT_LE(highest, band.high) << band.y;
        if (band.high > band.low) {
            EXPECT_GT(highest - lowest, 50.f) << "spread over the band";
        }
        // Takes the node out, so the next pass renders without it.
        scene.scene->removeChild(node.get());
    }

    struct Start {
        const char* x;
        f32 rotation;
    };
    // Straight above the centre point: straight down, not turned; from the
    // left: down and to the right, turned as it flies.
    const f32 left = -f32(std::atan2(512.0, 2020.0) * 180.0 / 3.14159265358979);
    // From (0, -20) the centre is 512 to the right and 2020 down, which gives a rotation of about
    // -14.2 degrees. At speed 100 the velocity is then about 24.6 to the right and 96.9 down. The
    // minus sign in the check for velocityX turns the negative angle into a flight to the right.
    for (const Start& start : {Start{"512;512", 0.f}, Start{"0;0", left}}) {
        RefPtr<GWeatherParticlesNode> node =
            makeNode(Steady + value("EmitRectangleXSize", start.x) + value("ParticleVelRange", "100;100"));
        render();
        const GWeatherParticlesNode::Particle& p = node->getParticle(0);
        EXPECT_NEAR(p.rotation, start.rotation, 1e-3f) << start.x;
        EXPECT_NEAR(p.velocityX, -100.f * std::sin(start.rotation * 3.14159265f / 180.f), 1e-3f) << start.x;
        EXPECT_NEAR(p.velocityY, 100.f * std::cos(start.rotation * 3.14159265f / 180.f), 1e-3f) << start.x;
        scene.scene->removeChild(node.get());
    }
}

TEST_F(GWeatherParticlesNodeTest, SwaysOnlyWithAPeriodAndIgnoresItsAcceleration)
{
    // Two seeded runs that differ only in ParticleAccRange move alike.
    const std::string still = Steady + value("EmitRectangleXSize", "512;512") + value("ParticleVelRange", "100;100");
    // An amplitude of 5 but no period. With x fixed at 512, above the centre point, the flight is
    // straight down, so sideways movement could only come from the sway.
    RefPtr<GWeatherParticlesNode> calm = makeNode(still + value("ParticleNormalDeltaRange", "5;5"));
    render();
    scene.advance(90, 30);
    // A copy and not a reference, because it is compared with the second run after this node has
    // left the scene.
    const GWeatherParticlesNode::Particle first = calm->getParticle(0);
    EXPECT_EQ(first.swayPeriod, 0);
    EXPECT_EQ(first.swayPhase, 0) << "without a period the phase stays 0";
    const S2DVertex* v = calm->getQuads().getMeshBuffer()->getVertices();
    EXPECT_NEAR(v[0].position.X, first.x - 4.f, 1e-3f) << "and the quad stands where the particle is";
    scene.scene->removeChild(calm.get());

    // Must come before the second node emits. The exact comparisons below hold only if both runs
    // draw the same random numbers.
    enginetest::restartRandomGenerator();
    RefPtr<GWeatherParticlesNode> pushed = makeNode(still + value("ParticleNormalDeltaRange", "5;5") +
                                                    value("ParticleAccRange", "900;900"));
    render();
    scene.advance(90, 30);
    // Compared exactly, not nearly. If it were applied, 900 pixels per second squared would move a
    // particle by some 3.6 pixels within 90 ms.
    EXPECT_EQ(pushed->getParticle(0).x, first.x);
    EXPECT_EQ(pushed->getParticle(0).y, first.y) << "ParticleAccRange changes nothing";
    scene.scene->removeChild(pushed.get());

    // Period 400 ms, amplitude 5: flying straight down, the sway is along
    // x, a cosine of the phase.
    RefPtr<GWeatherParticlesNode> swaying =
        makeNode(still + value("ParticleNormalDeltaRange", "5;5") + value("ParticleNormalDeltaPeriodRange", "400;400"));
    render();
    scene.advance(30, 30);
    // No time passes between reading the phase here and the vertices below, so both belong to the
    // same update.
    const GWeatherParticlesNode::Particle& p = swaying->getParticle(0);
    EXPECT_EQ(p.swayPeriod, 400);
    EXPECT_GE(p.swayPhase, 0);
    EXPECT_LE(p.swayPhase, 400);
    // Worked out in whole degrees: a phase of 150 gives 135, plus 90 is 225, and an offset of 5 *
    // sin(225) = -3.54. One degree can shift the quad by almost 0.09, far more than the tolerance
    // of 0.001, so the whole-number division must stay as it is.
    const s32 degree = (p.swayPhase * 360 / 400 + 90) % 360;
    const f32 offset = 5.f * f32(std::sin(degree * 3.14159265358979 / 180.0));
    const S2DVertex* q = swaying->getQuads().getMeshBuffer()->getVertices();
    // Corners 0 and 2 lie opposite each other, so their mean is the middle of the quad, however it
    // is turned.
    EXPECT_NEAR((q[0].position.X + q[2].position.X) / 2.f, p.x + p.swayX * offset, 1e-3f);
    EXPECT_NEAR(p.swayX, -1.f, 1e-5f) << "across the flight";
}

TEST_F(GWeatherParticlesNodeTest, AParticleWithoutALifetimeIsDeadAtOnce)
{
    // Lifetimes of zero, below zero, and with an upper end beyond the largest f32, which is about
    // 3.4e38.
    for (const char* lifetime : {"0;0", "-300;-300", "5;1e39"}) {
        RefPtr<GWeatherParticlesNode> node = makeNode(value("PPS", "100") + value("ParticleLifetimeRange", lifetime));
        render();
        EXPECT_EQ(node->getParticleCount(), 50u) << lifetime;
        // Switched off before time runs, as the 30 ms step would otherwise emit 3 new particles
        // and the count could not reach 0.
        node->setEnabled(false);
        scene.advance(30, 30);
        EXPECT_EQ(node->getParticleCount(), 0u) << lifetime << ": gone at the next update";
        EXPECT_EQ(node->getTimerManager(), nullptr) << lifetime << ": and the disabled node detaches";
        scene.scene->removeChild(node.get());
    }
}

TEST_F(GWeatherParticlesNodeTest, SortsByItsDepthButDrawsInThePlane)
{
    RefPtr<GWeatherParticlesNode> node = makeNode(Steady);
    // A depth far from 0, so a node that carried its own z into the drawing would show in the
    // world matrix.
    node->setPosition(core::vector3df(0, 0, 5000));
    render();
    scene.advance(30, 30);
    render();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].depth, 5000.f);
    TransformRecordingDriver driver;
    node->draw(&driver, nullptr);
    ASSERT_EQ(driver.draws.size(), 1u);
    // Two triangles for each particle: the first 50 and the 3 of one tick make 53 particles and
    // 106 triangles.
    EXPECT_EQ(driver.draws[0].primitiveCount, 2 * node->getParticleCount());
    // One world matrix for the drawing and one after it. The second puts the identity back, so
    // that what is drawn next is not moved by this node.
    ASSERT_EQ(driver.worlds.size(), 2u);
    // Element 14 is the translation along z.
    EXPECT_EQ(driver.worlds[0][14], 0.f) << "drawn at depth 0";
    EXPECT_EQ(driver.worlds[1], core::IdentityMatrix);
}
