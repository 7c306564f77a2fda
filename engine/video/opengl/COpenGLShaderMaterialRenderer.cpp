// ARB assembly program material renderer
//   creation and compilation
//   material switch and draw

#include "engine/video/opengl/COpenGLShaderMaterialRenderer.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/opengl/COpenGLMaterialRenderer.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

using GL = COpenGLExtensionHandler;

// Reads pending errors so that the next check sees only its own; bounded,
// since a lost context may report errors for ever.
void clearGLErrors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

// ---------------------------------------------------------------------------
// creation and compilation

s32 addOpenGLShaderMaterial(COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                            IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    // The -1 travels through the template to the constructor as index, which hands it to
    // registerWith. The driver is dereferenced here to look up the base renderer, so it must not
    // be null.
    return addShaderMaterialRenderer<COpenGLShaderMaterialRenderer>(
        driver, -1, vertexProgram, pixelProgram, callback, driver->getMaterialRenderer(baseMaterial), userData);
}

// Registration is the last step, and each failure returns before it, so a renderer with a missing
// feature or a refused program is left unregistered. Both feature checks come before the first
// compilation, so no program object is made when either stage is unsupported.
COpenGLShaderMaterialRenderer::COpenGLShaderMaterialRenderer(COpenGLDriver* driver, s32 index,
                                                             const char* vertexProgramText,
                                                             const char* pixelProgramText,
                                                             IShaderConstantSetCallBack* callback,
                                                             IMaterialRenderer* baseMaterial, s32 userData)
    : CShaderMaterialRendererBase(callback, baseMaterial, userData), driver(driver)
{
    // Without the extension the program calls would do nothing and seem to
    // succeed.
    if (vertexProgramText && !driver->queryFeature(EVDF_ARB_VERTEX_PROGRAM_1))
        return;
    if (pixelProgramText && !driver->queryFeature(EVDF_ARB_FRAGMENT_PROGRAM_1))
        return;
    // The format must take one %d and then one %s, since createProgram passes it to snprintf with
    // the error position and the error text in that order.
    if (!createProgram(vertexProgram, GL_VERTEX_PROGRAM_ARB, vertexProgramText,
                       "Vertex shader compilation failed at position %d:\n%s"))
        return;
    if (!createProgram(pixelProgram, GL_FRAGMENT_PROGRAM_ARB, pixelProgramText,
                       "Pixel shader compilation failed at position %d:\n%s"))
        return;
    registerWith(driver, index);
}

// Also deletes the name of a program that was refused: createProgram stores the generated name in
// the member before it loads the text and leaves it there on failure.
COpenGLShaderMaterialRenderer::~COpenGLShaderMaterialRenderer()
{
    if (vertexProgram)
        GL::callEntryPoint(driver->entryPoints.glDeleteProgramsARB, 1, &vertexProgram);
    if (pixelProgram)
        GL::callEntryPoint(driver->entryPoints.glDeleteProgramsARB, 1, &pixelProgram);
}

bool COpenGLShaderMaterialRenderer::createProgram(GLuint& program, GLenum target, const char* text,
                                                  const char* failureFormat)
{
    if (!text)
        return true;
    const SOpenGLEntryPoints& gl = driver->entryPoints;
    GL::callEntryPoint(gl.glGenProgramsARB, 1, &program);
    GL::callEntryPoint(gl.glBindProgramARB, target, program);
    // Errors left by earlier calls, or by the two above, would otherwise be taken for a refusal of
    // the text at the check below.
    clearGLErrors();
    GL::callEntryPoint(gl.glProgramStringARB, target, GLenum(GL_PROGRAM_FORMAT_ASCII_ARB),
                       GLsizei(std::strlen(text)), static_cast<const void*>(text));
    if (glGetError() == GL_NO_ERROR)
        return true;

    // The position and the string describe the latest program load, so both are read before
    // another one can replace them. Text beyond the 2047 characters that fit in message is cut
    // off.
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLubyte* errorText = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    char message[2048];
    std::snprintf(message, sizeof message, failureFormat, int(position),
                  errorText ? reinterpret_cast<const char*>(errorText) : "");
    logError(message);
    return false;
}

// ---------------------------------------------------------------------------
// material switch and draw

void COpenGLShaderMaterialRenderer::OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                                  bool resetAllRenderStates, IMaterialRendererServices* services)
{
    // Two materials of the same type in a row skip this block and keep the programs bound and
    // enabled by the first. The callback, textures and basic states below are set on each call,
    // since they can differ within one type.
    if (resetAllRenderStates || material.materialType != lastMaterial.materialType) {
        const SOpenGLEntryPoints& gl = driver->entryPoints;
        if (vertexProgram) {
            GL::callEntryPoint(gl.glBindProgramARB, GLenum(GL_VERTEX_PROGRAM_ARB), vertexProgram);
            glEnable(GL_VERTEX_PROGRAM_ARB);
        }
        if (pixelProgram) {
            GL::callEntryPoint(gl.glBindProgramARB, GLenum(GL_FRAGMENT_PROGRAM_ARB), pixelProgram);
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
        }
        // The material is passed as its own predecessor, so a base renderer comparing the two
        // would see no change; the true for the reset asks it to apply its states anyway.
        if (baseRenderer)
            baseRenderer->OnSetMaterial(material, material, true, services);
    }
    if (callback)
        callback->OnSetMaterial(material);
    for (u32 unit = 0; unit < MATERIAL_MAX_TEXTURES; ++unit)
        driver->setActiveTexture(unit, getOpenGLLayerTexture(driver, material, unit));
    driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

// Undoes the enables of OnSetMaterial; a target left enabled would keep replacing the
// fixed-function stage for the next material. The programs stay bound, which has no effect while
// their targets are disabled.
void COpenGLShaderMaterialRenderer::OnUnsetMaterial()
{
    if (vertexProgram)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (pixelProgram)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (baseRenderer)
        baseRenderer->OnUnsetMaterial();
}

} // namespace engine
