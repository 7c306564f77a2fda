// Hit masks: which pixels of a picture can be hit, for each pixel format,
// and the image texture items that keep a mask in place of the picture.

#include "engine/resources/HitMask.h"

#include "engine/resources/ImageTexture.h"

#include "engine/resources/ImageTestSupport.h"
#include "support/MemoryTexture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

TEST(HitMask, SetsThePixelsWhoseAlphaIsAboveTheThresholdInEveryFormat)
{
    // 11 pixels wide, so that a row ends inside a byte of the mask.
    RefPtr<CImage> argb(new CImage(noId(), ECF_A8R8G8B8, core::dimension2d<u32>(11, 2)));
    argb->fill(video::SColor(0xFFFFFFFF));
    argb->setPixel(2, 0, video::SColor(0x14FFFFFF));
    argb->setPixel(3, 0, video::SColor(0x15FFFFFF));
    argb->setPixel(10, 1, video::SColor(0x00000000));
    RefPtr<CImage> oneBit(new CImage(noId(), ECF_A1R5G5B5, core::dimension2d<u32>(3, 1)));
    oneBit->fill(video::SColor(0xFFFFFFFF));
    oneBit->setPixel(1, 0, video::SColor(0x00FFFFFF));
    RefPtr<CImage> rgb = makeFilled(ECF_R8G8B8, 4, 4, 0);

    struct Case {
        const char* what;
        const CImage* image;
        u32 x, y;
        bool set;
    };
    const Case cases[] = {
        {"opaque", argb.get(), 0, 0, true},
        {"alpha 20 is not enough", argb.get(), 2, 0, false},
        {"alpha 21 is", argb.get(), 3, 0, true},
        {"the last pixel of a row", argb.get(), 10, 0, true},
        {"transparent at the end of the last row", argb.get(), 10, 1, false},
        {"right of the picture", argb.get(), 11, 0, false},
        {"below the picture", argb.get(), 0, 2, false},
        {"A1R5G5B5 opaque", oneBit.get(), 0, 0, true},
        {"A1R5G5B5 transparent", oneBit.get(), 1, 0, false},
        {"no alpha channel: opaque", rgb.get(), 3, 3, true},
        {"no alpha channel: still nothing outside", rgb.get(), 4, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitMask(*c.image).isSet(c.x, c.y), c.set) << c.what;

    EXPECT_EQ(HitMask(*argb).getByteSize(), 4u) << "two bytes a row of 11 pixels";
    EXPECT_EQ(HitMask(*rgb).getByteSize(), 0u) << "an opaque picture stores no bits";
}

TEST(CImageTexture, KeepsTheMaskOfTheKeptImageAndLetsTheTextureReleaseIt)
{
    RefPtr<CImage> picture(new CImage(noId(), ECF_A8R8G8B8, core::dimension2d<u32>(4, 4)));
    picture->fill(video::SColor(0x00000000));
    picture->setPixel(1, 1, video::SColor(0xFF000000));
    RefPtr<MemoryTexture> first(new MemoryTexture(picture.get()));
    RefPtr<CImageTexture> item(new CImageTexture(ContentId(), first.get(), L"picture", true));
    ASSERT_NE(item->getHitMask(), nullptr);
    EXPECT_TRUE(item->getHitMask()->isSet(1, 1));
    EXPECT_FALSE(item->getHitMask()->isSet(0, 0));
    EXPECT_EQ(first->getImage(), nullptr) << "the decoded picture is not kept beside its upload";

    // A driver made again makes the texture again from the file.
    picture->setPixel(0, 0, video::SColor(0xFF000000));
    RefPtr<MemoryTexture> second(new MemoryTexture(picture.get()));
    item->setTexture(second.get());
    EXPECT_TRUE(item->getHitMask()->isSet(0, 0)) << "the mask of the new texture's image";
    EXPECT_EQ(second->getImage(), nullptr);
    item->setTexture(nullptr);
    EXPECT_TRUE(item->getHitMask()->isSet(0, 0)) << "without a driver the mask stays";

    RefPtr<MemoryTexture> third(new MemoryTexture(picture.get()));
    RefPtr<CImageTexture> plain(new CImageTexture(ContentId(), nullptr, L"picture", false));
    plain->setTexture(third.get());
    EXPECT_EQ(plain->getHitMask(), nullptr) << "an item that keeps no image keeps no mask";
    EXPECT_EQ(third->getImage(), nullptr);
}
