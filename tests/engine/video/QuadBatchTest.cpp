#include "engine/video/QuadBatch.h"

#include "engine/video/CMeshBuffer.h"

#include "RecordingVideoDriver.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace engine;
using enginetest::RecordingVideoDriver;

namespace {

// Texture items are only compared by address here, never used.
IMaterialTexture* fakeTexture(int n)
{
    static std::max_align_t storage[4];
    return reinterpret_cast<IMaterialTexture*>(&storage[n]);
}

SMaterial textured(int n)
{
    SMaterial m;
    m.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    m.layerCount = 1;
    m.layers[0].texture = fakeTexture(n);
    return m;
}

SQuad quadAt(const SMaterial* material, f32 x, f32 y)
{
    SQuad q;
    q.material = material;
    q.vertices[0] = S2DVertex(x, y, 1.f, 0xFF102030, 0.f, 0.f);
    q.vertices[1] = S2DVertex(x + 10.f, y, 1.f, 0xFF102030, 1.f, 0.f);
    q.vertices[2] = S2DVertex(x + 10.f, y + 10.f, 1.f, 0xFF102030, 1.f, 1.f);
    q.vertices[3] = S2DVertex(x, y + 10.f, 1.f, 0xFF102030, 0.f, 1.f);
    return q;
}

CMeshBuffer* meshBuffer(const SMaterial& material, EPrimitiveType type, u32 vertexCount,
                        std::initializer_list<u16> indices, u32 primitiveCount)
{
    CMeshBuffer* mb = new CMeshBuffer();
    mb->material = material;
    mb->primitiveType = type;
    mb->primitiveCount = primitiveCount;
    for (u32 i = 0; i < vertexCount; ++i)
        mb->vertices.push_back(S2DVertex(f32(i), 0.f, 0.f, 0xFFFFFFFF, 0.f, 0.f));
    for (u16 index : indices)
        mb->indices.push_back(index);
    return mb;
}

struct Fixture : testing::Test {
    RecordingVideoDriver* driver = new RecordingVideoDriver();
    QuadBatch* batch = new QuadBatch(driver);
    ~Fixture() override
    {
        batch->drop();
        driver->drop();
    }
};

using QuadBatchTest = Fixture;

} // namespace

TEST_F(QuadBatchTest, DrawsARunOfOneMaterialOnceAndFlushesBeforeTheQuadThatWouldFillIt)
{
    const SMaterial material = textured(0);
    for (int i = 0; i < 1023; ++i)
        batch->addQuad(quadAt(&material, f32(i), 0.f));
    EXPECT_TRUE(driver->draws.empty()) << "1023 quads fit in the batch without a draw";

    batch->addQuad(quadAt(&material, 5000.f, 0.f));
    ASSERT_EQ(driver->draws.size(), 1u) << "the 1024th quad first draws the 1023 before it";
    EXPECT_EQ(driver->draws[0].primitiveCount, 2046u) << "1023 quads are 2046 triangles";
    EXPECT_EQ(driver->draws[0].vertexCount, 4092u);
    EXPECT_EQ(driver->draws[0].vertices[4088].position.X, 1022.f) << "the last quad of the full batch is drawn";
    EXPECT_EQ(batch->getPrimitiveCount(), 2u) << "the 1024th quad waits in the emptied batch";

    batch->end();
    ASSERT_EQ(driver->draws.size(), 2u) << "end draws the rest";
    EXPECT_EQ(driver->draws[1].primitiveCount, 2u);
    EXPECT_EQ(driver->draws[1].vertices[0].position.X, 5000.f);
}

TEST_F(QuadBatchTest, StartsANewDrawWhenAnyMaterialFieldChanges)
{
    struct Case {
        const char* what;
        void (*change)(SMaterial&);
        size_t drawsExpected;
    };
    const Case cases[] = {
        {"the same material", [](SMaterial&) {}, 1},
        {"another texture", [](SMaterial& m) { m.layers[0].texture = fakeTexture(1); }, 2},
        {"another diffuse colour", [](SMaterial& m) { m.diffuseColor = 0xFF00FF00; }, 2},
        {"another material type", [](SMaterial& m) { m.materialType = EMT_SOLID; }, 2},
        {"another wrap mode", [](SMaterial& m) { m.layers[0].textureWrap = ETC_CLAMP; }, 2},
        {"another texture on an unused layer", [](SMaterial& m) { m.layers[2].texture = fakeTexture(2); }, 1},
    };
    for (const Case& c : cases) {
        RecordingVideoDriver* d = new RecordingVideoDriver();
        QuadBatch* b = new QuadBatch(d);
        const SMaterial first = textured(0);
        SMaterial second = textured(0);
        c.change(second);
        b->addQuad(quadAt(&first, 0.f, 0.f));
        b->addQuad(quadAt(&second, 20.f, 0.f));
        b->flush();
        ASSERT_EQ(d->draws.size(), c.drawsExpected) << c.what;
        for (const auto& draw : d->draws)
            EXPECT_EQ(draw.primitiveCount, 2u * (3 - c.drawsExpected)) << c.what << ": two triangles per quad";
        EXPECT_TRUE(d->draws.front().material == first) << c.what << ": the first run draws with its material";
        EXPECT_TRUE(d->draws.back().material == second) << c.what << ": the last run draws with its material";
        EXPECT_EQ(d->setMaterialCalls, c.drawsExpected) << c.what << ": the material is set before every draw";
        b->drop();
        d->drop();
    }
}

TEST_F(QuadBatchTest, DrawsCopiedVerticesAsTwoIndexedTrianglesPerQuad)
{
    const SMaterial material = textured(0);
    SQuad first = quadAt(&material, 0.f, 0.f);
    batch->addQuad(first);
    first.vertices[0].position.X = 999.f; // the batch holds its own copy
    batch->addQuad(&material, {20.f, 1.f}, {30.f, 2.f}, {31.f, 12.f}, {21.f, 11.f}, {.1f, .2f}, {.3f, .4f},
                   {.5f, .6f}, {.7f, .8f}, -5.f, 0x80FFEEDD);
    batch->flush();

    ASSERT_EQ(driver->draws.size(), 1u);
    const auto& draw = driver->draws[0];
    EXPECT_EQ(draw.vertexType, EVT_2D);
    EXPECT_EQ(draw.indexType, EIT_16BIT);
    EXPECT_EQ(draw.primitiveType, EPT_TRIANGLES);
    EXPECT_EQ(draw.vertexCount, 8u);
    EXPECT_EQ(draw.indices, (std::vector<u16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}))
        << "each quad is (0, 1, 2) and (0, 2, 3) from its first vertex";
    EXPECT_EQ(draw.vertices[0], quadAt(&material, 0.f, 0.f).vertices[0]) << "later changes to the quad do not count";
    EXPECT_EQ(draw.vertices[3], quadAt(&material, 0.f, 0.f).vertices[3]);
    EXPECT_EQ(draw.vertices[4], S2DVertex(20.f, 1.f, -5.f, 0x80FFEEDD, .1f, .2f))
        << "position, depth, colour and texture coordinate make the vertex";
    EXPECT_EQ(draw.vertices[6], S2DVertex(31.f, 12.f, -5.f, 0x80FFEEDD, .5f, .6f));
    EXPECT_EQ(draw.vertices[7], S2DVertex(21.f, 11.f, -5.f, 0x80FFEEDD, .7f, .8f));
}

TEST_F(QuadBatchTest, CallsNothingWithoutGeometry)
{
    batch->flush();
    SQuad noMaterial = quadAt(nullptr, 0.f, 0.f);
    batch->addQuad(noMaterial);
    batch->addQuad(nullptr, {}, {}, {}, {}, {}, {}, {}, {}, 0.f, 0);
    batch->addMeshBuffer(nullptr);
    batch->end();
    EXPECT_EQ(driver->setMaterialCalls, 0u) << "an empty batch sets no material";
    EXPECT_TRUE(driver->draws.empty()) << "an empty batch draws nothing; quads without material are ignored";
}

TEST_F(QuadBatchTest, BeginSwitchesTo2DAndDropsWhatWasCollected)
{
    const SMaterial material = textured(0);
    batch->addQuad(quadAt(&material, 0.f, 0.f));
    batch->begin();
    EXPECT_EQ(driver->renderMode2DCalls, 1u) << "begin enters the driver's 2D mode";
    batch->flush();
    EXPECT_TRUE(driver->draws.empty()) << "quads added before begin are dropped, not drawn";
}

TEST_F(QuadBatchTest, MergesMeshBuffersOfOneMaterialAndListType)
{
    const SMaterial material = textured(0);
    CMeshBuffer* a = meshBuffer(material, EPT_TRIANGLES, 3, {0, 1, 2}, 1);
    CMeshBuffer* b = meshBuffer(material, EPT_TRIANGLES, 4, {0, 1, 2, 0, 2, 3}, 2);
    batch->addQuad(quadAt(&material, 0.f, 0.f));
    batch->addMeshBuffer(a);
    EXPECT_EQ(driver->draws.size(), 1u) << "a mesh buffer after quads draws the quads first";
    batch->addMeshBuffer(b);
    batch->addQuad(quadAt(&material, 0.f, 0.f));
    ASSERT_EQ(driver->draws.size(), 2u) << "a quad after mesh buffers draws the buffers first";

    const auto& merged = driver->draws[1];
    EXPECT_EQ(merged.primitiveCount, 3u);
    EXPECT_EQ(merged.vertexCount, 7u);
    EXPECT_EQ(merged.indices, (std::vector<u16>{0, 1, 2, 3, 4, 5, 3, 5, 6}))
        << "the second buffer's indices point at its own vertices in the batch";
    EXPECT_EQ(merged.vertices[3].position.X, 0.f);
    EXPECT_EQ(merged.vertices[6].position.X, 3.f);
    a->drop();
    b->drop();
}

TEST_F(QuadBatchTest, FlushesBetweenMeshBuffersThatCannotShareADraw)
{
    const SMaterial material = textured(0);
    const SMaterial other = textured(1);
    struct Case {
        const char* what;
        EPrimitiveType secondType;
        const SMaterial* secondMaterial;
        size_t draws;
    };
    const Case cases[] = {
        {"same list type and material", EPT_LINES, &material, 1},
        {"another primitive type", EPT_POINTS, &material, 2},
        {"another material", EPT_LINES, &other, 2},
    };
    for (const Case& c : cases) {
        RecordingVideoDriver* d = new RecordingVideoDriver();
        QuadBatch* qb = new QuadBatch(d);
        CMeshBuffer* first = meshBuffer(material, EPT_LINES, 2, {0, 1}, 1);
        CMeshBuffer* second = meshBuffer(*c.secondMaterial, c.secondType, 2, {0, 1}, 1);
        qb->addMeshBuffer(first);
        qb->addMeshBuffer(second);
        qb->end();
        EXPECT_EQ(d->draws.size(), c.draws) << c.what;
        first->drop();
        second->drop();
        qb->drop();
        d->drop();
    }

    // Strips connect their vertices: two strips never become one.
    CMeshBuffer* strip = meshBuffer(material, EPT_TRIANGLE_STRIP, 4, {0, 1, 2, 3}, 2);
    batch->addMeshBuffer(strip);
    batch->addMeshBuffer(strip);
    batch->end();
    ASSERT_EQ(driver->draws.size(), 2u) << "each triangle strip is drawn on its own";
    EXPECT_EQ(driver->draws[1].indices, (std::vector<u16>{0, 1, 2, 3}));
    EXPECT_EQ(driver->draws[1].primitiveType, EPT_TRIANGLE_STRIP);
    strip->drop();
}

TEST_F(QuadBatchTest, FlushesMeshBuffersBeforeTheyReachTheCapacity)
{
    const SMaterial material = textured(0);
    CMeshBuffer* big = meshBuffer(material, EPT_POINTS, 2048, {}, 2048);
    batch->addMeshBuffer(big);
    batch->addMeshBuffer(big);
    EXPECT_EQ(driver->draws.size(), 1u) << "2048 + 2048 vertices would reach 4096: the first buffer is drawn";
    batch->end();
    ASSERT_EQ(driver->draws.size(), 2u);
    EXPECT_EQ(driver->draws[1].vertexCount, 2048u);
    big->drop();
}

TEST_F(QuadBatchTest, SkipsOrDrawsAloneMeshBuffersTheBatchCannotHold)
{
    const SMaterial material = textured(0);
    driver->maximalPrimitiveCount = 10;
    CMeshBuffer* tooManyPrimitives = meshBuffer(material, EPT_POINTS, 10, {}, 10);
    batch->addMeshBuffer(tooManyPrimitives);
    batch->end();
    EXPECT_TRUE(driver->draws.empty()) << "a buffer at the driver's primitive limit is ignored";
    tooManyPrimitives->drop();

    driver->maximalPrimitiveCount = 0xFFFFFFFF;
    const SMaterial other = textured(1);
    CMeshBuffer* huge = meshBuffer(other, EPT_POINTS, 5000, {}, 5000);
    batch->addQuad(quadAt(&material, 0.f, 0.f));
    batch->addMeshBuffer(huge);
    ASSERT_EQ(driver->draws.size(), 2u) << "the quad is drawn, then the buffer larger than the batch on its own";
    EXPECT_EQ(driver->draws[0].primitiveCount, 2u);
    EXPECT_EQ(driver->draws[1].vertexPointer, huge->getVertices()) << "the big buffer is drawn from its own memory";
    EXPECT_EQ(driver->draws[1].vertexCount, 5000u);
    EXPECT_TRUE(driver->draws[1].material == other) << "with its own material";
    batch->end();
    EXPECT_EQ(driver->draws.size(), 2u) << "nothing of the big buffer stays in the batch";
    huge->drop();
}
