#pragma once
// COpenGLSLMaterialRenderer: a material renderer made of a GLSL program
// (vertex shader, fragment shader or both) that a caller supplies as text.
// It may wrap a base renderer, whose states it applies first, and calls the
// caller's constant callback before every draw with itself as the services
// face: constants are set by uniform name (setPixelShaderConstant and
// setVertexShaderConstant by name do the same), register-based constants
// are refused.
//
// A renderer whose program compiled and linked registers itself with the
// driver after the last entry of the renderer table; getMaterialType
// answers where it went. One that failed (logged) is not registered and
// dies when its creator drops it; so does one made on a driver without
// GLSL.
//
// Ownership: the creator holds the first reference, the driver's renderer
// table one more after registration. The renderer grabs the callback and
// the base renderer and never owns the driver; it must die while the
// driver's context is current.

#include "engine/video/CShaderMaterialRendererBase.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace engine {

class COpenGLDriver;

// Builds a GLSL renderer over the renderer of baseMaterial (none for a type
// without one) and registers it: the material type it got, or -1 when the
// program did not compile or link or the driver has no GLSL.
s32 addOpenGLSLShaderMaterial(COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                              IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData);

class COpenGLSLMaterialRenderer : public CShaderMaterialRendererBase, public IMaterialRendererServices {
public:
    // A null program text means the stage has none. index is where the
    // renderer registers (-1: after the last entry).
    COpenGLSLMaterialRenderer(COpenGLDriver* driver, s32 index, const char* vertexProgram,
                              const char* pixelProgram, IShaderConstantSetCallBack* callback,
                              IMaterialRenderer* baseMaterial, s32 userData);
    ~COpenGLSLMaterialRenderer() override;

    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    // The callback sets its constants through this renderer.
    bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) override;

    // IMaterialRendererServices
    void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                              bool resetAllRenderStates) override;
    void setVertexShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setVertexShaderConstant(const char* name, const f32* floats, s32 count) override;
    void setPixelShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    // Sets the active uniform of exactly this name from count floats (vectors
    // and matrices take count / their size of them); false for a name the
    // program does not have.
    bool setPixelShaderConstant(const char* name, const f32* floats, s32 count) override;
    IVideoDriver* getVideoDriver() override;

protected:
    bool hasShaders() const override { return program != 0; }

private:
    struct SUniformInfo {
        core::stringc name;
        GLenum type;
    };

    bool createShader(GLenum shaderType, const char* text);
    bool linkProgram();
    // Logs the info log of a shader or program object.
    void logInfoLog(GLhandleARB object) const;

    COpenGLDriver* driver;
    GLhandleARB program = 0;
    core::array<SUniformInfo> uniformInfo;
};

} // namespace engine
