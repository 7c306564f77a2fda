#include "engine/video/IVideoDriver.h"

#include "engine/video/CMeshBuffer.h"
#include "engine/video/ITexture.h"

#include "RecordingVideoDriver.h"
#include "support/LogCapture.h"
#include "support/SizeOnlyTexture.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::LogCapture;
using enginetest::RecordingVideoDriver;
using enginetest::SizeOnlyTexture;

namespace {

struct IVideoDriverTest : testing::Test {
    RefPtr<RecordingVideoDriver> driver{new RecordingVideoDriver()};
};

} // namespace

TEST_F(IVideoDriverTest, PolygonOutlineJoinsPointsOnTheCircle)
{
    driver->draw2DPolygon({100, 100}, 10.f, 0xFFFFFFFF, 1);
    EXPECT_TRUE(driver->lines.empty()) << "fewer than 2 points draw nothing";

    driver->draw2DPolygon({100, 100}, 10.f, 0xFFFFFFFF, 4);
    ASSERT_EQ(driver->lines.size(), 4u) << "four points give four lines, the last one closing";
    const core::vector2d<s32> expected[] = {{100, 110}, {110, 100}, {100, 90}, {90, 100}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(driver->lines[i].start, expected[i]) << "line " << i << " starts at point " << i;
        EXPECT_EQ(driver->lines[i].end, expected[(i + 1) % 4]) << "line " << i << " ends at the next point";
    }
}

TEST_F(IVideoDriverTest, IndexedTrianglesAndMeshBuffersGoThroughThePrimitiveList)
{
    const S3DVertex standard[3];
    const S3DVertex2TCoords twoCoords[3];
    const S3DVertexTangents tangents[3];
    const u16 indices[3] = {0, 1, 2};
    driver->drawIndexedTriangleList(tangents, 3, indices, 1);
    driver->drawIndexedTriangleList(twoCoords, 3, indices, 1);
    driver->drawIndexedTriangleList(standard, 3, indices, 1);
    driver->drawIndexedTriangleFan(twoCoords, 3, indices, 1);
    driver->drawIndexedTriangleFan(standard, 3, indices, 1);

    struct Expected {
        const void* vertices;
        EVertexType vertexType;
        EPrimitiveType primitiveType;
    };
    const Expected expected[] = {
        {tangents, EVT_TANGENTS, EPT_TRIANGLES},     {twoCoords, EVT_2TCOORDS, EPT_TRIANGLES},
        {standard, EVT_STANDARD, EPT_TRIANGLES},     {twoCoords, EVT_2TCOORDS, EPT_TRIANGLE_FAN},
        {standard, EVT_STANDARD, EPT_TRIANGLE_FAN},
    };
    ASSERT_EQ(driver->draws.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        const auto& d = driver->draws[i];
        EXPECT_EQ(d.vertexPointer, expected[i].vertices) << "draw " << i;
        EXPECT_EQ(d.vertexType, expected[i].vertexType) << "draw " << i;
        EXPECT_EQ(d.primitiveType, expected[i].primitiveType) << "draw " << i;
        EXPECT_EQ(d.indexType, EIT_16BIT) << "draw " << i << " uses 16-bit indices";
        EXPECT_EQ(d.indexPointer, indices);
        EXPECT_EQ(d.primitiveCount, 1u);
    }

    driver->draws.clear();
    driver->drawMeshBuffer(nullptr);
    EXPECT_TRUE(driver->draws.empty()) << "no buffer, no draw";
    RefPtr<CMeshBuffer> mb(new CMeshBuffer());
    mb->vertices.set_used(5);
    mb->indices.set_used(6);
    mb->primitiveCount = 4;
    mb->primitiveType = EPT_TRIANGLE_STRIP;
    driver->drawMeshBuffer(mb.get());
    ASSERT_EQ(driver->draws.size(), 1u);
    EXPECT_EQ(driver->draws[0].vertexPointer, mb->getVertices());
    EXPECT_EQ(driver->draws[0].vertexCount, 5u);
    EXPECT_EQ(driver->draws[0].indexPointer, mb->getIndices());
    EXPECT_EQ(driver->draws[0].primitiveCount, 4u);
    EXPECT_EQ(driver->draws[0].vertexType, EVT_2D);
    EXPECT_EQ(driver->draws[0].primitiveType, EPT_TRIANGLE_STRIP) << "the buffer's own primitive type";
}

TEST_F(IVideoDriverTest, ImageShorthandsDrawThroughThePositionedImage)
{
    RefPtr<SizeOnlyTexture> texture(new SizeOnlyTexture({300, 200}));
    driver->draw2DImage(nullptr, core::vector2d<s32>(1, 2));
    EXPECT_TRUE(driver->images.empty()) << "no texture, no image";

    driver->draw2DImage(texture.get(), core::vector2d<s32>(1, 2));
    ASSERT_EQ(driver->images.size(), 1u);
    EXPECT_EQ(driver->images[0].sourceRect, core::rect<s32>(0, 0, 300, 200)) << "the whole source size";
    EXPECT_EQ(driver->images[0].position, core::vector2d<s32>(1, 2));
    EXPECT_EQ(driver->images[0].clipRect, nullptr);
    EXPECT_EQ(driver->images[0].color, video::SColor(0xFFFFFFFF)) << "white";
    EXPECT_FALSE(driver->images[0].useAlpha);

    driver->images.clear();
    core::array<core::rect<s32>> rects;
    rects.push_back(core::rect<s32>(0, 0, 10, 5));
    rects.push_back(core::rect<s32>(10, 0, 14, 5));
    core::array<s32> indices;
    for (s32 i : {1, 0, 1})
        indices.push_back(i);
    const core::rect<s32> clip(0, 0, 50, 50);
    driver->draw2DImage(texture.get(), core::vector2d<s32>(100, 7), rects, indices, 2, &clip, 0x80FFFFFF, true);
    ASSERT_EQ(driver->images.size(), 3u);
    const s32 xs[] = {100, 106, 118};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(driver->images[i].position, core::vector2d<s32>(xs[i], 7))
            << "image " << i << " advances by the previous width plus the kerning";
        EXPECT_EQ(driver->images[i].sourceRect, rects[u32(indices[i])]);
        EXPECT_EQ(driver->images[i].clipRect, &clip);
        EXPECT_TRUE(driver->images[i].useAlpha);
    }

    driver->images.clear();
    indices.push_back(2);
    indices.push_back(0);
    LogCapture log;
    driver->draw2DImage(texture.get(), core::vector2d<s32>(0, 0), rects, indices, 0, nullptr, 0xFFFFFFFF, false);
    EXPECT_EQ(driver->images.size(), 3u) << "an index outside the list ends the row";
    EXPECT_TRUE(log.contains("ERR: draw2DImage: source rectangle index out of range")) << log.text();
}

TEST_F(IVideoDriverTest, OneColourRectangleUsesTheColourAtEveryCorner)
{
    const core::rect<s32> area(1, 2, 3, 4);
    const core::rect<s32> clip(0, 0, 2, 2);
    driver->draw2DRectangle(video::SColor(0x11223344), area, &clip);
    ASSERT_EQ(driver->rectangles.size(), 1u);
    EXPECT_EQ(driver->rectangles[0].area, area);
    EXPECT_EQ(driver->rectangles[0].clipRect, &clip);
    for (const video::SColor& c : driver->rectangles[0].colors)
        EXPECT_EQ(c, video::SColor(0x11223344));
}

TEST(VertexTypes, PitchOfEachVertexType)
{
    const u32 expected[][2] = {{0, 24}, {1, 36}, {2, 44}, {3, 60}, {4, 24}, {1000, 24}};
    for (const auto& e : expected)
        EXPECT_EQ(getVertexPitchFromType(e[0]), e[1]) << "vertex type " << e[0] << "; unknown types count as 24";
}
