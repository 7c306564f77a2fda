/*
 * Checks how the extension handler turns a driver's text, limits and function addresses into
 * fields that can be queried. The tests before the last one need no context: they construct a
 * handler, set its fields or pass fixed strings to one step opened by HandlerProbe, then compare
 * the fields and the captured log. The last test runs initExtensions on a real context and
 * compares the outcome with what glGetString reports there. One index ties the tests together:
 * position i in featureAvailable, getOpenGLExtensionName(i) and the EOGL_ constant of value i must
 * mean the same extension.
 */
#include "engine/video/opengl/COpenGLExtensionHandler.h"

#include "TestGLContext.h"
#include "support/LogCapture.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// Opens the steps of initExtensions that work on given text.
class HandlerProbe : public COpenGLExtensionHandler {
public:
    using COpenGLExtensionHandler::checkMultitexture;
    using COpenGLExtensionHandler::parseVersionNumber;
    using COpenGLExtensionHandler::readVersion;
    using COpenGLExtensionHandler::scanExtensions;
};

// Collects the marked names in table order, not in the order of the scanned text. Expected lists
// must therefore follow the table: a text with GL_WIN_specular_fog before GL_3DFX_multisample
// still yields the 3DFX name first.
std::vector<std::string> listedNames(const COpenGLExtensionHandler& handler)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < EOGL_COUNT; ++i)
        if (handler.featureAvailable[i])
            names.push_back(getOpenGLExtensionName(i));
    return names;
}

// The tests compare the whole captured text with these lines, so the level prefix and the line
// ending count, and one extra log message makes the comparison fail.
const char* const kVersionIsGood = "INF: OpenGL driver version is 1.2 or better.\r\n";
const char* const kVersionIsOld = "WRN: OpenGL driver version is not 1.2 or better.\r\n";

// The entry points are plain function pointers that cannot carry state, so the fake leaves its
// argument in this variable. It keeps its value between calls, so a test has to reset it before
// relying on it.
GLenum fakeActiveTextureUnit = 0;
// APIENTRY gives the fakes the calling convention of the real GL functions. Without it the pointer
// types would not match on platforms where that convention differs from the default.
void APIENTRY fakeActiveTexture(GLenum unit) { fakeActiveTextureUnit = unit; }
void APIENTRY fakeClientActiveTexture(GLenum) {}
// The answer is not zero, so a forwarded result can be told apart from the zero that stands for a
// missing entry point.
GLenum APIENTRY fakeCheckFramebufferStatus(GLenum) { return GL_FRAMEBUFFER_COMPLETE_EXT; }

} // namespace

TEST(COpenGLExtensionHandler, StartsWithNothingListedAndTheSmallestLimits)
{
    // initExtensions is not called here, so construction alone must set these values, and no
    // context is needed.
    const COpenGLExtensionHandler handler;
    // One expectation covers three flags: a single one that starts true makes it fail.
    EXPECT_FALSE(handler.stencilBuffer || handler.multiTextureExtension || handler.textureCompressionExtension)
        << "no stencil buffer, multitexturing or texture compression before initExtensions";
    EXPECT_EQ(handler.maxTextureUnits, 1) << "one texture unit";
    EXPECT_EQ(handler.maxLights, 1) << "one light";
    EXPECT_EQ(handler.maxAnisotropy, 1) << "no anisotropy";
    EXPECT_EQ(handler.maxUserClipPlanes, 0) << "no clip planes";
    EXPECT_EQ(handler.maxAuxBuffers, 0) << "no auxiliary buffers";
    // 65535 is the largest value that a 16-bit index can hold.
    EXPECT_EQ(handler.maxIndices, 65535u) << "16-bit index count";
    EXPECT_EQ(handler.maxTextureSize, 1u) << "texture size 1";
    // Each range is a pair, the low end in element 0 and the high end in element 1.
    for (const f32* range : {handler.dimAliasedLine, handler.dimAliasedPoint, handler.dimSmoothedLine,
                             handler.dimSmoothedPoint}) {
        EXPECT_EQ(range[0], 1.f) << "ranges start as 1 to 1";
        EXPECT_EQ(range[1], 1.f) << "ranges start as 1 to 1";
    }
    EXPECT_EQ(handler.version, 0) << "no version";
    EXPECT_EQ(handler.shaderLanguageVersion, 0) << "no GLSL version";
    EXPECT_TRUE(listedNames(handler).empty()) << "no extension listed";
    EXPECT_EQ(handler.entryPoints.glActiveTextureARB, nullptr) << "entry points start null";
    EXPECT_EQ(handler.entryPoints.glProvokingVertexEXT, nullptr) << "entry points start null";
}

TEST(COpenGLExtensionHandler, ReadsVersionsFromTheLeadingDecimalNumber)
{
    struct Case {
        const char* text;
        u16 expected;
        const char* logLine;
    };
    // The number is major times 100 plus minor: "2.1 Mesa 22.3.6" gives 2 * 100 + 1 = 201. A third
    // part is dropped, so "2.0.3" gives 200, and later numbers in the text do not count. Text that
    // does not start with a digit, empty text and null give 0, which is logged as an old version.
    // The log changes sides between 101 and 102.
    const Case cases[] = {
        {"1.1.0", 101, kVersionIsOld},
        {"1.2", 102, kVersionIsGood},
        {"1.5", 105, kVersionIsGood},
        {"2.0.3", 200, kVersionIsGood},
        {"2.1 Mesa 22.3.6", 201, kVersionIsGood},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 405, kVersionIsGood},
        {"4.6.0 NVIDIA 535.54.03", 406, kVersionIsGood},
        {"OpenGL ES 2.0", 0, kVersionIsOld},
        {"", 0, kVersionIsOld},
        {nullptr, 0, kVersionIsOld},
    };
    for (const Case& c : cases) {
        // A fresh handler for each case keeps the version of the previous case from hiding a parse
        // that stores nothing.
        HandlerProbe handler;
        // The capture has to exist before readVersion runs, because the log line is written during
        // that call.
        LogCapture capture;
        handler.readVersion(c.text);
        // Streaming a null char pointer is undefined, so the null case is printed as a word
        // instead.
        EXPECT_EQ(handler.version, c.expected) << "version text '" << (c.text ? c.text : "(null)") << "'";
        EXPECT_EQ(capture.text(), c.logLine) << "version " << c.expected << " says whether it is 1.2 or better";
    }

    // Shading-language versions carry two fraction digits: only the first counts.
    const struct {
        const char* text;
        u16 expected;
    } glslCases[] = {{"1.10", 101}, {"1.20", 102}, {"1.30 NVIDIA via Cg compiler", 103}, {"4.50", 405}};
    // The parser is called on the class, without a handler. "1.20" gives 1 * 100 + 2 = 102, the
    // same as "1.2" would, because the second fraction digit is left out.
    for (const auto& c : glslCases)
        EXPECT_EQ(HandlerProbe::parseVersionNumber(c.text), c.expected) << "GLSL version text '" << c.text << "'";
}

TEST(COpenGLExtensionHandler, MarksEveryListedNameOfTheTableIncludingTheLastWord)
{
    struct Case {
        const char* text;
        std::vector<std::string> listed;
    };
    // The rows cover a last word with and without a space after it, runs of spaces, and a repeated
    // name, which is marked once. The row with an empty result holds near misses: a longer word, a
    // shorter one, one in other letter case and one with a letter in front. A plain substring
    // search would wrongly accept some of them. Null text counts as an empty list.
    const Case cases[] = {
        {"GL_ARB_multitexture GL_EXT_fog_coord", {"GL_ARB_multitexture", "GL_EXT_fog_coord"}},
        {"GL_ARB_multitexture GL_EXT_fog_coord ", {"GL_ARB_multitexture", "GL_EXT_fog_coord"}},
        {"GL_EXT_framebuffer_object", {"GL_EXT_framebuffer_object"}},
        {"  GL_WIN_specular_fog   GL_3DFX_multisample", {"GL_3DFX_multisample", "GL_WIN_specular_fog"}},
        {"GL_ARB_multitexture_extra GL_ARB_multi GL_ARB_MULTITEXTURE WGL_ARB_multitexture", {}},
        {"GL_KHR_not_in_the_table GL_ARB_shading_language_100 GL_ARB_shading_language_100",
         {"GL_ARB_shading_language_100"}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        HandlerProbe handler;
        handler.scanExtensions(c.text);
        EXPECT_EQ(listedNames(handler), c.listed)
            << "exactly the table's names that stand as whole words in '" << (c.text ? c.text : "(null)") << "'";
    }
}

TEST(COpenGLExtensionHandler, NameTableIsInRegistryOrderAndHoldsTheNamesTheDriverUses)
{
    // A change to the table has to change this count too. It is an assertion because the lookups
    // below rest on the table's size.
    ASSERT_EQ(EOGL_COUNT, 338u) << "the table holds 338 names";
    EXPECT_STREQ(getOpenGLExtensionName(0), "GL_3DFX_multisample") << "the table starts with 3DFX";
    EXPECT_STREQ(getOpenGLExtensionName(EOGL_COUNT - 1), "GL_WIN_specular_fog") << "the table ends with WIN";
    // The index one past the end answers null, so a loop has to stop before EOGL_COUNT: building a
    // std::string from that null would be undefined.
    EXPECT_EQ(getOpenGLExtensionName(EOGL_COUNT), nullptr) << "no name past the end";

    // Vendor first, then the name within the vendor.
    auto key = [](const std::string& name) {
        // The search starts behind "GL_" and finds the underscore that ends the vendor. For
        // "GL_ARB_multitexture" split is 6, which gives "ARB" and "multitexture".
        const size_t split = name.find('_', 3);
        // Pairs compare the vendor first and the rest only on a tie. Comparing whole names would
        // order differently: the underscore ranks above capital letters in ASCII, so a name
        // starting "GL_SGIS_" would come before one starting "GL_SGI_", while the pair puts SGI
        // first.
        return std::make_pair(name.substr(3, split - 3), name.substr(split + 1));
    };
    // Filled by the loop below and used again at the end of the test to look up the required
    // names.
    std::set<std::string> seen;
    for (u32 i = 0; i < EOGL_COUNT; ++i) {
        const std::string name = getOpenGLExtensionName(i);
        EXPECT_EQ(name.compare(0, 3, "GL_"), 0) << name << " is an OpenGL extension name";
        // The second member of insert's result is false when the name was already there. A name
        // held twice would own two indices in featureAvailable.
        EXPECT_TRUE(seen.insert(name).second) << name << " stands once in the table";
        // The first entry has no predecessor, and with an unsigned i the index i - 1 would wrap
        // round to a huge value.
        if (i > 0) {
            EXPECT_LT(key(getOpenGLExtensionName(i - 1)), key(name)) << name << " follows its predecessor";
        }
    }

    const char* const used[] = {
        "GL_ARB_multitexture", "GL_ARB_texture_compression", "GL_ARB_multisample",
        "GL_NV_multisample_filter_hint", "GL_ARB_texture_env_combine", "GL_EXT_separate_specular_color",
        "GL_EXT_texture_filter_anisotropic", "GL_SGIS_texture_edge_clamp", "GL_ARB_texture_border_clamp",
        "GL_SGIS_texture_border_clamp", "GL_ARB_texture_mirrored_repeat", "GL_EXT_fog_coord",
        "GL_EXT_stencil_wrap", "GL_ARB_point_sprite", "GL_MESA_pack_invert", "GL_EXT_packed_depth_stencil",
        "GL_SGIS_generate_mipmap", "GL_ARB_vertex_program", "GL_ARB_fragment_program",
        "GL_ARB_shading_language_100", "GL_ARB_texture_non_power_of_two", "GL_EXT_framebuffer_object",
        "GL_ARB_vertex_buffer_object",
    };
    for (const char* name : used)
        EXPECT_EQ(seen.count(name), 1u) << name << " is in the table";
}

TEST(COpenGLExtensionHandler, AnswersFeaturesFromTheListedExtensions)
{
    struct Case {
        EVideoDriverFeature feature;
        EOpenGLExtension extension;
    };
    // Each row pairs a feature with the one extension flag that must be enough to switch it on.
    const Case byExtension[] = {
        {EVDF_MIP_MAP_AUTO_UPDATE, EOGL_SGIS_generate_mipmap},
        {EVDF_ARB_VERTEX_PROGRAM_1, EOGL_ARB_vertex_program},
        {EVDF_ARB_FRAGMENT_PROGRAM_1, EOGL_ARB_fragment_program},
        {EVDF_ARB_GLSL, EOGL_ARB_shading_language_100},
        {EVDF_TEXTURE_NPOT, EOGL_ARB_texture_non_power_of_two},
        {EVDF_FRAMEBUFFER_OBJECT, EOGL_EXT_framebuffer_object},
        {EVDF_VERTEX_BUFFER_OBJECT, EOGL_ARB_vertex_buffer_object},
        {EVDF_ALPHA_TO_COVERAGE, EOGL_ARB_multisample},
    };
    for (const Case& c : byExtension) {
        // The fresh handler has version 0 and no flag set, so the GLSL row tests the extension
        // alone and not the version, which can also grant that feature.
        COpenGLExtensionHandler handler;
        EXPECT_FALSE(handler.queryFeature(c.feature)) << "feature " << c.feature << " needs its extension";
        handler.featureAvailable[c.extension] = true;
        EXPECT_TRUE(handler.queryFeature(c.feature))
            << "feature " << c.feature << " with " << getOpenGLExtensionName(c.extension);
    }

    // No extension is marked on this handler, so the features in the loop below must not depend on
    // one.
    COpenGLExtensionHandler handler;
    for (EVideoDriverFeature feature : {EVDF_RENDER_TO_TARGET, EVDF_BILINEAR_FILTER, EVDF_MIP_MAP,
                                        EVDF_TEXTURE_NSQUARE, EVDF_COLOR_MASK})
        EXPECT_TRUE(handler.queryFeature(feature)) << "feature " << feature << " is always there";
    // 200 stands for OpenGL 2.0. GLSL must now be offered although its extension flag is still
    // false.
    handler.version = 200;
    EXPECT_TRUE(handler.queryFeature(EVDF_ARB_GLSL)) << "OpenGL 2.0 has GLSL without the extension";
    EXPECT_FALSE(handler.queryFeature(EVDF_MULTITEXTURE) || handler.queryFeature(EVDF_STENCIL_BUFFER))
        << "multitexturing and stencil follow their fields";
    // These two answers come from the handler's own fields: no extension flag is set here, yet
    // setting the fields turns them on.
    handler.multiTextureExtension = true;
    handler.stencilBuffer = true;
    EXPECT_TRUE(handler.queryFeature(EVDF_MULTITEXTURE) && handler.queryFeature(EVDF_STENCIL_BUFFER))
        << "multitexturing and stencil follow their fields";

    // With every extension marked and a high version, a feature that is still refused does not
    // depend on what the driver offers. The loop variable is a reference because a copy would
    // leave the array unchanged.
    for (bool& listed : handler.featureAvailable)
        listed = true;
    handler.version = 460;
    // EVDF_COUNT and 1000 are not features at all; such ids must get a plain false as well.
    std::vector<u32> never = {EVDF_HARDWARE_TL, EVDF_HLSL, EVDF_COUNT, 1000};
    // The loop includes both ends and also refuses whatever values the enumeration has between
    // them, so a feature added inside that span would be expected to be unavailable.
    for (u32 id = EVDF_VERTEX_SHADER_1_1; id <= EVDF_PIXEL_SHADER_3_0; ++id)
        never.push_back(id);
    for (u32 id : never)
        EXPECT_FALSE(handler.queryFeature(EVideoDriverFeature(id))) << "feature " << id << " is never offered";
}

TEST(COpenGLExtensionHandler, MultitexturingNeedsItsEntryPointsAndTwoUnits)
{
    const char* const noEntryPoints = "WRN: Failed to load OpenGL's multitexture extension, proceeding without.\r\n";
    const char* const oneUnit = "WRN: Warning: OpenGL device only has one texture unit. Disabling multitexturing.\r\n";
    struct Case {
        u8 units;
        bool entryPoints;
        bool multitexture;
        u8 unitsUsed;
        const char* logLine;
    };
    // The unit count is cut to 4 in each row, even where multitexturing ends up off: 8 units
    // without entry points leave 4. The last row has both problems but expects only the
    // entry-point warning, so that check takes precedence. An empty log line means that nothing
    // may be logged.
    const Case cases[] = {
        {8, true, true, 4, ""},
        {4, true, true, 4, ""},
        {2, true, true, 2, ""},
        {1, true, false, 1, oneUnit},
        {8, false, false, 4, noEntryPoints},
        {1, false, false, 1, noEntryPoints},
    };
    for (const Case& c : cases) {
        HandlerProbe handler;
        // The flag starts true, as if the extension had been listed, so a false result shows that
        // the check itself turned it off.
        handler.multiTextureExtension = true;
        handler.maxTextureUnits = c.units;
        // Otherwise both pointers keep the null they have from construction. The cases set both or
        // neither, not just one.
        if (c.entryPoints) {
            handler.entryPoints.glActiveTextureARB = fakeActiveTexture;
            handler.entryPoints.glClientActiveTextureARB = fakeClientActiveTexture;
        }
        LogCapture capture;
        handler.checkMultitexture();
        EXPECT_EQ(handler.multiTextureExtension, c.multitexture)
            << int(c.units) << " units, entry points " << c.entryPoints;
        // The count can stay above 1 while multitexturing is off, so it does not tell by itself
        // whether more units may be used; multiTextureExtension does.
        EXPECT_EQ(handler.maxTextureUnits, c.unitsUsed) << int(c.units) << " units are used up to 4";
        EXPECT_EQ(capture.text(), c.logLine) << "the warning says why multitexturing is off";
    }
}

TEST(COpenGLExtensionHandler, CallsOnlyEntryPointsThatWereFound)
{
    // The call through this null pointer has no expectation of its own: the test passes this step
    // by getting beyond it without a crash.
    PFNGLACTIVETEXTUREARBPROC missing = nullptr;
    COpenGLExtensionHandler::callEntryPoint(missing, GLenum(GL_TEXTURE1_ARB));
    EXPECT_EQ(COpenGLExtensionHandler::callEntryPoint(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC(nullptr),
                                                      GLenum(GL_FRAMEBUFFER_EXT)),
              0u)
        << "a missing entry point answers zero";

    // Clears what an earlier call may have left, so the value checked below can only come from the
    // next call.
    fakeActiveTextureUnit = 0;
    COpenGLExtensionHandler::callEntryPoint(&fakeActiveTexture, GLenum(GL_TEXTURE1_ARB));
    EXPECT_EQ(fakeActiveTextureUnit, GLenum(GL_TEXTURE1_ARB)) << "a found entry point gets the arguments";
    EXPECT_EQ(COpenGLExtensionHandler::callEntryPoint(&fakeCheckFramebufferStatus, GLenum(GL_FRAMEBUFFER_EXT)),
              GLenum(GL_FRAMEBUFFER_COMPLETE_EXT))
        << "a found entry point's answer comes back";
}

TEST(COpenGLExtensionHandler, ReadsTheVersionExtensionsAndEntryPointsOfARealContext)
{
    // The attempt stays in scope for the whole test because the GL calls further down need its
    // context to be alive.
    enginetest::TestGLContextAttempt attempt = enginetest::makeTestGLContext();
    if (!attempt.context) {
        // A machine that cannot offer a context skips the test, while a context that should have
        // worked fails it. Both macros return, so the code below runs only with a context.
        if (attempt.unavailable)
            GTEST_SKIP() << attempt.failure;
        FAIL() << attempt.failure;
    }

    COpenGLExtensionHandler handler;
    {
        // The inner block limits the capture to initExtensions. Comparing the whole text also
        // shows that no multitexture warning was logged.
        LogCapture capture;
        handler.initExtensions(true);
        EXPECT_EQ(capture.text(), kVersionIsGood) << "Mesa's version is 1.2 or better and nothing else is logged";
    }
    const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // 201 is version 2.1 in the handler's major * 100 + minor form; a newer context is accepted
    // too.
    EXPECT_GE(handler.version, 201) << "a 2.1 compatibility context was asked for; GL_VERSION is " << versionText;
    EXPECT_GE(handler.shaderLanguageVersion, 120) << "GLSL 1.20 comes with OpenGL 2.1";
    EXPECT_TRUE(handler.stencilBuffer) << "the stencil flag is taken from the argument";

    // The scan agrees with the context's own list, its last name included.
    std::istringstream words(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    std::set<std::string> listed;
    // Extraction splits at any white space and also returns a last word that has no space after
    // it.
    for (std::string word; words >> word;)
        listed.insert(word);
    // With an empty list the loop below would also pass for a scan that marks nothing.
    ASSERT_FALSE(listed.empty()) << "the compatibility context lists extensions";
    // The comparison works both ways: a listed name that was not marked fails, and so does a
    // marked name that is not listed. Extensions of the context that the table lacks are not
    // looked at.
    for (u32 i = 0; i < EOGL_COUNT; ++i)
        EXPECT_EQ(handler.featureAvailable[i], listed.count(getOpenGLExtensionName(i)) == 1)
            << getOpenGLExtensionName(i) << " is marked exactly when the context lists it";

    for (EOpenGLExtension extension : {EOGL_ARB_multitexture, EOGL_EXT_framebuffer_object, EOGL_ARB_vertex_program,
                                       EOGL_ARB_fragment_program, EOGL_ARB_vertex_buffer_object})
        EXPECT_TRUE(handler.featureAvailable[extension]) << getOpenGLExtensionName(extension) << " on llvmpipe";
    for (EVideoDriverFeature feature : {EVDF_MULTITEXTURE, EVDF_STENCIL_BUFFER, EVDF_ARB_VERTEX_PROGRAM_1,
                                        EVDF_ARB_FRAGMENT_PROGRAM_1, EVDF_ARB_GLSL, EVDF_FRAMEBUFFER_OBJECT,
                                        EVDF_VERTEX_BUFFER_OBJECT})
        EXPECT_TRUE(handler.queryFeature(feature)) << "feature " << feature << " on llvmpipe";

    EXPECT_TRUE(handler.multiTextureExtension) << "llvmpipe has more than one texture unit";
    // The exact value needs a context with at least 4 units, since the cap lowers the count but
    // does not raise it.
    EXPECT_EQ(handler.maxTextureUnits, 4) << "at most 4 texture units are used";
    EXPECT_GE(handler.maxTextureSize, 2048u) << "textures of 2048 pixels at least";
    EXPECT_GE(handler.maxLights, 8) << "OpenGL guarantees 8 lights";
    EXPECT_GE(handler.dimAliasedPoint[1], 1.f) << "points of 1 pixel at least";

    const SOpenGLEntryPoints& gl = handler.entryPoints;
    // Casting to a plain address lets pointers of different function types share one table, so a
    // failure can name the function that was not found.
    const std::pair<const char*, const void*> required[] = {
        {"glActiveTextureARB", reinterpret_cast<const void*>(gl.glActiveTextureARB)},
        {"glClientActiveTextureARB", reinterpret_cast<const void*>(gl.glClientActiveTextureARB)},
        {"glGenProgramsARB", reinterpret_cast<const void*>(gl.glGenProgramsARB)},
        {"glBindProgramARB", reinterpret_cast<const void*>(gl.glBindProgramARB)},
        {"glProgramStringARB", reinterpret_cast<const void*>(gl.glProgramStringARB)},
        {"glDeleteProgramsARB", reinterpret_cast<const void*>(gl.glDeleteProgramsARB)},
        {"glProgramLocalParameter4fvARB", reinterpret_cast<const void*>(gl.glProgramLocalParameter4fvARB)},
        {"glBindFramebufferEXT", reinterpret_cast<const void*>(gl.glBindFramebufferEXT)},
        {"glDeleteFramebuffersEXT", reinterpret_cast<const void*>(gl.glDeleteFramebuffersEXT)},
        {"glGenFramebuffersEXT", reinterpret_cast<const void*>(gl.glGenFramebuffersEXT)},
        {"glCheckFramebufferStatusEXT", reinterpret_cast<const void*>(gl.glCheckFramebufferStatusEXT)},
        {"glFramebufferTexture2DEXT", reinterpret_cast<const void*>(gl.glFramebufferTexture2DEXT)},
        {"glBindRenderbufferEXT", reinterpret_cast<const void*>(gl.glBindRenderbufferEXT)},
        {"glDeleteRenderbuffersEXT", reinterpret_cast<const void*>(gl.glDeleteRenderbuffersEXT)},
        {"glGenRenderbuffersEXT", reinterpret_cast<const void*>(gl.glGenRenderbuffersEXT)},
        {"glRenderbufferStorageEXT", reinterpret_cast<const void*>(gl.glRenderbufferStorageEXT)},
        {"glFramebufferRenderbufferEXT", reinterpret_cast<const void*>(gl.glFramebufferRenderbufferEXT)},
    };
    for (const auto& entry : required)
        EXPECT_NE(entry.second, nullptr) << entry.first << " is found on llvmpipe";

    // The fetched addresses are the real functions: a frame buffer without
    // attachments is made, found incomplete and deleted again.
    using H = COpenGLExtensionHandler;
    GLuint frameBuffer = 0;
    H::callEntryPoint(gl.glGenFramebuffersEXT, 1, &frameBuffer);
    // The test stops on 0 because binding 0 selects the default frame buffer, and the status below
    // would then describe the wrong object.
    ASSERT_NE(frameBuffer, 0u) << "glGenFramebuffersEXT names a frame buffer";
    // The status query answers for whatever is bound to the target, so this bind has to come
    // before it.
    H::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), frameBuffer);
    EXPECT_EQ(H::callEntryPoint(gl.glCheckFramebufferStatusEXT, GLenum(GL_FRAMEBUFFER_EXT)),
              GLenum(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT))
        << "a frame buffer without attachments is incomplete";
    // Goes back to the default frame buffer before the test's own one is deleted.
    H::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), 0u);
    H::callEntryPoint(gl.glDeleteFramebuffersEXT, 1, &frameBuffer);
    // GL keeps an error until it is fetched, so one raised earlier in this test and not yet read
    // would show up here too.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the frame-buffer calls raise no error";
}
