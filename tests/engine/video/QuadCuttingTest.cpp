#include "engine/video/QuadCutting.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

using Quad = std::array<S2DVertex, 4>;

const video::SColor Ink(0xFF204060);

// A rectangle from (x1, y1) to (x2, y2), corners top-left, top-right,
// bottom-right, bottom-left (for x1 > x2 it is mirrored), with the texture
// coordinates t0 to t3 at its corners.
Quad rectangle(f32 x1, f32 y1, f32 x2, f32 y2, core::vector2df t0 = {0.f, 0.f}, core::vector2df t1 = {1.f, 0.f},
               core::vector2df t2 = {1.f, 1.f}, core::vector2df t3 = {0.f, 1.f})
{
    return {S2DVertex(x1, y1, 5.f, Ink, t0.X, t0.Y), S2DVertex(x2, y1, 5.f, Ink, t1.X, t1.Y),
            S2DVertex(x2, y2, 5.f, Ink, t2.X, t2.Y), S2DVertex(x1, y2, 5.f, Ink, t3.X, t3.Y)};
}

// The area of every case: 0 to 100 across, 0 to 50 down.
std::vector<Quad> cut(const std::vector<Quad>& quads)
{
    std::vector<Quad> out(quads.size());
    const u32 count = cutQuadsToArea(quads.empty() ? nullptr : quads[0].data(), u32(quads.size()), 0.f, 0.f, 100.f,
                                     50.f, out.empty() ? nullptr : out[0].data());
    out.resize(count);
    return out;
}

void expectQuad(const Quad& found, const Quad& expected, const std::string& what)
{
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(found[i].position.X, expected[i].position.X) << what << ", corner " << i;
        EXPECT_FLOAT_EQ(found[i].position.Y, expected[i].position.Y) << what << ", corner " << i;
        EXPECT_EQ(found[i].position.Z, expected[i].position.Z) << what << ", corner " << i;
        EXPECT_EQ(found[i].color, expected[i].color) << what << ", corner " << i;
        EXPECT_FLOAT_EQ(found[i].texCoord.X, expected[i].texCoord.X) << what << ", corner " << i;
        EXPECT_FLOAT_EQ(found[i].texCoord.Y, expected[i].texCoord.Y) << what << ", corner " << i;
    }
}

} // namespace

TEST(QuadCutting, QuadsThatCoverNoPixelOfTheAreaAreLeftOut)
{
    const struct {
        const char* what;
        Quad quad;
    } cases[] = {
        {"left of the area", rectangle(-20.f, 10.f, -5.f, 20.f)},
        {"touching its left edge from outside", rectangle(-20.f, 10.f, 0.f, 20.f)},
        {"right of it", rectangle(100.f, 10.f, 120.f, 20.f)},
        {"above it", rectangle(10.f, -30.f, 20.f, -1.f)},
        {"below it", rectangle(10.f, 50.f, 20.f, 60.f)},
        {"beyond a corner", rectangle(101.f, 51.f, 110.f, 60.f)},
        {"without width", rectangle(30.f, 10.f, 30.f, 20.f)},
        {"without height", rectangle(30.f, 10.f, 40.f, 10.f)},
        {"a point", rectangle(30.f, 10.f, 30.f, 10.f)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(cut({c.quad}).empty()) << c.what;
}

TEST(QuadCutting, QuadsInsideAreCopiedAndTheOrderIsKept)
{
    // Inside quads keep every field, whatever their shape and shading.
    Quad turned = rectangle(10.f, 10.f, 20.f, 20.f);
    turned[1].position.Y = 12.f;
    turned[2].color = video::SColor(0xFFFFFFFF);
    const std::vector<Quad> quads = {rectangle(0.f, 0.f, 100.f, 50.f), rectangle(200.f, 0.f, 210.f, 10.f), turned,
                                     rectangle(20.f, 30.f, 10.f, 40.f)};
    EXPECT_EQ(countQuadsInside(quads[0].data(), 4, 0.f, 0.f, 100.f, 50.f), 1u) << "up to the first outside";
    EXPECT_EQ(countQuadsInside(quads[2].data(), 2, 0.f, 0.f, 100.f, 50.f), 2u) << "all of a list inside";
    const Quad flat = rectangle(30.f, 10.f, 40.f, 10.f);
    EXPECT_EQ(countQuadsInside(flat.data(), 1, 0.f, 0.f, 100.f, 50.f), 0u) << "a quad without height is left out";
    const std::vector<Quad> out = cut(quads);
    ASSERT_EQ(out.size(), 3u) << "the one outside is left out";
    expectQuad(out[0], quads[0], "the whole area");
    expectQuad(out[1], quads[2], "a turned quad of two colours");
    expectQuad(out[2], quads[3], "a mirrored one");
}

TEST(QuadCutting, CrossingRectanglesAreCutWithTheirTextureCoordinates)
{
    const struct {
        const char* what;
        Quad quad;
        Quad expected;
    } cases[] = {
        {"over the right edge", rectangle(80.f, 10.f, 120.f, 20.f),
         rectangle(80.f, 10.f, 100.f, 20.f, {0.f, 0.f}, {0.5f, 0.f}, {0.5f, 1.f}, {0.f, 1.f})},
        {"over the top edge", rectangle(10.f, -10.f, 20.f, 10.f),
         rectangle(10.f, 0.f, 20.f, 10.f, {0.f, 0.5f}, {1.f, 0.5f}, {1.f, 1.f}, {0.f, 1.f})},
        {"over every edge", rectangle(-100.f, -50.f, 200.f, 100.f),
         rectangle(0.f, 0.f, 100.f, 50.f, {1.f / 3.f, 1.f / 3.f}, {2.f / 3.f, 1.f / 3.f}, {2.f / 3.f, 2.f / 3.f},
                   {1.f / 3.f, 2.f / 3.f})},
        {"mirrored, over the left edge", rectangle(10.f, 10.f, -30.f, 20.f),
         rectangle(10.f, 10.f, 0.f, 20.f, {0.f, 0.f}, {0.25f, 0.f}, {0.25f, 1.f}, {0.f, 1.f})},
        {"upside down, over the bottom edge", rectangle(10.f, 60.f, 20.f, 40.f),
         rectangle(10.f, 50.f, 20.f, 40.f, {0.f, 0.5f}, {1.f, 0.5f}, {1.f, 1.f}, {0.f, 1.f})},
        // A frame turned a quarter: u runs down the quad, v across it.
        {"a turned frame over the right edge",
         rectangle(90.f, 10.f, 110.f, 30.f, {0.f, 1.f}, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}),
         rectangle(90.f, 10.f, 100.f, 30.f, {0.f, 1.f}, {0.f, 0.5f}, {1.f, 0.5f}, {1.f, 1.f})},
        {"an atlas cell", rectangle(95.f, 0.f, 105.f, 10.f, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.75f}, {0.25f, 0.75f}),
         rectangle(95.f, 0.f, 100.f, 10.f, {0.25f, 0.5f}, {0.375f, 0.5f}, {0.375f, 0.75f}, {0.25f, 0.75f})},
    };
    for (const auto& c : cases) {
        const std::vector<Quad> out = cut({c.quad});
        ASSERT_EQ(out.size(), 1u) << c.what;
        expectQuad(out[0], c.expected, c.what);
    }

    // An edge left uncut keeps its texture coordinates to the bit.
    const Quad cell = rectangle(90.f, 10.f, 110.f, 20.f, {0.1f, 0.3f}, {0.7f, 0.3f}, {0.7f, 0.9f}, {0.1f, 0.9f});
    const std::vector<Quad> out = cut({cell});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0].texCoord, cell[0].texCoord);
    EXPECT_EQ(out[0][3].texCoord, cell[3].texCoord);
    EXPECT_EQ(out[0][1].texCoord.Y, cell[1].texCoord.Y);
    EXPECT_EQ(out[0][2].texCoord.Y, cell[2].texCoord.Y);
}

TEST(QuadCutting, CrossingQuadsThatCannotBeCutExactlyAreCopied)
{
    Quad turned = rectangle(90.f, 10.f, 110.f, 20.f);
    turned[1].position.Y = 11.f;
    Quad shaded = rectangle(90.f, 10.f, 110.f, 20.f);
    shaded[1].color = video::SColor(0xFFFFFFFF);
    Quad deep = rectangle(90.f, 10.f, 110.f, 20.f);
    deep[2].position.Z = 6.f;
    // Texture coordinates that bend across the quad: each triangle maps its own way.
    const Quad bent = rectangle(90.f, 10.f, 110.f, 20.f, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 1.f}, {0.f, 1.f});
    const f32 infinity = std::numeric_limits<f32>::infinity();
    const Quad endless = rectangle(90.f, 10.f, infinity, 20.f);
    const struct {
        const char* what;
        Quad quad;
    } cases[] = {{"turned", turned},
                 {"shaded", shaded},
                 {"of two depths", deep},
                 {"bent texture coordinates", bent},
                 {"endless", endless}};
    for (const auto& c : cases) {
        const std::vector<Quad> out = cut({c.quad});
        ASSERT_EQ(out.size(), 1u) << c.what;
        expectQuad(out[0], c.quad, c.what);
    }
}
