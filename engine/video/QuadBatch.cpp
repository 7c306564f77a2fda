/*
 * Gathers 2D quads and small mesh buffers into shared arrays so that neighbours with the same
 * state reach the driver in one draw. Quads use an index table filled once at construction, while
 * mesh buffers bring their own indices, rebased; quadMode tells flush which index array to pass.
 * Both kinds share the vertex array and the counters, so a change of kind, material or primitive
 * type has to flush before the new state is stored. What the last add leaves collected needs end
 * or flush to be drawn.
 */
#include "engine/video/QuadBatch.h"

#include "engine/core/Logger.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

namespace {

// Primitive kinds whose pieces stand alone, so two buffers of them can share
// one draw; strips, fans, loops and polygons connect their vertices.
bool isListPrimitive(EPrimitiveType type)
{
    switch (type) {
    case EPT_POINTS:
    case EPT_LINES:
    case EPT_TRIANGLES:
    case EPT_QUADS:
    case EPT_POINT_SPRITES:
        return true;
    // Types not listed count as connected, so their buffers are drawn one by one instead of being
    // joined.
    default:
        return false;
    }
}

} // namespace

void writeQuadIndices(u16* indices, u32 firstQuad, u32 endQuad)
{
    for (u32 quad = firstQuad; quad < endQuad; ++quad) {
        u16* q = indices + quad * 6;
        // Quad 2 writes 8, 9, 10, 8, 10, 11 from indices[12] on. Quad 16383 is the last whose
        // vertices fit in u16; beyond it the numbers wrap.
        const u16 first = u16(quad * 4);
        q[0] = first;
        q[1] = u16(first + 1);
        q[2] = u16(first + 2);
        q[3] = first;
        q[4] = u16(first + 2);
        q[5] = u16(first + 3);
    }
}

QuadBatch::QuadBatch(IVideoDriver* driver)
    : driver(driver), vertices(new S2DVertex[VERTEX_CAPACITY]), indices(new u16[INDEX_CAPACITY]),
      quadIndices(new u16[INDEX_CAPACITY])
{
    writeQuadIndices(quadIndices.get(), 0, INDEX_CAPACITY / 6);
}

QuadBatch::~QuadBatch() = default;

// Material, quadMode and primitiveType stay, so a following quad of the same material needs no new
// copy of it.
void QuadBatch::clear()
{
    vertexCount = 0;
    indexCount = 0;
    primitiveCount = 0;
}

void QuadBatch::begin()
{
    driver->setRenderMode2D();
    clear();
}

void QuadBatch::end()
{
    flush();
}

void QuadBatch::flush()
{
    if (primitiveCount == 0)
        return;
    driver->setMaterial(material);
    driver->drawVertexPrimitiveList(vertices.get(), vertexCount, quadMode ? quadIndices.get() : indices.get(),
                                    primitiveCount, EVT_2D, EIT_16BIT, primitiveType);
    clear();
}

S2DVertex* QuadBatch::reserveQuad(const SMaterial& quadMaterial)
{
    if (!quadMode || quadMaterial != material) {
        // This comes before the assignments because flush draws with the stored material and mode,
        // which belong to what is already collected.
        flush();
        material = quadMaterial;
        quadMode = true;
        primitiveType = EPT_TRIANGLES;
    }
    if (vertexCount + 4 >= vertexCapacity)
        flush();
    S2DVertex* target = &vertices[vertexCount];
    // The space is counted before the caller writes it, so all four vertices must be filled before
    // the next flush.
    vertexCount += 4;
    indexCount += 6;
    primitiveCount += 2;
    return target;
}

void QuadBatch::addQuad(const SQuad& quad)
{
    if (!quad.material)
        return;
    S2DVertex* target = reserveQuad(*quad.material);
    target[0] = quad.vertices[0];
    target[1] = quad.vertices[1];
    target[2] = quad.vertices[2];
    target[3] = quad.vertices[3];
}

void QuadBatch::addQuad(const SMaterial* quadMaterial, const core::vector2df& p0, const core::vector2df& p1,
                        const core::vector2df& p2, const core::vector2df& p3, const core::vector2df& t0,
                        const core::vector2df& t1, const core::vector2df& t2, const core::vector2df& t3, f32 depth,
                        video::SColor color)
{
    if (!quadMaterial)
        return;
    S2DVertex* target = reserveQuad(*quadMaterial);
    target[0] = S2DVertex(p0.X, p0.Y, depth, color, t0.X, t0.Y);
    target[1] = S2DVertex(p1.X, p1.Y, depth, color, t1.X, t1.Y);
    target[2] = S2DVertex(p2.X, p2.Y, depth, color, t2.X, t2.Y);
    target[3] = S2DVertex(p3.X, p3.Y, depth, color, t3.X, t3.Y);
}

void QuadBatch::addMeshBuffer(const CMeshBuffer* meshBuffer)
{
    // A buffer at or above the driver's primitive limit is left out silently, not split.
    if (!meshBuffer || meshBuffer->primitiveCount >= driver->getMaximalPrimitiveCount())
        return;

    const u32 bufferVertices = meshBuffer->getVertexCount();
    const u32 bufferIndices = meshBuffer->getIndexCount();
    if (bufferVertices > vertexCapacity || bufferIndices > indexCapacity) {
        // It can never fit: draw it on its own, keeping the order of drawing.
        flush();
        driver->setMaterial(meshBuffer->material);
        driver->drawMeshBuffer(meshBuffer);
        return;
    }

    // The last test looks at the type already held: a second strip of the same material flushes
    // the first instead of joining it.
    if (quadMode || meshBuffer->primitiveType != primitiveType || meshBuffer->material != material ||
        !isListPrimitive(primitiveType)) {
        flush();
        material = meshBuffer->material;
        quadMode = false;
        primitiveType = meshBuffer->primitiveType;
    }
    // A buffer of exactly 4096 vertices passes the check above, flushes here and then fills the
    // emptied array whole.
    if (vertexCount + bufferVertices >= vertexCapacity || indexCount + bufferIndices >= indexCapacity)
        flush();

    const S2DVertex* source = meshBuffer->getVertices();
    for (u32 i = 0; i < bufferVertices; ++i)
        vertices[vertexCount + i] = source[i];
    // The buffer's indices count from its own first vertex.
    const u16* sourceIndices = meshBuffer->getIndices();
    // With 100 vertices collected, the buffer's index 3 becomes 103, so vertexCount may only
    // advance after this loop.
    for (u32 i = 0; i < bufferIndices; ++i)
        indices[indexCount + i] = u16(sourceIndices[i] + vertexCount);
    vertexCount += bufferVertices;
    indexCount += bufferIndices;
    primitiveCount += meshBuffer->primitiveCount;
}

} // namespace engine
