#include "engine/resources/ColorConverter.h"

#include "tests/engine/resources/ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::Bytes;
using enginetest::le16;
using enginetest::le32;

namespace {

// One test pixel in each format. The A8R8G8B8 pixel has channels whose low
// bits are dropped by the narrower formats; the 16-bit pixels carry the
// channel values 19, 11 (or 23 for 6-bit green) and 6.
const u32 argb = 0xC89A5B37;
const Bytes rgb = {0x9A, 0x5B, 0x37};
const u16 a1r5g5b5 = 0xCD66;
const u16 r5g6b5 = 0x9AE6;
const u16 a4r4g4b4 = 0xC953;

struct ConversionCase {
    const char* name;
    s32 from;
    Bytes source;
    s32 to;
    Bytes expected;
};

const ConversionCase conversionCases[] = {
    {"A8R8G8B8 to A1R5G5B5", ECF_A8R8G8B8, le32(argb), ECF_A1R5G5B5, le16(0xCD66)},
    {"A8R8G8B8 to A4R4G4B4", ECF_A8R8G8B8, le32(argb), ECF_A4R4G4B4, le16(0xC953)},
    {"A8R8G8B8 to R5G6B5", ECF_A8R8G8B8, le32(argb), ECF_R5G6B5, le16(0x9AC6)},
    {"A8R8G8B8 to R8G8B8", ECF_A8R8G8B8, le32(argb), ECF_R8G8B8, {0x9A, 0x5B, 0x37}},
    {"A8R8G8B8 transparent to A1R5G5B5", ECF_A8R8G8B8, le32(0x7FFFFFFF), ECF_A1R5G5B5, le16(0x7FFF)},
    {"A1R5G5B5 to A8R8G8B8", ECF_A1R5G5B5, le16(a1r5g5b5), ECF_A8R8G8B8, le32(0xFF9C5A31)},
    {"A1R5G5B5 transparent to A8R8G8B8", ECF_A1R5G5B5, le16(0x4D66), ECF_A8R8G8B8, le32(0x009C5A31)},
    {"A1R5G5B5 to R5G6B5", ECF_A1R5G5B5, le16(a1r5g5b5), ECF_R5G6B5, le16(0x9AC6)},
    {"A1R5G5B5 to R8G8B8", ECF_A1R5G5B5, le16(a1r5g5b5), ECF_R8G8B8, {0x98, 0x58, 0x30}},
    {"R5G6B5 to A1R5G5B5", ECF_R5G6B5, le16(r5g6b5), ECF_A1R5G5B5, le16(0xCD66)},
    {"R5G6B5 to R8G8B8", ECF_R5G6B5, le16(r5g6b5), ECF_R8G8B8, {0x98, 0x5C, 0x30}},
    {"R5G6B5 to A8R8G8B8", ECF_R5G6B5, le16(r5g6b5), ECF_A8R8G8B8, le32(0xFF985C30)},
    {"R8G8B8 to A1R5G5B5", ECF_R8G8B8, rgb, ECF_A1R5G5B5, le16(0xCD66)},
    {"R8G8B8 to R5G6B5", ECF_R8G8B8, rgb, ECF_R5G6B5, le16(0x9AC6)},
    {"R8G8B8 to A8R8G8B8", ECF_R8G8B8, rgb, ECF_A8R8G8B8, le32(0xFF9A5B37)},
    {"A1R5G5B5 copied", ECF_A1R5G5B5, le16(a1r5g5b5), ECF_A1R5G5B5, le16(a1r5g5b5)},
    {"A4R4G4B4 copied", ECF_A4R4G4B4, le16(a4r4g4b4), ECF_A4R4G4B4, le16(a4r4g4b4)},
    {"R5G6B5 copied", ECF_R5G6B5, le16(r5g6b5), ECF_R5G6B5, le16(r5g6b5)},
    {"R8G8B8 copied", ECF_R8G8B8, rgb, ECF_R8G8B8, rgb},
    {"A8R8G8B8 copied", ECF_A8R8G8B8, le32(argb), ECF_A8R8G8B8, le32(argb)},
};

} // namespace

TEST(ColorConverter, ConvertsOnePixelExactlyForEverySupportedPair)
{
    for (const ConversionCase& c : conversionCases) {
        Bytes out(c.expected.size(), 0xEE);
        out.push_back(0xEE); // guard byte
        ColorConverter::convertViaFormat(c.source.data(), c.from, 1, out.data(), c.to);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.expected) << c.name << " gives the exact pixel";
        EXPECT_EQ(out.back(), 0xEE) << c.name << " writes nothing past the pixel";
    }
}

TEST(ColorConverter, ConvertsWholeRowsPixelByPixel)
{
    // Three A8R8G8B8 pixels to R8G8B8: each pixel lands three bytes further.
    const Bytes in = {0x37, 0x5B, 0x9A, 0xC8, 0x03, 0x02, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes out(10, 0xEE);
    ColorConverter::convertViaFormat(in.data(), ECF_A8R8G8B8, 3, out.data(), ECF_R8G8B8);
    EXPECT_EQ(out, (Bytes{0x9A, 0x5B, 0x37, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xEE}))
        << "every pixel of the row is converted in order, and nothing follows the row";
}

TEST(ColorConverter, LeavesTheTargetUnchangedForUnsupportedPairsAndCounts)
{
    struct Case {
        s32 from;
        s32 to;
        s32 count;
    };
    const Case cases[] = {
        {ECF_A4R4G4B4, ECF_A1R5G5B5, 1}, {ECF_A4R4G4B4, ECF_R5G6B5, 1}, {ECF_A4R4G4B4, ECF_R8G8B8, 1},
        {ECF_A4R4G4B4, ECF_A8R8G8B8, 1}, {ECF_A1R5G5B5, ECF_A4R4G4B4, 1}, {ECF_R5G6B5, ECF_A4R4G4B4, 1},
        {ECF_R8G8B8, ECF_A4R4G4B4, 1},   {5, ECF_A8R8G8B8, 1},            {ECF_A8R8G8B8, -1, 1},
        {7, 7, 1},                       {ECF_A8R8G8B8, ECF_R8G8B8, 0},   {ECF_A8R8G8B8, ECF_R8G8B8, -4},
    };
    const Bytes in(8, 0x5A);
    for (const Case& c : cases) {
        Bytes out(8, 0xEE);
        ColorConverter::convertViaFormat(in.data(), c.from, c.count, out.data(), c.to);
        EXPECT_EQ(out, Bytes(8, 0xEE)) << "converting " << c.from << " to " << c.to << " with count " << c.count
                                       << " leaves the target as it was";
    }
}
