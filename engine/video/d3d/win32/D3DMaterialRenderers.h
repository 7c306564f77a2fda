#pragma once
// The fixed-function material renderers of the Direct3D drivers, written
// once for both versions (included after d3d9.h or d3d8.h, like
// D3DDriverBase.h). Each renderer sets the texture-stage and blend states
// of its material type when a material of that type is applied, only when
// the type (for 13 and 23 also the first type parameter) changed or all
// states are reset, and then lets the driver set the basic render states.
// The textures themselves are bound by the driver's setMaterial.
//
// Types 12 to 15 draw without depth writes: the material they apply has
// its depth write switched off, and leaving the type sets depth writes back
// to what the material asked for (the driver's last material still says
// so, and would otherwise not send it again). Types 10, 11, 13, 14, 16, 24
// and 25 clean up their own special states when another type follows.
// Types 2 to 8 and 17 to 22 have no renderer: such a material changes only
// what its basic states change.
//
// Ownership: the renderers know their driver and its device without
// counting them; the driver's renderer table holds the renderers.

#include "engine/video/d3d/win32/D3DDriverBase.h"

namespace engine {

template <class Api>
class D3DMaterialRenderer : public IMaterialRenderer {
public:
    using Driver = D3DDriverBase<Api>;

    explicit D3DMaterialRenderer(Driver* driver) : device(driver->getDevice()), driver(driver) {}

    // The type's own states when they are due, then the basic states.
    void OnSetMaterial(const SMaterial& m, const SMaterial& last, bool resetAll,
                       IMaterialRendererServices* services) override
    {
        if (statesDue(m, last, resetAll))
            setTypeStates(m);
        setBasicStates(m, last, resetAll, services);
    }

    // Named shader variables: the fixed-function types have none.
    virtual bool setVariable(bool vertexShader, const char* name, const f32* floats, s32 count)
    {
        logInfo("Invalid material to set variable in.");
        return false;
    }

protected:
    static bool typeChanged(const SMaterial& material, const SMaterial& last, bool resetAll)
    {
        return resetAll || material.materialType != last.materialType;
    }
    // Whether the type's own states are to be sent: the type changed or all
    // states are reset.
    virtual bool statesDue(const SMaterial& m, const SMaterial& last, bool resetAll)
    {
        return typeChanged(m, last, resetAll);
    }
    virtual void setTypeStates(const SMaterial& m) {}
    virtual void setBasicStates(const SMaterial& m, const SMaterial& last, bool resetAll,
                                IMaterialRendererServices* services)
    {
        services->setBasicRenderStates(m, last, resetAll);
    }
    void stage(u32 index, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
               DWORD alphaArg2 = D3DTA_CURRENT)
    {
        device->SetTextureStageState(index, D3DTSS_COLOROP, colorOp);
        if (colorOp != D3DTOP_DISABLE) {
            device->SetTextureStageState(index, D3DTSS_COLORARG1, colorArg1);
            device->SetTextureStageState(index, D3DTSS_COLORARG2, colorArg2);
        }
        device->SetTextureStageState(index, D3DTSS_ALPHAOP, alphaOp);
        if (alphaOp != D3DTOP_DISABLE) {
            device->SetTextureStageState(index, D3DTSS_ALPHAARG1, alphaArg1);
            device->SetTextureStageState(index, D3DTSS_ALPHAARG2, alphaArg2);
        }
    }
    void stageOneOff() { device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE); }
    void stageOneAllOff()
    {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    void blend(bool on, DWORD source = D3DBLEND_SRCALPHA, DWORD destination = D3DBLEND_INVSRCALPHA)
    {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
        if (on) {
            device->SetRenderState(D3DRS_SRCBLEND, source);
            device->SetRenderState(D3DRS_DESTBLEND, destination);
        }
    }
    void alphaTest(DWORD reference)
    {
        device->SetRenderState(D3DRS_ALPHAREF, reference);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }

    typename Api::Device* device;
    Driver* driver;
};

// The types that draw without depth writes (12 to 15).
template <class Api>
class D3DDepthlessMaterialRenderer : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;

    void OnUnsetMaterial() override
    {
        this->device->SetRenderState(D3DRS_ZWRITEENABLE, materialDepthWrites ? TRUE : FALSE);
    }

protected:
    // Switches the depth write off and lets the basic states see it.
    void setBasicStates(const SMaterial& material, const SMaterial& last, bool resetAll,
                        IMaterialRendererServices* services) override
    {
        materialDepthWrites = material.zWriteEnable;
        SMaterial applied = material;
        applied.zWriteEnable = false;
        services->setBasicRenderStates(applied, last, resetAll);
    }

private:
    bool materialDepthWrites = true;
};

// 0 "solid"
template <class Api>
class D3DRendererSolid : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;
    void OnSetMaterial(const SMaterial& m, const SMaterial& last, bool resetAll,
                       IMaterialRendererServices* services) override
    {
        if (this->typeChanged(m, last, resetAll))
            this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->stageOneOff();
        this->device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        services->setBasicRenderStates(m, last, resetAll);
    }
};

// 1 "solid_2layer"
template <class Api>
class D3DRendererSolid2Layer : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        this->device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
        this->device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        this->device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        this->blend(false);
    }
};

// 9 "detail_map"
template <class Api>
class D3DRendererDetailMap : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->stage(1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, 0);
        this->device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        this->blend(false);
    }
};

// 10 "sphere_map"
template <class Api>
class D3DRendererSphereMap : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->stageOneOff();
        this->device->SetTransform(D3DTS_TEXTURE0, d3d::toD3D(d3d::sphereMapMatrix()));
        this->device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        this->device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
        this->blend(false);
    }
    void OnUnsetMaterial() override
    {
        this->device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        this->device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        this->device->SetTransform(D3DTS_TEXTURE0, d3d::toD3D(d3d::identityMatrix()));
    }
};

// 11 "reflection_2layer" and, blended, 16 "trans_reflection_2layer"
template <class Api>
class D3DRendererReflection2Layer : public D3DMaterialRenderer<Api> {
public:
    D3DRendererReflection2Layer(D3DDriverBase<Api>* driver, bool transparent)
        : D3DMaterialRenderer<Api>(driver), transparent(transparent)
    {
    }
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        this->device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        this->device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        this->device->SetTransform(D3DTS_TEXTURE1, d3d::toD3D(d3d::sphereMapMatrix()));
        this->device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        this->device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        this->blend(false);
        if (transparent)
            this->blend(true);
    }
    void OnUnsetMaterial() override
    {
        this->device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        this->device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        this->device->SetTransform(D3DTS_TEXTURE1, d3d::toD3D(d3d::identityMatrix()));
    }
    bool isTransparent() const override { return transparent; }

private:
    bool transparent;
};

// 12 "trans_add"
template <class Api>
class D3DRendererTransparentAddColor : public D3DDepthlessMaterialRenderer<Api> {
public:
    using D3DDepthlessMaterialRenderer<Api>::D3DDepthlessMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0);
        this->stageOneOff();
        this->blend(true, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
    }
    bool isTransparent() const override { return true; }
};

// 13 "trans_alphach"
template <class Api>
class D3DRendererTransparentAlphaChannel : public D3DDepthlessMaterialRenderer<Api> {
public:
    using D3DDepthlessMaterialRenderer<Api>::D3DDepthlessMaterialRenderer;
    // The first type parameter counts as part of the type.
    bool statesDue(const SMaterial& m, const SMaterial& last, bool resetAll) override
    {
        return this->typeChanged(m, last, resetAll) || m.typeParam != last.typeParam;
    }
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
        this->stageOneAllOff();
        this->blend(true);
        const f32 scaled = m.typeParam * 255.f;
        DWORD reference = DWORD(std::floor(scaled));
        if (reference == 0)
            reference = 127;
        this->alphaTest(reference);
    }
    void OnUnsetMaterial() override
    {
        this->device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        D3DDepthlessMaterialRenderer<Api>::OnUnsetMaterial();
    }
    bool isTransparent() const override { return true; }
};

// 14 "trans_alphach_ref"
template <class Api>
class D3DRendererTransparentAlphaChannelRef : public D3DDepthlessMaterialRenderer<Api> {
public:
    using D3DDepthlessMaterialRenderer<Api>::D3DDepthlessMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
        this->stageOneAllOff();
        this->blend(false);
        this->alphaTest(127);
    }
    void OnUnsetMaterial() override
    {
        this->device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        D3DDepthlessMaterialRenderer<Api>::OnUnsetMaterial();
    }
};

// 15 "trans_vertex_alpha"
template <class Api>
class D3DRendererTransparentVertexAlpha : public D3DDepthlessMaterialRenderer<Api> {
public:
    using D3DDepthlessMaterialRenderer<Api>::D3DDepthlessMaterialRenderer;
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
        this->stageOneAllOff();
        this->blend(true);
    }
    bool isTransparent() const override { return true; }
};

// 23 "onetexture_blend": source factor in bits 8-15 of the first type
// parameter, destination factor in bits 0-7, modulation in bits 16-23.
template <class Api>
class D3DRendererOneTextureBlend : public D3DMaterialRenderer<Api> {
public:
    using D3DMaterialRenderer<Api>::D3DMaterialRenderer;
    // The first type parameter counts as part of the type.
    bool statesDue(const SMaterial& m, const SMaterial& last, bool resetAll) override
    {
        return this->typeChanged(m, last, resetAll) || m.typeParam != last.typeParam;
    }
    void setTypeStates(const SMaterial& m) override
    {
        const u32 packed = m.typeParam > 0.f ? u32(m.typeParam) : 0u;
        const u32 source = (packed >> 8) & 0xFF;
        const u32 destination = packed & 0xFF;
        const u32 modulate = (packed >> 16) & 0xFF;
        if (source == 4 && destination == 0)
            this->device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        else
            this->blend(true, blendFactor(source), blendFactor(destination));
        const DWORD colorOp = modulate == 2 ? D3DTOP_MODULATE2X : modulate == 4 ? D3DTOP_MODULATE4X : D3DTOP_MODULATE;
        const bool readsAlpha = (source >= 6 && source <= 10) || (destination >= 6 && destination <= 10);
        this->stage(0, colorOp, D3DTA_TEXTURE, D3DTA_DIFFUSE, readsAlpha ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE,
                    D3DTA_TEXTURE);
        this->stageOneOff();
    }

private:
    static DWORD blendFactor(u32 factor)
    {
        static const DWORD factors[11] = {D3DBLEND_ZERO,         D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,
                                          D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCCOLOR,     D3DBLEND_INVSRCCOLOR,
                                          D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,  D3DBLEND_DESTALPHA,
                                          D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
        return factor < 11 ? factors[factor] : DWORD(D3DBLEND_ZERO);
    }
};

// 24 "trans_alphach_vertexalpha" and 25 "trans_alphach_vertexalpha_add":
// the sprites' types, the texture times (or plus) the vertex colour, alpha
// blended by texture alpha times vertex alpha.
template <class Api>
class D3DRendererAlphaChannelVertexAlpha : public D3DMaterialRenderer<Api> {
public:
    D3DRendererAlphaChannelVertexAlpha(D3DDriverBase<Api>* driver, bool add)
        : D3DMaterialRenderer<Api>(driver), add(add)
    {
    }
    void setTypeStates(const SMaterial& m) override
    {
        this->stage(0, add ? D3DTOP_ADD : D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
                    D3DTA_TEXTURE, D3DTA_DIFFUSE);
        this->stageOneAllOff();
        this->blend(true);
    }
    void OnUnsetMaterial() override { this->device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE); }
    bool isTransparent() const override { return true; }

private:
    bool add;
};

// Registers the thirteen renderers under their types (0, 1, 9 to 16, 23,
// 24, 25, in this order); the table's own reference is the only one.
template <class Api>
void addD3DMaterialRenderers(D3DDriverBase<Api>* driver)
{
    driver->addAndDropMaterialRenderer(EMT_SOLID, new D3DRendererSolid<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_SOLID_2_LAYER, new D3DRendererSolid2Layer<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_DETAIL_MAP, new D3DRendererDetailMap<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_SPHERE_MAP, new D3DRendererSphereMap<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_REFLECTION_2_LAYER, new D3DRendererReflection2Layer<Api>(driver, false));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ADD_COLOR, new D3DRendererTransparentAddColor<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL,
                                       new D3DRendererTransparentAlphaChannel<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_REF,
                                       new D3DRendererTransparentAlphaChannelRef<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_VERTEX_ALPHA,
                                       new D3DRendererTransparentVertexAlpha<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_REFLECTION_2_LAYER,
                                       new D3DRendererReflection2Layer<Api>(driver, true));
    driver->addAndDropMaterialRenderer(EMT_ONETEXTURE_BLEND, new D3DRendererOneTextureBlend<Api>(driver));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA,
                                       new D3DRendererAlphaChannelVertexAlpha<Api>(driver, false));
    driver->addAndDropMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD,
                                       new D3DRendererAlphaChannelVertexAlpha<Api>(driver, true));
}

} // namespace engine
