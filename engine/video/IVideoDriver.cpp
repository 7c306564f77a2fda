#include "engine/video/IVideoDriver.h"

#include "engine/core/Logger.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/ITexture.h"

#include <cmath>

namespace engine {

void IVideoDriver::drawIndexedTriangleList(const S3DVertexTangents* vertices, u32 vertexCount, const u16* indices,
                                           u32 triangleCount)
{
    drawVertexPrimitiveList(vertices, vertexCount, indices, triangleCount, EVT_TANGENTS, EIT_16BIT, EPT_TRIANGLES);
}

void IVideoDriver::drawIndexedTriangleList(const S3DVertex2TCoords* vertices, u32 vertexCount, const u16* indices,
                                           u32 triangleCount)
{
    drawVertexPrimitiveList(vertices, vertexCount, indices, triangleCount, EVT_2TCOORDS, EIT_16BIT, EPT_TRIANGLES);
}

void IVideoDriver::drawIndexedTriangleList(const S3DVertex* vertices, u32 vertexCount, const u16* indices,
                                           u32 triangleCount)
{
    drawVertexPrimitiveList(vertices, vertexCount, indices, triangleCount, EVT_STANDARD, EIT_16BIT, EPT_TRIANGLES);
}

void IVideoDriver::drawIndexedTriangleFan(const S3DVertex2TCoords* vertices, u32 vertexCount, const u16* indices,
                                          u32 triangleCount)
{
    drawVertexPrimitiveList(vertices, vertexCount, indices, triangleCount, EVT_2TCOORDS, EIT_16BIT,
                            EPT_TRIANGLE_FAN);
}

void IVideoDriver::drawIndexedTriangleFan(const S3DVertex* vertices, u32 vertexCount, const u16* indices,
                                          u32 triangleCount)
{
    drawVertexPrimitiveList(vertices, vertexCount, indices, triangleCount, EVT_STANDARD, EIT_16BIT,
                            EPT_TRIANGLE_FAN);
}

void IVideoDriver::draw2DImage(const ITexture* texture, const core::vector2d<s32>& position,
                               const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                               s32 kerningWidth, const core::rect<s32>* clipRect, video::SColor color,
                               bool useAlphaChannelOfTexture)
{
    core::vector2d<s32> target(position);
    for (u32 i = 0; i < indices.size(); ++i) {
        const s32 index = indices[i];
        if (index < 0 || u32(index) >= sourceRects.size()) {
            logError("draw2DImage: source rectangle index out of range, the row ends there.");
            return;
        }
        const core::rect<s32>& source = sourceRects[u32(index)];
        draw2DImage(texture, target, source, clipRect, color, useAlphaChannelOfTexture);
        target.X += source.getWidth() + kerningWidth;
    }
}

void IVideoDriver::draw2DImage(const ITexture* texture, const core::vector2d<s32>& position)
{
    if (!texture)
        return;
    const core::dimension2d<u32>& size = texture->getOriginalSize();
    const core::rect<s32> source(0, 0, s32(size.Width), s32(size.Height));
    draw2DImage(texture, position, source, nullptr, video::SColor(0xFFFFFFFF), false);
}

void IVideoDriver::draw2DRectangle(video::SColor color, const core::rect<s32>& area, const core::rect<s32>* clipRect)
{
    draw2DRectangle(area, color, color, color, color, clipRect);
}

void IVideoDriver::draw2DPolygon(core::vector2d<s32> center, f32 radius, video::SColor color, s32 vertexCount)
{
    if (vertexCount < 2)
        return;
    const core::vector2d<s32> first(center.X, center.Y + core::round32(radius));
    core::vector2d<s32> previous = first;
    for (s32 i = 1; i < vertexCount; ++i) {
        const f32 angle = f32(i) / f32(vertexCount) * 6.2831855f;
        const core::vector2d<s32> point(center.X + core::round32(radius * std::sin(angle)),
                                        center.Y + core::round32(radius * std::cos(angle)));
        draw2DLine(previous, point, color);
        previous = point;
    }
    draw2DLine(previous, first, color);
}

void IVideoDriver::drawMeshBuffer(const CMeshBuffer* meshBuffer)
{
    if (!meshBuffer)
        return;
    drawVertexPrimitiveList(meshBuffer->getVertices(), meshBuffer->getVertexCount(), meshBuffer->getIndices(),
                            meshBuffer->primitiveCount, meshBuffer->getVertexType(), EIT_16BIT,
                            meshBuffer->primitiveType);
}

} // namespace engine
