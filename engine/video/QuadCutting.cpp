#include "engine/video/QuadCutting.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// An axis-aligned rectangle of one colour and one depth whose texture
// coordinates are affine over it (opposite corners sum alike), so that the
// two triangles interpolate one map and the quad can be cut anywhere.
bool isCuttable(const S2DVertex* v)
{
    const core::vector3df& p0 = v[0].position;
    const core::vector3df& p1 = v[1].position;
    const core::vector3df& p2 = v[2].position;
    const core::vector3df& p3 = v[3].position;
    if (p0.Y != p1.Y || p2.Y != p3.Y || p0.X != p3.X || p1.X != p2.X)
        return false;
    if (!std::isfinite(p1.X - p0.X) || !std::isfinite(p3.Y - p0.Y))
        return false;
    if (p0.Z != p1.Z || p0.Z != p2.Z || p0.Z != p3.Z)
        return false;
    if (v[0].color != v[1].color || v[0].color != v[2].color || v[0].color != v[3].color)
        return false;
    const core::vector2df& t0 = v[0].texCoord;
    const core::vector2df& t1 = v[1].texCoord;
    const core::vector2df& t2 = v[2].texCoord;
    const core::vector2df& t3 = v[3].texCoord;
    return t0.X + t2.X == t1.X + t3.X && t0.Y + t2.Y == t1.Y + t3.Y;
}

// The cut of the span from a (at 0) to b (at 1) to [low, high]: the new ends,
// in the span's own direction, and where they lie along it.
struct SpanCut {
    f32 from, to;
    f32 fromAt, toAt;
};

SpanCut cutSpan(f32 a, f32 b, f32 low, f32 high)
{
    SpanCut cut{a, b, 0.f, 1.f};
    const f32 length = b - a;
    const auto at = [&](f32 value) { return (value - a) / length; };
    if (a < b) {
        if (a < low) {
            cut.from = low;
            cut.fromAt = at(low);
        }
        if (b > high) {
            cut.to = high;
            cut.toAt = at(high);
        }
    } else {
        if (a > high) {
            cut.from = high;
            cut.fromAt = at(high);
        }
        if (b < low) {
            cut.to = low;
            cut.toAt = at(low);
        }
    }
    return cut;
}

core::vector2df mix(const core::vector2df& a, const core::vector2df& b, f32 t)
{
    // Exact at both ends, so that an edge left uncut keeps its coordinates.
    return a * (1.f - t) + b * t;
}

struct Bounds {
    f32 minX, maxX, minY, maxY;

    // Inside, with an area of its own.
    bool isInside(f32 left, f32 top, f32 right, f32 bottom) const
    {
        return minX >= left && maxX <= right && minY >= top && maxY <= bottom && minX < maxX && minY < maxY;
    }
};

Bounds boundsOf(const S2DVertex* v)
{
    Bounds b{v[0].position.X, v[0].position.X, v[0].position.Y, v[0].position.Y};
    for (u32 i = 1; i < 4; ++i) {
        b.minX = std::min(b.minX, v[i].position.X);
        b.maxX = std::max(b.maxX, v[i].position.X);
        b.minY = std::min(b.minY, v[i].position.Y);
        b.maxY = std::max(b.maxY, v[i].position.Y);
    }
    return b;
}

} // namespace

u32 countQuadsInside(const S2DVertex* quads, u32 quadCount, f32 left, f32 top, f32 right, f32 bottom)
{
    u32 q = 0;
    while (q < quadCount && boundsOf(quads + q * 4).isInside(left, top, right, bottom))
        ++q;
    return q;
}

u32 cutQuadsToArea(const S2DVertex* quads, u32 quadCount, f32 left, f32 top, f32 right, f32 bottom, S2DVertex* out)
{
    S2DVertex* const first = out;
    for (u32 q = 0; q < quadCount; ++q) {
        const S2DVertex* v = quads + q * 4;
        const Bounds b = boundsOf(v);
        if (b.maxX <= left || b.minX >= right || b.maxY <= top || b.minY >= bottom || !(b.minX < b.maxX) ||
            !(b.minY < b.maxY))
            continue;
        if (b.isInside(left, top, right, bottom) || !isCuttable(v)) {
            std::copy(v, v + 4, out);
            out += 4;
            continue;
        }
        // Corner 0 to 1 runs along x, corner 0 to 3 along y.
        const SpanCut x = cutSpan(v[0].position.X, v[1].position.X, left, right);
        const SpanCut y = cutSpan(v[0].position.Y, v[3].position.Y, top, bottom);
        const auto corner = [&](S2DVertex& c, f32 s, f32 t, f32 cx, f32 cy) {
            c = v[0];
            c.position.X = cx;
            c.position.Y = cy;
            c.texCoord = mix(mix(v[0].texCoord, v[1].texCoord, s), mix(v[3].texCoord, v[2].texCoord, s), t);
        };
        corner(out[0], x.fromAt, y.fromAt, x.from, y.from);
        corner(out[1], x.toAt, y.fromAt, x.to, y.from);
        corner(out[2], x.toAt, y.toAt, x.to, y.to);
        corner(out[3], x.fromAt, y.toAt, x.from, y.to);
        out += 4;
    }
    return u32(out - first) / 4;
}

} // namespace engine
