/*
 * Fills the handler's fields by asking the current context for its version text, extension text,
 * entry points and limits, then answers feature queries from the stored results without another
 * OpenGL call. The steps of initExtensions run in an order that matters: the version and the
 * extension flags decide which limits may be asked for, and the multitexture check comes last
 * because it judges both the fetched entry points and the texture unit count. Names and flags
 * share one index, EOpenGLExtension, since the enum and the name table expand from the same list.
 */
#include "engine/video/opengl/COpenGLExtensionHandler.h"

#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/video/opengl/OpenGLProcAddress.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

#define ENGINE_OPENGL_EXTENSION_NAME(name) "GL_" #name,
const char* const kExtensionNames[EOGL_COUNT] = {
    ENGINE_OPENGL_EXTENSIONS(ENGINE_OPENGL_EXTENSION_NAME)
};
#undef ENGINE_OPENGL_EXTENSION_NAME

// Enum and table grow together from one list, so this count has to be changed by hand whenever a
// name is added or removed.
static_assert(EOGL_COUNT == 338, "the extension table holds 338 names");

const char* glText(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

// Reads an integer limit; a query the context refuses leaves the value as it was.
GLint readInteger(GLenum name, GLint current)
{
    GLint value = current;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

const char* getOpenGLExtensionName(u32 extension)
{
    return extension < EOGL_COUNT ? kExtensionNames[extension] : nullptr;
}

void COpenGLExtensionHandler::initExtensions(bool stencilBuffer)
{
    // Both texts come before anything that tests version or featureAvailable, as readLimits and
    // the shader language check do.
    readVersion(glText(GL_VERSION));
    scanExtensions(glText(GL_EXTENSIONS));
    // Only a first answer: checkMultitexture may still withdraw it.
    multiTextureExtension = featureAvailable[EOGL_ARB_multitexture];
    textureCompressionExtension = featureAvailable[EOGL_ARB_texture_compression];
    this->stencilBuffer = stencilBuffer;
    fetchEntryPoints();
    readLimits();
    if (featureAvailable[EOGL_ARB_shading_language_100] || version >= 200)
        readShaderLanguageVersion();
    checkMultitexture();
}

bool COpenGLExtensionHandler::queryFeature(EVideoDriverFeature feature) const
{
    switch (feature) {
    case EVDF_RENDER_TO_TARGET:
    case EVDF_BILINEAR_FILTER:
    case EVDF_MIP_MAP:
    case EVDF_TEXTURE_NSQUARE:
    case EVDF_COLOR_MASK:
        return true;
    case EVDF_MULTITEXTURE:
        return multiTextureExtension;
    case EVDF_MIP_MAP_AUTO_UPDATE:
        return featureAvailable[EOGL_SGIS_generate_mipmap];
    case EVDF_STENCIL_BUFFER:
        return stencilBuffer;
    case EVDF_ARB_VERTEX_PROGRAM_1:
        return featureAvailable[EOGL_ARB_vertex_program];
    case EVDF_ARB_FRAGMENT_PROGRAM_1:
        return featureAvailable[EOGL_ARB_fragment_program];
    case EVDF_ARB_GLSL:
        // OpenGL 2.0 made GLSL part of the core, so a context of version 200 or more counts even
        // if it does not list the extension.
        return featureAvailable[EOGL_ARB_shading_language_100] || version >= 200;
    case EVDF_TEXTURE_NPOT:
        return featureAvailable[EOGL_ARB_texture_non_power_of_two];
    case EVDF_FRAMEBUFFER_OBJECT:
        return featureAvailable[EOGL_EXT_framebuffer_object];
    case EVDF_VERTEX_BUFFER_OBJECT:
        return featureAvailable[EOGL_ARB_vertex_buffer_object];
    case EVDF_ALPHA_TO_COVERAGE:
        return featureAvailable[EOGL_ARB_multisample];
    default:
        // Hardware transform and lighting, the shader levels of the other
        // drivers' API and unknown ids.
        return false;
    }
}

u16 COpenGLExtensionHandler::parseVersionNumber(const char* text)
{
    if (!text)
        return 0;
    f32 number = 0.f;
    fast_atof_move(text, number);
    // Written as a negation so that a NaN is turned away together with zero and negative numbers.
    if (!(number > 0.f))
        return 0;
    // Larger numbers would wrap in the u16: 656 x 100 is already 65600.
    if (number >= 655.f)
        return 65535;
    const f32 major = std::floor(number);
    // The added half rounds to the nearest digit: 2.1 is stored as slightly less, so (2.1 - 2) x
    // 10 stays just under 1 and a plain floor would give 200 instead of 201. One decimal place
    // survives, so 1.20 becomes 102.
    const f32 minor = std::floor((number - major) * 10.f + 0.5f);
    return u16(u32(major) * 100 + u32(minor));
}

void COpenGLExtensionHandler::readVersion(const char* versionText)
{
    version = parseVersionNumber(versionText);
    if (version >= 102)
        logInfo("OpenGL driver version is 1.2 or better.");
    else
        logWarning("OpenGL driver version is not 1.2 or better.");
}

void COpenGLExtensionHandler::scanExtensions(const char* extensionText)
{
    // glGetString can answer null; the flags then stay as they were.
    if (!extensionText)
        return;
    const char* cursor = extensionText;
    for (;;) {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            return;
        const char* word = cursor;
        while (*cursor && *cursor != ' ')
            ++cursor;
        // The last word counts as well, with or without a blank after it.
        const size_t length = size_t(cursor - word);
        for (u32 i = 0; i < EOGL_COUNT; ++i) {
            const char* name = kExtensionNames[i];
            // The word has no terminator of its own, so the table name must also end where the
            // word does. Without that second test the word GL_EXT_texture would match a longer
            // name such as GL_EXT_texture3D.
            if (std::strncmp(name, word, length) == 0 && name[length] == '\0') {
                featureAvailable[i] = true;
                break;
            }
        }
    }
}

void COpenGLExtensionHandler::fetchEntryPoints()
{
#define ENGINE_FETCH_ENTRY_POINT(type, name) \
    entryPoints.name = reinterpret_cast<type>(getOpenGLProcAddress(#name));
    ENGINE_OPENGL_ENTRY_POINTS(ENGINE_FETCH_ENTRY_POINT)
#undef ENGINE_FETCH_ENTRY_POINT
}

void COpenGLExtensionHandler::readLimits()
{
    // The 8-bit limits keep the low byte of what the context answers.
    if (version >= 103 || featureAvailable[EOGL_ARB_multitexture])
        maxTextureUnits = u8(readInteger(GL_MAX_TEXTURE_UNITS, maxTextureUnits));
    maxLights = u8(readInteger(GL_MAX_LIGHTS, maxLights));
    if (featureAvailable[EOGL_EXT_texture_filter_anisotropic])
        maxAnisotropy = u8(readInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy));
    // GL_MAX_ELEMENTS_INDICES arrived with OpenGL 1.2, hence the test for more than 101.
    if (version > 101)
        maxIndices = u32(readInteger(GL_MAX_ELEMENTS_INDICES, GLint(maxIndices)));
    maxTextureSize = u32(readInteger(GL_MAX_TEXTURE_SIZE, GLint(maxTextureSize)));
    maxUserClipPlanes = u8(readInteger(GL_MAX_CLIP_PLANES, maxUserClipPlanes));
    maxAuxBuffers = u8(readInteger(GL_AUX_BUFFERS, maxAuxBuffers));
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, dimAliasedLine);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, dimAliasedPoint);
    glGetFloatv(GL_LINE_WIDTH_RANGE, dimSmoothedLine);
    glGetFloatv(GL_POINT_SIZE_RANGE, dimSmoothedPoint);
}

void COpenGLExtensionHandler::readShaderLanguageVersion()
{
    // Errors left by earlier queries must not be taken for this one's. A
    // context that has been lost can report errors without end, hence the cap.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
    const char* text = glText(GL_SHADING_LANGUAGE_VERSION);
    // A context that has GLSL through the extension alone may not know this query; it is then
    // taken to offer version 1.0.
    if (glGetError() == GL_INVALID_ENUM)
        shaderLanguageVersion = 100;
    else
        shaderLanguageVersion = parseVersionNumber(text);
}

void COpenGLExtensionHandler::checkMultitexture()
{
    if (!entryPoints.glActiveTextureARB || !entryPoints.glClientActiveTextureARB) {
        logWarning("Failed to load OpenGL's multitexture extension, proceeding without.");
        multiTextureExtension = false;
    } else if (maxTextureUnits < 2) {
        logWarning("Warning: OpenGL device only has one texture unit. Disabling multitexturing.");
        multiTextureExtension = false;
    }
    // Applied after the test above, and also when multitexturing has just been turned off.
    if (maxTextureUnits > 4)
        maxTextureUnits = 4;
}

} // namespace engine
