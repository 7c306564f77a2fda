#pragma once
// The material of the game's untextured shapes (rectangles, ellipses,
// polygon outlines): blended by the vertices' alpha, unlit, flat, without
// depth test or write and without culling, as the engine draws its own
// untextured 2D shapes.

#include "engine/video/SMaterial.h"

namespace game {

inline SMaterial makeShapeMaterial()
{
    SMaterial material;
    material.materialType = EMT_TRANSPARENT_VERTEX_ALPHA;
    material.layerCount = 1;
    material.lighting = false;
    material.gouraudShading = false;
    material.zWriteEnable = false;
    material.zBuffer = ECFN_NEVER;
    material.backfaceCulling = false;
    return material;
}

} // namespace game
