// Sprites: the quad built from the frame, the pivot, the stretch modes,
// the flips and the transform; render items and drawing; pixel hit tests;
// properties, scene files and copies.

#include "engine/scene/SpriteNode.h"

#include "engine/core/Properties.h"
#include "engine/resources/ContentPropertyData.h"

#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The sprite joins its parent before it gets its frame. A null frame goes through the setter as
// well, and the caller shares ownership with the parent's tree.
RefPtr<SpriteNode> makeSprite(CAtlasTexture* frame = nullptr, BaseNode* parent = nullptr)
{
    RefPtr<SpriteNode> sprite(new SpriteNode(noContent(), nullptr, nullptr));
    if (parent)
        parent->addChild(sprite.get());
    sprite->setAtlasTexture(frame);
    return sprite;
}

// The quad's corners as (left, top, right, bottom) and its texture
// coordinates at vertex 0 and vertex 2.
struct QuadShape {
    // Two opposite corners describe the quad fully while its sides run along the axes; a turned
    // quad would need all four vertices.
    f32 left, top, right, bottom;
    f32 u0, v0, u2, v2;
};

QuadShape shapeOf(const SpriteNode& sprite)
{
    // Vertex 0 is the top left and vertex 2 the bottom right. After a flip the positions stay in
    // that order and the texture coordinates change places, so u0 can be greater than u2.
    const S2DVertex* v = sprite.getQuad().vertices;
    return {v[0].position.X, v[0].position.Y, v[2].position.X, v[2].position.Y,
            v[0].texCoord.X, v[0].texCoord.Y, v[2].texCoord.X, v[2].texCoord.Y};
}

// Compares with a tolerance of 0.0001, since the corners come out of float matrix products. The
// first difference ends the comparison, but the message prints both shapes whole.
testing::AssertionResult sameShape(const QuadShape& actual, const QuadShape& expected)
{
    const f32 a[8] = {actual.left, actual.top, actual.right, actual.bottom, actual.u0, actual.v0, actual.u2, actual.v2};
    const f32 e[8] = {expected.left, expected.top,    expected.right, expected.bottom,
                      expected.u0,   expected.v0,     expected.u2,    expected.v2};
    for (int i = 0; i < 8; ++i) {
        if (!core::equals(a[i], e[i], 0.0001f)) {
            return testing::AssertionFailure()
                   << "quad (" << a[0] << ", " << a[1] << ")-(" << a[2] << ", " << a[3] << ") uv (" << a[4] << ", "
                   << a[5] << ")-(" << a[6] << ", " << a[7] << "), expected (" << e[0] << ", " << e[1] << ")-("
                   << e[2] << ", " << e[3] << ") uv (" << e[4] << ", " << e[5] << ")-(" << e[6] << ", " << e[7] << ")";
        }
    }
    return testing::AssertionSuccess();
}

// The list is thrown away: callers want what the pass does to the nodes, which is to bring
// transforms, quads and vertex colours up to date. Setters leave the quad as it is until such a
// pass.
void renderOnce(BaseNode* node)
{
    RenderList items;
    node->render(items);
}

} // namespace

TEST(SpriteNode, PlacesTheFramesPictureByItsMarginsPivotAndAbsoluteTransform)
{
    // A 32 x 16 frame in the lower middle of a 64 x 32 texture, trimmed by
    // (2, 3) before and (4, 5) after.
    RefPtr<CImage> picture = makePicture(64, 32, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    RefPtr<CAtlasTexture> frame =
        makeFrame(item.get(), core::rectf(0.25f, 0.5f, 0.75f, 1.f), core::vector2df(2.f, 3.f), core::vector2df(4.f, 5.f));
    RefPtr<BaseNode> parent(new BaseNode(noContent(), nullptr, nullptr));
    parent->setPosition(point3(100.f, 50.f, 7.f));
    parent->setScale(point3(2.f, 2.f, 1.f));
    RefPtr<SpriteNode> sprite = makeSprite(frame.get(), parent.get());
    sprite->setPosition(point3(10.f, 0.f, 0.f));
    // The leading margin minus the pivot gives the left edge, 2 - 10 = -8, and the top edge, 3 - 6
    // = -3. The frame's 32 x 16 texels give the other two, 24 and 13. The trailing margin has no
    // part in the natural size.
    sprite->setImagePivotPoint(core::vector2df(10.f, 6.f));
    renderOnce(parent.get());

    // Natural rectangle (-8, -3)-(24, 13), then x' = 2 (x + 10) + 100, y' = 2 y + 50.
    EXPECT_TRUE(sameShape(shapeOf(*sprite), {104.f, 44.f, 168.f, 76.f, 0.25f, 0.5f, 0.75f, 1.f}));
    // The quad is rewritten in place, so this pointer also shows the colours of the second render
    // below.
    const S2DVertex* v = sprite->getQuad().vertices;
    EXPECT_EQ(v[1].position, core::vector3df(168.f, 44.f, 1.f)) << "vertex 1 is the top right, at depth 1";
    EXPECT_EQ(v[3].position, core::vector3df(104.f, 76.f, 1.f)) << "vertex 3 is the bottom left";
    EXPECT_EQ(v[1].texCoord, core::vector2df(0.75f, 0.5f));
    EXPECT_EQ(v[3].texCoord, core::vector2df(0.25f, 1.f));
    // The quad refers to the sprite's own material and holds no copy, so it must not be used after
    // the sprite is gone.
    EXPECT_EQ(sprite->getQuad().material, &sprite->getMaterial());

    // Colours multiply per channel, with 255 as one. Green is 0x80 times 0x80, 128 * 128 / 255 =
    // 64 or 0x40; blue is 0x40 times 0x80, which gives 0x20; alpha stays 0x80 because the sprite's
    // own is full.
    parent->setTintColor(video::SColor(0x80FF8040));
    sprite->setTintColor(video::SColor(0xFF808080));
    renderOnce(parent.get());
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].color, video::SColor(0x80804020)) << "every vertex takes the absolute colour";

    const SMaterial& material = sprite->getMaterial();
    EXPECT_EQ(material.materialType, u32(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA));
    EXPECT_EQ(material.layerCount, 1u);
    EXPECT_EQ(material.layers[0].texture, item.get()) << "the frame's texture item is the first layer's texture";
    EXPECT_EQ(material.layers[0].textureWrap, ETC_CLAMP);
    EXPECT_FALSE(material.lighting || material.zWriteEnable);
    EXPECT_TRUE(material.gouraudShading) << "one colour on every corner: smooth shading, the faster";
    EXPECT_EQ(material.zBuffer, ECFN_NEVER);
}

TEST(SpriteNode, StretchModesStretchTileFitAndCropEachAxis)
{
    struct Case {
        const char* what;
        core::rectf rect;
        // The trailing margin. It shortens a stretched axis: with bounds of 200 and a margin of 6
        // the right edge lies at 194.
        core::vector2df after;
        core::vector2df pivot;
        core::vector3df bounds;
        // The modes as plain numbers: 0 is the natural size, 1 stretches to the bounds, 2 fits the
        // node to the frame and 3 crops to the bounds. Numbers are used so that values outside the
        // enumeration, 7 and -1, can be passed too.
        s32 stretchX, stretchY, wrap;
        // Tiling divides the bounds by the texture's size, so 200 / 64 gives u = 3.125 and 40 / 16
        // gives v = 2.5. The pivot moves the left edge to -4 without changing that count. Cropping
        // works on the moved rectangle: a pivot of 32 puts the picture at -32 to 32, bounds of 20
        // keep 0 to 20, and u runs from 32 / 64 = 0.5 to 52 / 64 = 0.8125.
        QuadShape expected;
        // The bounds after the render. They differ from the given ones in the fitting case, where
        // 200 x 40 becomes the frame's 64 x 16.
        core::vector2df expectedBounds;
    };
    const core::rectf whole(0.f, 0.f, 1.f, 1.f);
    // Texture repeat wraps the whole texture, so a frame that covers half of it would bring in its
    // neighbour's texels if it tiled.
    const core::rectf part(0.f, 0.f, 0.5f, 1.f);
    const core::vector2df none(0.f, 0.f);
    // The texture is 64 x 16.
    const Case cases[] = {
        {"a whole-texture frame stretched with repeat tiles at one texel per unit", whole, none, {4.f, 0.f},
         {200.f, 40.f, 0.f}, 1, 0, ETC_REPEAT, {-4.f, 0.f, 200.f, 16.f, 0.f, 0.f, 3.125f, 1.f}, {200.f, 40.f}},
        {"the same with clamp stretches the picture", whole, none, {4.f, 0.f}, {200.f, 40.f, 0.f}, 1, 0, ETC_CLAMP,
         {-4.f, 0.f, 200.f, 16.f, 0.f, 0.f, 1.f, 1.f}, {200.f, 40.f}},
        {"tiling vertically", whole, none, {0.f, 0.f}, {200.f, 40.f, 0.f}, 0, 1, ETC_REPEAT,
         {0.f, 0.f, 64.f, 40.f, 0.f, 0.f, 1.f, 2.5f}, {200.f, 40.f}},
        {"part of a texture never tiles and keeps its trailing margin", part, {6.f, 0.f}, {0.f, 0.f},
         {200.f, 40.f, 0.f}, 1, 0, ETC_REPEAT, {0.f, 0.f, 194.f, 16.f, 0.f, 0.f, 0.5f, 1.f}, {200.f, 40.f}},
        {"fitting gives the node the frame's size", whole, none, {4.f, 2.f}, {200.f, 40.f, 0.f}, 2, 2, ETC_CLAMP,
         {-4.f, -2.f, 60.f, 14.f, 0.f, 0.f, 1.f, 1.f}, {64.f, 16.f}},
        {"cropping what the pivot moves out to the left", whole, none, {32.f, 0.f}, {200.f, 40.f, 0.f}, 3, 0,
         ETC_CLAMP, {0.f, 0.f, 32.f, 16.f, 0.5f, 0.f, 1.f, 1.f}, {200.f, 40.f}},
        {"cropping both ends against the rectangle before the crop", whole, none, {32.f, 0.f}, {20.f, 40.f, 0.f}, 3,
         0, ETC_CLAMP, {0.f, 0.f, 20.f, 16.f, 0.5f, 0.f, 0.8125f, 1.f}, {20.f, 40.f}},
        {"cropping vertically", whole, none, {0.f, 0.f}, {200.f, 4.f, 0.f}, 0, 3, ETC_CLAMP,
         {0.f, 0.f, 64.f, 4.f, 0.f, 0.f, 1.f, 0.25f}, {200.f, 4.f}},
        {"an unknown mode is the natural size", whole, none, {0.f, 0.f}, {200.f, 40.f, 0.f}, 7, -1, ETC_REPEAT,
         {0.f, 0.f, 64.f, 16.f, 0.f, 0.f, 1.f, 1.f}, {200.f, 40.f}},
    };
    RefPtr<CImage> picture = makePicture(64, 16, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    for (const Case& c : cases) {
        // The leading margin is zero in all cases, so a negative left or top edge comes from the
        // pivot alone.
        RefPtr<CAtlasTexture> frame = makeFrame(item.get(), c.rect, core::vector2df(0.f, 0.f), c.after);
        RefPtr<SpriteNode> sprite = makeSprite();
        sprite->setBounds(c.bounds);
        sprite->setImagePivotPoint(c.pivot);
        sprite->setWrapType(c.wrap);
        sprite->setImageStretchX(c.stretchX);
        sprite->setImageStretchY(c.stretchY);
        // The frame comes last, when bounds, pivot, wrap and modes are already in place, so the
        // quad checked below is built from the complete setup.
        sprite->setAtlasTexture(frame.get());
        renderOnce(sprite.get());
        EXPECT_TRUE(sameShape(shapeOf(*sprite), c.expected)) << c.what;
        EXPECT_EQ(sprite->getBounds().X, c.expectedBounds.X) << c.what;
        EXPECT_EQ(sprite->getBounds().Y, c.expectedBounds.Y) << c.what;
    }
}

TEST(SpriteNode, FittingTheNodeHoldsAtEveryRebuildAndIsSaved)
{
    RefPtr<CAtlasTexture> frame = makeSolidFrame(24, 12);
    RefPtr<SpriteNode> sprite = makeSprite(frame.get());
    // The mode takes effect on the bounds in the setter itself; no render lies between this call
    // and the check.
    sprite->setImageStretchX(SpriteNode::EIS_FIT_NODE);
    EXPECT_EQ(sprite->getBounds().X, 24.f);
    sprite->setBounds(point3(300.f, 100.f, 0.f));
    renderOnce(sprite.get());
    EXPECT_EQ(sprite->getBounds().X, 24.f) << "the rebuild after the change fits the node again";
    // Fitting writes the bounds during a rebuild. If that write marked the transform again, each
    // render would rebuild the quad once more, so a second pass has to end with nothing pending.
    renderOnce(sprite.get());
    EXPECT_FALSE(sprite->isTransformDirty()) << "a fitted node settles: no rebuild is pending";

    RefPtr<Properties> saved(new Properties());
    sprite->saveProperties(saved.get());
    EXPECT_EQ(saved->getInt("ImageStretchX"), SpriteNode::EIS_FIT_NODE) << "fitting is written like every other mode";
    RefPtr<SpriteNode> loaded = makeSprite();
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getImageStretchX(), SpriteNode::EIS_FIT_NODE);
    // The temporary reference to the new frame ends with this statement, so the sprite has to hold
    // one of its own.
    loaded->setAtlasTexture(makeSolidFrame(40, 12).get());
    EXPECT_EQ(loaded->getBounds().X, 40.f) << "the loaded sprite fits a new frame too";
}

TEST(SpriteNode, LoadingAPlacementMarksTheTransformAsItsSetterDoes)
{
    RefPtr<SpriteNode> sprite = makeSprite(makeSolidFrame(4, 4).get());
    for (const char* property : {"Position", "PivotPoint", "ImagePivotPoint"}) {
        // A render clears the mark left by creation or by the previous round. The assertion after
        // it makes sure that a mark seen later comes from loading this one property.
        renderOnce(sprite.get());
        ASSERT_FALSE(sprite->isTransformDirty());
        RefPtr<Properties> file(new Properties());
        // Position is stored as a three-part vector and both pivots as two-part ones; a value of
        // another kind would not test the loading meant here.
        if (std::string(property) == "Position")
            file->addVector3d(property, point3(3.f, 4.f, 0.f));
        else
            file->addVector2d(property, core::vector2df(1.f, 2.f));
        sprite->loadProperties(file.get());
        EXPECT_TRUE(sprite->isTransformDirty()) << property << " read from a file moves the quad at the next render";
    }
}

TEST(SpriteNode, FlipsMirrorTheTextureAtTheNextRebuildAfterCropping)
{
    RefPtr<CAtlasTexture> frame = makeSolidFrame(64, 16);
    RefPtr<SpriteNode> sprite = makeSprite(frame.get());
    // The pivot pushes the left half out of the node, so the crop leaves x from 0 to 32 with u
    // from 0.5 to 1.
    sprite->setImagePivotPoint(core::vector2df(32.f, 0.f));
    sprite->setImageStretchX(SpriteNode::EIS_CROP);
    renderOnce(sprite.get());
    const QuadShape before = shapeOf(*sprite);

    // The flip setters do not mark the transform, so the quad keeps its old texture coordinates
    // until something else asks for a rebuild.
    sprite->setFlipX(true);
    sprite->setFlipY(true);
    renderOnce(sprite.get());
    EXPECT_TRUE(sameShape(shapeOf(*sprite), before)) << "a flip alone rebuilds nothing";

    // The move by one unit is there to force that rebuild. The crop range of 0.5 to 1 is swapped
    // to 1 to 0.5 and v to 1 to 0, while the positions shift by 1 and keep their order.
    sprite->setPosition(point3(1.f, 0.f, 0.f));
    renderOnce(sprite.get());
    EXPECT_TRUE(sameShape(shapeOf(*sprite), {1.f, 0.f, 33.f, 16.f, 1.f, 1.f, 0.5f, 0.f}))
        << "the cropped texture rectangle is mirrored inside the same quad";
    const S2DVertex* v = sprite->getQuad().vertices;
    // Vertices 1 and 3 must be mirrored as well: the top right now reads the left end of u and the
    // bottom end of v.
    EXPECT_EQ(v[1].texCoord, core::vector2df(0.5f, 1.f));
    EXPECT_EQ(v[3].texCoord, core::vector2df(1.f, 0.f));
}

TEST(SpriteNode, QueuesOneItemForADrawableFrameAndAlwaysRendersItsChildren)
{
    RefPtr<CImage> picture = makePicture(8, 8, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    // The false flag makes an item without a driver texture: a frame built on it exists but cannot
    // be drawn.
    RefPtr<CImageTexture> empty = makeTextureItem(picture.get(), false);
    RefPtr<CAtlasTexture> frame = makeFrame(item.get(), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<CAtlasTexture> undrawable = makeFrame(empty.get(), core::rectf(0.f, 0.f, 1.f, 1.f));

    RefPtr<SpriteNode> sprite = makeSprite(frame.get());
    sprite->setPosition(point3(5.f, 6.f, 40.f));
    RefPtr<SpriteNode> child = makeSprite(frame.get(), sprite.get());
    // The child's depth is relative to its parent, so 40 and -15 give the 25 expected below.
    child->setPosition(point3(0.f, 0.f, -15.f));
    RenderList items;
    sprite->render(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].node, sprite.get());
    EXPECT_EQ(items[0].texture, item.get()) << "the texture item is the item's sort key";
    EXPECT_EQ(items[0].depth, 40.f);
    EXPECT_EQ(items[1].node, child.get());
    EXPECT_EQ(items[1].depth, 25.f) << "depths add up";

    sprite->setAtlasTexture(nullptr);
    // Emptied before each pass, so that the size counts the items of that pass alone.
    items.clear();
    sprite->render(items);
    ASSERT_EQ(items.size(), 1u) << "a sprite without a frame is not queued, its children still are";
    EXPECT_EQ(items[0].node, child.get());
    // The point lies inside the 8 x 8 square at (5, 6) that the sprite covered with its frame, so
    // the miss is due to the missing frame.
    EXPECT_FALSE(sprite->hitTest(core::vector2df(6.f, 7.f))) << "nor hit";

    // The frame is put back first, so the zero alpha of the tint is the one reason left for an
    // empty list.
    sprite->setAtlasTexture(frame.get());
    sprite->setTintColor(video::SColor(0x00FFFFFF));
    items.clear();
    sprite->render(items);
    EXPECT_EQ(items.size(), 0u) << "a transparent sprite (and with it its child) is not queued";

    sprite->setVisible(false);
    // Full alpha again, so that the empty list below can be put down to visibility.
    sprite->setTintColor(video::SColor(0xFFFFFFFF));
    items.clear();
    sprite->render(items);
    EXPECT_EQ(items.size(), 0u) << "an invisible sprite hides its subtree";

    const QuadShape last = shapeOf(*child);
    child->setAtlasTexture(undrawable.get());
    // The move would show in the quad if it were rebuilt, which lets the comparison tell a kept
    // quad from a new one.
    child->setPosition(point3(50.f, 0.f, 0.f));
    items.clear();
    // The child is rendered directly, because a pass through its hidden parent would never reach
    // it.
    child->render(items);
    EXPECT_EQ(items.size(), 0u) << "a frame without a driver texture draws nothing";
    EXPECT_TRUE(sameShape(shapeOf(*child), last)) << "and keeps the last quad";
    EXPECT_FALSE(child->hitTest(core::vector2df(52.f, 2.f)));
    child->setAtlasTexture(nullptr);
    EXPECT_EQ(child->getMaterial().layers[0].texture, nullptr) << "no texture of a frame let go stays named";
    items.clear();
    child->render(items);
    EXPECT_EQ(items.size(), 0u);
}

TEST(SpriteNode, DrawsThroughTheBatchAndOnItsOwnBetweenClipPlanes)
{
    RefPtr<CAtlasTexture> frame = makeSolidFrame(16, 8);
    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    RefPtr<SpriteNode> first = makeSprite(frame.get(), root.get());
    first->setPosition(point3(20.f, 30.f, 0.f));
    RefPtr<SpriteNode> second = makeSprite(frame.get(), root.get());
    second->setPosition(point3(40.f, 30.f, 0.f));
    renderOnce(root.get());
    RefPtr<BatchRecordingDriver> driver(new BatchRecordingDriver());
    // A default material that differs from the sprites' own, so the batch cannot merge the two and
    // has to draw what it holds before it takes a sprite.
    SMaterial other;
    SQuad batched;
    batched.material = &other;
    driver->getQuadBatch()->addQuad(batched);

    // Drawing without a clip hands the quad to the batch. The flush makes sure that the last run
    // reaches the driver before the draws are counted.
    first->draw(driver.get(), nullptr);
    second->draw(driver.get(), nullptr);
    driver->getQuadBatch()->flush();
    ASSERT_EQ(driver->draws.size(), 2u) << "sprites of one frame share a draw";
    EXPECT_EQ(driver->draws[0].material, other) << "what the batch held is drawn first";
    const RecordedDraw& sprites = driver->draws[1];
    EXPECT_EQ(sprites.material, first->getMaterial());
    // Two quads of four vertices and two triangles each.
    EXPECT_EQ(sprites.vertexCount, 8u);
    EXPECT_EQ(sprites.primitiveCount, 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(sprites.vertices[i], first->getQuad().vertices[i]);
        EXPECT_EQ(sprites.vertices[4 + i], second->getQuad().vertices[i]);
    }

    driver->draws.clear();
    // Both records are emptied, so that the indices below count from the clipped draw, and a quad
    // is put into the batch again to show when it is flushed.
    driver->states.clear();
    driver->getQuadBatch()->addQuad(batched);
    // The sprite covers x 20 to 36 and y 30 to 38, so the right edge at 30 cuts through it.
    const core::rect<s32> clip(10, 20, 30, 40);
    first->draw(driver.get(), &clip);
    const std::vector<RecordedState>& s = driver->states;
    // One draw for the batch, one world matrix, four planes set, one draw for the sprite and four
    // planes switched off make 11.
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[0].what, "draw") << "the batch is flushed before the clipped quad";
    EXPECT_EQ(s[1].what, "world");
    EXPECT_TRUE(s[1].matrix.isIdentity()) << "the quad is in absolute coordinates";
    // In the order top, bottom, left, right. Each normal points into the clip rectangle, and a
    // point is kept where normal times point plus distance is not negative: y = 25 gives 5 for the
    // top plane and 15 for the bottom one, while y = 15 gives -5 and is cut.
    const core::plane3df planes[4] = {
        core::plane3df(core::vector3df(0.f, 1.f, 0.f), -20.f), core::plane3df(core::vector3df(0.f, -1.f, 0.f), 40.f),
        core::plane3df(core::vector3df(1.f, 0.f, 0.f), -10.f), core::plane3df(core::vector3df(-1.f, 0.f, 0.f), 30.f)};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(s[2 + i].what, "plane");
        EXPECT_EQ(s[2 + i].index, i);
        EXPECT_TRUE(s[2 + i].enabled);
        EXPECT_EQ(s[2 + i].plane, planes[i]) << "plane " << i;
    }
    EXPECT_EQ(s[6].what, "draw");
    // Clip planes are driver state that outlasts a draw; left on, they would cut whatever is drawn
    // next.
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(s[7 + i].what, "enable");
        EXPECT_EQ(s[7 + i].index, i);
        EXPECT_FALSE(s[7 + i].enabled) << "the planes are off again after the quad";
    }
    ASSERT_EQ(driver->draws.size(), 2u);
    const RecordedDraw& fan = driver->draws[1];
    EXPECT_EQ(fan.primitiveType, EPT_TRIANGLE_FAN) << "a clipped sprite draws its quad on its own";
    // A fan over the four corners yields two triangles without an index list.
    EXPECT_EQ(fan.vertexCount, 4u);
    EXPECT_EQ(fan.primitiveCount, 2u);
    EXPECT_EQ(fan.indexPointer, nullptr);
    EXPECT_EQ(fan.material, first->getMaterial());
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(fan.vertices[i], first->getQuad().vertices[i]);
}

TEST(SpriteNode, HitTestsReadTheFramesAlphaWhereTheTextureKeepsItsImage)
{
    // A 16 x 8 texture whose right half is the frame; in the frame, column 2
    // has alpha 20 and column 3 alpha 21.
    RefPtr<CImage> picture = makePicture(16, 8, [](u32 x, u32) {
        // Texture columns 10 and 11 are columns 2 and 3 of the frame, which starts at column 8.
        // 0x14 is 20 and 0x15 is 21, one on each side of the limit.
        return x == 10 ? 0x14FFFFFFu : x == 11 ? 0x15FFFFFFu : 0xFFFFFFFFu;
    });
    RefPtr<CImageTexture> item = makeTextureItem(picture.get());
    RefPtr<CAtlasTexture> frame = makeFrame(item.get(), core::rectf(0.5f, 0.f, 1.f, 1.f));
    RefPtr<SpriteNode> sprite = makeSprite(frame.get());
    sprite->setPosition(point3(100.f, 100.f, 0.f));
    renderOnce(sprite.get());

    struct Case {
        // The sprite stands at 100 without scaling, so a point maps to a column by subtraction:
        // 102.5 is 2.5 into the frame and reads column 2. Points are at half units to stay clear
        // of pixel borders.
        const char* what;
        f32 x, y;
        bool hit;
    };
    const Case plain[] = {
        {"an opaque pixel", 100.5f, 104.f, true},       {"alpha 20 is not enough", 102.5f, 104.f, false},
        {"alpha 21 is", 103.5f, 104.f, true},           {"right of the frame", 108.5f, 104.f, false},
        {"left of the frame", 99.5f, 104.f, false},     {"below the frame", 101.f, 108.5f, false},
    };
    for (const Case& c : plain)
        EXPECT_EQ(sprite->hitTest(core::vector2df(c.x, c.y)), c.hit) << c.what;

    // No render follows, so the hit test has to read the flag at the time of the call. The point
    // is mirrored within the width of 8: 8 - 2.5 = 5.5 reads column 5, and 8 - 5.5 = 2.5 reads
    // column 2.
    sprite->setFlipX(true);
    EXPECT_TRUE(sprite->hitTest(core::vector2df(102.5f, 104.f))) << "flipped: the point reads column 5";
    EXPECT_FALSE(sprite->hitTest(core::vector2df(105.5f, 104.f))) << "flipped: the point reads column 2";
    sprite->setFlipX(false);

    sprite->setBounds(point3(16.f, 8.f, 0.f));
    // Over 16 units each texel is two units wide, so an offset of 5 reads 2.5, column 2, and an
    // offset of 7 reads 3.5, column 3. The new size counts without a render here too.
    sprite->setImageStretchX(SpriteNode::EIS_STRETCH);
    EXPECT_FALSE(sprite->hitTest(core::vector2df(105.f, 104.f))) << "stretched twice as wide: column 2";
    EXPECT_TRUE(sprite->hitTest(core::vector2df(107.f, 104.f))) << "stretched twice as wide: column 3";
    // A width of zero would be a divisor when the point is mapped back to a column, so this case
    // has to end as a miss.
    sprite->setBounds(point3(0.f, 8.f, 0.f));
    EXPECT_FALSE(sprite->hitTest(core::vector2df(100.f, 104.f))) << "stretched over no width: nothing to hit";
    sprite->setImageStretchX(SpriteNode::EIS_NATURAL);

    // The pixel at this point is opaque, so the result depends on the tint alone. The limit is the
    // same as for pixels: 20 misses and 21 hits.
    sprite->setTintColor(video::SColor(0x14FFFFFF));
    EXPECT_FALSE(sprite->hitTest(core::vector2df(100.5f, 104.f))) << "a tint of alpha 20 cannot be hit";
    RenderList items;
    sprite->render(items);
    EXPECT_EQ(items.size(), 1u) << "though it is drawn";
    sprite->setTintColor(video::SColor(0x15FFFFFF));
    EXPECT_TRUE(sprite->hitTest(core::vector2df(100.5f, 104.f)));
    sprite->setCanBeHit(false);
    EXPECT_FALSE(sprite->hitTest(core::vector2df(100.5f, 104.f)));
    sprite->setCanBeHit(true);
    sprite->setScale(point3(0.f, 1.f, 1.f));
    // A new scale reaches the absolute transform in a render pass, hence the passes around this
    // check. With a scale of zero the transform has no inverse to take the point back through.
    renderOnce(sprite.get());
    EXPECT_FALSE(sprite->hitTest(core::vector2df(100.f, 104.f))) << "scaled to nothing: nothing to hit";
    sprite->setScale(point3(1.f, 1.f, 1.f));
    renderOnce(sprite.get());

    EXPECT_EQ(item->getTexture()->getImage(), nullptr) << "the item keeps the mask, not the decoded image";

    // Turned and scaled: each pixel's centre, taken through the node's
    // transform, still reads that pixel.
    sprite->setRotation(point3(0.f, 0.f, 30.f));
    sprite->setScale(point3(2.f, 3.f, 1.f));
    renderOnce(sprite.get());
    const struct {
        u32 column;
        bool hit;
    } columns[] = {{0, true}, {2, false}, {3, true}, {7, true}};
    for (const auto& c : columns) {
        // The centre of a pixel in row 4, in the sprite's own coordinates. The transform takes it
        // to the place on the stage, and the hit test has to undo position, turn and both scales
        // to arrive at the same column.
        core::vector3df at(f32(c.column) + 0.5f, 4.5f, 0.f);
        sprite->getAbsoluteTransform().transformVect(at);
        EXPECT_EQ(sprite->hitTest(core::vector2df(at.X, at.Y)), c.hit) << "turned and scaled: column " << c.column;
    }
    sprite->setRotation(point3(0.f, 0.f, 0.f));
    sprite->setScale(point3(1.f, 1.f, 1.f));
    renderOnce(sprite.get());

    // A texture that kept no image gives its item no mask.
    RefPtr<MemoryTexture> bare(new MemoryTexture(picture.get()));
    // Released before the item is built, so the item finds no image from which to make a mask.
    bare->releaseImage();
    RefPtr<CImageTexture> unmasked(new CImageTexture(ContentId(), bare.get(), L"picture", false));
    ASSERT_EQ(unmasked->getHitMask(), nullptr);
    RefPtr<CAtlasTexture> unmaskedFrame = makeFrame(unmasked.get(), core::rectf(0.5f, 0.f, 1.f, 1.f));
    sprite->setAtlasTexture(unmaskedFrame.get());
    renderOnce(sprite.get());
    // The same point missed while there was a mask, since column 2 has alpha 20; now just the
    // frame's outline decides, and a point beside it still misses.
    EXPECT_TRUE(sprite->hitTest(core::vector2df(102.5f, 104.f))) << "without a mask the whole frame hits";
    EXPECT_FALSE(sprite->hitTest(core::vector2df(108.5f, 104.f)));
}

TEST(SpriteNode, PropertiesClampBlendAndWrapAndSaveOnlyWhatDiffers)
{
    RefPtr<SpriteNode> sprite = makeSprite();
    RefPtr<Properties> saved(new Properties());
    sprite->saveProperties(saved.get());
    EXPECT_EQ(saved->getCount(), 0u) << "a default sprite saves nothing";

    const PropertyTable& table = sprite->getPropertyTable();
    struct Case {
        const char* property;
        RefPtr<CPropertyData> value;
        // The state expected after the row. One sprite runs through all rows, so a column also
        // shows what earlier rows left: the wrap is still the default while the first two rows set
        // the blend type.
        s32 blend, wrap;
    };
    RefPtr<CPropertyData> seven, one, nine, two, half;
    CPropertyDataInt::create(seven, 7);
    CPropertyDataInt::create(one, 1);
    CPropertyDataInt::create(nine, 9);
    CPropertyDataInt::create(two, 2);
    CPropertyDataFloat::create(half, 0.5f);
    const Case cases[] = {
        {"BlendType", one, 1, ETC_CLAMP},       {"BlendType", seven, 0, ETC_CLAMP},
        {"WrapType", two, 0, ETC_CLAMP_TO_EDGE}, {"WrapType", nine, 0, ETC_CLAMP_TO_EDGE},
        {"WrapType", half, 0, ETC_REPEAT},
    };
    for (const Case& c : cases) {
        // Goes through the property table with boxed values, so that values out of range and of
        // the wrong kind can be given, which the typed setters do not all allow.
        table.setAt(sprite.get(), table.find(c.property), c.value);
        EXPECT_EQ(sprite->getBlendType(), c.blend) << c.property << " " << c.value->toString().c_str();
        EXPECT_EQ(sprite->getWrapType(), c.wrap) << c.property << " " << c.value->toString().c_str();
        EXPECT_EQ(sprite->getMaterial().materialType, c.blend == 1 ? u32(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD)
                                                                   : u32(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA));
    }
    sprite->setBlendType(-1);
    EXPECT_EQ(sprite->getBlendType(), 0) << "values above 1 as unsigned, negative ones too, become 0";

    RefPtr<CAtlasTexture> frame = makeSolidFrame(4, 4);
    sprite->setAtlasTexture(frame.get());
    sprite->setImageStretchX(SpriteNode::EIS_CROP);
    sprite->setImageStretchY(SpriteNode::EIS_STRETCH);
    sprite->setImagePivotPoint(core::vector2df(0.f, 2.f));
    sprite->setWrapType(ETC_MIRROR);
    sprite->setFlipY(true);
    sprite->setBlendType(1);
    // The same store is used again, so the entries of earlier saves must not mix with the names
    // collected below.
    saved->clear();
    sprite->saveProperties(saved.get());
    std::vector<std::string> names;
    for (u32 i = 0; i < saved->getCount(); ++i)
        names.push_back(saved->getNameAt(s32(i)).c_str());
    // The names come in an order of their own, not that of the calls: the frame was set first and
    // is written last. FlipX was not touched and is missing.
    EXPECT_EQ(names, (std::vector<std::string>{"ImageStretchX", "ImageStretchY", "ImagePivotPoint", "WrapType",
                                               "FlipY", "BlendType", "AtlasTexture"}));
    // A borrowed pointer into the store, valid until the store is cleared below.
    const CPropertyDataAtlasTexture* written = propertyDataAs<CPropertyDataAtlasTexture>(saved->get("AtlasTexture"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->getTexture(), frame.get());

    RefPtr<CPropertyData> got;
    table[u32(table.find("AtlasTexture"))].getter(got, sprite.get());
    const CPropertyDataAtlasTexture* gotFrame = propertyDataAs<CPropertyDataAtlasTexture>(got);
    ASSERT_TRUE(gotFrame) << "the getter answers an atlas-texture value";
    EXPECT_EQ(gotFrame->getTexture(), frame.get());
    // A number where a frame is expected sets the frame to null and does not leave the old one in
    // place.
    table.setAt(sprite.get(), table.find("AtlasTexture"), half);
    EXPECT_EQ(sprite->getAtlasTexture(), nullptr) << "a value of another kind holds no frame";
    // The store and the fetched value each still hold the frame. Both have to be dropped before
    // the count can show that the test's own reference is the one left.
    saved->clear();
    got.reset();
    EXPECT_EQ(frame->getReferenceCount(), 1) << "the frame was let go";
}

TEST(SpriteNode, ASceneFileNamesItsFrameAndLoadsBackTheSameSprite)
{
    DrawingContent content;
    // Borrowed pointers; content owns the file system and the manager and must outlive their use.
    MemoryFileSystem* files = content.files.get();
    CContentManager* manager = content.manager.get();
    files->addFile("scenes/images/ball.png", pngBytes(20, 10));
    // Some values are odd on purpose: the wrap type is a float and the blend type is out of range,
    // and the file must load all the same. The image path is relative to the scenes folder.
    files->addFile("scenes/sprite.vscn",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"SpriteNode\"><Properties>"
                   "<string Name=\"Name\" Value=\"Ball\" />"
                   "<vector3d Name=\"Bounds\" Value=\"50;10;0\" />"
                   "<int Name=\"ImageStretchX\" Value=\"1\" />"
                   "<vector2d Name=\"ImagePivotPoint\" Value=\"10;5\" />"
                   "<float Name=\"WrapType\" Value=\"3\" />"
                   "<bool Name=\"FlipX\" Value=\"true\" />"
                   "<int Name=\"BlendType\" Value=\"9\" />"
                   "<atlasTexture Name=\"AtlasTexture\" Value=\"images/ball.png\" />"
                   "</Properties></SceneNode></SceneNode>\n");
    {
        // The first tree and its copy live in this block alone, so they are released before the
        // saved file is loaded.
        RefPtr<BaseNode> root(manager->getSceneNode(L"scenes/sprite.vscn"));
        ASSERT_TRUE(root);
        SpriteNode* sprite = nodeCast<SpriteNode>(root->findChild(NameId("Ball")));
        ASSERT_TRUE(sprite) << "the factory makes sprites by class name";
        ASSERT_TRUE(sprite->getAtlasTexture()) << "the frame is found relative to the scene file";
        EXPECT_EQ(sprite->getAtlasTexture()->getContentId().getName(), core::stringw(L"scenes/images/ball.png"));
        EXPECT_EQ(sprite->getImageStretchX(), SpriteNode::EIS_STRETCH);
        EXPECT_EQ(sprite->getImagePivotPoint(), core::vector2df(10.f, 5.f));
        EXPECT_EQ(sprite->getWrapType(), ETC_REPEAT) << "a wrap that is no integer is 0";
        EXPECT_TRUE(sprite->isFlipX());
        EXPECT_EQ(sprite->getBlendType(), 0);
        renderOnce(root.get());
        // The pivot of (10, 5) moves the left and top edges to -10 and -5, and the natural height
        // of 10 ends at 5. The 20 texel wide picture repeats 50 / 20 = 2.5 times, and the flip
        // makes u run from 2.5 down to 0.
        EXPECT_TRUE(sameShape(shapeOf(*sprite), {-10.f, -5.f, 50.f, 5.f, 2.5f, 0.f, 0.f, 1.f}))
            << "stretched over 50 units with the texture repeating, mirrored";

        // The copy has no parent, yet its quad can equal the original's because the root above the
        // original has no placement of its own.
        RefPtr<SpriteNode> copy(static_cast<SpriteNode*>(sprite->clone(nullptr, nullptr)));
        renderOnce(copy.get());
        EXPECT_EQ(copy->getAtlasTexture(), sprite->getAtlasTexture()) << "a clone shares the frame";
        EXPECT_TRUE(sameShape(shapeOf(*copy), shapeOf(*sprite)));
        EXPECT_EQ(copy->getMaterial(), sprite->getMaterial());

        ASSERT_TRUE(manager->saveContent(ECT_SCENE_NODE, root.get(), L"scenes/saved.vscn", nullptr));
    }
    const std::string saved = asciiOf(files->files["scenes/saved.vscn"]);
    EXPECT_NE(saved.find("<atlasTexture Name=\"AtlasTexture\" Value=\"images/ball.png\""), std::string::npos)
        << "the frame is written relative to the file: " << saved;
    // The float from the first file comes back as an integer of 0. It is written because it
    // differs from the default clamp, while the blend type, reset to its default 0, is left out.
    EXPECT_NE(saved.find("<int Name=\"WrapType\" Value=\"0\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("BlendType"), std::string::npos) << saved;

    RefPtr<BaseNode> again(manager->getSceneNode(L"scenes/saved.vscn"));
    ASSERT_TRUE(again);
    SpriteNode* reloaded = nodeCast<SpriteNode>(again->findChild(NameId("Ball")));
    ASSERT_TRUE(reloaded);
    renderOnce(again.get());
    // The same numbers as before the save show that bounds, pivot, stretch, wrap, flip and frame
    // all came through the file.
    EXPECT_TRUE(sameShape(shapeOf(*reloaded), {-10.f, -5.f, 50.f, 5.f, 2.5f, 0.f, 0.f, 1.f}));
}
