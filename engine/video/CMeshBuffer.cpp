#include "engine/video/CMeshBuffer.h"

namespace engine {

namespace {

template <class T>
bool liesInside(const T* p, const core::array<T>& a)
{
    const T* begin = a.const_pointer();
    return p && begin && p >= begin && p < begin + a.allocated_size();
}

} // namespace

void CMeshBuffer::recalculateBoundingBox()
{
    if (vertices.empty()) {
        boundingBox.reset(0.f, 0.f, 0.f);
        return;
    }
    boundingBox.reset(vertices[0].position);
    for (u32 i = 1; i < vertices.size(); ++i)
        boundingBox.addInternalPoint(vertices[i].position);
}

void CMeshBuffer::append(const S2DVertex* newVertices, u32 vertexCount, const u16* newIndices, u32 indexCount)
{
    // Appending from the buffer's own storage would read it while it grows.
    if (liesInside(newVertices, vertices))
        return;
    if ((!newVertices && vertexCount) || (!newIndices && indexCount))
        return;

    core::array<u16> ownIndicesCopy;
    if (liesInside(newIndices, indices)) {
        ownIndicesCopy.set_used(indexCount);
        for (u32 i = 0; i < indexCount; ++i)
            ownIndicesCopy[i] = newIndices[i];
        newIndices = ownIndicesCopy.const_pointer();
    }

    const u32 base = vertices.size();
    for (u32 i = 0; i < vertexCount; ++i) {
        vertices.push_back(newVertices[i]);
        boundingBox.addInternalPoint(newVertices[i].position);
    }
    for (u32 i = 0; i < indexCount; ++i)
        indices.push_back(u16(base + newIndices[i]));
}

} // namespace engine
