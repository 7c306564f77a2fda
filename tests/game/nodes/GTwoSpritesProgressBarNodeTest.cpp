// The two-sprite progress bar: how its two cropping sprites share the bar
// for a value, horizontally and vertically, what it draws, and that the
// sprites stay its own (not saved, not cloned as children).

#include "game/nodes/GTwoSpritesProgressBarNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/SpriteNode.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

// Filled by position in the case table below, so the member order matters: where the sprite
// stands, how large it is, and which point of its picture lies at its corner.
struct Layout {
    core::vector3df position;
    core::vector3df bounds;
    core::vector2df pivot;
};

Layout layoutOf(const SpriteNode* sprite)
{
    return Layout{sprite->getPosition(), sprite->getBounds(), sprite->getImagePivotPoint()};
}

// Compares the width and height of the bounds one by one and leaves their Z out, while the
// position is compared whole. The text in why goes with each check, so a failure names the case it
// came from.
void expectLayout(const SpriteNode* sprite, const Layout& expected, const char* why)
{
    const Layout actual = layoutOf(sprite);
    EXPECT_EQ(actual.position, expected.position) << why;
    EXPECT_EQ(actual.bounds.X, expected.bounds.X) << why;
    EXPECT_EQ(actual.bounds.Y, expected.bounds.Y) << why;
    EXPECT_EQ(actual.pivot, expected.pivot) << why;
}

// The bounds are set but not yet shared out between the sprites: that happens in setValue, so a
// caller sets a value before it reads a layout.
RefPtr<GTwoSpritesProgressBarNode> bar(f32 width, f32 height)
{
    RefPtr<GTwoSpritesProgressBarNode> node(new GTwoSpritesProgressBarNode(ContentId(), nullptr, nullptr));
    node->setBounds(point3(width, height, 0));
    return node;
}

} // namespace

TEST(GTwoSpritesProgressBarNode, ShowsTheSecondPictureOverTheReachedPart)
{
    // reached is what sprite 2 must show and rest what sprite 1 must show. In the first case 25 %
    // of 200 is 50, so sprite 2 covers x 0 to 50 and sprite 1 the 150 after it. The pivot of
    // sprite 1 moves by the same 50 as its position, which keeps its picture in place while the
    // edge moves.
    struct Case {
        f32 width, height, value;
        Layout reached, rest;
        const char* why;
    };
    const Case cases[] = {
        {200, 20, 25, {{0, 0, 0}, {50, 20, 0}, {0, 0}}, {{50, 0, 0}, {150, 20, 0}, {50, 0}},
         "a wide bar fills from the left: image 1 from its x 50 on"},
        {20, 200, 25, {{0, 150, 0}, {20, 50, 0}, {0, 150}}, {{0, 0, 0}, {20, 150, 0}, {0, 0}},
         "a high bar fills from the bottom: image 2 from its y 150 on"},
        {40, 40, 50, {{0, 0, 0}, {20, 40, 0}, {0, 0}}, {{20, 0, 0}, {20, 40, 0}, {20, 0}}, "a square bar is a wide one"},
        {200, 20, 0, {{0, 0, 0}, {0, 20, 0}, {0, 0}}, {{0, 0, 0}, {200, 20, 0}, {0, 0}}, "at the minimum only image 1"},
        {20, 200, 100, {{0, 0, 0}, {20, 200, 0}, {0, 0}}, {{0, 0, 0}, {20, 0, 0}, {0, 0}}, "at the maximum only image 2"},
    };
    for (const Case& c : cases) {
        // A new node for each case, so no layout is left over from the case before.
        RefPtr<GTwoSpritesProgressBarNode> node = bar(c.width, c.height);
        node->setValue(c.value);
        expectLayout(node->getSprite2(), c.reached, c.why);
        expectLayout(node->getSprite1(), c.rest, c.why);
        EXPECT_EQ(node->getSprite1()->getImageStretchX(), SpriteNode::EIS_CROP);
        EXPECT_EQ(node->getSprite2()->getImageStretchY(), SpriteNode::EIS_CROP);
    }

    // The value is set to 25 twice on purpose. The first gives 200 * 0.25 = 50, and the new width
    // of 400 does not touch that. The second gives 400 * 0.25 = 100, so setValue must lay the
    // sprites out again even when the value has not changed.
    RefPtr<GTwoSpritesProgressBarNode> resized = bar(200, 20);
    resized->setValue(25);
    resized->setBounds(point3(400, 20, 0));
    EXPECT_EQ(resized->getSprite2()->getBounds().X, 50.f) << "new bounds wait for the next value";
    resized->setValue(25);
    EXPECT_EQ(resized->getSprite2()->getBounds().X, 100.f);
}

TEST(GTwoSpritesProgressBarNode, DrawsBothPicturesCutToTheirParts)
{
    // Both pictures have the size of the bar, so x 50 of the bar is also x 50 of the picture.
    RefPtr<CAtlasTexture> back = makeSolidFrame(200, 20, 0xFF202020);
    RefPtr<CAtlasTexture> fill = makeSolidFrame(200, 20, 0xFF20C040);
    RefPtr<GTwoSpritesProgressBarNode> node = bar(200, 20);
    node->setPosition(point3(10, 10, 0));
    node->setAtlasTexture1(back.get());
    node->setAtlasTexture2(fill.get());
    node->setValue(25);
    RenderList items;
    node->render(items);
    ASSERT_EQ(items.size(), 2u) << "one item for each picture";
    // The quads are read after render, in scene coordinates. The bar stands at x 10, so its parts
    // meet at 10 + 50 = 60 and it ends at 10 + 200 = 210.
    const SQuad& rest = node->getSprite1()->getQuad();
    const SQuad& reached = node->getSprite2()->getQuad();
    EXPECT_NEAR(reached.vertices[0].position.X, 10.f, 0.01f);
    EXPECT_NEAR(reached.vertices[2].position.X, 60.f, 0.01f) << "image 2 over x 0 to 50 of the bar";
    EXPECT_NEAR(rest.vertices[0].position.X, 60.f, 0.01f);
    // 50 of 200 texels is 0.25. A picture squeezed into its part instead of cropped would begin at
    // 0.
    EXPECT_NEAR(rest.vertices[0].texCoord.X, 0.25f, 0.001f) << "image 1 from its x 50 on";
    EXPECT_NEAR(rest.vertices[2].position.X, 210.f, 0.01f);
}

TEST(GTwoSpritesProgressBarNode, KeepsItsSpritesOutOfFilesAndCopiesWhatTheyShow)
{
    RefPtr<CAtlasTexture> back = makeSolidFrame(20, 200);
    RefPtr<CAtlasTexture> fill = makeSolidFrame(20, 200);
    RefPtr<GTwoSpritesProgressBarNode> node = bar(20, 200);
    node->setAtlasTexture1(back.get());
    node->setAtlasTexture2(fill.get());
    node->setValue(25);
    EXPECT_EQ(node->getChildCount(), 0u) << "the sprites are no listed children";

    RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
    // twin only borrows the node that copy holds, so copy has to stay alive for the checks below.
    GTwoSpritesProgressBarNode* twin = nodeCast<GTwoSpritesProgressBarNode>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getChildCount(), 0u) << "nor are they cloned as children";
    // The same pointers are expected: a clone shares the textures and does not duplicate them.
    EXPECT_EQ(twin->getAtlasTexture1(), back.get());
    EXPECT_EQ(twin->getAtlasTexture2(), fill.get());
    expectLayout(twin->getSprite2(), layoutOf(node->getSprite2()), "a clone has the same layout");
    expectLayout(twin->getSprite1(), layoutOf(node->getSprite1()), "for both parts");
    EXPECT_TRUE(twin->isKindOf(ENT_BASE_PROGRESS_BAR_NODE));

    // The search can't hit the bar's own class name, where "Sprites" is followed by "Progress" and
    // not by "Node".
    const std::string file = asciiOf(sceneText(node.get()));
    EXPECT_EQ(file.find("SpriteNode"), std::string::npos) << "the sprites are not written";
    RefPtr<Properties> saved(new Properties());
    node->saveProperties(saved.get());
    // An index of 0 or more means that the key was written, a negative one that it is missing.
    EXPECT_GE(saved->findIndex("AtlasTexture1"), 0);
    EXPECT_GE(saved->findIndex("Value"), 0);
    RefPtr<Properties> none(new Properties());
    bar(10, 10)->saveProperties(none.get());
    EXPECT_LT(none->findIndex("AtlasTexture1"), 0) << "no picture, no key";

    RefPtr<Properties> wrong(new Properties());
    // The key is there but holds a number where a texture belongs. That clears texture 2, whereas
    // texture 1, whose key is missing from these properties, keeps its picture.
    wrong->addInt("AtlasTexture2", 3);
    node->loadProperties(wrong.get());
    EXPECT_EQ(node->getAtlasTexture2(), nullptr) << "another kind sets none";
    EXPECT_EQ(node->getAtlasTexture1(), back.get()) << "an absent key leaves the sprite";
}
