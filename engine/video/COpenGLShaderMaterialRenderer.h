#pragma once
// COpenGLShaderMaterialRenderer: a material renderer made of ARB assembly
// programs (a vertex program, a fragment program or both) that a caller
// supplies as text. It may wrap a base renderer, whose states it applies
// first, and calls the caller's constant callback before every draw; the
// callback's register-based constants reach the programs as local
// parameters through the driver's services face.
//
// A renderer whose programs were accepted registers itself with the driver
// after the last entry of the renderer table; getMaterialType answers where
// it went. One whose programs were refused (logged) is not registered and
// dies when its creator drops it.
//
// Ownership: the creator holds the first reference, the driver's renderer
// table one more after registration. The renderer grabs the callback and
// the base renderer and never owns the driver; it must die while the
// driver's context is current.

#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/IMaterialRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace engine {

class COpenGLDriver;

// Builds an ARB program renderer over the renderer of baseMaterial (none
// for a type without one) and registers it: the material type it got, or
// -1 when a program was refused or the driver has no ARB programs.
s32 addOpenGLShaderMaterial(COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                            IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData);

class COpenGLShaderMaterialRenderer : public IMaterialRenderer {
public:
    // A null program text means the stage has none. index is where the
    // renderer registers (-1: after the last entry).
    COpenGLShaderMaterialRenderer(COpenGLDriver* driver, s32 index, const char* vertexProgram,
                                  const char* pixelProgram, IShaderConstantSetCallBack* callback,
                                  IMaterialRenderer* baseMaterial, s32 userData);
    ~COpenGLShaderMaterialRenderer() override;
    COpenGLShaderMaterialRenderer(const COpenGLShaderMaterialRenderer&) = delete;
    COpenGLShaderMaterialRenderer& operator=(const COpenGLShaderMaterialRenderer&) = delete;

    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;
    bool OnRender(IMaterialRendererServices* services, EVertexType vertexType) override;
    bool isTransparent() const override;

    // The material type the renderer was registered as; -1 when it was not.
    s32 getMaterialType() const { return materialType; }

private:
    // Compiles one program into program; a null text succeeds without one.
    bool createProgram(GLuint& program, GLenum target, const char* text, const char* failureFormat);

    COpenGLDriver* driver;
    IShaderConstantSetCallBack* callback;
    IMaterialRenderer* baseMaterial;
    GLuint vertexProgram = 0;
    GLuint pixelProgram = 0;
    s32 userData;
    s32 materialType = -1;
};

} // namespace engine
