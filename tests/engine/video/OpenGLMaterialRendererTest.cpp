#include "engine/video/COpenGLMaterialRenderer.h"

#include "engine/resources/ImageTexture.h"
#include "engine/video/COpenGLTexture.h"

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
        material.zBuffer = ECFN_NEVER;
        return material;
    }
};

f32 packBlend(u32 modulate, u32 source, u32 destination)
{
    return f32((modulate << 16) | (source << 8) | destination);
}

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

TEST_F(OpenGLMaterialRendererTest, DrawsTheTwoDimensionalTypesWithExactColours)
{
    // Each row clears the screen to the background and draws a textured
    // quad over it; the rows run in order on one driver, so each material
    // switch starts from the row before (24 then 25 changes the combiner
    // but keeps blending; 13 then 13 with another typeParam renews the
    // alpha test).
    const video::SColor background(0xFF204060);
    struct Case {
        const char* what;
        SMaterial material;
        u32 texel;
        u32 vertexColour;
        u32 expected;
    };
    const Case cases[] = {
        {"solid: texture times vertex colour", material2D(EMT_SOLID), 0xFF804020, 0xFF808080, 0xFF402010},
        {"trans_add: added to the frame", material2D(EMT_TRANSPARENT_ADD_COLOR), 0xFF808080, 0xFFFFFFFF,
         0xFF90A0B0},
        {"trans_alphach: blended by texture alpha", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL), 0x90FF0000,
         0xFFFFFFFF, 0xFF9E1C2A},
        {"trans_alphach: alpha at or below one half is cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL),
         0x40FF0000, 0xFFFFFFFF, background.color},
        {"trans_alphach: typeParam sets the cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL, 0.1f), 0x40FF0000,
         0xFFFFFFFF, 0xFF583048},
        {"trans_alphach_ref: texture alone, not blended", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_REF),
         0x9000FF00, 0xFF000000, 0xFF00FF00},
        {"trans_alphach_ref: alpha at or below one half is cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_REF),
         0x4000FF00, 0xFF000000, background.color},
        {"trans_vertex_alpha: blended by vertex alpha", material2D(EMT_TRANSPARENT_VERTEX_ALPHA), 0x00FFFFFF,
         0x80FF8000, 0xFF906030},
        {"onetexture_blend: source alpha over the frame", material2D(EMT_ONETEXTURE_BLEND, packBlend(1, 6, 7)),
         0xC0FFFFFF, 0xFF00FF00, 0xFF08D018},
        {"onetexture_blend: doubled, replacing the frame", material2D(EMT_ONETEXTURE_BLEND, packBlend(2, 1, 0)),
         0xFF404040, 0xFFFFFFFF, 0xFF808080},
        {"trans_alphach_vertexalpha: texture times vertex colour",
         material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA), 0x80FF0000, 0x80FFFFFF, 0xFF583048},
        {"trans_alphach_vertexalpha_add: texture plus vertex colour",
         material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD), 0xFF400000, 0x8000C000, 0xFF308030},
        {"solid after the blended types: opaque again", material2D(EMT_SOLID), 0xFF804020, 0xFFFFFFFF,
         0xFF804020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage* image = makeImage(ECF_A8R8G8B8, 4, 4, video::SColor(c.texel));
        COpenGLTexture texture(image, driver);
        image->drop();
        beginFrame(background);
        const f32 s = f32(side);
        drawQuad(c.material, &texture, video::SColor(c.vertexColour), s / 4, s / 4, s * 3 / 4, s * 3 / 4);
        EXPECT_TRUE(coloursNear(readPixel(side / 2, side / 2), video::SColor(c.expected))) << "inside the quad";
        EXPECT_TRUE(coloursNear(readPixel(1, 1), background)) << "outside the quad";
        driver->setActiveTexture(0, nullptr);
    }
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
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_FALSE(mask) << "the first type draws without depth writes";

        SMaterial second = material2D(c.secondType);
        second.zWriteEnable = c.secondWrites;
        second.diffuseColor = video::SColor(0xFF808080);
        drawQuad(second, nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 8.f, 8.f);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask == GL_TRUE, c.expectedMask) << "depth writes after the second material";

        // Back to a depth-writing solid material between the cases.
        drawQuad(material2D(EMT_SOLID), nullptr, video::SColor(0xFFFFFFFF), 0.f, 0.f, 8.f, 8.f);
    }
}

TEST_F(OpenGLMaterialRendererTest, BindsTheTextureOfTheMaterialsImageTextureLayer)
{
    CImage* image = makeImage(ECF_A8R8G8B8, 4, 4, video::SColor(0xFF804020));
    COpenGLTexture* texture = new COpenGLTexture(image, driver);
    image->drop();
    ContentId id;
    CImageTexture* item = new CImageTexture(id, texture, L"red.png", true);
    texture->drop();

    SMaterial material = material2D(EMT_SOLID);
    material.layers[0].texture = item;
    beginFrame(video::SColor(0xFF000000));
    driver->setMaterial(material);
    driver->setRenderMode2D();
    const f32 s = f32(side);
    const S2DVertex vertices[4] = {
        S2DVertex(0.f, 0.f, 0.f, video::SColor(0xFFFFFFFF), 0.f, 0.f),
        S2DVertex(s, 0.f, 0.f, video::SColor(0xFFFFFFFF), 1.f, 0.f),
        S2DVertex(s, s, 0.f, video::SColor(0xFFFFFFFF), 1.f, 1.f),
        S2DVertex(0.f, s, 0.f, video::SColor(0xFFFFFFFF), 0.f, 1.f),
    };
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    driver->drawVertexPrimitiveList(vertices, 4, indices, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    EXPECT_TRUE(coloursNear(readPixel(side / 2, side / 2), video::SColor(0xFF804020)))
        << "the material's layer item supplies the texture the quad shows";

    driver->setMaterial(material2D(EMT_SOLID));
    driver->setActiveTexture(0, nullptr);
    item->drop();
}
