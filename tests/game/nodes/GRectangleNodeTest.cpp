// The rectangle node: what it draws of its fill and border, tinted by the
// node's colour, and its colour properties.

#include "game/nodes/GRectangleNode.h"

#include "engine/core/Properties.h"
#include "engine/video/RecordingVideoDriver.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

// Tests the rectangle node by what it sends to a recording video driver. The helper struct sets up
// a node, renders it into a list and draws the queued items, all in its constructor, so whatever
// affects the drawing has to be passed in as an argument. The driver then holds the draw calls and
// the world matrices in call order, and the tests compare them with numbers worked out from the
// bounds, colours and scale. The last test leaves drawing aside and sends the colours through
// saving, loading and cloning.
class TransformRecordingDriver : public RecordingVideoDriver {
public:
    void setTransform(ETransformationState state, const core::matrix4& matrix) override
    {
        // Other kinds of transform are dropped, and the base method is not called, so the list
        // holds nothing but world matrices.
        if (state == ETS_WORLD)
            worlds.push_back(matrix);
    }
    std::vector<core::matrix4> worlds;
};

struct DrawnRectangle {
    DrawnRectangle(u32 fill, u32 border, u32 tint = 0xFFFFFFFF, f32 scale = 1.f)
        : node(new GRectangleNode(ContentId(), nullptr, nullptr))
    {
        node->setBounds(core::vector3df(100, 40, 0));
        // The z of 5 is what the first test expects back as the depth of the queued item.
        node->setPosition(core::vector3df(10, 20, 5));
        node->setScale(core::vector3df(scale, scale, 1));
        node->setFillColor(video::SColor(fill));
        node->setBorderColor(video::SColor(border));
        node->setTintColor(video::SColor(tint));
        // Rendering just queues; the loop below does the drawing. A node that queues nothing
        // leaves both the list and the driver empty.
        node->render(items);
        for (u32 i = 0; i < items.size(); ++i)
            items[i].node->draw(&driver, nullptr);
    }
    RefPtr<GRectangleNode> node;
    RenderList items;
    TransformRecordingDriver driver;
};

} // namespace

TEST(GRectangleNode, FillsItsBoundsAndDrawsItsBorderTintedByTheNode)
{
    // The three alphas differ in effect: the opaque fill times the half tint gives 0x80, the half
    // border times the half tint gives 0x40.
    DrawnRectangle drawn(0xFF204060, 0x80FFFFFF, 0x80FFFFFF);
    ASSERT_EQ(drawn.items.size(), 1u);
    EXPECT_EQ(drawn.items[0].depth, 5.f) << "queued at its depth";
    // The fill comes first so that the border lies over it. The indexed reads below rely on this
    // count, hence the assertion that stops the test.
    ASSERT_EQ(drawn.driver.draws.size(), 2u);
    const RecordedDraw& fill = drawn.driver.draws[0];
    EXPECT_EQ(fill.primitiveType, EPT_TRIANGLE_FAN);
    // A fan of four corners makes 4 - 2 = 2 triangles.
    EXPECT_EQ(fill.primitiveCount, 2u);
    ASSERT_EQ(fill.vertices.size(), 4u);
    EXPECT_EQ(fill.vertices[0].position, core::vector3df(1, 1, 0));
    EXPECT_EQ(fill.vertices[2].position, core::vector3df(100, 40, 0)) << "x 1 to 100, y 1 to 40 of node space";
    EXPECT_EQ(fill.vertices[0].color, video::SColor(0x80204060)) << "the fill times the tint";
    EXPECT_EQ(fill.material.materialType, u32(EMT_TRANSPARENT_VERTEX_ALPHA));

    const RecordedDraw& border = drawn.driver.draws[1];
    EXPECT_EQ(border.primitiveType, EPT_LINES);
    // Four separate segments over five vertices. The outline closes on a vertex of its own instead
    // of going back to index 0, because vertex 0 sits at x 0 while the left side is at x 1.
    EXPECT_EQ(border.indices, (std::vector<u16>{0, 1, 1, 2, 2, 3, 3, 4}));
    ASSERT_EQ(border.vertices.size(), 5u);
    EXPECT_EQ(border.vertices[0].position, core::vector3df(0, 1, 0)) << "at full scale the top line starts at x 0";
    EXPECT_EQ(border.vertices[1].position, core::vector3df(100, 1, 0));
    EXPECT_EQ(border.vertices[3].position, core::vector3df(1, 40, 0));
    // 128 x 128 / 255 is about 64, which is 0x40.
    EXPECT_EQ(border.vertices[0].color.getAlpha(), 0x40u);

    ASSERT_EQ(drawn.driver.worlds.size(), 2u);
    EXPECT_EQ(drawn.driver.worlds[0], drawn.node->getAbsoluteTransform()) << "drawn in the node's frame";
    EXPECT_EQ(drawn.driver.worlds[1], core::IdentityMatrix) << "and the world put back";

    // With a fill of 0 the border becomes draw 0, so the index below differs from the one used for
    // the full-scale node.
    DrawnRectangle half(0, 0xFFFFFFFF, 0xFFFFFFFF, 0.5f);
    ASSERT_EQ(half.driver.draws.size(), 1u) << "no fill, only the border";
    EXPECT_EQ(half.driver.draws[0].vertices[0].position.X, 1.f) << "scaled down, the top line starts at x 1";
}

TEST(GRectangleNode, WithoutColoursOrTintItDrawsNothingAndIsNeverHit)
{
    DrawnRectangle plain(0, 0);
    EXPECT_TRUE(plain.driver.draws.empty()) << "both colours 0 by default";
    // Both colours are opaque here, so the empty list can come from nothing but the tint's alpha
    // of 0.
    DrawnRectangle faded(0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF);
    EXPECT_TRUE(faded.items.empty()) << "a transparent node is not queued";
    // The node covers x 10 to 110 and y 20 to 60, so the point is well inside it and the refusal
    // is not a plain miss.
    EXPECT_FALSE(plain.node->hitTest(core::vector2df(50, 30)));
}

TEST(GRectangleNode, SavesLoadsAndCopiesItsColours)
{
    RefPtr<GRectangleNode> node(new GRectangleNode(ContentId(), nullptr, nullptr));
    RefPtr<Properties> none(new Properties());
    node->saveProperties(none.get());
    // A negative index means the key is absent.
    EXPECT_LT(none->findIndex("FillColor"), 0) << "0 is not written";
    node->setFillColor(video::SColor(0xFF112233));
    RefPtr<Properties> saved(new Properties());
    node->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("FillColor"), 0);
    EXPECT_LT(saved->findIndex("BorderColor"), 0);

    RefPtr<GRectangleNode> loaded(new GRectangleNode(ContentId(), nullptr, nullptr));
    // Set before loading, so that a load which reset absent keys would show as a lost border
    // colour.
    loaded->setBorderColor(video::SColor(0xFFFFFFFF));
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getFillColor(), video::SColor(0xFF112233));
    EXPECT_EQ(loaded->getBorderColor(), video::SColor(0xFFFFFFFF)) << "an absent key leaves the field";
    RefPtr<Properties> wrong(new Properties());
    // The key is present but holds an integer. Unlike an absent key, this overwrites the white
    // border with 0.
    wrong->addInt("BorderColor", 5);
    loaded->loadProperties(wrong.get());
    EXPECT_EQ(loaded->getBorderColor(), video::SColor(0)) << "another kind gives 0";

    RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
    EXPECT_EQ(nodeCast<GRectangleNode>(copy.get())->getFillColor(), video::SColor(0xFF112233));
    EXPECT_EQ(node->getPropertyTable().find("FillColor") >= 0, true);
}
