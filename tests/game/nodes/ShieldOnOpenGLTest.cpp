// The shield and a select grid drawn for real by the OpenGL driver at a
// fixed time of a test timer: the dome, the helicopter on its ellipse with
// its tilted ray, a star and a sparkle on their way, and a grid of cells
// over its fill; pixels checked where they say something and the whole
// picture compared with a committed reference.

#include "game/nodes/GSelectGridNode.h"
#include "game/nodes/GShieldEffects.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/ITexture.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"
#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"
#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game;
using namespace enginetest;

namespace {

const u32 Background = 0xFF304028;
const u32 White = 0xFFFFFFFF;

class ShieldOnOpenGLTest : public NodeDrawingOnOpenGLFixture {
protected:
    static constexpr u32 Width = 128;
    static constexpr u32 Height = 96;

    ShieldOnOpenGLTest() : NodeDrawingOnOpenGLFixture(Width, Height) {}

    // The sprite is used after drop(), so the parent passed to the constructor must hold it; the
    // returned pointer is borrowed and good only while the parent keeps the child. Callers give
    // the pivot in pixels of the frame, such as (6, 6) for the middle of a 12 x 12 picture.
    SpriteNode* addSprite(BaseNode* parent, const char* name, CAtlasTexture* frame, f32 x, f32 y, f32 pivotX,
                          f32 pivotY)
    {
        SpriteNode* sprite = new SpriteNode(noContent(), parent, nullptr);
        sprite->drop();
        sprite->setName(NameId(name));
        sprite->setAtlasTexture(frame);
        sprite->setPosition(point3(x, y));
        sprite->setImagePivotPoint(core::vector2df(pivotX, pivotY));
        return sprite;
    }

};

// Tests the middle of the pixel, hence the added half, and counts the rim as inside. For the 12 x
// 12 helicopter, pixel (0, 0) gives dx = dy = -5.5 / 6, whose squares sum to about 1.68, so the
// corner stays clear. The radii are divisors and must not be 0.
bool inEllipse(u32 x, u32 y, f32 cx, f32 cy, f32 rx, f32 ry)
{
    const f32 dx = (f32(x) + 0.5f - cx) / rx;
    const f32 dy = (f32(y) + 0.5f - cy) / ry;
    return dx * dx + dy * dy <= 1.f;
}

} // namespace

TEST_F(ShieldOnOpenGLTest, ShieldAndSelectGridAtAFixedTime)
{
    *EngineServices::getInstance()->getRandomGenerator() = RandomGenerator();
    // The centre lies on the bottom edge and the vertical radius is the full height of the
    // picture, so only the upper half of the ellipse fits, which makes the dome.
    CAtlasTexture* dome = frameOf(48, 32, [](u32 x, u32 y) {
        return inEllipse(x, y, 24.f, 32.f, 24.f, 32.f) ? 0x9060E0F0u : 0x00000000u;
    });
    CAtlasTexture* heli = frameOf(12, 12, [](u32 x, u32 y) {
        if (!inEllipse(x, y, 6.f, 6.f, 6.f, 6.f))
            return 0x00000000u;
        // The four right-hand columns get another colour, so a mirrored helicopter would show in
        // the picture.
        return x >= 8 ? 0xFFA0E0F0u : 0xFFE0503Cu;
    });
    // The shift by 26 takes 4 off the alpha in each row and leaves the colour bits alone: 192 in
    // row 0 falls to 192 - 76 = 116 in row 19.
    CAtlasTexture* beam = frameOf(4, 20, [](u32, u32 y) { return 0xC0FFE040u - (y << 26); });
    CAtlasTexture* starPicture = frameOf(5, 5, [](u32 x, u32 y) { return x == 2 || y == 2 ? 0xFFFFE45Au : 0u; });

    TestScene scene;
    RefPtr<BaseNode> root = RefPtr<BaseNode>::share(scene.scene.get());

    GGameShieldEffect* effect = new GGameShieldEffect(noContent(), nullptr, nullptr);
    effect->setPosition(point3(8.f, 20.f));
    effect->setEllipseSizeX(40.f);
    effect->setEllipseSizeY(12.f);
    effect->setAngularVelocity(150.f);
    addSprite(effect, "Shield", dome, 30.f, 50.f, 24.f, 32.f);
    BaseNode* holder = new BaseNode(noContent(), effect, nullptr);
    holder->drop();
    holder->setName(NameId("HelicopterHolder"));
    holder->setPosition(point3(10.f, 0.f, 1.f));
    BaseNode* heliNode = new BaseNode(noContent(), holder, nullptr);
    heliNode->drop();
    heliNode->setName(NameId("Heli"));
    // addSprite() takes only x and y, so the position is set again to give the ray its depth.
    addSprite(heliNode, "Ray", beam, 0.f, 4.f, 2.f, 0.f)->setPosition(point3(0.f, 4.f, -0.5f));
    addSprite(heliNode, "Heli", heli, 0.f, 0.f, 6.f, 6.f);
    // Runs once the named children are in place; the assert stops the test on a missing part
    // before getShield() serves as a parent below.
    effect->onLoaded();
    ASSERT_TRUE(effect->hasAllParts());

    GShieldStarNode* star = new GShieldStarNode(noContent(), effect->getShield(), nullptr);
    star->drop();
    // Both ends of each range are equal, so chance cannot spread the star: 40 a second for 0.3 s
    // is 12 px, which at 300 degrees means 6 to the right and about 10.4 up.
    star->setProperty("VelocityRange", RefPtr<CPropertyData>(new CPropertyDataVector2d(core::vector2df(40.f, 40.f))));
    star->setProperty("VelocityAngleRange",
                      RefPtr<CPropertyData>(new CPropertyDataVector2d(core::vector2df(300.f, 300.f))));
    star->setLifeTime(1500);
    addSprite(star, "Picture", starPicture, 0.f, 0.f, 2.f, 2.f);
    GShieldEffectNode* sparkle = new GShieldEffectNode(noContent(), effect->getShield(), nullptr);
    sparkle->drop();
    sparkle->setArea1Rect1Size(core::vector2df(60.f, 40.f));
    sparkle->setArea1Rect2Size(core::vector2df(50.f, 30.f));
    sparkle->setArea2RectSize(core::vector2df(10.f, 10.f));
    // Only 300 of these 600 ms have passed at the screenshot, so the wait and the disappearing
    // have not begun.
    sparkle->setMovingTime(600);
    sparkle->setDisappearWaitTime(300);
    sparkle->setDisappearTime(300);
    addSprite(sparkle, "Picture", starPicture, 0.f, 0.f, 2.f, 2.f);
    scene.add(effect);
    // Dropped only after the scene has taken the effect, which is still read through this pointer
    // at the end.
    effect->drop();

    GSelectGridNode* grid = new GSelectGridNode(noContent(), nullptr, nullptr);
    grid->setPosition(point3(72.f, 50.f, 2.f));
    grid->setBounds(point3(50.f, 40.f));
    grid->setCellSize(core::vector2df(10.f, 8.f));
    grid->setFillColor(video::SColor(0x6040C060));
    grid->setGridColor(video::SColor(White));
    scene.add(grid);
    grid->drop();

    // The first render starts everything; 300 ms later: the helicopter at
    // 45 degrees with its ray towards the dome, the star 12 px up and to
    // the right, the sparkle half way in.
    RenderList first;
    root->render(first);
    scene.advance(300, 30);
    beginFrame(video::SColor(Background));
    runRenderPass(root.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);

    EXPECT_NEAR(effect->getHeading(), 45.f, 0.01f);
    // Both edges count: 50 / 10 + 1 lines down and 40 / 8 + 1 across, with two vertices each.
    EXPECT_EQ(grid->getLineVertices().size(), 24u) << "six lines down and six across";
    // A line on a pixel boundary lights the column (or row) on either side.
    const auto lineAt = [&](u32 x0, u32 y0, u32 x1, u32 y1) {
        return coloursNear(shot->getPixel(x0, y0), video::SColor(White), 8) ||
               coloursNear(shot->getPixel(x1, y1), video::SColor(White), 8);
    };
    // The grid starts at x = 72, between columns 71 and 72. Row 70 lies 20 below its top, between
    // the lines at 16 and 24, so no horizontal line can light these pixels.
    EXPECT_TRUE(lineAt(71, 70, 72, 70)) << "the grid's line at x = 0";
    EXPECT_TRUE(lineAt(81, 70, 82, 70)) << "its line at x = 10";
    EXPECT_TRUE(lineAt(77, 57, 77, 58)) << "its line at y = 8";
    // The middle of the first cell, clear of the lines. The fill's alpha is 96 / 255, about 0.376,
    // so red is 64 x 0.376 + 48 x 0.624 = 54, or 0x36.
    EXPECT_TRUE(coloursNear(shot->getPixel(77, 54), video::SColor(0xFF36703D), 8)) << "the fill over the background";
    EXPECT_TRUE(coloursNear(shot->getPixel(4, 90), video::SColor(Background), 2)) << "nothing in the corner";
    // A channel may be off by 10, and up to 8 pixels may differ by more.
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "shield_opengl", 10, 8, "game/nodes"));
}
