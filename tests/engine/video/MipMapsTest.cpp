#include "engine/video/MipMaps.h"

#include "engine/video/ColorFormat.h"
#include "engine/video/VideoTypes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

TEST(MipMapsChain, HalvesEachLevelDownToOnePixelAveragingTheBlocks)
{
    // 5 x 3, one byte a channel: pixel (x, y) is (x + 10 y) * 4 in every channel.
    std::vector<u8> pixels(5 * 3 * 4);
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 5; ++x)
            for (u32 c = 0; c < 4; ++c)
                pixels[(y * 5 + x) * 4 + c] = u8((x + 10 * y) * 4 + c);
    const mipmaps::Chain chain(ECF_A8R8G8B8, core::dimension2d<u32>(5, 3), pixels.data(), 5 * 4);
    ASSERT_EQ(chain.getLevelCount(), 2u) << "2 x 1, then 1 x 1";
    const mipmaps::Level& one = chain.getLevel(0);
    EXPECT_EQ(one.width, 2u);
    EXPECT_EQ(one.height, 1u);
    // Block (2, 0)-(3, 1): (8 + 12 + 48 + 52) / 4 = 30; the fifth column is left out.
    EXPECT_EQ(one.pixels[4], 30) << "the average of the block at twice the coordinates";
    EXPECT_EQ(one.pixels[5], 31) << "channel by channel";
    const mipmaps::Level& last = chain.getLevel(1);
    EXPECT_EQ(last.width, 1u);
    EXPECT_EQ(last.height, 1u);
    // From 2 x 1 (22 and 30): the block repeats the only row, (22 + 30 + 22 + 30) / 4.
    EXPECT_EQ(one.pixels[0], 22);
    EXPECT_EQ(last.pixels[0], 26) << "a level one pixel high repeats its row";
    EXPECT_EQ(chain.getByteSize(), (2u + 1u) * 4u) << "all levels in one buffer";

    struct Case {
        s32 format;
        u32 bytes;
        bool filtered;
    };
    for (const Case& c : {Case{ECF_R8G8B8, 3, true}, Case{ECF_R5G6B5, 2, true}, Case{ECF_A1R5G5B5, 2, true},
                          Case{ECF_A4R4G4B4, 2, true}, Case{s32(ECF_R16F), 2, false}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        std::vector<u8> flat(8 * 8 * c.bytes, 0x5A);
        const mipmaps::Chain other(c.format, core::dimension2d<u32>(8, 8), flat.data(), 8 * c.bytes);
        EXPECT_EQ(mipmaps::Chain::canFilter(c.format), c.filtered);
        EXPECT_EQ(other.getLevelCount(), c.filtered ? 3u : 0u) << "4 x 4, 2 x 2, 1 x 1, or nothing";
        if (c.filtered && c.format != ECF_A1R5G5B5)
            EXPECT_EQ(other.getLevel(2).pixels[0], 0x5A) << "a flat picture stays flat";
    }
    const mipmaps::Chain single(ECF_A8R8G8B8, core::dimension2d<u32>(1, 1), pixels.data(), 4);
    EXPECT_EQ(single.getLevelCount(), 0u) << "a single pixel has no level below";
}
