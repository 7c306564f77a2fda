#pragma once
// The fixed-function material renderers of the OpenGL driver: each turns one
// built-in material type into texture-environment, blending and alpha-test
// state. The driver calls OnUnsetMaterial of the old type, OnSetMaterial of
// the new one, then OnRender before each draw.
//
// OnSetMaterial binds the type's textures (one or two layers), lets the
// driver set the basic render states and then sets the type's own states,
// only when the material type changed or all states are reset, except for
// the few states a type renews on every call. OnUnsetMaterial takes back
// what the type changed, including depth writes for the types that turn
// them off: it puts back the depth mask the material asked for, which is
// what the driver believes is set.
//
// Types 2 to 8 and 17 to 22 have no OpenGL renderer; materials of those
// types draw with whatever states are set.
//
// Ownership: each renderer knows its driver without owning it; the driver's
// renderer table holds the renderers.

#include "engine/video/SMaterial.h"

namespace engine {

class COpenGLDriver;
class ITexture;

// Registers the thirteen fixed-function renderers with the driver under
// their material types (0, 1, 9 to 16, 23, 24, 25, in this order), each
// under the type's built-in name; the types between stay placeholders.
void addOpenGLMaterialRenderers(COpenGLDriver* driver);

// The driver texture that a layer of material shows: the texture of the
// layer's texture item when the layer is used (below layerCount) and has an
// item; else null.
const ITexture* getOpenGLLayerTexture(const COpenGLDriver* driver, const SMaterial& material, u32 layer);

} // namespace engine
