#pragma once
// Cutting lists of 2D quads to a rectangle before a driver draws them.
//
// A rasteriser that clips in software pays dearly for primitives that cross
// the edge of the target: Mesa's software renderer sends a whole draw call
// through its clipping pipeline as soon as one of its vertices lies outside,
// and there the cost grows with the square of the call's vertex count. Text
// running off the screen edge in a batch of a thousand glyphs costs that
// batch half its speed. Quads that stay inside never need clipping, so the
// OpenGL driver cuts a batch's quads to the target first.

#include "engine/core/Types.h"
#include "engine/video/VertexTypes.h"

namespace engine {

// Writes to out, in their order, the quads (four vertices each, drawn as the
// triangles (0, 1, 2) and (0, 2, 3)) of the list that can cover a pixel of
// the area, and returns how many it wrote; out has room for quadCount quads
// and may not overlap the list.
//  - A quad whose bounds lie outside the area, or have no width or no
//    height, covers no pixel of it and is left out.
//  - A quad inside the area is copied as it is.
//  - A quad crossing the area's edges is cut to them where it is an
//    axis-aligned rectangle of one colour and one depth whose texture
//    coordinates are an affine map of its corners: the cut corners take the
//    texture coordinates of the map at their place, so every pixel inside
//    samples the texels it sampled before.
//  - Any other quad crossing the edges (turned, sheared, shaded) is copied
//    as it is, for the driver to clip.
u32 cutQuadsToArea(const S2DVertex* quads, u32 quadCount, f32 left, f32 top, f32 right, f32 bottom, S2DVertex* out);

// How many quads of the list, from the first on, lie inside the area with an
// area of their own: those cutQuadsToArea would copy as they are. A list
// with nothing to cut (quadCount of them) can be drawn as it stands.
u32 countQuadsInside(const S2DVertex* quads, u32 quadCount, f32 left, f32 top, f32 right, f32 bottom);

} // namespace engine
