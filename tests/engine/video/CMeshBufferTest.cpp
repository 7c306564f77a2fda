#include "engine/video/CMeshBuffer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

S2DVertex at(f32 x, f32 y, f32 z)
{
    return S2DVertex(x, y, z, 0xFFFFFFFF, 0.f, 0.f);
}

} // namespace

TEST(CMeshBuffer, AppendMovesIndicesPastTheExistingVertices)
{
    RefPtr<CMeshBuffer> mb(new CMeshBuffer());
    for (int i = 0; i < 4; ++i)
        mb->vertices.push_back(at(0.f, 0.f, 0.f));
    const S2DVertex added[] = {at(5.f, 1.f, 0.f), at(-3.f, 2.f, 7.f), at(0.f, 0.f, 0.f)};
    const u16 indices[] = {0, 1, 2};
    mb->append(added, 3, indices, 3);

    ASSERT_EQ(mb->getIndexCount(), 3u);
    EXPECT_EQ(mb->getIndices()[0], 4) << "index 0 of the appended part is the buffer's vertex 4";
    EXPECT_EQ(mb->getIndices()[1], 5);
    EXPECT_EQ(mb->getIndices()[2], 6);
    EXPECT_EQ(mb->getVertexCount(), 7u);
    EXPECT_EQ(mb->getBoundingBox().MinEdge, core::vector3df(-3.f, -1.f, -1.f)) << "the box grows by the positions";
    EXPECT_EQ(mb->getBoundingBox().MaxEdge, core::vector3df(5.f, 2.f, 7.f));
}

TEST(CMeshBuffer, AppendOfItsOwnVerticesDoesNothing)
{
    RefPtr<CMeshBuffer> mb(new CMeshBuffer());
    mb->vertices.push_back(at(1.f, 1.f, 1.f));
    mb->vertices.push_back(at(2.f, 2.f, 2.f));
    mb->indices.push_back(0);
    mb->append(mb->getVertices(), 2, mb->getIndices(), 1);
    EXPECT_EQ(mb->getVertexCount(), 2u) << "the buffer's own vertices are not appended to it";
    EXPECT_EQ(mb->getIndexCount(), 1u);

    // Own indices with foreign vertices are read before the array grows.
    for (u16 i = 1; i < 40; ++i)
        mb->indices.push_back(i);
    const S2DVertex other[] = {at(0.f, 0.f, 0.f)};
    mb->append(other, 1, mb->getIndices(), 40);
    ASSERT_EQ(mb->getIndexCount(), 80u);
    EXPECT_EQ(mb->getIndices()[40], 2) << "own index 0 moved by the 2 vertices before the call";
    EXPECT_EQ(mb->getIndices()[79], 41);
}

TEST(CMeshBuffer, RecalculatesTheBoxFromItsVertices)
{
    RefPtr<CMeshBuffer> mb(new CMeshBuffer());
    mb->recalculateBoundingBox();
    EXPECT_EQ(mb->getBoundingBox().MinEdge, core::vector3df(0.f, 0.f, 0.f)) << "no vertices: all zeros";
    EXPECT_EQ(mb->getBoundingBox().MaxEdge, core::vector3df(0.f, 0.f, 0.f));

    mb->vertices.push_back(at(3.f, 4.f, 5.f));
    mb->vertices.push_back(at(6.f, -1.f, 5.f));
    mb->recalculateBoundingBox();
    EXPECT_EQ(mb->getBoundingBox().MinEdge, core::vector3df(3.f, -1.f, 5.f)) << "the default box does not remain";
    EXPECT_EQ(mb->getBoundingBox().MaxEdge, core::vector3df(6.f, 4.f, 5.f));
}
