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

#include "engine/video/CShaderMaterialRendererBase.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace engine {

class COpenGLDriver;

// Builds an ARB program renderer over the renderer of baseMaterial (none
// for a type without one) and registers it: the material type it got, or
// -1 when a program was refused or the driver has no ARB programs.
s32 addOpenGLShaderMaterial(COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                            IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData);

class COpenGLShaderMaterialRenderer : public CShaderMaterialRendererBase {
public:
    // A null program text means the stage has none. index is where the
    // renderer registers (-1: after the last entry).
    COpenGLShaderMaterialRenderer(COpenGLDriver* driver, s32 index, const char* vertexProgram,
                                  const char* pixelProgram, IShaderConstantSetCallBack* callback,
                                  IMaterialRenderer* baseMaterial, s32 userData);
    ~COpenGLShaderMaterialRenderer() override;

    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool resetAllRenderStates,
                       IMaterialRendererServices* services) override;
    void OnUnsetMaterial() override;

protected:
    bool hasShaders() const override { return vertexProgram || pixelProgram; }

private:
    // Compiles one program into program; a null text succeeds without one.
    bool createProgram(GLuint& program, GLenum target, const char* text, const char* failureFormat);

    COpenGLDriver* driver;
    GLuint vertexProgram = 0;
    GLuint pixelProgram = 0;
};

} // namespace engine
