#pragma once
// CMeshBuffer: a counted block of 2D vertices (type 0) with 16-bit indices,
// its material, primitive type and count, and a bounding box. The quad batch
// takes such buffers, and drivers draw them with drawMeshBuffer.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace engine {

class CMeshBuffer : public ReferenceCounted {
public:
    EPrimitiveType primitiveType = EPT_TRIANGLES;
    u32 primitiveCount = 0;
    SMaterial material;
    core::array<S2DVertex> vertices;
    core::array<u16> indices;
    core::aabbox3df boundingBox{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};

    CMeshBuffer() = default;
    ~CMeshBuffer() override = default;

    virtual S2DVertex* getVertices() { return vertices.pointer(); }
    virtual const S2DVertex* getVertices() const { return vertices.const_pointer(); }
    virtual u32 getVertexCount() const { return vertices.size(); }
    virtual u16* getIndices() { return indices.pointer(); }
    virtual const u16* getIndices() const { return indices.const_pointer(); }
    virtual u32 getIndexCount() const { return indices.size(); }
    virtual const core::aabbox3df& getBoundingBox() const { return boundingBox; }
    virtual void setBoundingBox(const core::aabbox3df& box) { boundingBox = box; }
    // The box of all vertex positions; all zeros without vertices.
    virtual void recalculateBoundingBox();
    virtual EVertexType getVertexType() const { return EVT_2D; }
    // Appends the vertices, growing the box by each position, and the indices,
    // each moved up by the vertex count before the call (16-bit arithmetic).
    // Nothing happens when the vertices are the buffer's own.
    virtual void append(const S2DVertex* newVertices, u32 vertexCount, const u16* newIndices, u32 indexCount);
};

} // namespace engine
