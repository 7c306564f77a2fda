// The ellipse progress bar and sector: the fans they hand the driver (rim
// points, counts, colours, the state they draw in), their sweeps from values
// and angles, the bounds on what a file can ask for, and their properties.

#include "game/nodes/GEllipseNodes.h"

#include "engine/core/Properties.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;
using namespace enginetest;

namespace {

// The node drawn once through a render pass on a recording driver.
struct Drawn {
    // The render pass runs inside the constructor, so the draws are complete as soon as a Drawn
    // exists. A test that changes the node afterwards needs a new Drawn to see the effect.
    explicit Drawn(BaseNode* node)
    {
        runRenderPass(node, &driver);
    }
    // Null when the pass drew nothing, so tests check it before reading through it. The pointer
    // leads into this object's own driver and is valid only as long as the Drawn lives.
    const RecordedDraw* fan() const { return driver.draws.empty() ? nullptr : &driver.draws[0]; }
    BatchRecordingDriver driver;
};

// A sector of bounds 100 x 100 at (10, 20).
RefPtr<GEllipseSectorNode> sector(s32 angle1, s32 angle2, s32 maxVertices = 32)
{
    RefPtr<GEllipseSectorNode> node(new GEllipseSectorNode(ContentId(), nullptr, nullptr));
    node->setPosition(point3(10, 20, 3));
    node->setBounds(point3(100, 100, 0));
    node->setAngle1(angle1);
    node->setAngle2(angle2);
    // The default of 32 steps makes one step 11.25 degrees, the figure behind the vertex counts
    // and rim indices in the tests below.
    node->setMaxVerticesCount(maxVertices);
    return node;
}

// Where the rim point of a whole degree lies on that sector.
core::vector2df rim(s32 degrees)
{
    // The box runs from (10, 20) to (110, 120), so its centre is (60, 70) and its radius 50. Sine
    // for X and minus cosine for Y put 0 degrees at the top and turn clockwise, as Y grows
    // downwards: 90 gives (110, 70), 180 gives (60, 120).
    const f64 r = degrees * 3.14159265358979 / 180.0;
    return core::vector2df(f32(60 + 50 * std::sin(r)), f32(70 - 50 * std::cos(r)));
}

void expectPoint(const S2DVertex& v, const core::vector2df& p, const char* why)
{
    EXPECT_NEAR(v.position.X, p.X, 0.01f) << why;
    EXPECT_NEAR(v.position.Y, p.Y, 0.01f) << why;
}

} // namespace

TEST(GEllipseSectorNode, DrawsItsSliceClockwiseFromTwelveOClockAsOneFan)
{
    struct Case {
        s32 angle1, angle2;
        u32 vertexCount; // 0: nothing drawn
        s32 firstDegree, lastDegree;
        const char* why;
    };
    // A count is the centre, one rim point per 11.25-degree step begun, and the closing point at
    // the end angle. 90 to 180 spans 8 steps, so 8 + 2 = 10, and 0 to 5 begins one step, so 3. The
    // slice from -90 to 0 is drawn as 270 to 360, and its last degree can be given as 0 because
    // both lie at the top.
    const Case cases[] = {
        {0, 360, 34, 0, 360, "a full turn: centre, 32 rim points and the closing one"},
        {90, 180, 10, 90, 180, "3 to 6 o'clock: the lower right quarter"},
        {-90, 0, 10, 270, 0, "a negative start is taken modulo 360: from 9 o'clock"},
        {45, 45, 0, 0, 0, "no span draws nothing"},
        {200, 100, 0, 0, 0, "an end before the start draws nothing"},
        {0, 5, 3, 0, 5, "a sliver is one triangle"},
    };
    for (const Case& c : cases) {
        RefPtr<GEllipseSectorNode> node = sector(c.angle1, c.angle2);
        Drawn drawn(node.get());
        if (c.vertexCount == 0) {
            EXPECT_TRUE(drawn.driver.draws.empty()) << c.why;
            continue;
        }
        ASSERT_NE(drawn.fan(), nullptr) << c.why;
        const RecordedDraw& fan = *drawn.fan();
        EXPECT_EQ(fan.vertexCount, c.vertexCount) << c.why;
        // In a fan each vertex after the second adds one triangle with the centre, hence two fewer
        // triangles than vertices.
        EXPECT_EQ(fan.primitiveCount, c.vertexCount - 2) << c.why;
        EXPECT_EQ(fan.primitiveType, EPT_TRIANGLE_FAN);
        EXPECT_EQ(fan.indexPointer, nullptr);
        EXPECT_EQ(fan.vertexType, EVT_2D);
        expectPoint(fan.vertices[0], core::vector2df(60, 70), "the centre of the box first");
        expectPoint(fan.vertices[1], rim(c.firstDegree), c.why);
        expectPoint(fan.vertices.back(), rim(c.lastDegree), c.why);
    }

    RefPtr<GEllipseSectorNode> full = sector(0, 360);
    Drawn drawn(full.get());
    const RecordedDraw& fan = *drawn.fan();
    // Index 0 is the centre, so rim point i lies i - 1 steps round. The cast drops the fraction as
    // the node does: i = 2 is 11.25 degrees, drawn at 11. On a radius of 50 a quarter degree moves
    // a point by about 0.2, well over the tolerance of 0.01.
    for (u32 i = 1; i <= 32; ++i)
        expectPoint(fan.vertices[i], rim(s32((i - 1) * 11.25f)), "rim points at whole degrees of 11.25-degree steps");
    expectPoint(fan.vertices[9], core::vector2df(110, 70), "90 degrees is 3 o'clock");
    // The node itself sits at depth 3, which must not reach the vertices.
    EXPECT_EQ(fan.vertices[0].position.Z, 0.f);
    EXPECT_EQ(fan.material.materialType, u32(EMT_TRANSPARENT_VERTEX_ALPHA));
    EXPECT_FALSE(fan.material.lighting);
    ASSERT_FALSE(drawn.driver.states.empty());
    EXPECT_EQ(drawn.driver.states[0].what, "world");
    // The vertices already hold the node's absolute position, so any other world matrix would move
    // the fan a second time.
    EXPECT_EQ(drawn.driver.states[0].matrix, core::IdentityMatrix) << "drawn in screen space";
    EXPECT_FALSE(full->hitTest(core::vector2df(60, 70))) << "a sector is never hit";
}

TEST(GEllipseSectorNode, KeepsWhatAFileAsksForWithinOneTurnOfBoundedSteps)
{
    struct Case {
        s32 angle1, angle2, maxVertices;
        u32 vertexCount;
        const char* why;
    };
    // The widest span is 4294967295 degrees, more than an s32 holds, so the difference cannot be
    // taken in 32 bits. The far start checks precision: near 1000000000 neighbouring f32 values
    // are 64 apart, so as floats the two angles would span 64 degrees instead of 90. With 3600
    // steps the count is 3600 + 2.
    const Case cases[] = {
        {0, 360, 0, 34, "no steps draw with the default 32"},
        {0, 360, -7, 34, "nor do negative ones"},
        {0, 360, 4, 6, "four steps make a diamond"},
        {0, 2000000000, 32, 34, "a huge span is one turn"},
        {-2147483647 - 1, 2147483647, 32, 34, "the widest span too"},
        {1000000000, 1000000090, 32, 10, "a far start keeps its quarter"},
        {0, 360, 2147483647, 3602, "steps past 3600 show no more whole degrees"},
    };
    for (const Case& c : cases) {
        RefPtr<GEllipseSectorNode> node = sector(c.angle1, c.angle2, c.maxVertices);
        Drawn drawn(node.get());
        ASSERT_NE(drawn.fan(), nullptr) << c.why;
        EXPECT_EQ(drawn.fan()->vertexCount, c.vertexCount) << c.why;
    }
    // 1000000000 is 280 degrees past a whole number of turns.
    RefPtr<GEllipseSectorNode> far = sector(1000000000, 1000000090);
    Drawn drawn(far.get());
    expectPoint(drawn.fan()->vertices[1], rim(280), "a far start draws where its degree lies");
}

TEST(GEllipseSectorNode, FillsItsScaledBoxTintedByTheNode)
{
    RefPtr<BaseNode> parent(new BaseNode(ContentId(), nullptr, nullptr));
    parent->setScale(point3(2, 2, 1));
    parent->setPosition(point3(5, 5, 0));
    parent->setTintColor(video::SColor(0x80FFFFFF));
    GEllipseSectorNode* node = new GEllipseSectorNode(ContentId(), parent.get(), nullptr);
    // Gives up the reference from new. The parent keeps the node alive from here on, so the raw
    // pointer is good for as long as the parent is.
    node->drop();
    node->setBounds(point3(100, 50, 0));
    node->setFillColor(video::SColor(0x80FF8000));
    node->setAngle1(90);
    node->setAngle2(90 + 180);
    // The pass starts at the parent, so the child draws with the parent's scale, position and
    // tint. Its box of 100 x 50 becomes 200 x 100 with its corner at (5, 5), which puts the centre
    // at (105, 55).
    Drawn drawn(parent.get());
    ASSERT_NE(drawn.fan(), nullptr);
    const RecordedDraw& fan = *drawn.fan();
    expectPoint(fan.vertices[0], core::vector2df(105, 55), "centred 100 and 50 right of and below its corner");
    expectPoint(fan.vertices[1], core::vector2df(205, 55), "radius 100 across");
    expectPoint(fan.vertices.back(), core::vector2df(5, 55), "to 9 o'clock");
    // Vertex 9 is 8 steps past the start: 90 + 8 * 11.25 = 180 degrees, the lowest point.
    expectPoint(fan.vertices[9], core::vector2df(105, 105), "radius 50 down");
    // Only the alphas differ from full in the tint: 0x80 times 0x80 over 255 is 64, or 0x40, and
    // the white tint leaves red, green and blue as they were.
    EXPECT_EQ(fan.vertices[3].color, video::SColor(0x40FF8000)) << "the fill times the absolute colour";

    parent->setTintColor(video::SColor(0x00FFFFFF));
    Drawn faded(parent.get());
    EXPECT_TRUE(faded.driver.draws.empty()) << "a transparent node is not drawn";
}

TEST(GEllipseProgressBarNode, FillsTheShareOfItsRangeFromTwelveOClock)
{
    struct Case {
        f32 min, max, value;
        u32 vertexCount;
        s32 lastDegree;
        const char* why;
    };
    // The sweep is the value's share of the range times 360. For 5 in -10 to 10 that is 15 / 20,
    // or 270 degrees: 24 steps and the two extra points make 26.
    const Case cases[] = {
        {0, 100, 0, 0, 0, "at the minimum nothing"},
        {0, 100, 100, 34, 360, "at the maximum the whole ellipse"},
        {0, 100, 50, 18, 180, "half way: 12 o'clock clockwise to 6"},
        {-10, 10, 5, 26, 270, "three quarters of a range below zero"},
    };
    for (const Case& c : cases) {
        RefPtr<GEllipseProgressBarNode> bar(new GEllipseProgressBarNode(ContentId(), nullptr, nullptr));
        bar->setPosition(point3(10, 20, 0));
        bar->setBounds(point3(100, 100, 0));
        bar->setMinValue(c.min);
        bar->setMaxValue(c.max);
        bar->setValue(c.value);
        Drawn drawn(bar.get());
        if (c.vertexCount == 0) {
            EXPECT_TRUE(drawn.driver.draws.empty()) << c.why;
            // Two vertices make no triangle, which is why nothing reaches the driver although the
            // list is not empty.
            EXPECT_EQ(bar->getVertices().size(), 2u) << "the centre and the end point only";
            continue;
        }
        ASSERT_NE(drawn.fan(), nullptr) << c.why;
        EXPECT_EQ(drawn.fan()->vertexCount, c.vertexCount) << c.why;
        expectPoint(drawn.fan()->vertices[1], rim(0), "from 12 o'clock");
        expectPoint(drawn.fan()->vertices.back(), rim(c.lastDegree), c.why);
    }

    // A range loaded empty or a value loaded outside it.
    RefPtr<GEllipseProgressBarNode> bar(new GEllipseProgressBarNode(ContentId(), nullptr, nullptr));
    RefPtr<Properties> file(new Properties());
    file->addFloat("MinValue", 5.f);
    file->addFloat("MaxValue", 5.f);
    // Minimum and maximum are equal here, so a plain share would divide by zero. The sweep has to
    // come out as exactly 0.
    bar->loadProperties(file.get());
    EXPECT_EQ(bar->getSweep(), 0.f) << "an empty range fills nothing";
    RefPtr<Properties> beyond(new Properties());
    beyond->addFloat("MaxValue", 10.f);
    beyond->addFloat("Value", 1000.f);
    bar->loadProperties(beyond.get());
    Drawn drawn(bar.get());
    ASSERT_NE(drawn.fan(), nullptr);
    // No bounds are set on this bar, so the test looks at the count alone. 34 is the same fan as a
    // full turn, however many turns the value would make.
    EXPECT_EQ(drawn.fan()->vertexCount, 34u) << "a value far past the maximum is one turn";
}

TEST(GEllipseNodes, SaveLoadAndCopyTheirLook)
{
    RefPtr<GEllipseSectorNode> node = sector(30, 300, 64);
    node->setFillColor(video::SColor(0xFF102030));
    RefPtr<Properties> saved(new Properties());
    node->saveProperties(saved.get());
    EXPECT_EQ(saved->getInt("Angle1"), 30);
    EXPECT_EQ(saved->getInt("Angle2"), 300);
    EXPECT_EQ(saved->getInt("MaxVerticesCount"), 64);
    // These arguments, with the helper's 32 steps, are the defaults themselves. Setting a field to
    // its default therefore counts the same as not setting it, and a negative index means the key
    // was left out.
    RefPtr<GEllipseSectorNode> plain = sector(0, 360);
    RefPtr<Properties> defaults(new Properties());
    plain->saveProperties(defaults.get());
    for (const char* key : {"FillColor", "Angle1", "Angle2", "MaxVerticesCount"})
        EXPECT_LT(defaults->findIndex(key), 0) << key << " is not written at its default";

    plain->loadProperties(saved.get());
    EXPECT_EQ(plain->getFillColor(), video::SColor(0xFF102030));
    EXPECT_EQ(plain->getAngle2(), 300);
    RefPtr<Properties> wrong(new Properties());
    // Angle2 is an integer property. A float under its key is not converted to 90 but read as 0,
    // while Angle1 keeps the 30 from the load before.
    wrong->addFloat("Angle2", 90.f);
    plain->loadProperties(wrong.get());
    EXPECT_EQ(plain->getAngle2(), 0) << "another kind gives 0";
    EXPECT_EQ(plain->getAngle1(), 30) << "an absent key leaves the field";

    RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
    GEllipseSectorNode* sectorCopy = nodeCast<GEllipseSectorNode>(copy.get());
    // The cast gives null for a node of another kind, so this must hold before the copy is read.
    // The copy stays owned by the RefPtr above.
    ASSERT_NE(sectorCopy, nullptr);
    EXPECT_EQ(sectorCopy->getMaxVerticesCount(), 64) << "a clone keeps its steps";
    EXPECT_EQ(sectorCopy->getAngle1(), 30);

    RefPtr<GEllipseProgressBarNode> bar(new GEllipseProgressBarNode(ContentId(), nullptr, nullptr));
    bar->setFillColor(video::SColor(0x80FFFFFF));
    bar->setMaxVerticesCount(12);
    bar->setValue(25.f);
    RefPtr<BaseNode> barCopy(bar->clone(nullptr, nullptr));
    GEllipseProgressBarNode* copied = nodeCast<GEllipseProgressBarNode>(barCopy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getFillColor(), video::SColor(0x80FFFFFF));
    EXPECT_EQ(copied->getMaxVerticesCount(), 12);
    EXPECT_EQ(copied->getValue(), 25.f);
    EXPECT_TRUE(copied->isKindOf(ENT_BASE_PROGRESS_BAR_NODE));
    EXPECT_TRUE(copied->isKindOf(ENT_CONTROL_NODE));
}
