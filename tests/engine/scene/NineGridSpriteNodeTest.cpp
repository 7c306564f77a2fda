/*
 * Checks the geometry, texture coordinates, batching, hit test, saving and cloning of a sprite cut
 * into a three by three grid. The corner sizes come from two deltas, top left and bottom right,
 * which stay at 10 x 10 unless set. The first test has no scene, so it updates the absolute
 * transform and colour by hand before updateQuads. The second follows the deltas from one node
 * through Properties into a fresh one.
 */
#include "engine/scene/NineGridSpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/resources/AtlasTexture.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Corner 0 and corner 2 of a quad, and their texture coordinates.
std::string shapeOf(const SQuad& quad)
{
    // Corners 0 and 2 lie opposite each other, so they fix an upright rectangle. Their order also
    // shows when a part is mirrored.
    const S2DVertex* v = quad.vertices;
    std::ostringstream out;
    out << v[0].position.X << "," << v[0].position.Y << " " << v[2].position.X << "," << v[2].position.Y << " uv "
        << v[0].texCoord.X << "," << v[0].texCoord.Y << " " << v[2].texCoord.X << "," << v[2].texCoord.Y;
    return out.str();
}

} // namespace

TEST(NineGridSpriteNode, CutsTheFrameIntoNinePartsThatFillTheBounds)
{
    // The left half of a 128 x 32 texture: a 64 x 32 frame.
    RefPtr<CImage> picture = makePicture(128, 32, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    // The frame is given in texture coordinates, so 0.5 of 128 pixels makes it 64 wide.
    RefPtr<CAtlasTexture> frame = makeFrame(item.get(), core::rectf(0.f, 0.f, 0.5f, 1.f));
    RefPtr<NineGridSpriteNode> grid(new NineGridSpriteNode(noContent(), nullptr, nullptr));
    grid->setAtlasTexture(frame.get());
    grid->setBounds(point3(100.f, 40.f));
    grid->setPosition(point3(5.f, 7.f));
    // The expected corners start at the node's position (5, 7), so the absolute transform has to
    // be current before the quads are built.
    grid->updateAbsoluteTransform();
    grid->updateAbsoluteColor();
    grid->updateQuads();
    // Parts run left to right, then top to bottom. Columns meet at x = 5, 15, 95 and 105, rows at
    // y = 7, 17, 37 and 47. Ten pixels are 10 / 128 = 0.078125 across and 10 / 32 = 0.3125 down;
    // the right column starts at (64 - 10) / 128 = 0.421875 and the bottom row at (32 - 10) / 32 =
    // 0.6875.
    const char* expected[NineGridSpriteNode::QUAD_COUNT] = {
        "5,7 15,17 uv 0,0 0.078125,0.3125",               // corners keep 10 x 10 pixels of the frame
        "15,7 95,17 uv 0.078125,0 0.421875,0.3125",
        "95,7 105,17 uv 0.421875,0 0.5,0.3125",
        "5,17 15,37 uv 0,0.3125 0.078125,0.6875",
        "15,17 95,37 uv 0.078125,0.3125 0.421875,0.6875",  // the centre stretches both ways
        "95,17 105,37 uv 0.421875,0.3125 0.5,0.6875",
        "5,37 15,47 uv 0,0.6875 0.078125,1",
        "15,37 95,47 uv 0.078125,0.6875 0.421875,1",
        "95,37 105,47 uv 0.421875,0.6875 0.5,1",
    };
    for (u32 i = 0; i < NineGridSpriteNode::QUAD_COUNT; ++i)
        EXPECT_EQ(shapeOf(grid->getQuad(i)), expected[i]) << "quad " << i;

    // Deltas wider than half the node: the middle column turns over.
    grid->setTopLeftDelta(core::vector2df(70.f, 10.f));
    // The left delta of 70 gives x = 5 + 70 = 75 and u = 70 / 128 = 0.546875, beyond the frame's
    // right edge at 0.5. So u falls to 0.421875 while x still rises to 95.
    grid->updateQuads();
    EXPECT_EQ(shapeOf(grid->getQuad(1)), "75,7 95,17 uv 0.546875,0 0.421875,0.3125");

    BatchRecordingDriver driver;
    runRenderPass(grid.get(), &driver);
    ASSERT_EQ(driver.draws.size(), 1u) << "the nine quads go out in one batch";
    // Nine quads of four vertices make 36.
    EXPECT_EQ(driver.draws[0].vertexCount, 36u);

    RefPtr<NineGridSpriteNode> empty(new NineGridSpriteNode(noContent(), nullptr, nullptr));
    RenderList items;
    empty->render(items);
    EXPECT_TRUE(items.empty()) << "without a frame, nothing to draw";
}

TEST(NineGridSpriteNode, IsHitAnywhereInItsBoundsAndSavesDeltasThatDifferFromTen)
{
    // The picture has alpha 0 throughout, so a hit test that looked at pixels would fail
    // everywhere.
    RefPtr<CImage> picture = makePicture(16, 16, [](u32, u32) { return 0x00000000u; });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    RefPtr<CAtlasTexture> frame = makeFrame(item.get(), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<NineGridSpriteNode> grid(new NineGridSpriteNode(noContent(), nullptr, nullptr));
    grid->setAtlasTexture(frame.get());
    grid->setBounds(point3(50.f, 20.f));
    grid->updateAbsoluteTransform();
    EXPECT_TRUE(grid->hitTest(core::vector2df(25.f, 10.f))) << "transparent pixels are hit too";
    EXPECT_FALSE(grid->hitTest(core::vector2df(60.f, 10.f)));
    // The first argument is the alpha. The picture and the point stay the same, so the tint alone
    // turns the hit into a miss.
    grid->setTintColor(video::SColor(20, 255, 255, 255));
    EXPECT_FALSE(grid->hitTest(core::vector2df(25.f, 10.f))) << "a faint tint is not hit";

    struct Case {
        core::vector2df topLeft;
        core::vector2df bottomRight;
        bool topLeftWritten;
        bool bottomRightWritten;
    };
    // One component that differs from 10 is enough to have the whole vector written, as 10;4 and
    // 10;0 show. The 0.1 checks that a fraction survives saving and loading.
    const Case cases[] = {
        {{10.f, 10.f}, {10.f, 10.f}, false, false},
        {{0.1f, 0.1f}, {10.f, 4.f}, true, true},
        {{10.f, 0.f}, {0.f, 10.f}, true, true},
    };
    for (const Case& c : cases) {
        RefPtr<NineGridSpriteNode> saved(new NineGridSpriteNode(noContent(), nullptr, nullptr));
        saved->setTopLeftDelta(c.topLeft);
        saved->setBottomRightDelta(c.bottomRight);
        RefPtr<Properties> values(new Properties());
        saved->saveProperties(values.get());
        EXPECT_EQ(values->findIndex("TopLeftDelta") >= 0, c.topLeftWritten);
        EXPECT_EQ(values->findIndex("BottomRightDelta") >= 0, c.bottomRightWritten);
        // A fresh node starts from its own defaults, so a delta that was not written must come out
        // as 10;10 without help from the values.
        RefPtr<NineGridSpriteNode> loaded(new NineGridSpriteNode(noContent(), nullptr, nullptr));
        loaded->loadProperties(values.get());
        EXPECT_EQ(loaded->getTopLeftDelta(), c.topLeft);
        EXPECT_EQ(loaded->getBottomRightDelta(), c.bottomRight);
    }
    RefPtr<BaseNode> copy(grid->clone(nullptr, nullptr));
    NineGridSpriteNode* twin = nodeCast<NineGridSpriteNode>(copy.get());
    ASSERT_NE(twin, nullptr);
    // The pointers are compared: both nodes refer to one frame object, not to two equal ones.
    EXPECT_EQ(twin->getAtlasTexture(), frame.get()) << "a copy shows the same frame";
}
