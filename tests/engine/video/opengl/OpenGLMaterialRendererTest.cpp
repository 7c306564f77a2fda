/*
 * Checks the fixed-function material renderers the driver registers at start-up, and the depth
 * write mask they leave behind. One test walks the driver's renderer table and compares names,
 * transparency and capability with a list. The other draws pairs of quads through the fixture and
 * asks OpenGL for the mask after each, so it judges the state left by a change of material and
 * reads no pixels. The cases of that test share one driver, so each has to end in a known state.
 */
#include "engine/video/opengl/COpenGLMaterialRenderer.h"

#include "engine/resources/ImageTexture.h"
#include "engine/video/opengl/COpenGLTexture.h"

#include "OpenGLDriverFixture.h"

#include <cstring>

using namespace engine;
using enginetest::coloursNear;

namespace {

class OpenGLMaterialRendererTest : public enginetest::OpenGLDriverFixture {
protected:
    static SMaterial material2D(u32 type, f32 typeParam = 0.f)
    {
        SMaterial material;
        material.materialType = type;
        material.typeParam = typeParam;
        material.lighting = false;
        // Quads drawn with this value still reach the screen, as the pixel tests with the same
        // setting show, so it switches the depth test off and does not reject every fragment.
        material.zBuffer = ECFN_NEVER;
        return material;
    }
};

} // namespace

TEST_F(OpenGLMaterialRendererTest, RegistersTheFixedFunctionTypesUnderTheirNames)
{
    struct Case {
        u32 type;
        bool transparent;
    };
    const Case registered[] = {
        {EMT_SOLID, false},
        {EMT_SOLID_2_LAYER, false},
        {EMT_DETAIL_MAP, false},
        {EMT_SPHERE_MAP, false},
        {EMT_REFLECTION_2_LAYER, false},
        {EMT_TRANSPARENT_ADD_COLOR, true},
        {EMT_TRANSPARENT_ALPHA_CHANNEL, true},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_REF, false},
        {EMT_TRANSPARENT_VERTEX_ALPHA, true},
        {EMT_TRANSPARENT_REFLECTION_2_LAYER, true},
        {EMT_ONETEXTURE_BLEND, false},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, true},
        {EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD, true},
    };
    ASSERT_EQ(driver->getMaterialRendererCount(), u32(EMT_BUILT_IN_COUNT)) << "the table reaches type 25";
    u32 withRenderer = 0;
    // This count and the list work together: thirteen renderers in all, and each of the thirteen
    // listed types found below, leave no room for a renderer under an unlisted type.
    for (u32 type = 0; type < EMT_BUILT_IN_COUNT; ++type)
        withRenderer += driver->getMaterialRenderer(type) ? 1 : 0;
    EXPECT_EQ(withRenderer, 13u) << "thirteen types have an OpenGL renderer";
    for (const Case& c : registered) {
        SCOPED_TRACE(testing::Message() << "material type " << c.type);
        IMaterialRenderer* renderer = driver->getMaterialRenderer(c.type);
        ASSERT_NE(renderer, nullptr) << "the type has its renderer";
        EXPECT_STREQ(driver->getMaterialRendererName(c.type), getBuiltInMaterialTypeName(c.type))
            << "under the type's own name";
        EXPECT_EQ(renderer->isTransparent(), c.transparent) << "transparency as the type draws";
        EXPECT_EQ(renderer->getRenderCapability(), 0) << "every renderer can render";
    }
    EXPECT_EQ(driver->getMaterialRenderer(EMT_LIGHTMAP_M4), nullptr) << "lightmap types have none";
    EXPECT_EQ(driver->getMaterialRenderer(EMT_PARALLAX_MAP_SOLID), nullptr) << "parallax types have none";
}

TEST_F(OpenGLMaterialRendererTest, DepthWritesComeBackAfterTheTypesThatTurnThemOff)
{
    struct Case {
        const char* what;
        u32 firstType;
        u32 secondType;
        bool secondWrites;
        // The second material differs from the first in colour only.
        bool expectedMask;
    };
    // The mask is expected on only where the second type writes depth and its material allows it.
    // In the 24 then 24 case zWriteEnable is true, yet the mask stays off, because the type
    // overrides the flag.
    const Case cases[] = {
        {"24 then solid", EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, EMT_SOLID, true, true},
        {"25 then solid", EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD, EMT_SOLID, true, true},
        {"15 then solid", EMT_TRANSPARENT_VERTEX_ALPHA, EMT_SOLID, true, true},
        {"24 then solid without depth writes", EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, EMT_SOLID, false, false},
        {"24 then 24 in another colour", EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA,
         EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, true, false},
        {"24 then 25", EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA, EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beginFrame(video::SColor(0xFF000000));
        SMaterial first = material2D(c.firstType);
        drawQuad(first, nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 8.f, 8.f);
        // Starts as true so that a query that wrote nothing would fail the check below.
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_FALSE(mask) << "the first type draws without depth writes";

        SMaterial second = material2D(c.secondType);
        second.zWriteEnable = c.secondWrites;
        // The colour makes the second material differ from the first even where both types are the
        // same, as in the 24 then 24 case.
        second.diffuseColor = video::SColor(0xFF808080);
        drawQuad(second, nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 8.f, 8.f);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask == GL_TRUE, c.expectedMask) << "depth writes after the second material";

        // Back to a depth-writing solid material between the cases.
        drawQuad(material2D(EMT_SOLID), nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 8.f, 8.f);
    }
}

