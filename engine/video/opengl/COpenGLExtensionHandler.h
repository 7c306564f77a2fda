#pragma once
// COpenGLExtensionHandler: what the current OpenGL implementation offers,
// found out once by initExtensions while the driver's rendering context is
// current: the version, the listed extensions of the name table, the limits
// the driver works with and the extension entry points, fetched by name.
// The OpenGL driver derives from it, chooses render states, texture formats
// and draw paths by these fields and answers queryFeature through it.
//
// The fields are filled by initExtensions and only read afterwards. Before
// it every extension is unlisted, every entry point null and every limit at
// its safe minimum. A missing entry point stays null, so every call through
// one goes through callEntryPoint, which does nothing without it. Where the
// window system hands out stubs for any name (GLX does), a found entry point
// does not prove the extension: test its featureAvailable entry as well.

#include "engine/core/Types.h"
#include "engine/video/opengl/OpenGLExtensionNames.h"
#include "engine/video/VideoTypes.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace engine {

// One value per name of the extension table, in the table's order.
#define ENGINE_OPENGL_EXTENSION_ENUM(name) EOGL_##name,
enum EOpenGLExtension : u32 {
    ENGINE_OPENGL_EXTENSIONS(ENGINE_OPENGL_EXTENSION_ENUM)
    EOGL_COUNT
};
#undef ENGINE_OPENGL_EXTENSION_ENUM

// The registry name of an extension of the table ("GL_ARB_multitexture");
// null past the end.
const char* getOpenGLExtensionName(u32 extension);

// The extension entry points in the order they are fetched: type, name.
// clang-format off
#define ENGINE_OPENGL_ENTRY_POINTS(X) \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB) \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB) \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB) \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB) \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB) \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB) \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB) \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB) \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB) \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB) \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB) \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB) \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB) \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB) \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB) \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB) \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB) \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB) \
    X(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB) \
    X(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB) \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB) \
    X(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB) \
    X(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB) \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB) \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB) \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB) \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB) \
    X(PFNGLPOINTPARAMETERFARBPROC, glPointParameterfARB) \
    X(PFNGLPOINTPARAMETERFVARBPROC, glPointParameterfvARB) \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate) \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate) \
    X(PFNGLSTENCILFUNCSEPARATEATIPROC, glStencilFuncSeparateATI) \
    X(PFNGLSTENCILOPSEPARATEATIPROC, glStencilOpSeparateATI) \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D) \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT) \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT) \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT) \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT) \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT) \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT) \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT) \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT) \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT) \
    X(PFNGLDRAWBUFFERSARBPROC, glDrawBuffersARB) \
    X(PFNGLDRAWBUFFERSATIPROC, glDrawBuffersATI) \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB) \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB) \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB) \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB) \
    X(PFNGLISBUFFERARBPROC, glIsBufferARB) \
    X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
    X(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB) \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex) \
    X(PFNGLPROVOKINGVERTEXEXTPROC, glProvokingVertexEXT)
// clang-format on

// The fetched entry points, each named after its OpenGL function.
struct SOpenGLEntryPoints {
#define ENGINE_OPENGL_ENTRY_POINT_FIELD(type, name) type name = nullptr;
    ENGINE_OPENGL_ENTRY_POINTS(ENGINE_OPENGL_ENTRY_POINT_FIELD)
#undef ENGINE_OPENGL_ENTRY_POINT_FIELD
};

class COpenGLExtensionHandler {
public:
    // Reads everything below from the current context; called once.
    void initExtensions(bool stencilBuffer);

    // This implementation's answer for a driver feature; the driver combines
    // it with its own switch per feature.
    bool queryFeature(EVideoDriverFeature feature) const;

    // Calls entry with args when the entry point was found; without it does
    // nothing and answers the zero of its result type.
    template <typename F, typename... Args>
    static auto callEntryPoint(F entry, Args... args) -> decltype(entry(args...))
    {
        using Result = decltype(entry(args...));
        if (!entry)
            return Result();
        return entry(args...);
    }

    bool stencilBuffer = false;
    // Multitexturing is used (GL_ARB_multitexture with two units or more).
    bool multiTextureExtension = false;
    bool textureCompressionExtension = false;
    // Texture units used, at most 4.
    u8 maxTextureUnits = 1;
    u8 maxLights = 1;
    // Only meaningful with GL_EXT_texture_filter_anisotropic.
    u8 maxAnisotropy = 1;
    u8 maxUserClipPlanes = 0;
    u8 maxAuxBuffers = 0;
    // Largest recommended index count of one draw call.
    u32 maxIndices = 65535;
    // Largest texture width or height in pixels.
    u32 maxTextureSize = 1;
    // Smallest and largest widths of lines and sizes of points, in pixels.
    f32 dimAliasedLine[2] = {1.f, 1.f};
    f32 dimAliasedPoint[2] = {1.f, 1.f};
    f32 dimSmoothedLine[2] = {1.f, 1.f};
    f32 dimSmoothedPoint[2] = {1.f, 1.f};
    // OpenGL version as major x 100 + minor (2.1 is 201).
    u16 version = 0;
    // GLSL version in the same form; 0 without GLSL.
    u16 shaderLanguageVersion = 0;
    // Indexed by EOpenGLExtension: the extension is listed by the context.
    bool featureAvailable[EOGL_COUNT] = {};
    SOpenGLEntryPoints entryPoints;

protected:
    // The steps of initExtensions that work on given text, so that they can
    // be checked without a context.

    // A version text ("2.1 Mesa 22.3.6") as major x 100 + minor, from its
    // leading decimal number; 0 for a null or non-numeric text.
    static u16 parseVersionNumber(const char* text);
    // Sets version from the GL_VERSION text and logs whether it is 1.2 or better.
    void readVersion(const char* versionText);
    // Marks the listed extensions of a blank-separated extension text.
    void scanExtensions(const char* extensionText);
    // Turns multitexturing off (with a warning) without its entry points or
    // with a single texture unit, then caps the units used at 4.
    void checkMultitexture();

private:
    void fetchEntryPoints();
    void readLimits();
    void readShaderLanguageVersion();
};

} // namespace engine
