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

#include "engine/video/IMaterialRenderer.h"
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

// The base of the fixed-function renderers.
class COpenGLMaterialRenderer : public IMaterialRenderer {
public:
    explicit COpenGLMaterialRenderer(COpenGLDriver* driver) : driver(driver) {}

protected:
    // Unbinds the units from textureCount on and binds the material's layers
    // below it (unit 1 first), then the basic render states.
    void setTexturesAndBasicStates(const SMaterial& material, const SMaterial& lastMaterial,
                                   bool resetAllRenderStates, IMaterialRendererServices* services,
                                   u32 textureCount);
    // Whether the type's own states are due: the type changed or all states
    // are reset.
    static bool typeChanged(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates)
    {
        return resetAllRenderStates || material.materialType != lastMaterial.materialType;
    }
    // Selects a texture unit (with multitexturing; else unit 0 is the only one).
    void selectUnit(u32 unit) const;
    bool multitexturing() const;

    COpenGLDriver* driver;
};

// The base of the types that draw without depth writes: OnSetMaterial turns
// them off every call, OnUnsetMaterial puts back what the material asked for.
class COpenGLDepthlessMaterialRenderer : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnUnsetMaterial() override;

protected:
    void turnDepthWritesOff(const SMaterial& material);

private:
    bool materialDepthWrites = true;
};

// 0 "solid": the texture times the vertex colour.
class COpenGLMaterialRendererSolid : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
};

// 1 "solid_2layer": the second layer's texture (with multitexturing).
class COpenGLMaterialRendererSolid2Layer : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
};

// 9 "detail_map": the first layer times the vertex colour, the second added
// signed.
class COpenGLMaterialRendererDetailMap : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
};

// 10 "sphere_map": the texture by sphere-map coordinates.
class COpenGLMaterialRendererSphereMap : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
};

// 11 "reflection_2layer": the first layer times the vertex colour, times
// the second layer by sphere-map coordinates.
class COpenGLMaterialRendererReflection2Layer : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
};

// 12 "trans_add": the texture times the vertex colour, added to the frame.
class COpenGLMaterialRendererTransparentAddColor : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

// 13 "trans_alphach": blended by the texture's alpha, pixels with alpha at
// or below typeParam (0.5 when typeParam is 0) left out.
class COpenGLMaterialRendererTransparentAlphaChannel : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

// 14 "trans_alphach_ref": the texture alone, pixels with alpha at or below
// one half left out, no blending.
class COpenGLMaterialRendererTransparentAlphaChannelRef : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
};

// 15 "trans_vertex_alpha": the texture times the vertex colour, blended by
// the vertex alpha, without depth writes.
class COpenGLMaterialRendererTransparentVertexAlpha : public COpenGLDepthlessMaterialRenderer {
public:
    using COpenGLDepthlessMaterialRenderer::COpenGLDepthlessMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

// 16 "trans_reflection_2layer": as type 11, added to the frame.
class COpenGLMaterialRendererTransparentReflection2Layer : public COpenGLMaterialRendererReflection2Layer {
public:
    using COpenGLMaterialRendererReflection2Layer::COpenGLMaterialRendererReflection2Layer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

// 23 "onetexture_blend": the texture times the vertex colour, scaled, and
// blended with the factors packed into typeParam as
// (modulate << 16) | (source factor << 8) | destination factor.
class COpenGLMaterialRendererOneTextureBlend : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
};

// 24 "trans_alphach_vertexalpha": the texture times the vertex colour,
// alpha texture alpha times vertex alpha, blended, without depth writes.
class COpenGLMaterialRendererTransparentAlphaChannelVertexAlpha : public COpenGLDepthlessMaterialRenderer {
public:
    using COpenGLDepthlessMaterialRenderer::COpenGLDepthlessMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

// 25 "trans_alphach_vertexalpha_add": the texture plus the vertex colour,
// alpha texture alpha times vertex alpha, blended, without depth writes.
class COpenGLMaterialRendererTransparentAlphaChannelVertexAlphaAdd : public COpenGLDepthlessMaterialRenderer {
public:
    using COpenGLDepthlessMaterialRenderer::COpenGLDepthlessMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool isTransparent() const override { return true; }
};

} // namespace engine
