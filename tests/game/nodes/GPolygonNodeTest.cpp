// The polygon node: its points taken from its children at the first render,
// the point-in-polygon hit test, the outline it draws and its copies.

#include "game/nodes/GPolygonNode.h"

#include "engine/core/Properties.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

RefPtr<GPolygonNode> polygon(std::initializer_list<core::vector2df> points)
{
    RefPtr<GPolygonNode> node(new GPolygonNode(ContentId(), nullptr, nullptr));
    for (const core::vector2df& p : points) {
        BaseNode* marker = new BaseNode(ContentId(), node.get(), nullptr);
        // The parent given to the constructor keeps the marker, so dropping the creator's
        // reference here leaves it alive for setPosition. The depth of 7 is there to show that
        // points ignore it.
        marker->drop();
        marker->setPosition(point3(p.X, p.Y, 7));
    }
    return node;
}

} // namespace

TEST(GPolygonNode, HitsInsideItsOutlineOnly)
{
    RefPtr<GPolygonNode> triangle = polygon({{0, 0}, {100, 0}, {0, 100}});
    BatchRecordingDriver driver;
    // The render takes the points from the children and also settles the node's absolute
    // transform, which hitTest needs to bring a screen point into node space.
    runRenderPass(triangle.get(), &driver);
    EXPECT_EQ(triangle->getChildCount(), 0u) << "the point children are gone after the first render";
    ASSERT_EQ(triangle->getPoints().size(), 3u);

    RefPtr<GPolygonNode> notch = polygon({{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}});
    // Enough without a render, because isInsideOutline works in node space and needs no transform.
    notch->takePoints();
    struct Case {
        GPolygonNode* node;
        core::vector2df point;
        bool inside;
        const char* why;
    };
    // The triangle's long edge is x + y = 100, so (49, 49) gives 98 and lies inside, while (60,
    // 60) gives 120 and lies outside. In the notched outline the lower edge is at y = 40 for x =
    // 50 but at y = 88 for x = 10, so a height of 70 is outside in the middle and inside in the
    // prongs.
    const Case cases[] = {
        {triangle.get(), {10, 10}, true, "inside the triangle"},
        {triangle.get(), {60, 60}, false, "beyond its long edge, inside its box"},
        {triangle.get(), {-1, 10}, false, "left of its box"},
        {triangle.get(), {10, 101}, false, "below its box"},
        {triangle.get(), {49, 49}, true, "just inside the long edge"},
        {notch.get(), {50, 70}, false, "in the notch of a concave outline"},
        {notch.get(), {10, 70}, true, "in its left prong"},
        {notch.get(), {90, 70}, true, "in its right prong"},
        {notch.get(), {50, 20}, true, "above the notch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->isInsideOutline(c.point), c.inside) << c.why;

    // In screen space: the node moved and scaled.
    RefPtr<GPolygonNode> moved = polygon({{0, 0}, {100, 0}, {0, 100}});
    moved->setPosition(point3(200, 100, 0));
    moved->setScale(point3(2, 2, 1));
    moved->setVisibleInGame(false);
    runRenderPass(moved.get(), &driver);
    EXPECT_TRUE(moved->hitTest(core::vector2df(220, 120))) << "(10, 10) of node space";
    EXPECT_FALSE(moved->hitTest(core::vector2df(320, 220))) << "(60, 60) of node space";
    EXPECT_EQ(moved->getHitNode(core::vector2df(220, 120)), moved.get()) << "an outline not drawn still hits";
    moved->setPosition(point3(0, 0, 0));
    // The hit test follows the new position after this render has updated the transform.
    runRenderPass(moved.get(), &driver);
    EXPECT_TRUE(moved->hitTest(core::vector2df(20, 20))) << "moved again, its hit test follows";

    // The tested point lies right on the line between the two points, so it is the missing area
    // that makes it miss.
    RefPtr<GPolygonNode> line = polygon({{0, 0}, {100, 100}});
    runRenderPass(line.get(), &driver);
    EXPECT_FALSE(line->hitTest(core::vector2df(50, 50))) << "two points never hit";
}

TEST(GPolygonNode, DrawsItsOutlineAsALineLoopInItsFrame)
{
    RefPtr<GPolygonNode> triangle = polygon({{0, 0}, {100, 0}, {0, 100}});
    triangle->setPosition(point3(10, 20, 5));
    triangle->setTintColor(video::SColor(0x80FF0000));
    BatchRecordingDriver driver;
    runRenderPass(triangle.get(), &driver);
    ASSERT_EQ(driver.draws.size(), 1u);
    const RecordedDraw& outline = driver.draws[0];
    EXPECT_EQ(outline.primitiveType, EPT_LINE_LOOP);
    EXPECT_EQ(outline.vertexCount, 3u);
    EXPECT_EQ(outline.primitiveCount, 2u) << "the segments of the strip, the closing one not counted";
    EXPECT_EQ(outline.vertices[1].position, core::vector3df(100, 0, 0)) << "points in node space, in child order";
    EXPECT_EQ(outline.vertices[0].color, video::SColor(0x80FF0000)) << "in the node's absolute colour";
    EXPECT_EQ(outline.material.materialType, u32(EMT_TRANSPARENT_VERTEX_ALPHA));
    core::matrix4 world = triangle->getAbsoluteTransform();
    // Element 14 is the shift along Z. The node stands at depth 5, and clearing the element gives
    // the frame expected for the outline.
    world[14] = 0.f;
    std::vector<core::matrix4> worlds;
    for (const RecordedState& s : driver.states)
        if (s.what == "world")
            worlds.push_back(s.matrix);
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0], world) << "in the node's frame at depth 0";
    // The second world matrix puts the driver back to identity after the outline, so the node's
    // frame does not carry over to what is drawn next.
    EXPECT_EQ(worlds[1], core::IdentityMatrix);

    // The points were taken in the first render and their children are gone, so the new colour has
    // to be written into the stored points on a later render.
    triangle->setTintColor(video::SColor(0xFF00FF00));
    driver.draws.clear();
    runRenderPass(triangle.get(), &driver);
    EXPECT_EQ(driver.draws[0].vertices[2].color, video::SColor(0xFF00FF00)) << "a new colour reaches the points";

    triangle->setVisibleInGame(false);
    // The recorder adds up draws over all passes, so it is emptied before a pass that is checked
    // by its count.
    driver.draws.clear();
    runRenderPass(triangle.get(), &driver);
    EXPECT_TRUE(driver.draws.empty()) << "VisibleInGame false draws nothing";

    RefPtr<GPolygonNode> line = polygon({{0, 0}, {100, 100}});
    runRenderPass(line.get(), &driver);
    ASSERT_EQ(driver.draws.size(), 1u) << "two points draw their line";
    EXPECT_EQ(driver.draws[0].vertexCount, 2u);
    RefPtr<GPolygonNode> dot = polygon({{5, 5}});
    driver.draws.clear();
    runRenderPass(dot.get(), &driver);
    EXPECT_TRUE(driver.draws.empty()) << "one point draws nothing";
}

TEST(GPolygonNode, CopiesTakeThePointChildrenStillThereAndVisibleInGame)
{
    RefPtr<GPolygonNode> before = polygon({{0, 0}, {100, 0}, {0, 100}});
    before->setVisibleInGame(false);
    // The clone gets point children of its own. Taking them in the copy leaves the original's in
    // place for its render below.
    RefPtr<BaseNode> early(before->clone(nullptr, nullptr));
    GPolygonNode* earlyCopy = nodeCast<GPolygonNode>(early.get());
    ASSERT_NE(earlyCopy, nullptr);
    EXPECT_FALSE(earlyCopy->isVisibleInGame());
    earlyCopy->takePoints();
    EXPECT_TRUE(earlyCopy->isInsideOutline(core::vector2df(10, 10))) << "cloned before its first render it has them";

    BatchRecordingDriver driver;
    runRenderPass(before.get(), &driver);
    // The render has turned the children into stored points, and a clone copies children but not
    // those points. A node that is to be copied therefore has to be cloned before its first
    // render.
    RefPtr<BaseNode> late(before->clone(nullptr, nullptr));
    GPolygonNode* lateCopy = nodeCast<GPolygonNode>(late.get());
    lateCopy->takePoints();
    EXPECT_TRUE(lateCopy->getPoints().empty()) << "cloned after it, it has none";

    RefPtr<Properties> saved(new Properties());
    RefPtr<GPolygonNode> plain = polygon({});
    plain->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("VisibleInGame"), 0) << "always written";
    RefPtr<Properties> wrong(new Properties());
    // Even a 1 does not count as true when it is stored as an integer: the entry replaces the flag
    // with false and does not leave it as it was.
    wrong->addInt("VisibleInGame", 1);
    plain->loadProperties(wrong.get());
    EXPECT_FALSE(plain->isVisibleInGame()) << "another kind gives false";
}
