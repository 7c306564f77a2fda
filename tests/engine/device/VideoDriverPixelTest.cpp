// The pixel checks every drawing driver of the build must pass (OpenGL on
// Linux; Direct3D 9, Direct3D 8 and OpenGL on Windows), each made from the
// table of video drivers over a window of its own. Where a driver is
// allowed to differ (half-pixel conventions, filtering, the row order of
// render targets, a texture stage that reads the vertex colour), the row
// says so and checks what that driver must draw instead.

#include "VideoDriverHarness.h"

#include "engine/resources/ColorConverter.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;
using enginetest::LogCapture;

namespace {

const video::SColor Black(0xFF000000);
const video::SColor Red(0xFFFF0000);
const video::SColor Green(0xFF00FF00);
const video::SColor Blue(0xFF0000FF);
const video::SColor White(0xFFFFFFFF);
const video::SColor Yellow(0xFFFFFF00);

const s32 Side = 64;

std::string driverName(EDriverType type)
{
    switch (type) {
    case EDT_DIRECT3D9:
        return "Direct3D9";
    case EDT_DIRECT3D8:
        return "Direct3D8";
    case EDT_OPENGL:
        return "OpenGL";
    default:
        return "Driver" + std::to_string(u32(type));
    }
}

std::string hex(u32 rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

// Colours agree within tolerance in each of red, green and blue.
bool near(u32 actual, video::SColor expected, s32 tolerance)
{
    const s32 channels[3][2] = {{s32((actual >> 16) & 0xFF), s32(expected.getRed())},
                                {s32((actual >> 8) & 0xFF), s32(expected.getGreen())},
                                {s32(actual & 0xFF), s32(expected.getBlue())}};
    for (const auto& c : channels) {
        if (std::abs(c[0] - c[1]) > tolerance)
            return false;
    }
    return true;
}

struct Probe {
    s32 x, y;
    video::SColor color;
    s32 tolerance;
};

class VideoDriverPixelTest : public testing::TestWithParam<EDriverType> {
protected:
    void SetUp() override
    {
        LogCapture quiet;
        enginetest::VideoDriverHarnessAttempt attempt = enginetest::makeVideoDriverHarness(GetParam(), Side);
        if (!attempt.harness) {
            if (attempt.unavailable)
                GTEST_SKIP() << attempt.failure;
            FAIL() << attempt.failure << "\n" << quiet.text();
        }
        harness = std::move(attempt.harness);
        driver = harness->driver();
        w = harness->width();
        h = harness->height();
        ASSERT_GE(w, 48) << "the window has room to draw";
        ASSERT_GE(h, 48) << "the window has room to draw";
    }

    void TearDown() override
    {
        for (CImageTexture* item : items)
            item->drop();
        items.clear();
        LogCapture quiet;
        harness.reset();
    }

    bool direct3D() const { return GetParam() == EDT_DIRECT3D9 || GetParam() == EDT_DIRECT3D8; }

    // Clears the screen and enters the 2D mode with a 2D material (unlit, no
    // depth test), as the game's frames begin.
    void beginFrame(video::SColor colour)
    {
        ASSERT_TRUE(driver->beginScene(true, true, colour, SExposedVideoData(), nullptr)) << "the frame begins";
        driver->setMaterial(material2D(EMT_SOLID));
        driver->setRenderMode2D();
    }

    // Reads the back buffer; the probes then look into it.
    void readBack()
    {
        pixels = harness->readBackBuffer();
        ASSERT_EQ(pixels.size(), size_t(w) * size_t(h)) << "the back buffer can be read";
    }

    u32 at(s32 x, s32 y) const { return pixels.empty() ? 0 : pixels[size_t(y) * size_t(w) + size_t(x)]; }

    void expectPixels(std::initializer_list<Probe> probes, const char* what = "")
    {
        readBack();
        for (const Probe& p : probes) {
            EXPECT_TRUE(near(at(p.x, p.y), p.color, p.tolerance))
                << what << " pixel (" << p.x << ", " << p.y << ") is " << hex(p.color.color) << " within "
                << p.tolerance << ", found " << hex(at(p.x, p.y));
        }
    }

    static SMaterial material2D(u32 type, f32 typeParam = 0.f)
    {
        SMaterial material;
        material.materialType = type;
        material.typeParam = typeParam;
        material.lighting = false;
        material.zBuffer = ECFN_NEVER;
        material.backfaceCulling = false;
        return material;
    }

    // A width x height image filled with colour.
    static CImage* makeImage(s32 format, u32 width, u32 height, video::SColor colour)
    {
        CImage* image = new CImage(ContentId(), format, core::dimension2d<u32>(width, height));
        for (u32 y = 0; y < height; ++y)
            for (u32 x = 0; x < width; ++x)
                image->setPixel(x, y, colour);
        return image;
    }

    // Puts the texture into layer 0 of material through a texture item, as
    // the content manager does; the fixture keeps the item.
    void useTexture(SMaterial& material, ITexture* texture)
    {
        CImageTexture* item = new CImageTexture(ContentId(), texture, L"check", true);
        items.push_back(item);
        material.layers[0].texture = item;
        material.layerCount = 1;
    }

    // The rectangle (x0, y0)-(x1, y1) in one colour with the texture
    // coordinates (u0, v0)-(u1, v1), as one indexed vertex list.
    void drawQuad(const SMaterial& material, video::SColor colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0 = 0.f,
                  f32 v0 = 0.f, f32 u1 = 1.f, f32 v1 = 1.f, f32 z = 0.f)
    {
        driver->setMaterial(material);
        const S2DVertex vertices[4] = {
            S2DVertex(x0, y0, z, colour, u0, v0),
            S2DVertex(x1, y0, z, colour, u1, v0),
            S2DVertex(x1, y1, z, colour, u1, v1),
            S2DVertex(x0, y1, z, colour, u0, v1),
        };
        const u16 indices[6] = {0, 1, 2, 0, 2, 3};
        driver->drawVertexPrimitiveList(vertices, 4, indices, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    }

    std::unique_ptr<enginetest::VideoDriverHarness> harness;
    IVideoDriver* driver = nullptr;
    s32 w = 0;
    s32 h = 0;
    std::vector<u32> pixels;
    std::vector<CImageTexture*> items;
};

S2DVertex vertex(f32 x, f32 y, f32 z, video::SColor c) { return S2DVertex(x, y, z, c, 0.f, 0.f); }

} // namespace

TEST_P(VideoDriverPixelTest, ClearsToTheFrameColourAndPresents)
{
    const video::SColor colour(255, 10, 200, 30);
    beginFrame(colour);
    expectPixels({{0, 0, colour, 0}, {w - 1, h - 1, colour, 0}, {w / 2, h / 3, colour, 0}});
    EXPECT_TRUE(driver->endScene()) << "the frame is presented";
}

TEST_P(VideoDriverPixelTest, MapsPixelsFromTheTopLeftAndOrdersTheDepthRange)
{
    // Direct3D's depth range is 0 to 1: the 2D depths -10000 to 10000 fill
    // it; OpenGL's clip volume would take twice that.
    beginFrame(Black);
    const SMaterial flat = material2D(EMT_SOLID);
    driver->setMaterial(flat);
    const f32 W = f32(w);
    const f32 H = f32(h);
    const S2DVertex corners[16] = {
        vertex(0, 0, -9999, Red),      vertex(2, 0, -9999, Red),      vertex(2, 2, -9999, Red),
        vertex(0, 2, -9999, Red),      vertex(W - 2, 0, 0, Green),    vertex(W, 0, 0, Green),
        vertex(W, 2, 0, Green),        vertex(W - 2, 2, 0, Green),    vertex(W - 2, H - 2, 9999, Blue),
        vertex(W, H - 2, 9999, Blue),  vertex(W, H, 9999, Blue),      vertex(W - 2, H, 9999, Blue),
        vertex(0, H - 2, 5000, White), vertex(2, H - 2, 5000, White), vertex(2, H, 5000, White),
        vertex(0, H, 5000, White),
    };
    u16 indices[24];
    for (u16 q = 0; q < 4; ++q) {
        const u16 pattern[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[q * 6 + i] = u16(q * 4 + pattern[i]);
    }
    driver->drawVertexPrimitiveList(corners, 16, indices, 8, EVT_2D, EIT_16BIT, EPT_TRIANGLES);

    // Overlapping quads with the depth test: the nearer (smaller) depth wins
    // whatever the order of drawing.
    SMaterial depthTested = material2D(EMT_SOLID);
    depthTested.zBuffer = ECFN_LESSEQUAL;
    drawQuad(depthTested, Red, 20, 20, 40, 40, 0, 0, 1, 1, 5000);
    drawQuad(depthTested, Green, 20, 20, 40, 40, 0, 0, 1, 1, -5000);
    drawQuad(depthTested, Blue, 20, 20, 40, 40, 0, 0, 1, 1, 9000);
    drawQuad(depthTested, Yellow, 30, 30, 40, 40, 0, 0, 1, 1, -9999);

    const s32 r = w - 1;
    const s32 b = h - 1;
    expectPixels({
        {0, 0, Red, 0}, {1, 1, Red, 0}, {2, 0, Black, 0}, {0, 2, Black, 0},
        {r, 0, Green, 0}, {r - 1, 1, Green, 0}, {r - 2, 0, Black, 0}, {r, 2, Black, 0},
        {r, b, Blue, 0}, {r - 1, b - 1, Blue, 0}, {r - 2, b, Black, 0}, {r, b - 2, Black, 0},
        {0, b, White, 0}, {1, b - 1, White, 0}, {2, b, Black, 0}, {0, b - 2, Black, 0},
        {25, 25, Green, 0}, {35, 35, Yellow, 0}, {19, 25, Black, 0}, {40, 25, Black, 0},
    });
}

TEST_P(VideoDriverPixelTest, DrawsRectanglesLinesAndPixelsOnTheirOwnPixels)
{
    beginFrame(Black);
    driver->setMaterial(material2D(EMT_SOLID));
    driver->draw2DRectangle(Red, core::rect<s32>(2, 2, 12, 7));
    const core::rect<s32> clip(16, 0, w, h);
    driver->draw2DRectangle(Green, core::rect<s32>(12, 10, 22, 12), &clip);
    driver->draw2DRectangle(Blue, core::rect<s32>(25, 2, 20, 7));
    driver->draw2DRectangle(core::rect<s32>(2, 12, 12, 22), Red, Green, Blue, White);
    driver->draw2DLine(core::vector2d<s32>(14, 16), core::vector2d<s32>(30, 16), Yellow);
    driver->drawPixel(u32(w - 3), 20, White);

    expectPixels({
        // Filled rectangle: its right and bottom edges are outside.
        {2, 2, Red, 0}, {11, 6, Red, 0}, {12, 2, Black, 0}, {2, 7, Black, 0}, {1, 2, Black, 0},
        // Clipped rectangle starts at the clip's left edge.
        {15, 10, Black, 0}, {16, 10, Green, 0}, {21, 11, Green, 0}, {22, 11, Black, 0},
        // An inverted rectangle draws nothing.
        {22, 4, Black, 0},
        // Gradient corners: left-up, right-up, left-down, right-down.
        {2, 12, Red, 40}, {11, 12, Green, 40}, {2, 21, Blue, 40}, {11, 21, White, 40},
        // The line lights its start pixel up to (not including) its end.
        {14, 16, Yellow, 0}, {29, 16, Yellow, 0}, {13, 16, Black, 0}, {30, 16, Black, 0},
        {20, 15, Black, 0}, {20, 17, Black, 0},
        // One pixel.
        {w - 3, 20, White, 0}, {w - 4, 20, Black, 0}, {w - 3, 19, Black, 0}, {w - 2, 21, Black, 0},
    });
}

TEST_P(VideoDriverPixelTest, QuadBatchDrawsVertexColouredQuadsAndTriangleListsAsTriangles)
{
    beginFrame(Black);
    const SMaterial solid = material2D(EMT_SOLID);
    QuadBatch* batch = driver->getQuadBatch();
    batch->begin();
    SQuad shaded;
    shaded.material = &solid;
    shaded.vertices[0] = vertex(2, 2, 0, Red);
    shaded.vertices[1] = vertex(18, 2, 0, Green);
    shaded.vertices[2] = vertex(18, 18, 0, Blue);
    shaded.vertices[3] = vertex(2, 18, 0, White);
    batch->addQuad(shaded);
    SQuad plain;
    plain.material = &solid;
    plain.vertices[0] = vertex(20, 2, 0, Yellow);
    plain.vertices[1] = vertex(30, 2, 0, Yellow);
    plain.vertices[2] = vertex(30, 8, 0, Yellow);
    plain.vertices[3] = vertex(20, 8, 0, Yellow);
    batch->addQuad(plain);
    batch->end();

    // One triangle, and a quad whose indices are not in the batch's order.
    const S2DVertex triangle[3] = {vertex(20, 10, 0, Green), vertex(30, 10, 0, Green), vertex(20, 20, 0, Green)};
    const u16 triangleIndices[3] = {0, 1, 2};
    driver->drawVertexPrimitiveList(triangle, 3, triangleIndices, 1, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    const S2DVertex quad[4] = {vertex(2, 20, 0, Blue), vertex(8, 20, 0, Blue), vertex(8, 23, 0, Blue),
                               vertex(2, 23, 0, Blue)};
    const u16 quadIndices[6] = {0, 1, 2, 2, 3, 0};
    driver->drawVertexPrimitiveList(quad, 4, quadIndices, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);

    expectPixels({
        {2, 2, Red, 24}, {17, 2, Green, 24}, {17, 17, Blue, 24}, {2, 17, White, 24},
        {1, 2, Black, 0}, {18, 2, Black, 0}, {2, 18, Black, 0}, {2, 1, Black, 0},
        {20, 2, Yellow, 0}, {29, 7, Yellow, 0}, {30, 7, Black, 0}, {29, 8, Black, 0},
        {21, 11, Green, 0}, {28, 18, Black, 0},
        {2, 20, Blue, 0}, {7, 22, Blue, 0}, {8, 22, Black, 0}, {7, 23, Black, 0},
    });
}

TEST_P(VideoDriverPixelTest, DrawsStripsFansAndEveryVertexTypeWithItsOwnColours)
{
    beginFrame(Black);
    const SMaterial solid = material2D(EMT_SOLID);
    driver->setMaterial(solid);
    // Without indices: a strip and a fan of two triangles each.
    const S2DVertex strip[4] = {vertex(2, 2, 0, Red), vertex(12, 2, 0, Red), vertex(2, 12, 0, Red),
                                vertex(12, 12, 0, Red)};
    driver->drawVertexPrimitiveList(strip, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_STRIP);
    const S2DVertex fan[4] = {vertex(16, 2, 0, Green), vertex(26, 2, 0, Green), vertex(26, 12, 0, Green),
                              vertex(16, 12, 0, Green)};
    driver->drawVertexPrimitiveList(fan, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
    const S2DVertex lines[3] = {vertex(30, 4, 0, White), vertex(40, 4, 0, White), vertex(40, 12, 0, White)};
    driver->drawVertexPrimitiveList(lines, 3, nullptr, 2, EVT_2D, EIT_16BIT, EPT_LINE_STRIP);

    // The vertex types with a normal keep colour and texture coordinates
    // right after the position: each must show its own colour.
    const u16 quadIndices[6] = {0, 1, 2, 0, 2, 3};
    const f32 corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    S3DVertex standard[4];
    S3DVertex2TCoords twoCoords[4];
    S3DVertexTangents tangents[4];
    for (u32 i = 0; i < 4; ++i) {
        standard[i].position = core::vector3df(2 + corners[i][0], 20 + corners[i][1], 0);
        standard[i].color = Blue;
        standard[i].normal = core::vector3df(0, 0, -1);
        twoCoords[i].position = core::vector3df(16 + corners[i][0], 20 + corners[i][1], 0);
        twoCoords[i].color = Yellow;
        twoCoords[i].normal = core::vector3df(0, 0, -1);
        tangents[i].position = core::vector3df(30 + corners[i][0], 20 + corners[i][1], 0);
        tangents[i].color = White;
        tangents[i].normal = core::vector3df(0, 0, -1);
    }
    driver->drawIndexedTriangleList(standard, 4, quadIndices, 2);
    driver->drawIndexedTriangleList(twoCoords, 4, quadIndices, 2);
    driver->drawIndexedTriangleList(tangents, 4, quadIndices, 2);
    readBack();
    // Lines of a vertex list at whole pixel coordinates run along pixel
    // edges: both drivers light the column to the left of a vertical one;
    // a horizontal one lights the row below on OpenGL, the row above on
    // Direct3D (whose 2D mode shifts by half a pixel).
    const s32 row = direct3D() ? 3 : 4;
    EXPECT_TRUE(near(at(34, row), White, 0)) << "the strip's first segment, found " << hex(at(34, row));
    EXPECT_TRUE(near(at(34, 7 - row), Black, 0)) << "on one row only";
    const s32 column = 39;
    EXPECT_TRUE(near(at(column, 8), White, 0)) << "the strip's second segment, found " << hex(at(column, 8));

    expectPixels({
        {3, 3, Red, 0}, {11, 11, Red, 0}, {13, 7, Black, 0},
        {17, 3, Green, 0}, {25, 11, Green, 0}, {27, 7, Black, 0},
        {6, 24, Blue, 0}, {20, 24, Yellow, 0}, {34, 24, White, 0}, {13, 24, Black, 0},
    });
}

TEST_P(VideoDriverPixelTest, DrawsEachTwoDimensionalMaterialTypeWithExactColours)
{
    // Each row clears the screen to the background and draws a textured quad
    // over it; the rows run in order on one driver, so each material switch
    // starts from the row before (24 then 25 changes the combiner but keeps
    // blending; 13 then 13 with another typeParam renews the alpha test; 24
    // after 13 must have left the alpha test behind).
    const video::SColor background(0xFF204060);
    const auto pack = [](u32 modulate, u32 source, u32 destination) {
        return f32((modulate << 16) | (source << 8) | destination);
    };
    struct Case {
        const char* what;
        SMaterial material;
        u32 texel;
        u32 vertexColour;
        u32 expected;
        // What Direct3D draws where it differs: its type 14 modulates the
        // texture by the vertex colour (stage 0's current colour is the
        // vertex colour), OpenGL shows the texture alone.
        u32 expectedDirect3D;
    };
    const Case cases[] = {
        {"solid: texture times vertex colour", material2D(EMT_SOLID), 0xFF804020, 0xFF808080, 0xFF402010, 0},
        {"trans_add: added to the frame", material2D(EMT_TRANSPARENT_ADD_COLOR), 0xFF808080, 0xFFFFFFFF, 0xFF90A0B0,
         0},
        {"trans_alphach: blended by texture alpha", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL), 0x90FF0000,
         0xFFFFFFFF, 0xFF9E1C2A, 0},
        {"trans_alphach: alpha at or below one half is cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL), 0x40FF0000,
         0xFFFFFFFF, background.color, 0},
        {"trans_alphach: typeParam sets the cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL, 0.1f), 0x40FF0000,
         0xFFFFFFFF, 0xFF583048, 0},
        {"trans_alphach_vertexalpha after trans_alphach: no cut any more",
         material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA), 0x40FF0000, 0xFFFFFFFF, 0xFF583048, 0},
        {"trans_alphach_ref: texture, not blended", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_REF), 0x9000FF00,
         0xFF000000, 0xFF00FF00, 0xFF000000},
        {"trans_alphach_ref: alpha at or below one half is cut", material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_REF),
         0x4000FF00, 0xFF000000, background.color, 0},
        {"trans_vertex_alpha: blended by vertex alpha", material2D(EMT_TRANSPARENT_VERTEX_ALPHA), 0x00FFFFFF,
         0x80FF8000, 0xFF906030, 0},
        {"onetexture_blend: source alpha over the frame", material2D(EMT_ONETEXTURE_BLEND, pack(1, 6, 7)),
         0xC0FFFFFF, 0xFF00FF00, 0xFF08D018, 0},
        {"onetexture_blend: doubled, replacing the frame", material2D(EMT_ONETEXTURE_BLEND, pack(2, 1, 0)),
         0xFF404040, 0xFFFFFFFF, 0xFF808080, 0},
        {"trans_alphach_vertexalpha: texture times vertex colour",
         material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA), 0x80FF0000, 0x80FFFFFF, 0xFF583048, 0},
        {"trans_alphach_vertexalpha_add: texture plus vertex colour",
         material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA_ADD), 0xFF400000, 0x8000C000, 0xFF308030, 0},
        {"solid after the blended types: opaque again", material2D(EMT_SOLID), 0xFF804020, 0xFFFFFFFF, 0xFF804020,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage* image = makeImage(ECF_A8R8G8B8, 4, 4, video::SColor(c.texel));
        ITexture* texture = driver->addTexture(image);
        image->drop();
        ASSERT_NE(texture, nullptr) << "the texture is made";
        SMaterial material = c.material;
        useTexture(material, texture);
        texture->drop();
        beginFrame(background);
        drawQuad(material, video::SColor(c.vertexColour), f32(w) / 4, f32(h) / 4, f32(w) * 3 / 4, f32(h) * 3 / 4);
        const u32 expected = direct3D() && c.expectedDirect3D ? c.expectedDirect3D : c.expected;
        expectPixels({{w / 2, h / 2, video::SColor(expected), 2}, {1, 1, background, 2}});
        driver->endScene();
    }
}

TEST_P(VideoDriverPixelTest, TexturesOfEveryColourFormatShowTheirColours)
{
    // The eight corners of the colour cube, which every format holds
    // exactly, in a 4 x 2 image; each texel is drawn 8 pixels wide, point
    // sampled.
    const auto corner = [](u32 i) {
        return video::SColor(0xFF000000 | ((i & 1) ? 0xFF0000 : 0) | ((i & 2) ? 0x00FF00 : 0) |
                             ((i & 4) ? 0x0000FF : 0));
    };
    for (s32 format : {ECF_A1R5G5B5, ECF_A4R4G4B4, ECF_R5G6B5, ECF_R8G8B8, ECF_A8R8G8B8}) {
        SCOPED_TRACE(testing::Message() << "colour format " << format);
        CImage* image = new CImage(ContentId(), format, core::dimension2d<u32>(4, 2));
        for (u32 i = 0; i < 8; ++i)
            image->setPixel(i % 4, i / 4, corner(i));
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
        ITexture* texture = driver->addTexture(image);
        image->drop();
        ASSERT_NE(texture, nullptr) << "the texture is made";
        EXPECT_EQ(texture->getOriginalSize(), core::dimension2d<u32>(4, 2)) << "of the image's size";
        SMaterial material = material2D(EMT_SOLID);
        material.layers[0].bilinearFilter = false;
        useTexture(material, texture);
        texture->drop();
        beginFrame(Black);
        const f32 u = 4.f / f32(texture->getSize().Width);
        const f32 v = 2.f / f32(texture->getSize().Height);
        drawQuad(material, White, 0, 0, 32, 16, 0, 0, u, v);
        readBack();
        for (u32 i = 0; i < 8; ++i) {
            const s32 x = s32(i % 4) * 8 + 4;
            const s32 y = s32(i / 4) * 8 + 4;
            EXPECT_TRUE(near(at(x, y), corner(i), 0))
                << "texel " << i << " is " << hex(corner(i).color) << ", found " << hex(at(x, y));
        }
        driver->endScene();
    }
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
}

TEST_P(VideoDriverPixelTest, PaddedTextureDrawnEnlargedShowsNoBorder)
{
    // A 5 x 3 image padded to 8 x 4, drawn over the whole screen with linear
    // filtering: the pixels along the image's right and bottom edges must
    // keep its colour instead of fading into the padding.
    driver->enableFeature(EVDF_TEXTURE_NPOT, false);
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
    const video::SColor colour(0xFFC08040);
    CImage* image = makeImage(ECF_A8R8G8B8, 5, 3, colour);
    ITexture* texture = driver->addTexture(image);
    image->drop();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getSize(), core::dimension2d<u32>(8, 4)) << "the texture is padded";
    SMaterial material = material2D(EMT_SOLID);
    useTexture(material, texture);
    texture->drop();

    beginFrame(Black);
    drawQuad(material, White, 0.f, 0.f, f32(Side), f32(Side), 0.f, 0.f, 5.f / 8.f, 3.f / 4.f);
    readBack();
    for (s32 i = 0; i < Side; i += 3) {
        EXPECT_TRUE(near(at(Side - 1, i), colour, 2)) << "right edge at row " << i << ": " << hex(at(Side - 1, i));
        EXPECT_TRUE(near(at(i, Side - 1), colour, 2)) << "bottom edge at column " << i << ": " << hex(at(i, Side - 1));
    }
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
    driver->enableFeature(EVDF_TEXTURE_NPOT, true);
}

TEST_P(VideoDriverPixelTest, ImagesMapTheirSourcePixelsOntoScreenPixelsInAPaddedTexture)
{
    // Without non-power-of-two textures a 3 x 2 image sits in a 4 x 2 texture.
    driver->enableFeature(EVDF_TEXTURE_NPOT, false);
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(3, 2));
    const video::SColor columns[3] = {Red, Green, Blue};
    for (u32 y = 0; y < 2; ++y)
        for (u32 x = 0; x < 3; ++x)
            image->setPixel(x, y, columns[x]);
    ITexture* texture = driver->addTexture(image);
    image->drop();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getSize(), core::dimension2d<u32>(4, 2)) << "the texture is padded to a power of two";

    beginFrame(Black);
    // The four-colour form draws in the current material (Direct3D 8) or
    // with its own image states; point sampling for the drivers that take it.
    SMaterial material = material2D(EMT_SOLID);
    material.layers[0].bilinearFilter = false;
    driver->setMaterial(material);
    driver->draw2DImage(texture, core::vector2d<s32>(10, 10), core::rect<s32>(0, 0, 3, 2));
    driver->draw2DImage(texture, core::rect<s32>(20, 10, 26, 12), core::rect<s32>(1, 0, 3, 2));
    readBack();
    // The position form is exact on every driver.
    const Probe exact[] = {{10, 10, Red, 0}, {11, 10, Green, 0}, {12, 11, Blue, 0}, {13, 10, Black, 0},
                           {10, 12, Black, 0}, {9, 10, Black, 0}};
    for (const Probe& p : exact)
        EXPECT_TRUE(near(at(p.x, p.y), p.color, p.tolerance))
            << "position image (" << p.x << ", " << p.y << ") is " << hex(p.color.color) << ", found "
            << hex(at(p.x, p.y));
    // Source columns 1 and 2 stretched to three pixels each. Direct3D 9's
    // image states filter linearly from the texels' edges: there the pixels
    // cover exactly the destination and lean to their own source column.
    if (GetParam() == EDT_DIRECT3D9) {
        for (s32 x = 20; x < 26; ++x) {
            const u32 c = at(x, 10);
            EXPECT_NE(c & 0xFFFFFF, 0u) << "destination pixel " << x << " is drawn";
            if (x > 20 && x < 23) {
                EXPECT_GT((c >> 8) & 0xFF, c & 0xFF) << "pixel " << x << " leans to green: " << hex(c);
            }
            if (x > 23) {
                EXPECT_GT(c & 0xFF, (c >> 8) & 0xFF) << "pixel " << x << " leans to blue: " << hex(c);
            }
        }
        EXPECT_TRUE(near(at(19, 10), Black, 0)) << "left of the destination";
        EXPECT_TRUE(near(at(26, 10), Black, 0)) << "right of the destination";
        EXPECT_TRUE(near(at(22, 12), Black, 0)) << "below the destination";
    } else {
        const Probe stretched[] = {{20, 10, Green, 0}, {22, 11, Green, 0}, {23, 11, Blue, 0}, {25, 10, Blue, 0},
                                   {26, 10, Black, 0}, {19, 10, Black, 0}, {22, 12, Black, 0}};
        for (const Probe& p : stretched)
            EXPECT_TRUE(near(at(p.x, p.y), p.color, p.tolerance))
                << "stretched image (" << p.x << ", " << p.y << ") is " << hex(p.color.color) << ", found "
                << hex(at(p.x, p.y));
    }
    texture->drop();
    driver->enableFeature(EVDF_TEXTURE_NPOT, true);
}

TEST_P(VideoDriverPixelTest, RenderTargetTextureIsDrawnIntoAndThenOntoTheScreen)
{
    ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(32, 32), ECF_A8R8G8B8);
    ASSERT_NE(target, nullptr) << "a render target is made";
    EXPECT_TRUE(target->isRenderTarget()) << "marked as render target";
    EXPECT_EQ(target->getSize(), core::dimension2d<u32>(32, 32));

    const SMaterial plain = material2D(EMT_SOLID);
    ASSERT_TRUE(driver->beginScene(true, true, Black, SExposedVideoData(), nullptr));
    ASSERT_TRUE(driver->setRenderTarget(target, true, true, Blue)) << "the texture becomes the target";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<u32>(32, 32)) << "of the texture's size";
    driver->setRenderMode2D();
    drawQuad(plain, Red, 0.f, 0.f, 16.f, 16.f);
    ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, video::SColor(0)))
        << "the frame buffer becomes the target again";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), driver->getScreenSize()) << "the screen is the target again";

    // Read back in the texture's own format, top row first. As a texture,
    // OpenGL holds render targets bottom row first, Direct3D top row first.
    const bool bottomFirst = GetParam() == EDT_OPENGL;
    const void* bits = target->lock(true);
    ASSERT_NE(bits, nullptr) << "a render target can be locked";
    const auto texel = [&](u32 x, u32 y) {
        const u8* row = static_cast<const u8*>(bits) + y * target->getPitch();
        if (target->getColorFormat() == ECF_A8R8G8B8)
            return readPixel32(row + x * 4) | 0xFF000000u;
        const u16 v = readPixel16(row + x * 2);
        return video::SColor(ColorConverter::R5G6B5toA8R8G8B8(v)).color;
    };
    EXPECT_EQ(texel(0, 0), Red.color) << "what was drawn top left is read top left";
    EXPECT_EQ(texel(31, 31), Blue.color) << "the rest keeps the clear colour";
    target->unlock();

    driver->setRenderMode2D();
    SMaterial shown = plain;
    useTexture(shown, target);
    if (bottomFirst)
        drawQuad(shown, White, 0.f, 0.f, f32(Side), f32(Side), 0.f, 1.f, 1.f, 0.f);
    else
        drawQuad(shown, White, 0.f, 0.f, f32(Side), f32(Side));
    expectPixels({{Side / 8, Side / 8, Red, 2}, {Side * 7 / 8, Side * 7 / 8, Blue, 2}});
    driver->endScene();
    target->drop();
}

TEST_P(VideoDriverPixelTest, ScreenShotEqualsWhatWasDrawn)
{
    // The same picture twice: whatever buffer a driver copies, it holds it.
    IImage* shot = nullptr;
    const s32 middle = h / 2;
    for (int frame = 0; frame < 2; ++frame) {
        beginFrame(Black);
        driver->setMaterial(material2D(EMT_SOLID));
        driver->draw2DRectangle(Red, core::rect<s32>(0, 0, w, 1));
        driver->draw2DRectangle(Green, core::rect<s32>(0, middle, w, middle + 1));
        driver->draw2DRectangle(Blue, core::rect<s32>(0, h - 1, w, h));
        driver->draw2DRectangle(White, core::rect<s32>(3, 2, 4, 3));
        if (frame == 1)
            shot = driver->createScreenShot();
        driver->endScene();
    }
    ASSERT_NE(shot, nullptr) << "a screenshot is taken";
    ASSERT_EQ(shot->getDimension(), core::dimension2d<u32>(u32(w), u32(h))) << "of the screen";
    const struct {
        s32 x, y;
        video::SColor color;
    } probes[] = {{0, 0, Red},         {w - 1, 0, Red}, {5, middle, Green}, {5, h - 1, Blue},
                  {3, 2, White},       {4, 2, Black},   {3, 1, Black},      {w / 2, h / 3, Black}};
    for (const auto& p : probes) {
        const video::SColor found = shot->getPixel(u32(p.x), u32(p.y));
        EXPECT_TRUE(near(found.color, p.color, 0))
            << "screenshot pixel (" << p.x << ", " << p.y << ") is " << hex(p.color.color) << ", found "
            << hex(found.color);
    }
    shot->drop();
}

namespace {

// Before every draw: the 2D mode's pixel-to-clip mapping as vertex
// constants 0 to 3 (one row each, for m4x4), and the colour as constant 4.
class ShaderConstants : public IShaderConstantSetCallBack {
public:
    ShaderConstants(f32 width, f32 height) : width(width), height(height) {}
    void OnSetConstants(IMaterialRendererServices* services, s32 userData) override
    {
        ++calls;
        lastUserData = userData;
        const f32 rows[16] = {2.f / width, 0.f, 0.f, -1.f - 1.f / width, 0.f, -2.f / height, 0.f, 1.f + 1.f / height,
                              0.f, 0.f, 1.f / 20000.f, 0.5f, 0.f, 0.f, 0.f, 1.f};
        services->setVertexShaderConstant(rows, 0, 4);
        services->setVertexShaderConstant(colour, 4, 1);
    }
    f32 width, height;
    f32 colour[4] = {1.f, 0.5f, 0.f, 1.f};
    int calls = 0;
    s32 lastUserData = 0;
};

struct ShaderPrograms {
    const char* vertex;
    const char* pixel;
    const char* brokenVertex;
    const char* brokenMessage;
};

// Each driver's own assembly language: ARB programs for OpenGL (which
// transform with OpenGL's own matrices), the 1.1 shader versions that both
// Direct3D versions run. The vertex programs output constant 4 as the
// colour, the pixel programs the colour they get.
ShaderPrograms programsFor(EDriverType type)
{
    if (type == EDT_OPENGL) {
        return {"!!ARBvp1.0\n"
                "PARAM mvp[4] = { state.matrix.mvp };\n"
                "DP4 result.position.x, mvp[0], vertex.position;\n"
                "DP4 result.position.y, mvp[1], vertex.position;\n"
                "DP4 result.position.z, mvp[2], vertex.position;\n"
                "DP4 result.position.w, mvp[3], vertex.position;\n"
                "MOV result.color, program.local[4];\n"
                "END\n",
                "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", "!!ARBvp1.0\nMOV result.position;\nEND\n",
                "ERR: Vertex shader compilation failed at position "};
    }
    return {"vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, c4\n", "ps.1.1\nmov r0, v0\n", "vs.1.1\nfoo r0\n",
            "WRN: Vertex shader compilation failed: "};
}

} // namespace

TEST_P(VideoDriverPixelTest, AssemblyShaderDrawsItsColourAndABrokenOneIsRefused)
{
    const ShaderPrograms programs = programsFor(GetParam());
    IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
    ASSERT_NE(gpu, nullptr);
    ShaderConstants* callback = new ShaderConstants(f32(w), f32(h));
    const u32 countBefore = driver->getMaterialRendererCount();
    s32 type;
    {
        LogCapture log;
        type = gpu->addShaderMaterial(programs.vertex, programs.pixel, callback, EMT_SOLID, 7);
        EXPECT_EQ(type, s32(countBefore)) << "the new renderer's material type is answered: " << log.text();
    }
    if (type >= 0) {
        EXPECT_NE(driver->getMaterialRenderer(u32(type)), nullptr) << "it is registered there";
        beginFrame(Black);
        drawQuad(material2D(u32(type)), Blue, f32(w) / 4, f32(h) / 4, f32(w) * 3 / 4, f32(h) * 3 / 4);
        expectPixels({{w / 2, h / 2, video::SColor(0xFFFF8000), 2}, {2, 2, Black, 0}});
        // Leaving the shader material: the fixed function draws again.
        drawQuad(material2D(EMT_SOLID), Green, 0.f, 0.f, 4.f, 4.f);
        expectPixels({{1, 1, Green, 0}}, "after the shader");
        driver->endScene();
        EXPECT_GT(callback->calls, 0) << "the constants are asked for before drawing";
        EXPECT_EQ(callback->lastUserData, 7) << "with the caller's user data";
    }
    callback->drop();

    const u32 countAfter = driver->getMaterialRendererCount();
    LogCapture log;
    EXPECT_EQ(gpu->addShaderMaterial(programs.brokenVertex, programs.pixel, nullptr, EMT_SOLID, 0), -1)
        << "no material type for a refused program";
    EXPECT_EQ(driver->getMaterialRendererCount(), countAfter) << "nothing is registered";
    EXPECT_TRUE(log.contains(programs.brokenMessage)) << "the failure is logged: " << log.text();
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, VideoDriverPixelTest, testing::ValuesIn(enginetest::builtDrawingDrivers()),
                         [](const testing::TestParamInfo<EDriverType>& info) { return driverName(info.param); });
