#pragma once
// QuadBatch: collects consecutive 2D quads (four type-0 vertices) of one
// material and draws them with a single indexed triangle list. The batch is
// drawn when the material changes, when it is full (1023 quads: adding one
// more would reach the 4096-vertex capacity) and when it is flushed; nodes
// that draw through the driver themselves flush it first, so that everything
// appears in the order of the render items.
//
// Each video driver owns one batch and lends it through getQuadBatch; the
// batch does not count its driver. Buffers are allocated once by the
// constructor; adding a quad copies 96 bytes and never allocates.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

#include <memory>

namespace engine {

class CMeshBuffer;
class IVideoDriver;

// A ready-made quad: the material (not owned) and the corners top-left,
// top-right, bottom-right, bottom-left, drawn as the triangles (0, 1, 2) and
// (0, 2, 3).
struct SQuad {
    const SMaterial* material = nullptr;
    S2DVertex vertices[4];
};

// The indices of the quads firstQuad to endQuad - 1 of a list of quads,
// written from indices[firstQuad * 6] on: for a quad whose first vertex is
// b, the triangles (b, b + 1, b + 2) and (b, b + 2, b + 3).
void writeQuadIndices(u16* indices, u32 firstQuad, u32 endQuad);

class QuadBatch : public ReferenceCounted {
public:
    static constexpr u32 VERTEX_CAPACITY = 4096;
    static constexpr u32 INDEX_CAPACITY = 6144;

    explicit QuadBatch(IVideoDriver* driver);
    ~QuadBatch() override;
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Switches the driver to 2D mode and empties the batch; what it still
    // held is dropped, not drawn.
    virtual void begin();
    // Draws what is collected.
    virtual void end();
    // Sets the batch's material on the driver and draws what is collected;
    // nothing when the batch is empty.
    virtual void flush();
    // Nothing for a quad without material.
    virtual void addQuad(const SQuad& quad);
    // Vertex i is {p_i, depth, color, t_i}.
    virtual void addQuad(const SMaterial* material, const core::vector2df& p0, const core::vector2df& p1,
                         const core::vector2df& p2, const core::vector2df& p3, const core::vector2df& t0,
                         const core::vector2df& t1, const core::vector2df& t2, const core::vector2df& t3, f32 depth,
                         video::SColor color);
    // Collects the buffer's vertices and indices (the indices moved to the
    // buffer's vertices inside the batch). A buffer too large for the batch is
    // drawn on its own, after what the batch held.
    virtual void addMeshBuffer(const CMeshBuffer* meshBuffer);

    u32 getVertexCount() const { return vertexCount; }
    u32 getPrimitiveCount() const { return primitiveCount; }
    bool isQuadMode() const { return quadMode; }
    const SMaterial& getMaterial() const { return material; }

private:
    // Flushes as a new quad of this material requires and returns where its
    // four vertices go.
    S2DVertex* reserveQuad(const SMaterial& quadMaterial);
    void clear();

    IVideoDriver* driver;
    SMaterial material;
    EPrimitiveType primitiveType = EPT_TRIANGLES;
    bool quadMode = true;
    u32 primitiveCount = 0;
    std::unique_ptr<S2DVertex[]> vertices;
    u32 vertexCount = 0;
    u32 vertexCapacity = VERTEX_CAPACITY;
    std::unique_ptr<u16[]> indices;
    u32 indexCount = 0;
    u32 indexCapacity = INDEX_CAPACITY;
    // 0, 1, 2, 0, 2, 3 for every quad, offset by 4 per quad.
    std::unique_ptr<u16[]> quadIndices;
};

} // namespace engine
