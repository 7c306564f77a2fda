#pragma once
// What the shader material renderers of both Direct3D drivers share: the
// constant callback and the base material renderer they grab, the user
// data handed to the callback, and the material type the renderer was
// registered at (-1 until it was, or when its shaders could not be made).

#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/NullVideoDriver.h"

namespace engine {

class D3DShaderRendererBase : public IMaterialRenderer {
public:
    ~D3DShaderRendererBase() override
    {
        if (callback)
            callback->drop();
        if (baseRenderer)
            baseRenderer->drop();
    }
    D3DShaderRendererBase(const D3DShaderRendererBase&) = delete;
    D3DShaderRendererBase& operator=(const D3DShaderRendererBase&) = delete;

    // Asks the callback for the constants when there is a shader.
    bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) override
    {
        if (callback && hasShaders())
            callback->OnSetConstants(services, userData);
        return true;
    }
    bool isTransparent() const override { return baseRenderer ? baseRenderer->isTransparent() : false; }

    s32 getMaterialType() const { return materialType; }

protected:
    D3DShaderRendererBase(IShaderConstantSetCallBack* callback, IMaterialRenderer* baseRenderer, s32 userData)
        : callback(callback), baseRenderer(baseRenderer), userData(userData)
    {
        if (callback)
            callback->grab();
        if (baseRenderer)
            baseRenderer->grab();
    }
    virtual bool hasShaders() const = 0;
    // Appends the renderer to the driver's table.
    void registerWith(NullVideoDriver* driver) { materialType = driver->addMaterialRenderer(-1, this, nullptr); }

    IShaderConstantSetCallBack* callback;
    IMaterialRenderer* baseRenderer;
    s32 userData;
    s32 materialType = -1;
};

} // namespace engine
