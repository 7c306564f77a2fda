// Drawing nodes for real: scenes of sprites drawn by the OpenGL driver
// through a render pass, their pixels checked where they say something
// and the whole picture compared with a committed reference.

#include "engine/scene/SpriteNode.h"
#include "engine/video/ITexture.h"

#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"
#include "engine/scene/SceneTestSupport.h"
#include "tests/engine/video/OpenGLDriverFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

const u32 Red = 0xFFE02020;
const u32 Green = 0xFF20C040;
const u32 Blue = 0xFF2040E0;
const u32 Yellow = 0xFFF0E020;
const u32 Background = 0xFF203040;

class NodesOnOpenGLTest : public OpenGLDriverFixture {
protected:
    static constexpr u32 Width = 128;
    static constexpr u32 Height = 96;

    NodesOnOpenGLTest()
    {
        contextWidth = Width;
        contextHeight = Height;
    }

    void SetUp() override
    {
        installImageFactory();
        OpenGLDriverFixture::SetUp();
        if (driver)
            driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
    }

    void TearDown() override
    {
        if (driver) {
            driver->setMaterial(SMaterial());
            driver->setActiveTexture(0, nullptr);
        }
        textures.clear();
        OpenGLDriverFixture::TearDown();
    }

    // A texture item of the picture on the driver; kept until the test ends.
    CImageTexture* upload(CImage* picture)
    {
        RefPtr<ITexture> texture(driver->addTexture(picture));
        textures.push_back(RefPtr<CImageTexture>(new CImageTexture(ContentId(), texture.get(), L"picture", true)));
        return textures.back().get();
    }

    SpriteNode* addSprite(BaseNode* parent, CAtlasTexture* frame, f32 x, f32 y, f32 z = 0.f)
    {
        SpriteNode* sprite = new SpriteNode(noContent(), parent, nullptr);
        sprite->drop();
        sprite->setAtlasTexture(frame);
        sprite->setPosition(point3(x, y, z));
        return sprite;
    }

    std::vector<RefPtr<CImageTexture>> textures;
};

// 16 x 16 in four quadrants: red, green above; blue, yellow below; the
// yellow one half transparent.
RefPtr<CImage> quadrants()
{
    return makePicture(16, 16, [](u32 x, u32 y) {
        if (y < 8)
            return x < 8 ? Red : Green;
        return x < 8 ? Blue : (Yellow & 0x00FFFFFFu) | 0x80000000u;
    });
}

} // namespace

TEST_F(NodesOnOpenGLTest, SpritesDrawFlippedTiledCroppedTintedClippedAndInDepthOrder)
{
    RefPtr<CImage> picture = quadrants();
    RefPtr<CAtlasTexture> frame = makeFrame(upload(picture.get()), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<CImage> stripes = makePicture(8, 8, [](u32 x, u32) { return x < 4 ? Red : Blue; });
    RefPtr<CAtlasTexture> stripe = makeFrame(upload(stripes.get()), core::rectf(0.f, 0.f, 1.f, 1.f));
    RefPtr<CImage> white = makePicture(8, 8, [](u32, u32) { return 0xFFFFFFFFu; });
    RefPtr<CAtlasTexture> blank = makeFrame(upload(white.get()), core::rectf(0.f, 0.f, 1.f, 1.f));

    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    addSprite(root.get(), frame.get(), 4.f, 4.f);
    addSprite(root.get(), frame.get(), 24.f, 4.f)->setFlipX(true);
    addSprite(root.get(), frame.get(), 44.f, 4.f)->setFlipY(true);
    SpriteNode* turned = addSprite(root.get(), frame.get(), 72.f, 12.f);
    turned->setImagePivotPoint(core::vector2df(8.f, 8.f));
    turned->setRotation(point3(0.f, 0.f, 90.f));
    SpriteNode* large = addSprite(root.get(), frame.get(), 88.f, 4.f);
    large->setScale(point3(2.f, 2.f, 1.f));

    SpriteNode* tiled = addSprite(root.get(), stripe.get(), 4.f, 28.f);
    tiled->setWrapType(ETC_REPEAT);
    tiled->setBounds(point3(40.f, 8.f, 0.f));
    tiled->setImageStretchX(SpriteNode::EIS_STRETCH);
    SpriteNode* tinted = addSprite(root.get(), blank.get(), 4.f, 40.f);
    tinted->setTintColor(video::SColor(0x80FF0000));
    SpriteNode* added = addSprite(root.get(), blank.get(), 16.f, 40.f);
    added->setTintColor(video::SColor(0xFF404040));
    added->setBlendType(1);
    SpriteNode* dark = addSprite(root.get(), stripe.get(), 28.f, 40.f);
    dark->setTintColor(video::SColor(0xFF404040));

    SpriteNode* cropped = addSprite(root.get(), frame.get(), 4.f, 56.f);
    cropped->setImagePivotPoint(core::vector2df(8.f, 0.f));
    cropped->setImageStretchX(SpriteNode::EIS_CROP);
    BaseNode* group = new BaseNode(noContent(), root.get(), nullptr);
    group->drop();
    group->setPosition(point3(24.f, 56.f, 0.f));
    group->setBounds(point3(12.f, 12.f, 0.f));
    group->setChildrenClipped(true);
    addSprite(group, frame.get(), -2.f, -2.f);
    // Children order puts the stripes first; the lower depth draws first,
    // so they end up on top.
    addSprite(root.get(), stripe.get(), 48.f, 56.f, 5.f)->setTintColor(video::SColor(0xFFFFFFFF));
    SpriteNode* under = addSprite(root.get(), blank.get(), 52.f, 60.f, -5.f);
    under->setTintColor(video::SColor(Green));

    beginFrame(video::SColor(Background));
    runRenderPass(root.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);

    struct Probe {
        const char* what;
        u32 x, y;
        u32 colour;
    };
    const Probe probes[] = {
        {"plain: red at the top left", 6, 6, Red},
        {"plain: green at the top right", 17, 6, Green},
        {"plain: blue at the bottom left", 6, 17, Blue},
        {"flipped left-right: green at the top left", 26, 6, Green},
        {"flipped top-bottom: blue at the top left", 46, 6, Blue},
        {"turned a quarter clockwise: blue at the top left", 66, 6, Blue},
        {"turned a quarter clockwise: red at the top right", 77, 6, Red},
        {"scaled twice: green in its right half", 109, 6, Green},
        {"tiled: the first red stripe", 5, 30, Red},
        {"tiled: the fifth blue stripe", 42, 30, Blue},
        {"cropped: its left half gone, green at its first column", 5, 58, Green},
        {"cropped: nothing right of its right half", 13, 58, Background},
        {"clipped: nothing left of the group", 23, 58, Background},
        {"clipped: the group's box shows red", 25, 58, Red},
        {"clipped: nothing right of the group", 37, 58, Background},
        {"depth: the higher depth on top", 53, 61, Blue},
        {"depth: the lower one below it, where it shows", 57, 66, Green},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(coloursNear(shot->getPixel(p.x, p.y), video::SColor(p.colour), 8)) << p.what;
    // The blends, worked out from the background (0x20, 0x30, 0x40).
    EXPECT_TRUE(coloursNear(shot->getPixel(6, 42), video::SColor(0xFF8F1820), 3)) << "red at half alpha";
    EXPECT_TRUE(coloursNear(shot->getPixel(18, 42), video::SColor(0xFFFFFFFF), 3))
        << "added: white plus the dark tint";
    EXPECT_TRUE(coloursNear(shot->getPixel(29, 42), video::SColor(0xFF380808), 3)) << "red times the dark tint";
    EXPECT_TRUE(coloursNear(shot->getPixel(19, 19), video::SColor(0xFF888830), 3)) << "yellow at half alpha";

    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "sprites_opengl"));
}
