#pragma once
// IMaterialRenderer: turns a material type into a driver's render states.
// A driver calls OnUnsetMaterial of the old type and OnSetMaterial of the new
// one on every material switch, then OnRender before each draw. Every
// operation has a neutral default, so a plain IMaterialRenderer is the empty
// renderer that a driver registers for types it draws without states.
//
// IMaterialRendererServices: the face a real driver offers its renderers
// (basic render states and shader constants).

#include "engine/core/ReferenceCounted.h"
#include "engine/video/VertexTypes.h"

namespace engine {

class IVideoDriver;
struct SMaterial;

class IMaterialRendererServices {
public:
    virtual ~IMaterialRendererServices() = default;

    // Sets the states every material shares, only those that differ from
    // lastMaterial unless resetAllRenderStates.
    virtual void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                                      bool resetAllRenderStates) = 0;
    // Register-based constants: count vectors of four floats from startRegister.
    virtual void setVertexShaderConstant(const f32* data, s32 startRegister, s32 count) = 0;
    virtual bool setVertexShaderConstant(const char* name, const f32* floats, s32 count) = 0;
    virtual void setPixelShaderConstant(const f32* data, s32 startRegister, s32 count) = 0;
    virtual bool setPixelShaderConstant(const char* name, const f32* floats, s32 count) = 0;
    virtual IVideoDriver* getVideoDriver() = 0;
};

class IMaterialRenderer : public virtual ReferenceCounted {
public:
    virtual void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                               IMaterialRendererServices* services)
    {
    }
    virtual void OnUnsetMaterial() {}
    // True: go on drawing.
    virtual bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) { return true; }
    // Whether the renderer accepts geometry of this vertex type through these
    // services; every renderer of the engine accepts all.
    virtual bool acceptsVertexType(IMaterialRendererServices* services, EVertexType vertexType) { return true; }
    virtual bool isTransparent() const { return false; }
    // 0: the renderer can render on this hardware.
    virtual s32 getRenderCapability() const { return 0; }
};

} // namespace engine
