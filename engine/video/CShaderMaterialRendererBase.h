#pragma once
// What the shader material renderers of every driver share: the constant
// callback and the base material renderer they grab, the user data handed
// to the callback, and the material type the renderer was registered at
// (-1 until it was, or when its shaders or programs could not be made).

#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/NullVideoDriver.h"

namespace engine {

class CShaderMaterialRendererBase : public IMaterialRenderer {
public:
    ~CShaderMaterialRendererBase() override
    {
        if (callback)
            callback->drop();
        if (baseRenderer)
            baseRenderer->drop();
    }
    CShaderMaterialRendererBase(const CShaderMaterialRendererBase&) = delete;
    CShaderMaterialRendererBase& operator=(const CShaderMaterialRendererBase&) = delete;

    // Asks the callback for the constants when there is a shader.
    bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) override
    {
        if (callback && hasShaders())
            callback->OnSetConstants(services, userData);
        return true;
    }
    bool isTransparent() const override { return baseRenderer ? baseRenderer->isTransparent() : false; }

    // The material type the renderer was registered as; -1 when it was not.
    s32 getMaterialType() const { return materialType; }

protected:
    CShaderMaterialRendererBase(IShaderConstantSetCallBack* callback, IMaterialRenderer* baseRenderer, s32 userData)
        : callback(callback), baseRenderer(baseRenderer), userData(userData)
    {
        if (callback)
            callback->grab();
        if (baseRenderer)
            baseRenderer->grab();
    }
    virtual bool hasShaders() const = 0;
    // Enters the renderer in the driver's table at index (-1: after the
    // last entry).
    void registerWith(NullVideoDriver* driver, s32 index = -1)
    {
        materialType = driver->addMaterialRenderer(index, this, nullptr);
    }

    IShaderConstantSetCallBack* callback;
    IMaterialRenderer* baseRenderer;
    s32 userData;
    s32 materialType = -1;
};

// Makes a renderer from arguments and hands back the material type it
// registered as (-1: it did not), dropping the creator's reference: the
// driver's table keeps a registered one alive.
template <class Renderer, class... Arguments>
s32 addShaderMaterialRenderer(Arguments... arguments)
{
    Renderer* renderer = new Renderer(arguments...);
    const s32 type = renderer->getMaterialType();
    renderer->drop();
    return type;
}

} // namespace engine
