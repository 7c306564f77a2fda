#include "engine/device/VideoModeList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

TEST(VideoModeList, KeepsModesSortedWithoutDuplicates)
{
    VideoModeList* list = new VideoModeList();
    const s32 added[][3] = {{1024, 768, 32}, {800, 600, 16}, {1024, 768, 16}, {800, 600, 16},
                            {1024, 600, 32}, {640, 480, 32}, {1024, 768, 32}};
    for (const auto& mode : added)
        list->addMode(core::dimension2d<s32>(mode[0], mode[1]), mode[2]);

    const std::vector<std::vector<s32>> expected = {
        {640, 480, 32}, {800, 600, 16}, {1024, 600, 32}, {1024, 768, 16}, {1024, 768, 32}};
    std::vector<std::vector<s32>> actual;
    for (u32 i = 0; i < list->getModeCount(); ++i) {
        const VideoMode mode = list->getMode(i);
        actual.push_back({mode.width, mode.height, mode.depth});
    }
    EXPECT_EQ(actual, expected) << "ascending by width, height, depth, each mode once";

    const VideoMode outside = list->getMode(list->getModeCount());
    EXPECT_TRUE(outside == VideoMode()) << "an index past the end gives an empty mode";
    list->drop();
}
