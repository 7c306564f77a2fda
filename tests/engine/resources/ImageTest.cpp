#include "engine/resources/Image.h"

#include "tests/engine/resources/ImageTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;
using enginetest::Bytes;
using enginetest::bytesOf;
using enginetest::le16;
using enginetest::le32;
using enginetest::makeFilled;
using enginetest::makeImage;
using enginetest::noId;
using enginetest::pixelBytes;

namespace {

using Size = core::dimension2d<u32>;

RefPtr<CImage> makeEmptyOf(s32 format, u32 width, u32 height)
{
    return RefPtr<CImage>(new CImage(noId(), format, Size(width, height)));
}

} // namespace

// ---------------------------------------------------------------------------
// construction

TEST(CImage, DescribesEachFormatsPixelLayout)
{
    struct Case {
        s32 format;
        u32 bits;
        u32 red, green, blue, alpha;
    };
    const Case cases[] = {
        {ECF_A1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {ECF_A4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {ECF_R5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0},
        {ECF_R8G8B8, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
        {ECF_A8R8G8B8, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> image = makeEmptyOf(c.format, 3, 5);
        EXPECT_EQ(image->getColorFormat(), c.format);
        EXPECT_EQ(image->getBitsPerPixel(), c.bits) << "format " << c.format << " has its bits per pixel";
        EXPECT_EQ(image->getBytesPerPixel(), c.bits / 8);
        EXPECT_EQ(image->getPitch(), 3 * c.bits / 8) << "rows are width x bytes per pixel, unpadded";
        EXPECT_EQ(image->getImageDataSizeInBytes(), 5 * 3 * c.bits / 8);
        EXPECT_NE(image->getData(), nullptr) << "the image owns rows for its pixels";
        EXPECT_EQ(image->getRedMask(), c.red);
        EXPECT_EQ(image->getGreenMask(), c.green);
        EXPECT_EQ(image->getBlueMask(), c.blue);
        EXPECT_EQ(image->getAlphaMask(), c.alpha) << "format " << c.format << " has its alpha mask";
    }
    ContentId id;
    id.nameId = 42;
    CImage named(id, ECF_A8R8G8B8, Size(1, 1));
    EXPECT_EQ(named.getContentType(), 0x67616D69u) << "images are content type imag";
    EXPECT_EQ(named.getContentId().nameId, 42) << "the image keeps its content id";
}

TEST(CImage, BorrowsOrCopiesGivenPixelData)
{
    u8* foreign = new u8[8]{1, 2, 3, 4, 5, 6, 7, 8};
    {
        CImage borrowed(noId(), ECF_A8R8G8B8, Size(2, 1), foreign, true, false);
        EXPECT_EQ(borrowed.getData(), foreign) << "foreign memory is used in place";
        EXPECT_FALSE(borrowed.getDeleteData());
    }
    {
        CImage copied(noId(), ECF_A8R8G8B8, Size(2, 1), foreign, false, false);
        EXPECT_NE(copied.getData(), foreign) << "without foreign memory the image copies the pixels";
        EXPECT_EQ(bytesOf(copied), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        // Its own copy is always freed, or the copy would leak.
        EXPECT_TRUE(copied.getDeleteData()) << "an image frees rows it allocated itself";
    }
    // The image given ownership frees the caller's rows (the leak checker sees it).
    CImage owning(noId(), ECF_A8R8G8B8, Size(2, 1), foreign, true, true);
    EXPECT_EQ(owning.getPixel(1, 0).color, 0x08070605u);
}

TEST(CImage, RefusesFormatsAndSizesItCannotHoldWithAnError)
{
    struct Case {
        s32 format;
        u32 width, height;
        const char* message;
    };
    const Case cases[] = {
        {9, 4, 4, "Image: unknown colour format 9"},
        {-1, 4, 4, "Image: unknown colour format -1"},
        {ECF_A8R8G8B8, 70000, 70000, "Image: 70000 x 70000 pixels exceed the size an image may have"},
        {ECF_R8G8B8, 0xFFFFFFFFu, 1, "pixels exceed the size an image may have"},
        {ECF_A1R5G5B5, 1, 0xFFFFFFFFu, "pixels exceed the size an image may have"},
    };
    for (const Case& c : cases) {
        enginetest::LogCapture log;
        RefPtr<CImage> image = makeEmptyOf(c.format, c.width, c.height);
        EXPECT_TRUE(log.contains(c.message)) << "the refusal is logged: " << c.message;
        EXPECT_EQ(image->getDimension(), Size(0, 0)) << "a refused image is empty";
        EXPECT_EQ(image->getImageDataSizeInBytes(), 0u);
        EXPECT_EQ(image->getPixel(0, 0).color, 0u);
        image->setPixel(0, 0, video::SColor(0xFFFFFFFF));
        image->fill(video::SColor(0xFFFFFFFF));
    }

    enginetest::LogCapture log;
    CImage nothing(noId(), ECF_A8R8G8B8, Size(2, 2), nullptr, true, true);
    EXPECT_TRUE(log.contains("Image: no pixel data given")) << "missing pixel data is logged";
    EXPECT_EQ(nothing.getDimension(), Size(0, 0)) << "an image without its pixel data is empty";
}

TEST(CImage, ZeroSizedImagesHoldNothingAndDoNothing)
{
    enginetest::LogCapture log;
    RefPtr<CImage> flat = makeEmptyOf(ECF_A8R8G8B8, 5, 0);
    RefPtr<CImage> none = makeEmptyOf(ECF_R5G6B5, 0, 0);
    EXPECT_EQ(flat->getImageDataSizeInBytes(), 0u);
    flat->fill(video::SColor(0xFFFFFFFF));
    EXPECT_EQ(flat->getPixel(0, 0).color, 0u);
    Bytes buffer(16, 0xEE);
    none->copyToScaling(buffer.data(), 2, 2, ECF_A8R8G8B8);
    none->copyToNoScaling(buffer.data(), 2, 2, ECF_A8R8G8B8);
    EXPECT_EQ(buffer, Bytes(16, 0xEE)) << "an empty image copies nothing";
    EXPECT_EQ(log.text(), "") << "an empty size is no fault";
}

TEST(CImage, ConvertingConstructorCopiesThroughTheBlitter)
{
    RefPtr<CImage> source = makeImage(ECF_A4R4G4B4, 2, 1, {0xFF, 0xFF, 0x53, 0xC9});
    source->setCarriedFlag(true);
    CImage converted(noId(), ECF_A8R8G8B8, source.get());
    EXPECT_EQ(converted.getDimension(), Size(2, 1));
    EXPECT_EQ(converted.getColorFormat(), ECF_A8R8G8B8);
    EXPECT_TRUE(converted.getCarriedFlag()) << "the carried flag comes along";
    EXPECT_EQ(converted.getPixel(0, 0).color, 0xF0F0F0F0u) << "A4R4G4B4 channels are shifted up by 4 bits";
    EXPECT_EQ(converted.getPixel(1, 0).color, 0xC0905030u);

    CImage fromNothing(noId(), ECF_R5G6B5, nullptr);
    EXPECT_EQ(fromNothing.getDimension(), Size(0, 0)) << "a null source gives an empty image";
    EXPECT_EQ(fromNothing.getData(), nullptr);

    // The blitter has no A8R8G8B8 to R5G6B5 copy: the rows are zeroed rather
    // than left as the allocator found them.
    RefPtr<CImage> argb = makeFilled(ECF_A8R8G8B8, 3, 2, 0xFF);
    CImage unsupported(noId(), ECF_R5G6B5, argb.get());
    EXPECT_EQ(bytesOf(unsupported), Bytes(12, 0)) << "a pair the blitter lacks gives black rows";
}

// ---------------------------------------------------------------------------
// pixel access and fill

TEST(CImage, GetPixelConvertsEachFormatToA8R8G8B8)
{
    struct Case {
        const char* name;
        s32 format;
        Bytes pixel;
        u32 expected;
    };
    const Case cases[] = {
        {"A1R5G5B5", ECF_A1R5G5B5, le16(0xCD66), 0xFF9C5A31},
        {"A4R4G4B4 white", ECF_A4R4G4B4, le16(0xFFFF), 0xF0F0F0F0},
        {"R5G6B5", ECF_R5G6B5, le16(0x9AE6), 0xFF985C30},
        {"R8G8B8", ECF_R8G8B8, {0x9A, 0x5B, 0x37}, 0xFF9A5B37},
        {"A8R8G8B8", ECF_A8R8G8B8, le32(0x12345678), 0x12345678},
    };
    for (const Case& c : cases) {
        Bytes twoRows(c.pixel.size() * 2, 0);
        std::memcpy(twoRows.data() + c.pixel.size(), c.pixel.data(), c.pixel.size());
        RefPtr<CImage> image = makeImage(c.format, 1, 2, twoRows);
        EXPECT_EQ(image->getPixel(0, 1).color, c.expected) << c.name << " reads as A8R8G8B8";
        EXPECT_EQ(image->getPixel(1, 1).color, 0u) << c.name << ": right of the image reads 0";
        EXPECT_EQ(image->getPixel(0, 2).color, 0u) << c.name << ": below the image reads 0";
    }
}

TEST(CImage, SetPixelStoresTheConvertedColourAndIgnoresOutsidePositions)
{
    struct Case {
        s32 format;
        Bytes expected;
    };
    const Case cases[] = {
        {ECF_A1R5G5B5, le16(0xCD66)}, {ECF_A4R4G4B4, le16(0xC953)},   {ECF_R5G6B5, le16(0x9AC6)},
        {ECF_R8G8B8, {0x9A, 0x5B, 0x37}}, {ECF_A8R8G8B8, le32(0xC89A5B37)},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> image = makeFilled(c.format, 2, 2, 0);
        image->setPixel(1, 0, video::SColor(0xC89A5B37));
        image->setPixel(2, 0, video::SColor(0xFFFFFFFF));
        image->setPixel(0, 2, video::SColor(0xFFFFFFFF));
        image->setPixel(0xFFFFFFFFu, 1, video::SColor(0xFFFFFFFF));
        EXPECT_EQ(pixelBytes(*image, 1, 0), c.expected) << "format " << c.format << " stores the converted colour";
        Bytes expectedAll(image->getImageDataSizeInBytes(), 0);
        std::memcpy(expectedAll.data() + c.expected.size(), c.expected.data(), c.expected.size());
        EXPECT_EQ(bytesOf(*image), expectedAll) << "format " << c.format << ": only the one pixel changed";
    }
}

TEST(CImage, FillWritesEveryPixelOfEachFormat)
{
    struct Case {
        s32 format;
        u32 width;
        Bytes pixel;
    };
    // Widths 3 and 1 give 16-bit buffers that end on half a 32-bit word.
    const Case cases[] = {
        {ECF_A1R5G5B5, 3, le16(0xCD66)}, {ECF_A4R4G4B4, 1, le16(0xC953)},
        {ECF_R5G6B5, 4, le16(0x9AC6)},   {ECF_A8R8G8B8, 3, le32(0xC89A5B37)},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> image = makeFilled(c.format, c.width, 1, 0xEE);
        image->fill(video::SColor(0xC89A5B37));
        for (u32 x = 0; x < c.width; ++x)
            EXPECT_EQ(pixelBytes(*image, x, 0), c.pixel) << "format " << c.format << " pixel " << x << " is filled";
    }
    RefPtr<CImage> rgb = makeFilled(ECF_R8G8B8, 2, 2, 0xEE);
    rgb->fill(video::SColor(0xFF000000));
    EXPECT_EQ(bytesOf(*rgb), Bytes(12, 0xEE)) << "fill leaves an R8G8B8 image unchanged";
}

// ---------------------------------------------------------------------------
// copies into raw buffers

TEST(CImage, CopyToNoScalingCopiesIntoBuffersAtLeastAsLarge)
{
    // 2 x 2 R5G6B5: pixels 1, 2 / 3, 4.
    RefPtr<CImage> image = makeImage(ECF_R5G6B5, 2, 2, {1, 0, 2, 0, 3, 0, 4, 0});

    Bytes same(8, 0xEE);
    image->copyToNoScaling(same.data(), 2, 2, ECF_R5G6B5);
    EXPECT_EQ(same, bytesOf(*image)) << "the same format and pitch copy as one block";

    Bytes wider(3 * 2 * 3, 0xEE);
    image->copyToNoScaling(wider.data(), 3, 3, ECF_R5G6B5, 6);
    EXPECT_EQ(wider, (Bytes{1, 0, 2, 0, 0xEE, 0xEE, 3, 0, 4, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}))
        << "a wider target gets each row at its own pitch and keeps the rest";

    Bytes converted(2 * 2 * 4, 0xEE);
    image->copyToNoScaling(converted.data(), 2, 2, ECF_A8R8G8B8);
    EXPECT_EQ(Bytes(converted.begin(), converted.begin() + 4), le32(0xFF000008)) << "other formats are converted";
    EXPECT_EQ(Bytes(converted.begin() + 12, converted.end()), le32(0xFF000020));

    struct Refused {
        u32 width, height;
        s32 format;
        u32 pitch;
    };
    const Refused refused[] = {
        {1, 2, ECF_R5G6B5, 0}, // one pixel narrower
        {2, 1, ECF_R5G6B5, 0}, // one row lower
        {0, 2, ECF_R5G6B5, 0},
        {2, 2, ECF_A4R4G4B4, 0}, // converter pair missing
    };
    for (const Refused& r : refused) {
        Bytes buffer(64, 0xEE);
        image->copyToNoScaling(buffer.data(), r.width, r.height, r.format, r.pitch);
        EXPECT_EQ(buffer, Bytes(64, 0xEE)) << r.width << " x " << r.height << " in format " << r.format
                                           << " is left untouched";
    }
    image->copyToNoScaling(nullptr, 2, 2, ECF_R5G6B5);
}

TEST(CImage, CopyToNoScalingOfA4R4G4B4DoesNotConvert)
{
    RefPtr<CImage> image = makeImage(ECF_A4R4G4B4, 1, 1, le16(0xFFFF));
    Bytes out(4, 0xEE);
    image->copyToNoScaling(out.data(), 1, 1, ECF_A8R8G8B8);
    EXPECT_EQ(out, Bytes(4, 0xEE)) << "the row converter has no A4R4G4B4 pair";
}

TEST(CImage, RawCopiesRefuseBadTargetsWithAnError)
{
    RefPtr<CImage> image = makeFilled(ECF_A8R8G8B8, 2, 2, 0x11);
    struct Case {
        bool scaling;
        s32 format;
        u32 pitch;
        const char* message;
    };
    const Case cases[] = {
        {false, ECF_A8R8G8B8, 4, "Image: copy with a target pitch of 4 bytes, too short for its rows"},
        {true, ECF_A8R8G8B8, 7, "Image: scaled copy with a target pitch of 7 bytes, too short for its rows"},
        {false, 12, 0, "Image: copy into unknown colour format 12"},
        {true, -3, 0, "Image: scaled copy into unknown colour format -3"},
    };
    for (const Case& c : cases) {
        enginetest::LogCapture log;
        Bytes out(64, 0xEE);
        if (c.scaling)
            image->copyToScaling(out.data(), 2, 2, c.format, c.pitch);
        else
            image->copyToNoScaling(out.data(), 2, 2, c.format, c.pitch);
        EXPECT_TRUE(log.contains(c.message)) << "the refusal is logged: " << c.message;
        EXPECT_EQ(out, Bytes(64, 0xEE)) << "a refused copy writes nothing";
    }
}

TEST(CImage, CopyToScalingSamplesTheNearestSourcePixel)
{
    // 3 x 1 A8R8G8B8 to 2 x 1: steps of 1.5 sample columns 0 and 1.
    RefPtr<CImage> row = makeImage(ECF_A8R8G8B8, 3, 1, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    Bytes narrow(8, 0xEE);
    row->copyToScaling(narrow.data(), 2, 1, ECF_A8R8G8B8);
    EXPECT_EQ(narrow, (Bytes{1, 0, 0, 0, 2, 0, 0, 0})) << "truncated steps of 1.5 give columns 0 and 1";

    // 2 x 2 to 4 x 3: each source pixel repeats; rows 0, 0.67, 1.33 -> 0, 0, 1.
    RefPtr<CImage> square = makeImage(ECF_A8R8G8B8, 2, 2, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    Bytes large(4 * 3 * 4, 0xEE);
    square->copyToScaling(large.data(), 4, 3, ECF_A8R8G8B8);
    const u8 expectedFirstBytes[12] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(large[i * 4], expectedFirstBytes[i]) << "target pixel " << i << " takes its nearest source pixel";

    // Scaling through a conversion: 2 x 2 A8R8G8B8 to 1 x 1 R8G8B8.
    Bytes small(3, 0xEE);
    square->copyToScaling(small.data(), 1, 1, ECF_R8G8B8);
    EXPECT_EQ(small, (Bytes{0, 0, 1})) << "the sampled pixel is converted to the target format";

    // Many target pixels: the running sums never step past the source's end.
    RefPtr<CImage> odd = makeFilled(ECF_R8G8B8, 7, 3, 0x42);
    Bytes big(997 * 13 * 3, 0);
    odd->copyToScaling(big.data(), 997, 13, ECF_R8G8B8);
    EXPECT_EQ(big, Bytes(big.size(), 0x42)) << "every target pixel is sampled from inside the source";
}

TEST(CImage, CopyToScalingAtTheSameSizeCopiesRowsAndClearsTheirPadding)
{
    RefPtr<CImage> image = makeImage(ECF_R8G8B8, 1, 2, {1, 2, 3, 4, 5, 6});
    Bytes padded(2 * 5, 0xEE);
    image->copyToScaling(padded.data(), 1, 2, ECF_R8G8B8, 5);
    EXPECT_EQ(padded, (Bytes{1, 2, 3, 0, 0, 4, 5, 6, 0, 0})) << "each row is copied and the rest of it set to 0";

    Bytes exact(6, 0xEE);
    image->copyToScaling(exact.data(), 1, 2, ECF_R8G8B8);
    EXPECT_EQ(exact, (Bytes{1, 2, 3, 4, 5, 6})) << "agreeing pitches copy in one block";
}

// ---------------------------------------------------------------------------
// copies into images

TEST(CImage, CopyToCutsTheCopyAtTheTargetsBounds)
{
    // 3 x 3 source with pixel values 1 to 9 into a 4 x 4 target of zeros.
    Bytes sourceBytes;
    for (u8 v = 1; v <= 9; ++v)
        for (u8 b : le32(0xFF000000u | v))
            sourceBytes.push_back(b);
    RefPtr<CImage> source = makeImage(ECF_A8R8G8B8, 3, 3, sourceBytes);

    struct Case {
        s32 x, y;
        // Expected low bytes of the target, row by row.
        u8 expected[16];
    };
    const Case cases[] = {
        {-2, -2, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-1, 0, {2, 3, 0, 0, 5, 6, 0, 0, 8, 9, 0, 0, 0, 0, 0, 0}},
        {2, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {1, 1, {0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9}},
        {4, 0, {0}},
        {0, -3, {0}},
        {-2147483647 - 1, 0, {0}},
        {2147483647, 2147483647, {0}},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> target = makeFilled(ECF_A8R8G8B8, 4, 4, 0);
        source->copyTo(target.get(), core::vector2d<s32>(c.x, c.y));
        for (u32 i = 0; i < 16; ++i)
            EXPECT_EQ(target->getPixel(i % 4, i / 4).getBlue(), c.expected[i])
                << "at (" << c.x << ", " << c.y << ") target pixel " << i << " holds only what falls inside";
    }

    // Converting on the way: A8R8G8B8 into R8G8B8.
    RefPtr<CImage> rgb = makeFilled(ECF_R8G8B8, 2, 1, 0);
    source->copyTo(rgb.get(), core::vector2d<s32>(1, -1));
    EXPECT_EQ(bytesOf(*rgb), (Bytes{0, 0, 0, 0, 0, 4})) << "the copy converts into the target's format";
    source->copyTo(nullptr);
}
