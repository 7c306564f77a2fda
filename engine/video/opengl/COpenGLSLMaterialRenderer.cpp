// GLSL material renderer
//   creation, compilation and linking
//   material switch and draw
//   services face: constants by uniform name

#include "engine/video/opengl/COpenGLSLMaterialRenderer.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/opengl/COpenGLMaterialRenderer.h"

#include <cstring>

namespace engine {

namespace {

using GL = COpenGLExtensionHandler;

} // namespace

// ---------------------------------------------------------------------------
// creation, compilation and linking

s32 addOpenGLSLShaderMaterial(COpenGLDriver* driver, const char* vertexProgram, const char* pixelProgram,
                              IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    // The base renderer is looked up here from the driver's table, so the renderer for
    // baseMaterial has to be registered before a GLSL material is built on it.
    return addShaderMaterialRenderer<COpenGLSLMaterialRenderer>(
        driver, -1, vertexProgram, pixelProgram, callback, driver->getMaterialRenderer(baseMaterial), userData);
}

// Every failed step returns early and so skips registerWith, the last step. A renderer that did
// not compile or link therefore never registers itself with the driver, and its program object
// stays in place until the destructor deletes it.
COpenGLSLMaterialRenderer::COpenGLSLMaterialRenderer(COpenGLDriver* driver, s32 index, const char* vertexProgram,
                                                     const char* pixelProgram, IShaderConstantSetCallBack* callback,
                                                     IMaterialRenderer* baseMaterial, s32 userData)
    : CShaderMaterialRendererBase(callback, baseMaterial, userData), driver(driver)
{
    if (!driver->queryFeature(EVDF_ARB_GLSL))
        return;

    // The program object comes first because createShader attaches each compiled shader to it.
    program = GL::callEntryPoint(driver->entryPoints.glCreateProgramObjectARB);
    // A null text skips its stage, and OpenGL then runs the fixed-function pipeline for that
    // stage.
    if (vertexProgram && !createShader(GL_VERTEX_SHADER_ARB, vertexProgram))
        return;
    if (pixelProgram && !createShader(GL_FRAGMENT_SHADER_ARB, pixelProgram))
        return;
    if (!linkProgram())
        return;
    registerWith(driver, index);
}

COpenGLSLMaterialRenderer::~COpenGLSLMaterialRenderer()
{
    // Deletion goes through the driver's entry points, so the driver must outlive this renderer.
    // Deleting the program also frees its attached shaders, which createShader has already marked
    // for deletion.
    if (program)
        GL::callEntryPoint(driver->entryPoints.glDeleteObjectARB, program);
}

void COpenGLSLMaterialRenderer::logInfoLog(GLhandleARB object) const
{
    const SOpenGLEntryPoints& gl = driver->entryPoints;
    GLint length = 0;
    GL::callEntryPoint(gl.glGetObjectParameterivARB, object, GLenum(GL_OBJECT_INFO_LOG_LENGTH_ARB), &length);
    // An object without a log reports length 0, and nothing is logged.
    if (length <= 0)
        return;
    core::array<GLcharARB> text;
    // One element more than the reported length, all zeroed, keeps the text terminated whatever
    // OpenGL writes: a length of 120 gives 121 characters, of which at most 120 are filled.
    text.set_used(u32(length) + 1);
    std::memset(text.pointer(), 0, text.size());
    GL::callEntryPoint(gl.glGetInfoLogARB, object, GLsizei(length), static_cast<GLsizei*>(nullptr),
                       text.pointer());
    logError(text.const_pointer());
}

// Returns true only when the shader has compiled and is attached to program. Compile errors go to
// the log.
bool COpenGLSLMaterialRenderer::createShader(GLenum shaderType, const char* text)
{
    const SOpenGLEntryPoints& gl = driver->entryPoints;
    const GLhandleARB shader = GL::callEntryPoint(gl.glCreateShaderObjectARB, shaderType);
    const GLcharARB* source = text;
    // The null length array tells OpenGL that the source is one null-terminated string.
    GL::callEntryPoint(gl.glShaderSourceARB, shader, GLsizei(1), &source, static_cast<const GLint*>(nullptr));
    GL::callEntryPoint(gl.glCompileShaderARB, shader);

    GLint status = 0;
    GL::callEntryPoint(gl.glGetObjectParameterivARB, shader, GLenum(GL_OBJECT_COMPILE_STATUS_ARB), &status);
    if (!status) {
        logError("GLSL shader failed to compile");
        logInfoLog(shader);
        // A shader that failed was never attached, so the program would not free it.
        if (shader)
            GL::callEntryPoint(gl.glDeleteObjectARB, shader);
        return false;
    }
    GL::callEntryPoint(gl.glAttachObjectARB, program, shader);
    // Attached, the shader lives as long as the program.
    GL::callEntryPoint(gl.glDeleteObjectARB, shader);
    return true;
}

// Links the attached shaders, then records the name and type of each active uniform.
// setPixelShaderConstant depends on that table to find a constant and pick the upload call for it.
bool COpenGLSLMaterialRenderer::linkProgram()
{
    const SOpenGLEntryPoints& gl = driver->entryPoints;
    GL::callEntryPoint(gl.glLinkProgramARB, program);

    GLint status = 0;
    GL::callEntryPoint(gl.glGetObjectParameterivARB, program, GLenum(GL_OBJECT_LINK_STATUS_ARB), &status);
    if (!status) {
        logError("GLSL shader program failed to link");
        logInfoLog(program);
        return false;
    }

    GLint uniformCount = 0;
    GL::callEntryPoint(gl.glGetObjectParameterivARB, program, GLenum(GL_OBJECT_ACTIVE_UNIFORMS_ARB), &uniformCount);
    // A program without active uniforms is valid; the table stays empty and every later lookup by
    // name returns false.
    if (uniformCount <= 0)
        return true;

    GLint maxLength = 0;
    GL::callEntryPoint(gl.glGetObjectParameterivARB, program, GLenum(GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB),
                       &maxLength);
    // Uniforms without a name length could not be looked up, so this counts as a failure and the
    // constructor does not register the renderer.
    if (maxLength <= 0) {
        logError("GLSL: failed to retrieve uniform information");
        return false;
    }

    uniformInfo.clear();
    uniformInfo.reallocate(u32(uniformCount));
    core::array<GLcharARB> nameBuffer;
    nameBuffer.set_used(u32(maxLength) + 1);
    for (GLint i = 0; i < uniformCount; ++i) {
        std::memset(nameBuffer.pointer(), 0, nameBuffer.size());
        GLint size = 0;
        GLenum type = 0;
        GL::callEntryPoint(gl.glGetActiveUniformARB, program, GLuint(i), GLsizei(maxLength),
                           static_cast<GLsizei*>(nullptr), &size, &type, nameBuffer.pointer());
        SUniformInfo info;
        // The name is kept exactly as OpenGL reports it, and callers must pass the same spelling.
        info.name = nameBuffer.const_pointer();
        info.type = type;
        uniformInfo.push_back(info);
    }
    return true;
}

// ---------------------------------------------------------------------------
// material switch and draw

void COpenGLSLMaterialRenderer::OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                                              bool resetAllRenderStates, IMaterialRendererServices*)
{
    // The program and the base type's states persist between calls, so they are set again only on
    // a type change or a full reset.
    if (resetAllRenderStates || material.materialType != lastMaterial.materialType) {
        if (program)
            GL::callEntryPoint(driver->entryPoints.glUseProgramObjectARB, program);
        // The base gets the same material twice with the reset flag set, so it sets its states in
        // full. It gets this object as its services, so its call to setBasicRenderStates comes
        // back here and on to the driver.
        if (baseRenderer)
            baseRenderer->OnSetMaterial(material, material, true, this);
    }
    if (callback)
        callback->OnSetMaterial(material);
    // This must follow the base renderer, which may unbind units: a solid base keeps only unit 0,
    // and this loop binds layers 1 and up again. Unused layers give null.
    for (u32 unit = 0; unit < MATERIAL_MAX_TEXTURES; ++unit)
        driver->setActiveTexture(unit, getOpenGLLayerTexture(driver, material, unit));
    driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

void COpenGLSLMaterialRenderer::OnUnsetMaterial()
{
    // Handle 0 returns OpenGL to fixed-function drawing before the base takes back its own states.
    if (program)
        GL::callEntryPoint(driver->entryPoints.glUseProgramObjectARB, GLhandleARB(0));
    if (baseRenderer)
        baseRenderer->OnUnsetMaterial();
}

bool COpenGLSLMaterialRenderer::OnRender(IMaterialRendererServices*, EVertexType vertexType)
{
    // Passes itself instead of the caller's services, so constants set through that interface
    // reach the methods below.
    return CShaderMaterialRendererBase::OnRender(this, vertexType);
}

// ---------------------------------------------------------------------------
// services face: constants by uniform name

void COpenGLSLMaterialRenderer::setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                                                     bool resetAllRenderStates)
{
    driver->setBasicRenderStates(material, lastMaterial, resetAllRenderStates);
}

// GLSL uniforms are addressed by name, so the register form sets nothing and only logs.
void COpenGLSLMaterialRenderer::setVertexShaderConstant(const f32*, s32, s32)
{
    logInfo("Cannot set constant, please use high level shader call instead.");
}

bool COpenGLSLMaterialRenderer::setVertexShaderConstant(const char* name, const f32* floats, s32 count)
{
    // Uniforms belong to the linked program as a whole, so both stages share one lookup.
    return setPixelShaderConstant(name, floats, count);
}

void COpenGLSLMaterialRenderer::setPixelShaderConstant(const f32*, s32, s32)
{
    logInfo("Cannot set constant, use high level shader call.");
}

// count is the number of floats, not of vectors or matrices. The result is false for a null name
// or one that is not an active uniform; true means the name was found, not that OpenGL accepted
// the values.
bool COpenGLSLMaterialRenderer::setPixelShaderConstant(const char* name, const f32* floats, s32 count)
{
    if (!name)
        return false;
    const SUniformInfo* info = nullptr;
    for (u32 i = 0; i < uniformInfo.size() && !info; ++i)
        if (uniformInfo[i].name == name)
            info = &uniformInfo[i];
    if (!info)
        return false;

    const SOpenGLEntryPoints& gl = driver->entryPoints;
    // The glUniform calls write to the program in use, so this works only between OnSetMaterial
    // and OnUnsetMaterial.
    const GLint location = GL::callEntryPoint(gl.glGetUniformLocationARB, program, name);
    switch (info->type) {
    case GL_FLOAT:
        GL::callEntryPoint(gl.glUniform1fvARB, location, GLsizei(count), floats);
        break;
    case GL_FLOAT_VEC2_ARB:
        GL::callEntryPoint(gl.glUniform2fvARB, location, GLsizei(count / 2), floats);
        break;
    // The division drops an incomplete tail: 7 floats for a vec3 upload 2 vectors, and 2 floats
    // upload none.
    case GL_FLOAT_VEC3_ARB:
        GL::callEntryPoint(gl.glUniform3fvARB, location, GLsizei(count / 3), floats);
        break;
    case GL_FLOAT_VEC4_ARB:
        GL::callEntryPoint(gl.glUniform4fvARB, location, GLsizei(count / 4), floats);
        break;
    case GL_FLOAT_MAT2_ARB:
        GL::callEntryPoint(gl.glUniformMatrix2fvARB, location, GLsizei(count / 4), GLboolean(GL_FALSE), floats);
        break;
    case GL_FLOAT_MAT3_ARB:
        GL::callEntryPoint(gl.glUniformMatrix3fvARB, location, GLsizei(count / 9), GLboolean(GL_FALSE), floats);
        break;
    // 16 floats make one matrix. GL_FALSE means they are read column by column, without
    // transposing.
    case GL_FLOAT_MAT4_ARB:
        GL::callEntryPoint(gl.glUniformMatrix4fvARB, location, GLsizei(count / 16), GLboolean(GL_FALSE), floats);
        break;
    // For texture unit 1 the caller must store the integer 1 in the float's memory; the float 1.0
    // would arrive as 1065353216.
    default:
        // Integers, booleans and samplers: the caller passes their bits.
        GL::callEntryPoint(gl.glUniform1ivARB, location, GLsizei(count), reinterpret_cast<const GLint*>(floats));
        break;
    }
    return true;
}

IVideoDriver* COpenGLSLMaterialRenderer::getVideoDriver() { return driver; }

} // namespace engine
