/*
 * Stands in for a real driver in tests of drawing code: calls arrive through the driver interface,
 * and the test reads the public counters and vectors afterwards. State flows from setMaterial into
 * currentMaterial, and each primitive list then takes its own copy of it, so a material has to be
 * set before the draw it belongs to. Lines, images and rectangles go to separate vectors, which
 * keep the order within a kind but not between kinds. Nothing here clears the records, so they
 * grow for the life of the object.
 */
#pragma once
// RecordingVideoDriver: a test driver that records what reaches it: every
// setMaterial, every drawVertexPrimitiveList (with copies of its 2D
// vertices and indices and the material set before it), the 2D mode
// switches and the lines, images and rectangles drawn.

#include "engine/video/IVideoDriver.h"

#include "support/StubVideoDriver.h"

#include <vector>

namespace enginetest {

// The two raw pointers tell which buffers the caller passed and may dangle once it frees them;
// contents are to be read from the vectors. Those stay empty for other vertex or index types and
// for null buffers.
struct RecordedDraw {
    const void* vertexPointer = nullptr;
    const void* indexPointer = nullptr;
    engine::u32 vertexCount = 0;
    engine::u32 primitiveCount = 0;
    engine::EVertexType vertexType = engine::EVT_2D;
    engine::EIndexType indexType = engine::EIT_16BIT;
    engine::EPrimitiveType primitiveType = engine::EPT_TRIANGLES;
    // Copies, for 2D vertices and 16-bit indices.
    std::vector<engine::S2DVertex> vertices;
    std::vector<engine::u16> indices;
    engine::SMaterial material;
};

struct RecordedLine {
    engine::core::vector2d<engine::s32> start;
    engine::core::vector2d<engine::s32> end;
};

// The texture and clipRect are kept as plain pointers, without a reference or a copy, so they
// serve for comparing addresses while the caller's objects live.
struct RecordedImage {
    const engine::ITexture* texture;
    engine::core::vector2d<engine::s32> position;
    engine::core::rect<engine::s32> sourceRect;
    const engine::core::rect<engine::s32>* clipRect;
    engine::video::SColor color;
    bool useAlpha;
};

struct RecordedRectangle {
    engine::core::rect<engine::s32> area;
    engine::video::SColor colors[4];
    const engine::core::rect<engine::s32>* clipRect;
};

// Indices that a primitive list of this type and count reads.
inline engine::u32 indexCountFor(engine::EPrimitiveType type, engine::u32 count)
{
    using namespace engine;
    // Strips and fans share corners between neighbours: 3 triangles take 9 indices as a list but 5
    // as a strip, and 3 quads take 12 as a list but 8 as a strip. A line loop counts like a strip,
    // its closing side left out of the count.
    switch (type) {
    case EPT_LINE_STRIP:
    case EPT_LINE_LOOP:
        return count + 1;
    case EPT_LINES:
        return 2 * count;
    case EPT_TRIANGLE_STRIP:
    case EPT_TRIANGLE_FAN:
        return count + 2;
    case EPT_TRIANGLES:
        return 3 * count;
    case EPT_QUAD_STRIP:
        return 2 * count + 2;
    case EPT_QUADS:
        return 4 * count;
    default:
        return count;
    }
}

class RecordingVideoDriver : public StubVideoDriver {
public:
    using StubVideoDriver::draw2DImage;
    using StubVideoDriver::draw2DRectangle;

    bool setRenderMode2D() override
    {
        ++renderMode2DCalls;
        return true;
    }
    void setMaterial(const engine::SMaterial& material) override
    {
        // Assignment takes over the counted layers alone, as SMaterialTest checks, so a layer past
        // layerCount can still show an earlier material's values.
        currentMaterial = material;
        ++setMaterialCalls;
    }
    void drawVertexPrimitiveList(const void* vertices, engine::u32 vertexCount, const void* indices,
                                 engine::u32 primitiveCount, engine::EVertexType vertexType,
                                 engine::EIndexType indexType, engine::EPrimitiveType primitiveType) override
    {
        RecordedDraw d;
        d.vertexPointer = vertices;
        d.indexPointer = indices;
        d.vertexCount = vertexCount;
        d.primitiveCount = primitiveCount;
        d.vertexType = vertexType;
        d.indexType = indexType;
        d.primitiveType = primitiveType;
        d.material = currentMaterial;
        if (vertexType == engine::EVT_2D && vertices) {
            const auto* v = static_cast<const engine::S2DVertex*>(vertices);
            d.vertices.assign(v, v + vertexCount);
        }
        if (indexType == engine::EIT_16BIT && indices) {
            const auto* i = static_cast<const engine::u16*>(indices);
            // The length comes from the primitive count, so the caller's index buffer must hold
            // that many entries: 2 triangles of a list read 6.
            d.indices.assign(i, i + indexCountFor(primitiveType, primitiveCount));
        }
        draws.push_back(d);
    }
    void draw2DLine(const engine::core::vector2d<engine::s32>& start, const engine::core::vector2d<engine::s32>& end,
                    engine::video::SColor) override
    {
        lines.push_back({start, end});
    }
    void draw2DImage(const engine::ITexture* texture, const engine::core::vector2d<engine::s32>& position,
                     const engine::core::rect<engine::s32>& sourceRect,
                     const engine::core::rect<engine::s32>* clipRect, engine::video::SColor color,
                     bool useAlpha) override
    {
        images.push_back({texture, position, sourceRect, clipRect, color, useAlpha});
    }
    void draw2DRectangle(const engine::core::rect<engine::s32>& area, engine::video::SColor leftUp,
                         engine::video::SColor rightUp, engine::video::SColor leftDown,
                         engine::video::SColor rightDown, const engine::core::rect<engine::s32>* clipRect) override
    {
        // The colours keep the parameter order: 0 left up, 1 right up, 2 left down, 3 right down.
        rectangles.push_back({area, {leftUp, rightUp, leftDown, rightDown}, clipRect});
    }
    engine::u32 getMaximalPrimitiveCount() const override { return maximalPrimitiveCount; }

    engine::u32 renderMode2DCalls = 0;
    engine::u32 setMaterialCalls = 0;
    // A test may lower this to change the limit that getMaximalPrimitiveCount reports.
    engine::u32 maximalPrimitiveCount = 0xFFFFFFFF;
    engine::SMaterial currentMaterial;
    std::vector<RecordedDraw> draws;
    std::vector<RecordedLine> lines;
    std::vector<RecordedImage> images;
    std::vector<RecordedRectangle> rectangles;
};

} // namespace enginetest
