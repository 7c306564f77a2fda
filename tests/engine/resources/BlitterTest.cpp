#include "engine/resources/Blitter.h"

#include "tests/engine/resources/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace engine;
using enginetest::Bytes;
using enginetest::le16;
using enginetest::le32;
using enginetest::makeFilled;
using enginetest::makeImage;
using enginetest::pixelBytes;

namespace {

using Rect = core::rect<s32>;
using Pos = core::vector2d<s32>;

// A 1 x 1 image holding one pixel's bytes.
RefPtr<CImage> onePixel(s32 format, const Bytes& pixel) { return makeImage(format, 1, 1, pixel); }

} // namespace

TEST(Blitter, CopiesBetweenTheFormatPairsOfItsTable)
{
    struct Case {
        const char* name;
        s32 targetFormat;
        s32 sourceFormat;
        Bytes source;
        Bytes expected;
    };
    const Case cases[] = {
        {"same format", ECF_R8G8B8, ECF_R8G8B8, {1, 2, 3}, {1, 2, 3}},
        {"same A4R4G4B4", ECF_A4R4G4B4, ECF_A4R4G4B4, le16(0x1234), le16(0x1234)},
        {"A8R8G8B8 into A1R5G5B5", ECF_A1R5G5B5, ECF_A8R8G8B8, le32(0xC89A5B37), le16(0xCD66)},
        {"R8G8B8 into A1R5G5B5", ECF_A1R5G5B5, ECF_R8G8B8, {0x9A, 0x5B, 0x37}, le16(0xCD66)},
        {"R5G6B5 into A1R5G5B5", ECF_A1R5G5B5, ECF_R5G6B5, le16(0x9AE6), le16(0xCD66)},
        {"R8G8B8 into R5G6B5", ECF_R5G6B5, ECF_R8G8B8, {0x9A, 0x5B, 0x37}, le16(0x9AC6)},
        {"A8R8G8B8 into A4R4G4B4", ECF_A4R4G4B4, ECF_A8R8G8B8, le32(0xC89A5B37), le16(0xC953)},
        {"A1R5G5B5 into A8R8G8B8", ECF_A8R8G8B8, ECF_A1R5G5B5, le16(0xCD66), le32(0xFF9C5A31)},
        {"A4R4G4B4 into A8R8G8B8", ECF_A8R8G8B8, ECF_A4R4G4B4, le16(0xC953), le32(0xC0905030)},
        {"R8G8B8 into A8R8G8B8", ECF_A8R8G8B8, ECF_R8G8B8, {0x9A, 0x5B, 0x37}, le32(0xFF9A5B37)},
        // Widened with the top bits repeated, unlike the row converter.
        {"A1R5G5B5 into R8G8B8", ECF_R8G8B8, ECF_A1R5G5B5, le16(0xCD66), {0x9C, 0x5A, 0x31}},
        {"A8R8G8B8 into R8G8B8", ECF_R8G8B8, ECF_A8R8G8B8, le32(0xC89A5B37), {0x9A, 0x5B, 0x37}},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> source = onePixel(c.sourceFormat, c.source);
        RefPtr<CImage> target = makeFilled(c.targetFormat, 1, 1, 0);
        EXPECT_EQ(blit(EBO_TEXTURE, target.get(), nullptr, nullptr, source.get(), nullptr, 0), 1)
            << c.name << " is drawn";
        EXPECT_EQ(pixelBytes(*target, 0, 0), c.expected) << c.name << " gives the exact pixel";
    }

    // Pairs without a blit function draw nothing.
    const s32 missing[][2] = {{ECF_R5G6B5, ECF_A8R8G8B8}, {ECF_R5G6B5, ECF_A1R5G5B5}, {ECF_A4R4G4B4, ECF_R8G8B8},
                              {ECF_R8G8B8, ECF_R5G6B5},   {ECF_A1R5G5B5, ECF_A4R4G4B4}};
    for (const auto& pair : missing) {
        RefPtr<CImage> source = makeFilled(pair[1], 1, 1, 0xFF);
        RefPtr<CImage> target = makeFilled(pair[0], 1, 1, 0x11);
        EXPECT_EQ(blit(EBO_TEXTURE, target.get(), nullptr, nullptr, source.get(), nullptr, 0), 0)
            << "no copy from " << pair[1] << " into " << pair[0];
        EXPECT_EQ(pixelBytes(*target, 0, 0), Bytes(target->getBytesPerPixel(), 0x11));
    }
}

TEST(Blitter, BlendsAndFillsPerPixel)
{
    struct Case {
        const char* name;
        s32 operation;
        s32 format;
        Bytes target;
        Bytes source; // empty: no source image
        u32 colour;
        Bytes expected;
    };
    const Case cases[] = {
        // Source alpha bit set: source colour, target alpha bit; clear: target colour, alpha bit 0.
        {"16-bit blend, opaque source", EBO_TEXTURE_ALPHA_BLEND, ECF_A1R5G5B5, le16(0x0421), le16(0xFC00), 0,
         le16(0x7C00)},
        {"16-bit blend, transparent source", EBO_TEXTURE_ALPHA_BLEND, ECF_A1R5G5B5, le16(0x8421), le16(0x03E0), 0,
         le16(0x0421)},
        {"32-bit blend, alpha 0 keeps the target", EBO_TEXTURE_ALPHA_BLEND, ECF_A8R8G8B8, le32(0xFF204060),
         le32(0x00FFFFFF), 0, le32(0xFF204060)},
        {"32-bit blend, alpha 255 takes the source", EBO_TEXTURE_ALPHA_BLEND, ECF_A8R8G8B8, le32(0xFF204060),
         le32(0xFFA0C0E0), 0, le32(0xFFA0C0E0)},
        {"32-bit blend, half over darker", EBO_TEXTURE_ALPHA_BLEND, ECF_A8R8G8B8, le32(0xFF204060),
         le32(0x80A0C0E0), 0, le32(0x006080A0)},
        {"32-bit blend, half over brighter", EBO_TEXTURE_ALPHA_BLEND, ECF_A8R8G8B8, le32(0xFFF0E0D0),
         le32(0x80102030), 0, le32(0x007F7F7F)},
        {"16-bit tinted blend", EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A1R5G5B5, le16(0x0000), le16(0xFFFF), 0xFF808080,
         le16(0x3DEF)},
        {"16-bit tinted blend, transparent tint", EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A1R5G5B5, le16(0x1234),
         le16(0xFFFF), 0x00808080, le16(0x1234)},
        {"32-bit tinted blend", EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A8R8G8B8, le32(0x00000000), le32(0xFF804020),
         0x80FF8000, le32(0x003F0F00)},
        {"32-bit tinted blend, transparent source", EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A8R8G8B8, le32(0x11223344),
         le32(0x00FFFFFF), 0xFFFFFFFF, le32(0x11223344)},
        {"16-bit fill", EBO_COLOR, ECF_A1R5G5B5, le16(0), {}, 0xC89A5B37, le16(0xCD66)},
        {"32-bit fill", EBO_COLOR, ECF_A8R8G8B8, le32(0), {}, 0xC89A5B37, le32(0xC89A5B37)},
        {"16-bit colour blend onto black", EBO_COLOR_ALPHA, ECF_A1R5G5B5, le16(0x8000), {}, 0x80FFFFFF, le16(0x3DEF)},
        {"16-bit colour blend onto white", EBO_COLOR_ALPHA, ECF_A1R5G5B5, le16(0x7FFF), {}, 0x80000000, le16(0x3DEF)},
        {"32-bit colour blend", EBO_COLOR_ALPHA, ECF_A8R8G8B8, le32(0xFF000000), {}, 0x80FFFFFF, le32(0x00808080)},
    };
    const Rect onePixelClip(0, 0, 1, 1);
    for (const Case& c : cases) {
        RefPtr<CImage> target = onePixel(c.format, c.target);
        RefPtr<CImage> source;
        if (!c.source.empty())
            source = onePixel(c.format, c.source);
        const Rect* sourceClip = source ? nullptr : &onePixelClip;
        EXPECT_EQ(blit(c.operation, target.get(), nullptr, nullptr, source.get(), sourceClip, c.colour), 1)
            << c.name << " is drawn";
        EXPECT_EQ(pixelBytes(*target, 0, 0), c.expected) << c.name << " gives the exact pixel";
    }
}

TEST(Blitter, DrawsNothingWithoutAFunctionOrAnImage)
{
    RefPtr<CImage> argb = makeFilled(ECF_A8R8G8B8, 2, 2, 0x11);
    RefPtr<CImage> rgb = makeFilled(ECF_R8G8B8, 2, 2, 0x11);
    const Rect clip(0, 0, 2, 2);
    EXPECT_EQ(blit(EBO_TEXTURE, nullptr, nullptr, nullptr, argb.get(), nullptr, 0), 0) << "no target, nothing drawn";
    EXPECT_EQ(blit(EBO_TEXTURE, nullptr, nullptr, nullptr, nullptr, &clip, 0), 0)
        << "neither image, nothing drawn";
    EXPECT_EQ(blit(EBO_TEXTURE, argb.get(), nullptr, nullptr, nullptr, &clip, 0), 0) << "a copy needs a source";
    EXPECT_EQ(blit(EBO_COLOR, argb.get(), nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF), 0)
        << "a fill without source clip or source has no size";
    EXPECT_EQ(blit(EBO_COLOR, rgb.get(), nullptr, nullptr, nullptr, &clip, 0xFFFFFFFF), 0)
        << "there is no R8G8B8 fill";
    EXPECT_EQ(blit(EBO_TEXTURE_ALPHA_BLEND, rgb.get(), nullptr, nullptr, rgb.get(), nullptr, 0), 0)
        << "there is no R8G8B8 blend";
    EXPECT_EQ(blit(0, argb.get(), nullptr, nullptr, argb.get(), nullptr, 0), 0) << "operation 0 does not exist";
    EXPECT_EQ(blit(6, argb.get(), nullptr, nullptr, argb.get(), nullptr, 0), 0) << "operation 6 does not exist";
    EXPECT_EQ(enginetest::bytesOf(*argb), Bytes(16, 0x11));
    EXPECT_EQ(enginetest::bytesOf(*rgb), Bytes(12, 0x11));
}

// Every clip and position, however far outside either image, draws exactly
// the part of the source that falls inside both images and both clips; the
// sanitizers watch that nothing outside either image is touched.
TEST(Blitter, ClampsClipsAndPositionsToBothImages)
{
    const s32 sourceW = 4, sourceH = 3, targetW = 5, targetH = 4;
    Bytes sourceBytes;
    for (s32 i = 0; i < sourceW * sourceH; ++i)
        for (u8 b : le32(0xFF000000u | u32(i + 1)))
            sourceBytes.push_back(b);
    RefPtr<CImage> source = makeImage(ECF_A8R8G8B8, u32(sourceW), u32(sourceH), sourceBytes);

    const s32 big = std::numeric_limits<s32>::max();
    const s32 small = std::numeric_limits<s32>::min();
    const Rect sourceClips[] = {Rect(0, 0, 4, 3),   Rect(1, 1, 3, 2),     Rect(-3, -2, 2, 2),
                                Rect(2, 1, 9, 8),   Rect(-9, -9, 20, 20), Rect(5, 0, 9, 3),
                                Rect(3, 2, 1, 1),   Rect(small, small, big, big)};
    const Rect targetClips[] = {Rect(0, 0, 5, 4),   Rect(1, 1, 4, 3),  Rect(-4, -4, 2, 3),
                                Rect(3, 2, 12, 12), Rect(6, 0, 9, 4),  Rect(small, small, big, big)};
    const Pos positions[] = {Pos(0, 0),  Pos(-2, -1), Pos(3, 2),    Pos(-4, 0),   Pos(5, 0),
                             Pos(0, 4),  Pos(4, 3),   Pos(small, 0), Pos(big, big), Pos(big - 1, small)};

    // The expected result, pixel by pixel: a target pixel shows the source
    // pixel that the position puts on it when that pixel lies in the source,
    // in the (cut) source clip and in the target clip.
    auto inside = [](s64 v, s64 lo, s64 hi) { return v >= lo && v < hi; };
    int drawnCases = 0;
    for (const Rect& sc : sourceClips) {
        for (const Rect& tc : targetClips) {
            for (const Pos& p : positions) {
                for (int useClips = 0; useClips < 4; ++useClips) {
                    const Rect* sourceClip = (useClips & 1) ? &sc : nullptr;
                    const Rect* targetClip = (useClips & 2) ? &tc : nullptr;
                    RefPtr<CImage> target = makeFilled(ECF_A8R8G8B8, u32(targetW), u32(targetH), 0);
                    const s32 result = blit(EBO_TEXTURE, target.get(), targetClip, &p, source.get(), sourceClip, 0);

                    const s64 sx0 = std::max<s64>(sourceClip ? sc.UpperLeftCorner.X : 0, 0);
                    const s64 sy0 = std::max<s64>(sourceClip ? sc.UpperLeftCorner.Y : 0, 0);
                    const s64 sx1 = std::min<s64>(sourceClip ? sc.LowerRightCorner.X : sourceW, sourceW);
                    const s64 sy1 = std::min<s64>(sourceClip ? sc.LowerRightCorner.Y : sourceH, sourceH);
                    bool anyDrawn = false;
                    for (s32 ty = 0; ty < targetH; ++ty) {
                        for (s32 tx = 0; tx < targetW; ++tx) {
                            const s64 x = s64(tx) - p.X + sx0;
                            const s64 y = s64(ty) - p.Y + sy0;
                            const bool inClip =
                                !targetClip || (inside(tx, tc.UpperLeftCorner.X, tc.LowerRightCorner.X) &&
                                                inside(ty, tc.UpperLeftCorner.Y, tc.LowerRightCorner.Y));
                            const bool shown = inClip && inside(x, sx0, sx1) && inside(y, sy0, sy1);
                            const u32 expected = shown ? (0xFF000000u | u32(y * sourceW + x + 1)) : 0u;
                            anyDrawn = anyDrawn || shown;
                            ASSERT_EQ(target->getPixel(u32(tx), u32(ty)).color, expected)
                                << "pixel (" << tx << ", " << ty << ") at position (" << p.X << ", " << p.Y
                                << ") with clips " << useClips << " shows the source only where both images meet";
                        }
                    }
                    ASSERT_EQ(result, anyDrawn ? 1 : 0) << "the result says whether anything was drawn";
                    drawnCases += result;
                }
            }
        }
    }
    EXPECT_GT(drawnCases, 50) << "the cases include plenty of partial draws";
}

TEST(Blitter, FillsOnlyTheClippedPartOfTheTarget)
{
    RefPtr<CImage> target = makeFilled(ECF_A1R5G5B5, 3, 3, 0);
    const Rect size(-5, -5, 2, 2);     // seven by seven
    const Rect targetClip(1, -9, 9, 2); // columns 1 and 2, rows 0 and 1
    const Pos at(0, 1);
    EXPECT_EQ(blit(EBO_COLOR, target.get(), &targetClip, &at, nullptr, &size, 0xFFFFFFFF), 1);
    const u16 white = 0xFFFF;
    const u16 expected[9] = {0, 0, 0, 0, white, white, 0, 0, 0};
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(pixelBytes(*target, i % 3, i / 3), le16(expected[i]))
            << "pixel " << i << " is filled only inside the clip and below the position";
}
