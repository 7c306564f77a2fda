/*
 * Builds shader materials from ARB assembly and GLSL source, draws with them and reads the colour
 * back; broken sources must be refused and logged. The source goes to the driver's programming
 * services, which answer a material type. drawWith puts that type in a material, and drawing with
 * it calls ColourCallback, which hands the test's floats to the program. Apart from one GLSL
 * shader with a fixed colour, the programs drawn output such a constant, so the pixel shows
 * whether it arrived.
 */
#include "engine/video/opengl/COpenGLSLMaterialRenderer.h"
#include "engine/video/opengl/COpenGLShaderMaterialRenderer.h"

#include "OpenGLDriverFixture.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

using namespace engine;
using enginetest::coloursNear;
using enginetest::LogCapture;

namespace {

// Takes the colour from its own constant and ignores the vertex colour. With no fragment program
// bound, that colour passes through the fixed-function stage to the screen.
const char* const ArbVertexProgram = "!!ARBvp1.0\n"
                                     "PARAM mvp[4] = { state.matrix.mvp };\n"
                                     "DP4 result.position.x, mvp[0], vertex.position;\n"
                                     "DP4 result.position.y, mvp[1], vertex.position;\n"
                                     "DP4 result.position.z, mvp[2], vertex.position;\n"
                                     "DP4 result.position.w, mvp[3], vertex.position;\n"
                                     "MOV result.color, program.local[0];\n"
                                     "END\n";
// Ignores the interpolated colour, so when both programs are bound only the fragment program's
// constant decides the pixel.
const char* const ArbFragmentProgram = "!!ARBfp1.0\n"
                                       "MOV result.color, program.local[0];\n"
                                       "END\n";

const char* const GlslVertexShader = "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; }\n";

// Sets its colour through the services face before every draw: by
// register for ARB programs, by uniform name for GLSL.
class ColourCallback : public IShaderConstantSetCallBack {
public:
    // An empty uniformName selects the ARB path. The GLSL path makes three calls on purpose: one
    // expected to depend on the shader, one with an unknown name, and one by register that must be
    // refused.
    void OnSetConstants(IMaterialRendererServices* services, s32 userData) override
    {
        ++calls;
        lastUserData = userData;
        if (!uniformName.empty()) {
            // The count is in floats, not vectors: 4 for a vec4, 7 for the array case.
            answer = services->setPixelShaderConstant(uniformName.c_str(), floats.data(), s32(floats.size()));
            // Passes four floats whatever the case, so floats must hold at least four.
            unknownAnswer = services->setVertexShaderConstant("noSuchUniform", floats.data(), 4);
            services->setPixelShaderConstant(floats.data(), 0, 1);
            return;
        }
        // Start register 0 and a count of one four-float vector: this fills program.local[0] of
        // the chosen stage.
        if (byVertexRegister)
            services->setVertexShaderConstant(floats.data(), 0, 1);
        else
            services->setPixelShaderConstant(floats.data(), 0, 1);
    }

    std::vector<f32> floats;
    std::string uniformName;
    bool byVertexRegister = false;
    int calls = 0;
    s32 lastUserData = 0;
    bool answer = false;
    // Starts as the wrong answer, so a callback that was never called fails the test.
    bool unknownAnswer = true;
};

class OpenGLShaderTest : public enginetest::OpenGLDriverFixture {
protected:
    // Draws a quad over the middle of the cleared screen with the shader
    // material and answers the colour drawn.
    video::SColor drawWith(s32 materialType)
    {
        SMaterial material;
        material.materialType = u32(materialType);
        material.lighting = false;
        material.zBuffer = ECFN_NEVER;
        beginFrame(video::SColor(0xFF000000));
        const f32 s = f32(side);
        // With a side of 64 the quad spans 16 to 48 and the pixel is read at (32, 32). The quad's
        // blue is none of the expected colours, so a draw that fell back to the vertex colour
        // would be noticed, as would the black clear colour.
        drawQuad(material, nullptr, video::SColor(0xFF0000FF), s / 4, s / 4, s * 3 / 4, s * 3 / 4);
        const video::SColor drawn = readPixel(side / 2, side / 2);
        // Leave the shader material so that its programs are off again.
        drawQuad(SMaterial(), nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 1.f, 1.f);
        return drawn;
    }
};

} // namespace

TEST_F(OpenGLShaderTest, ArbProgramsDrawTheirColourAndAnswerTheirMaterialType)
{
    struct Case {
        const char* what;
        const char* vertexProgram;
        const char* pixelProgram;
        bool byVertexRegister;
    };
    // The constant has to go to the stage that decides the final colour: the fragment program
    // where there is one, otherwise the vertex program.
    const Case cases[] = {
        {"vertex and fragment program", ArbVertexProgram, ArbFragmentProgram, false},
        {"vertex program only", ArbVertexProgram, nullptr, true},
        {"fragment program only", nullptr, ArbFragmentProgram, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColourCallback* callback = new ColourCallback();
        // The 0.5 falls between two byte values (127.5), which the tolerance of coloursNear
        // absorbs when comparing with 0x80.
        callback->floats = {1.f, 0.5f, 0.f, 1.f};
        callback->byVertexRegister = c.byVertexRegister;
        const u32 countBefore = driver->getMaterialRendererCount();
        const s32 type = driver->getGPUProgrammingServices()->addShaderMaterial(c.vertexProgram, c.pixelProgram,
                                                                               callback, EMT_SOLID, 7);
        // New renderers are appended, so the type equals the old table size and grows by one with
        // each case.
        ASSERT_EQ(type, s32(countBefore)) << "the new renderer's material type is answered";
        EXPECT_NE(driver->getMaterialRenderer(u32(type)), nullptr) << "it is registered there";
        EXPECT_TRUE(coloursNear(drawWith(type), video::SColor(0xFFFF8000))) << "the program's colour is drawn";
        EXPECT_GT(callback->calls, 0) << "the constants are asked for before drawing";
        EXPECT_EQ(callback->lastUserData, 7) << "with the caller's user data";
        callback->drop();
    }
}

TEST_F(OpenGLShaderTest, ArbProgramThatFailsToCompileIsLoggedAndRefused)
{
    struct Case {
        const char* vertexProgram;
        const char* pixelProgram;
        const char* message;
    };
    // Each case pairs one broken program with a working one, so the message must name the stage at
    // fault. The instructions lack source operands. The messages stop before the position, whose
    // value is left to OpenGL.
    const Case cases[] = {
        {"!!ARBvp1.0\nMOV result.position;\nEND\n", ArbFragmentProgram,
         "ERR: Vertex shader compilation failed at position "},
        {ArbVertexProgram, "!!ARBfp1.0\nMUL result.color;\nEND\n", "ERR: Pixel shader compilation failed at position "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const u32 countBefore = driver->getMaterialRendererCount();
        // Must exist before the call below, since the programs are compiled there and the message
        // is written at that time.
        LogCapture log;
        const s32 type = driver->getGPUProgrammingServices()->addShaderMaterial(c.vertexProgram, c.pixelProgram,
                                                                               nullptr, EMT_SOLID, 0);
        EXPECT_EQ(type, -1) << "no material type for a refused program";
        EXPECT_EQ(driver->getMaterialRendererCount(), countBefore) << "nothing is registered";
        EXPECT_TRUE(log.contains(c.message)) << "the failure is logged: " << log.text();
    }
}

TEST_F(OpenGLShaderTest, GlslProgramDrawsItsColourThroughUniforms)
{
    struct Case {
        const char* what;
        const char* fragmentShader;
        const char* uniformName;
        std::vector<f32> floats;
        bool setterAnswer;
        u32 expected;
    };
    // In the array case 7 floats hold two whole vec3 values and one float over. The shader shows
    // tints[1], which is floats 3 to 5, (1, 0, 0.5), hence 0xFFFF0080. The name carries [0]
    // because OpenGL lists an array uniform under its first element.
    const Case cases[] = {
        {"a vec4 uniform", "uniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n", "tint",
         {0.f, 1.f, 0.5f, 1.f}, true, 0xFF00FF80},
        {"a vec3 array from 7 floats takes two vectors",
         "uniform vec3 tints[2];\nvoid main() { gl_FragColor = vec4(tints[1], 1.0); }\n", "tints[0]",
         {0.f, 0.f, 0.f, 1.f, 0.f, 0.5f, 1.f}, true, 0xFFFF0080},
        {"no uniforms: every name is unknown", "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }\n", "tint",
         {0.f, 0.f, 0.f, 0.f}, false, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColourCallback* callback = new ColourCallback();
        callback->floats = c.floats;
        callback->uniformName = c.uniformName;
        const u32 countBefore = driver->getMaterialRendererCount();
        const s32 type = driver->getGPUProgrammingServices()->addHighLevelShaderMaterial(
            GlslVertexShader, "main", EVST_VS_1_1, c.fragmentShader, "main", EPST_PS_1_1, callback, EMT_SOLID, 3);
        ASSERT_EQ(type, s32(countBefore)) << "the new renderer's material type is answered";
        // Made after the shader is built, so it holds what is logged while drawing, when the
        // callback tries the register call.
        LogCapture log;
        EXPECT_TRUE(coloursNear(drawWith(type), video::SColor(c.expected))) << "the shader's colour is drawn";
        EXPECT_EQ(callback->answer, c.setterAnswer) << "the uniform is found by its exact name";
        EXPECT_FALSE(callback->unknownAnswer) << "an unknown name is refused";
        // This line also proves that the callback ran, which matters in the case without uniforms:
        // there the expected setter answer is the same false the field starts with.
        EXPECT_TRUE(log.contains("INF: Cannot set constant, use high level shader call.\r\n"))
            << "register-based constants are refused";
        EXPECT_EQ(callback->lastUserData, 3) << "with the caller's user data";
        callback->drop();
    }
}

TEST_F(OpenGLShaderTest, GlslProgramThatFailsIsLoggedAndRefused)
{
    struct Case {
        const char* what;
        const char* fragmentShader;
        const char* message;
    };
    // The two cases fail at different stages. An undeclared name stops the compiler, while a
    // function declared but given no body compiles and is missed only by the linker.
    const Case cases[] = {
        {"does not compile", "void main() { gl_FragColor = undeclared; }\n", "ERR: GLSL shader failed to compile\r\n"},
        {"does not link", "vec4 elsewhere();\nvoid main() { gl_FragColor = elsewhere(); }\n",
         "ERR: GLSL shader program failed to link\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u32 countBefore = driver->getMaterialRendererCount();
        LogCapture log;
        const s32 type = driver->getGPUProgrammingServices()->addHighLevelShaderMaterial(
            GlslVertexShader, "main", EVST_VS_1_1, c.fragmentShader, "main", EPST_PS_1_1, nullptr, EMT_SOLID, 0);
        EXPECT_EQ(type, -1) << "no material type for a refused shader";
        EXPECT_EQ(driver->getMaterialRendererCount(), countBefore) << "nothing is registered";
        const std::string text = log.text();
        const size_t at = text.find(c.message);
        ASSERT_NE(at, std::string::npos) << "the failure is logged: " << text;
        // The search starts one character after the message found, so the message's own ERR:
        // prefix cannot satisfy it and a second error entry is needed.
        EXPECT_NE(text.find("ERR: ", at + 1), std::string::npos) << "followed by OpenGL's own log";
    }
}
