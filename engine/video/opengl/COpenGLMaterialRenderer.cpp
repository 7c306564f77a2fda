// OpenGL fixed-function material renderers
//   texture-environment helpers
//   the shared beginning
//   one renderer per material type
//   registration

#include "engine/video/opengl/COpenGLMaterialRenderer.h"

#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/IMaterialTexture.h"

namespace engine {

namespace {

using GL = COpenGLExtensionHandler;

void setEnvironmentMode(GLint mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

// The combine environment: RGB = rgbFunction (rgb0, rgb1), alpha =
// alphaFunction (alpha0, alpha1). Every source is set, so no earlier type's
// choice leaks into this one.
void setCombine(GLint rgbFunction, GLint rgb0, GLint rgb1, GLint alphaFunction, GLint alpha0, GLint alpha1)
{
    setEnvironmentMode(GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgbFunction);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, rgb0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, rgb1);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alphaFunction);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, alpha0);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, alpha1);
}

// The RGB combine with alpha as OpenGL starts it: texture alpha times the
// previous alpha.
void setCombineRGB(GLint rgbFunction, GLint rgb0, GLint rgb1)
{
    setCombine(rgbFunction, rgb0, rgb1, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
}

void enableAlphaBlending()
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
}

void enableAddColor()
{
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_BLEND);
}

void setSphereMapGeneration(bool on)
{
    if (on) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

// The blend factors of onetexture_blend: 0 zero, 1 one, 2 destination
// colour, 3 one minus it, 4 source colour, 5 one minus it, 6 source alpha,
// 7 one minus it, 8 destination alpha, 9 one minus it, 10 source alpha
// saturate; anything else zero.
GLenum blendFactor(u32 factor)
{
    switch (factor) {
    case 1:
        return GL_ONE;
    case 2:
        return GL_DST_COLOR;
    case 3:
        return GL_ONE_MINUS_DST_COLOR;
    case 4:
        return GL_SRC_COLOR;
    case 5:
        return GL_ONE_MINUS_SRC_COLOR;
    case 6:
        return GL_SRC_ALPHA;
    case 7:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 8:
        return GL_DST_ALPHA;
    case 9:
        return GL_ONE_MINUS_DST_ALPHA;
    case 10:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ZERO;
    }
}

bool blendFactorUsesAlpha(u32 factor) { return factor >= 6 && factor <= 10; }

// ---------------------------------------------------------------------------
// the shared beginning

// The base of the fixed-function renderers.
class COpenGLMaterialRenderer : public IMaterialRenderer {
public:
    explicit COpenGLMaterialRenderer(COpenGLDriver* driver) : driver(driver) {}

    // The type's textures and the basic states, then the type's own states
    // when they are due.
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override
    {
        setTexturesAndBasicStates(material, lastMaterial, resetAllRenderStates, services, textureCount());
        if (statesDue(material, lastMaterial, resetAllRenderStates))
            setTypeStates(material);
    }

protected:
    // The texture layers the type draws with.
    virtual u32 textureCount() const { return 1; }
    // Whether the type's own states are due: by default when the type
    // changed or all states are reset.
    virtual bool statesDue(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates) const
    {
        return typeChanged(material, lastMaterial, resetAllRenderStates);
    }
    virtual void setTypeStates(const SMaterial& material) {}
    // Unbinds the units from layers on and binds the material's layers
    // below it (unit 1 first), then the basic render states.
    void setTexturesAndBasicStates(const SMaterial& material, const SMaterial& lastMaterial,
                                   bool resetAllRenderStates, IMaterialRendererServices* services, u32 layers)
    {
        driver->disableTextures(layers);
        if (layers > 1)
            driver->setActiveTexture(1, getOpenGLLayerTexture(driver, material, 1));
        driver->setActiveTexture(0, getOpenGLLayerTexture(driver, material, 0));
        services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
    }
    static bool typeChanged(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates)
    {
        return resetAllRenderStates || material.materialType != lastMaterial.materialType;
    }
    bool multitexturing() const { return driver->multiTextureExtension; }
    // Selects a texture unit (with multitexturing; else unit 0 is the only one).
    void selectUnit(u32 unit) const
    {
        if (multitexturing())
            GL::callEntryPoint(driver->entryPoints.glActiveTextureARB, GLenum(GL_TEXTURE0_ARB + unit));
    }

    COpenGLDriver* driver;
};

// The base of the types that draw without depth writes: OnSetMaterial turns
// them off every call, OnUnsetMaterial puts back what the material asked for.
class COpenGLDepthlessMaterialRenderer : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override
    {
        COpenGLMaterialRenderer::OnSetMaterial(material, lastMaterial, resetAllRenderStates, services);
        materialDepthWrites = material.zWriteEnable;
        glDepthMask(GL_FALSE);
    }
    void OnUnsetMaterial() override { glDepthMask(materialDepthWrites ? GL_TRUE : GL_FALSE); }

private:
    bool materialDepthWrites = true;
};

// ---------------------------------------------------------------------------
// one renderer per material type

// 0 "solid": the texture times the vertex colour.
class COpenGLMaterialRendererSolid : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void setTypeStates(const SMaterial& material) override { setEnvironmentMode(GL_MODULATE); }
};

// 1 "solid_2layer": the second layer's texture (with multitexturing).
class COpenGLMaterialRendererSolid2Layer : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    u32 textureCount() const override { return 2; }
    void setTypeStates(const SMaterial& material) override
    {
        if (driver->queryFeature(EVDF_MULTITEXTURE)) {
            selectUnit(1);
            setEnvironmentMode(GL_REPLACE);
            selectUnit(0);
        }
        setEnvironmentMode(GL_MODULATE);
    }
};

// 9 "detail_map": the first layer times the vertex colour, the second added
// signed.
class COpenGLMaterialRendererDetailMap : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    u32 textureCount() const override { return 2; }
    void setTypeStates(const SMaterial& material) override
    {
        selectUnit(0);
        setCombineRGB(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
        if (multitexturing()) {
            selectUnit(1);
            setCombineRGB(GL_ADD_SIGNED, GL_PREVIOUS, GL_TEXTURE);
            selectUnit(0);
        }
    }
};

// 10 "sphere_map": the texture by sphere-map coordinates.
class COpenGLMaterialRendererSphereMap : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override
    {
        driver->disableTextures(1);
        driver->setActiveTexture(0, getOpenGLLayerTexture(driver, material, 0));
        // Sphere maps read the texture upside down relative to the other types.
        core::matrix4 textureMatrix = driver->getTransform(ETS_TEXTURE_0);
        textureMatrix[5] = -textureMatrix[5];
        driver->setTransform(ETS_TEXTURE_0, textureMatrix);
        services->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
        if (!typeChanged(material, lastMaterial, resetAllRenderStates))
            return;
        setEnvironmentMode(GL_MODULATE);
        setSphereMapGeneration(true);
    }
    void OnUnsetMaterial() override { setSphereMapGeneration(false); }
};

// 11 "reflection_2layer": the first layer times the vertex colour, times
// the second layer by sphere-map coordinates; 16 "trans_reflection_2layer"
// (transparent) the same, added to the frame.
class COpenGLMaterialRendererReflection2Layer : public COpenGLMaterialRenderer {
public:
    COpenGLMaterialRendererReflection2Layer(COpenGLDriver* driver, bool transparent)
        : COpenGLMaterialRenderer(driver), transparent(transparent)
    {
    }
    u32 textureCount() const override { return 2; }
    void setTypeStates(const SMaterial& material) override
    {
        if (multitexturing()) {
            selectUnit(0);
            setCombineRGB(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR);
            // Unit 1 stays selected: the reflection is generated there.
            selectUnit(1);
            setCombineRGB(GL_MODULATE, GL_PREVIOUS, GL_TEXTURE);
        }
        setSphereMapGeneration(true);
        if (transparent)
            enableAddColor();
    }
    void OnUnsetMaterial() override
    {
        if (multitexturing()) {
            selectUnit(1);
            setEnvironmentMode(GL_MODULATE);
        }
        setSphereMapGeneration(false);
        if (multitexturing()) {
            selectUnit(0);
            setEnvironmentMode(GL_MODULATE);
        }
        if (transparent)
            glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return transparent; }

private:
    bool transparent;
};

// 12 "trans_add": the texture times the vertex colour, added to the frame.
class COpenGLMaterialRendererTransparentAddColor : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void setTypeStates(const SMaterial& material) override
    {
        enableAddColor();
        setEnvironmentMode(GL_MODULATE);
    }
    void OnUnsetMaterial() override { glDisable(GL_BLEND); }
    bool isTransparent() const override { return true; }
};

// 13 "trans_alphach": blended by the texture's alpha, pixels with alpha at
// or below typeParam (0.5 when typeParam is 0) left out.
class COpenGLMaterialRendererTransparentAlphaChannel : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    // The reference alpha comes from typeParam.
    bool statesDue(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates) const override
    {
        return typeChanged(material, lastMaterial, resetAllRenderStates) ||
               material.typeParam != lastMaterial.typeParam;
    }
    void setTypeStates(const SMaterial& material) override
    {
        setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS, GL_REPLACE, GL_TEXTURE, GL_PREVIOUS);
        enableAlphaBlending();
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, material.typeParam != 0.f ? material.typeParam : 0.5f);
    }
    void OnUnsetMaterial() override
    {
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
    }
    bool isTransparent() const override { return true; }
};

// 14 "trans_alphach_ref": the texture alone, pixels with alpha at or below
// one half left out, no blending.
class COpenGLMaterialRendererTransparentAlphaChannelRef : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    void setTypeStates(const SMaterial& material) override
    {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        setEnvironmentMode(GL_REPLACE);
    }
    void OnUnsetMaterial() override { glDisable(GL_ALPHA_TEST); }
};

// 15 "trans_vertex_alpha": the texture times the vertex colour, blended by
// the vertex alpha, without depth writes.
class COpenGLMaterialRendererTransparentVertexAlpha : public COpenGLDepthlessMaterialRenderer {
public:
    using COpenGLDepthlessMaterialRenderer::COpenGLDepthlessMaterialRenderer;
    void setTypeStates(const SMaterial& material) override
    {
        setCombine(GL_MODULATE, GL_PRIMARY_COLOR, GL_TEXTURE, GL_REPLACE, GL_PRIMARY_COLOR, GL_PREVIOUS);
        enableAlphaBlending();
    }
    void OnUnsetMaterial() override
    {
        setCombine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
        glDisable(GL_BLEND);
        COpenGLDepthlessMaterialRenderer::OnUnsetMaterial();
    }
    bool isTransparent() const override { return true; }
};

// 23 "onetexture_blend": the texture times the vertex colour, scaled, and
// blended with the factors packed into typeParam as
// (modulate << 16) | (source factor << 8) | destination factor.
class COpenGLMaterialRendererOneTextureBlend : public COpenGLMaterialRenderer {
public:
    using COpenGLMaterialRenderer::COpenGLMaterialRenderer;
    // Every call: the packed factors may differ from one material to the next.
    bool statesDue(const SMaterial&, const SMaterial&, bool) const override { return true; }
    void setTypeStates(const SMaterial& material) override
    {
        const u32 packed = material.typeParam > 0.f ? u32(material.typeParam) : 0;
        const u32 modulate = (packed >> 16) & 0xFF;
        const u32 source = (packed >> 8) & 0xFF;
        const u32 destination = packed & 0xFF;
        const bool usesAlpha = blendFactorUsesAlpha(source) || blendFactorUsesAlpha(destination);

        if (usesAlpha)
            setCombine(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR, GL_REPLACE, GL_TEXTURE, GL_PREVIOUS);
        else
            setCombineRGB(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
        // OpenGL scales by 1, 2 or 4 only.
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, modulate == 2 || modulate == 4 ? f32(modulate) : 1.f);
        glBlendFunc(blendFactor(source), blendFactor(destination));
        glEnable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
    }
    void OnUnsetMaterial() override
    {
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.f);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
};

// 24 "trans_alphach_vertexalpha": the texture times the vertex colour, and
// 25 "trans_alphach_vertexalpha_add" (add): the texture plus the vertex
// colour; alpha texture alpha times vertex alpha, blended, without depth
// writes.
class COpenGLMaterialRendererTransparentAlphaChannelVertexAlpha : public COpenGLDepthlessMaterialRenderer {
public:
    COpenGLMaterialRendererTransparentAlphaChannelVertexAlpha(COpenGLDriver* driver, bool add)
        : COpenGLDepthlessMaterialRenderer(driver), add(add)
    {
    }
    void setTypeStates(const SMaterial& material) override
    {
        setCombine(add ? GL_ADD : GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR, GL_MODULATE, GL_TEXTURE,
                   GL_PRIMARY_COLOR);
        enableAlphaBlending();
    }
    void OnUnsetMaterial() override
    {
        glDisable(GL_BLEND);
        COpenGLDepthlessMaterialRenderer::OnUnsetMaterial();
    }
    bool isTransparent() const override { return true; }

private:
    bool add;
};

} // namespace

// ---------------------------------------------------------------------------
// registration

void addOpenGLMaterialRenderers(COpenGLDriver* driver)
{
    driver->addAndDropMaterialRenderer(EMT_SOLID, new COpenGLMaterialRendererSolid(driver));
    driver->addAndDropMaterialRenderer(EMT_SOLID_2_LAYER, new COpenGLMaterialRendererSolid2Layer(driver));
    driver->addAndDropMaterialRenderer(EMT_DETAIL_MAP, new COpenGLMaterialRendererDetailMap(driver));
    driver->addAndDropMaterialRenderer(EMT_SPHERE_MAP, new COpenGLMaterialRendererSphereMap(driver));
    driver->addAndDropMaterialRenderer(EMT_REFLECTION_2_LAYER,
                                       new COpenGLMaterialRendererReflection2Layer(driver, false));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ADD_COLOR,
                                       new COpenGLMaterialRendererTransparentAddColor(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL,
                                       new COpenGLMaterialRendererTransparentAlphaChannel(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_REF,
                                       new COpenGLMaterialRendererTransparentAlphaChannelRef(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_VERTEX_ALPHA,
                                       new COpenGLMaterialRendererTransparentVertexAlpha(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_REFLECTION_2_LAYER,
                                       new COpenGLMaterialRendererReflection2Layer(driver, true));
    driver->addAndDropMaterialRenderer(EMT_ONETEXTURE_BLEND, new COpenGLMaterialRendererOneTextureBlend(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA,
                                       new COpenGLMaterialRendererTransparentAlphaChannelVertexAlpha(driver, false));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD,
                                       new COpenGLMaterialRendererTransparentAlphaChannelVertexAlpha(driver, true));
}

const ITexture* getOpenGLLayerTexture(const COpenGLDriver*, const SMaterial& material, u32 layer)
{
    if (layer >= material.usedLayers() || !material.layers[layer].texture)
        return nullptr;
    return material.layers[layer].texture->getTexture();
}

} // namespace engine
