#pragma once
// The vertex records the drivers draw. Type 0 is the engine's 2D vertex:
// every quad of the game uses it. Types 1 to 3 extend it with a normal, then
// either a second texture coordinate pair or a tangent and binormal. All
// fields are 32 bits wide, little-endian, with no padding.

#include "engine/core/Types.h"

#include <cstddef>

namespace engine {

enum EVertexType : u32 {
    EVT_2D = 0,
    EVT_STANDARD = 1,
    EVT_2TCOORDS = 2,
    EVT_TANGENTS = 3,
};

// Type 0, 24 bytes.
struct S2DVertex {
    core::vector3df position;
    video::SColor color;
    core::vector2df texCoord;

    S2DVertex() : position(0.f, 0.f, 0.f), color(0xFFFFFFFF), texCoord(0.f, 0.f) {}
    S2DVertex(f32 x, f32 y, f32 z, video::SColor c, f32 u, f32 v) : position(x, y, z), color(c), texCoord(u, v) {}

    bool operator==(const S2DVertex& o) const
    {
        return position == o.position && color == o.color && texCoord == o.texCoord;
    }
    bool operator!=(const S2DVertex& o) const { return !(*this == o); }
};

// Type 1, 36 bytes.
struct S3DVertex {
    core::vector3df position;
    video::SColor color;
    core::vector2df texCoord;
    core::vector3df normal;

    S3DVertex() : position(0.f, 0.f, 0.f), color(0xFFFFFFFF), texCoord(0.f, 0.f), normal(0.f, 0.f, 0.f) {}
};

// Type 2, 44 bytes.
struct S3DVertex2TCoords {
    core::vector3df position;
    video::SColor color;
    core::vector2df texCoord;
    core::vector3df normal;
    core::vector2df texCoord2;

    S3DVertex2TCoords()
        : position(0.f, 0.f, 0.f), color(0xFFFFFFFF), texCoord(0.f, 0.f), normal(0.f, 0.f, 0.f), texCoord2(0.f, 0.f)
    {
    }
};

// Type 3, 60 bytes.
struct S3DVertexTangents {
    core::vector3df position;
    video::SColor color;
    core::vector2df texCoord;
    core::vector3df normal;
    core::vector3df tangent;
    core::vector3df binormal;

    S3DVertexTangents()
        : position(0.f, 0.f, 0.f), color(0xFFFFFFFF), texCoord(0.f, 0.f), normal(0.f, 0.f, 0.f),
          tangent(0.f, 0.f, 0.f), binormal(0.f, 0.f, 0.f)
    {
    }
};

static_assert(sizeof(S2DVertex) == 24, "the 2D vertex is 24 bytes");
static_assert(sizeof(S3DVertex) == 36, "the standard vertex is 36 bytes");
static_assert(sizeof(S3DVertex2TCoords) == 44, "the two-coordinate vertex is 44 bytes");
static_assert(sizeof(S3DVertexTangents) == 60, "the tangent vertex is 60 bytes");

// Bytes per vertex of a vertex type; any unknown type counts as the 2D vertex.
inline u32 getVertexPitchFromType(u32 vertexType)
{
    switch (vertexType) {
    case EVT_STANDARD:
        return sizeof(S3DVertex);
    case EVT_2TCOORDS:
        return sizeof(S3DVertex2TCoords);
    case EVT_TANGENTS:
        return sizeof(S3DVertexTangents);
    default:
        return sizeof(S2DVertex);
    }
}

} // namespace engine
