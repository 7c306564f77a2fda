#include "engine/scene/RenderListSorter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace engine;

namespace {

BaseNode* fakeNode(std::uintptr_t n)
{
    return reinterpret_cast<BaseNode*>(n * 16);
}

CImageTexture* fakeTexture(std::uintptr_t n)
{
    return reinterpret_cast<CImageTexture*>(n * 32);
}

// Items whose nodes count from firstNode; texture i % 3, the given depths.
RenderList makeList(const std::vector<f32>& depths, std::uintptr_t firstNode)
{
    RenderList list;
    for (u32 i = 0; i < depths.size(); ++i)
        list.push_back(RenderItem{fakeNode(firstNode + i), fakeTexture(i % 3), depths[i]});
    return list;
}

std::vector<BaseNode*> nodesOf(const RenderList& list)
{
    std::vector<BaseNode*> nodes;
    for (u32 i = 0; i < list.size(); ++i)
        nodes.push_back(list[i].node);
    return nodes;
}

} // namespace

TEST(RenderListSorter, GivesTheHeapSortsOrderFrameAfterFrame)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // Each case is a run of frames for one sorter; many equal keys, so that
    // the heap sort's order of equal items shows.
    const std::vector<std::vector<std::vector<f32>>> runs = {
        {{3, 1, 2, 1, 1, 0, 2, 3, 1, 0, 0, 2}, {3, 1, 2, 1, 1, 0, 2, 3, 1, 0, 0, 2}},
        {{0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}},
        {{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2}, {1, 2, 3, 4}},
        {{0.f, -0.f, 1, -0.f, 0.f}, {-0.f, 0.f, 1, 0.f, -0.f}},
        {{nan, 1, nan, 0, 2}, {nan, 1, nan, 0, 2}, {1, nan, nan, 0, 2}},
        {{2, 1}, {7}, {}, {2, 1}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        RenderListSorter sorter;
        for (size_t f = 0; f < runs[r].size(); ++f) {
            // Other nodes every frame: only the keys may decide the order.
            RenderList expected = makeList(runs[r][f], 100 * (f + 1));
            RenderList list = makeList(runs[r][f], 100 * (f + 1));
            sortRenderList(expected);
            sorter.sort(list);
            EXPECT_EQ(nodesOf(list), nodesOf(expected))
                << "run " << r << ", frame " << f << ": the items come out as the heap sort leaves them";
        }
    }
}
