#include "engine/video/opengl/COpenGLDriver.h"

#include "engine/resources/Image.h"
#include "engine/video/IMaterialTexture.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/opengl/OpenGLDriverFactory.h"
#include "engine/video/QuadBatch.h"

#include "TestGLContext.h"
#include "support/LogCapture.h"
#include "support/MemoryTexture.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// What the driver did with its context.
struct ContextRecord {
    // The record lives outside the context so that it can still be read after the driver has
    // deleted the context.
    int swaps = 0;
    // Starts at -1, so an interval that was not set can be told from the 0 or 1 a driver may ask
    // for.
    s32 swapInterval = -1;
    bool deleted = false;
};

// The test's own context, already current: the driver sees it through the
// context interface the devices hand it.
class CurrentTestContext : public OpenGLContext {
public:
    // The record is borrowed and must outlive this object, because the destructor still writes to
    // it.
    CurrentTestContext(const DeviceCreationParameters& params, ContextRecord* record, bool canBeMadeCurrent = true)
        : params(params), record(record), canBeMadeCurrent(canBeMadeCurrent)
    {
    }
    ~CurrentTestContext() override { record->deleted = true; }

    // Makes no OpenGL call, since the test has already made its context current; passing false to
    // the constructor plays a context that cannot be activated.
    bool makeCurrent() override { return canBeMadeCurrent; }
    void doneCurrent() override {}
    bool swapBuffers() override
    {
        // Counts the request without swapping anything, so the drawn pixels stay in the back
        // buffer after endScene.
        ++record->swaps;
        return true;
    }
    bool setSwapInterval(s32 interval) override
    {
        record->swapInterval = interval;
        return true;
    }
    const DeviceCreationParameters& getParameters() const override { return params; }
    // The test context has no native handles to offer; the three getters return null.
    void* getNativeWindow() const override { return nullptr; }
    void* getNativeDisplay() const override { return nullptr; }
    void* getNativeContext() const override { return nullptr; }

private:
    DeviceCreationParameters params;
    ContextRecord* record;
    bool canBeMadeCurrent;
};

// The using-declaration makes makeName public. It is called without an object, so the name test
// needs neither a driver nor a context.
class NameProbe : public COpenGLDriver {
public:
    using COpenGLDriver::makeName;
};

// Counts what the driver asks of a material renderer.
class CountingRenderer : public IMaterialRenderer {
public:
    void OnSetMaterial(const SMaterial&, const SMaterial&, bool, IMaterialRendererServices*) override { ++sets; }
    void OnUnsetMaterial() override { ++unsets; }
    bool OnRender(IMaterialRendererServices*, EVertexType) override
    {
        // Returning true tells the driver to go ahead with drawing; the count shows how often it
        // asked.
        ++renders;
        return true;
    }
    // The counters run on through a whole test and are not reset between steps, so expected values
    // are running totals.
    int sets = 0;
    int unsets = 0;
    int renders = 0;
};

// Signed ints, so that the difference of two channels can go below zero before std::abs is
// applied. Alpha is left out and takes no part in comparisons.
struct Rgb {
    int r, g, b;
};

// The tolerance holds for each channel by itself, not for their sum: (255, 0, 0) and (250, 0, 8)
// match at tolerance 8 but not at 7, because of blue.
bool closeTo(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

Rgb rgbOf(video::SColor c) { return {int(c.getRed()), int(c.getGreen()), int(c.getBlue())}; }

const video::SColor Black(255, 0, 0, 0);
const video::SColor Red(255, 255, 0, 0);
const video::SColor Green(255, 0, 255, 0);
const video::SColor Blue(255, 0, 0, 255);
const video::SColor White(255, 255, 255, 255);
const video::SColor Yellow(255, 255, 255, 0);

// Searched for as a part of the captured log, so other messages around it do no harm, but the
// wording must match the driver's exactly.
const char* const ForeignTexture = "ERR: Fatal Error: Tried to set a texture not owned by this driver.";

// Gives each test a fresh driver on its own context attempt, with helpers that read back pixels
// and depths in the engine's top-down coordinates.
class COpenGLDriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A machine that cannot offer OpenGL skips the test, while other trouble in making the
        // context fails it. Both macros return from SetUp at once, so driver is still null when
        // TearDown runs.
        attempt = enginetest::makeTestGLContext();
        if (!attempt.context) {
            if (attempt.unavailable)
                GTEST_SKIP() << attempt.failure;
            FAIL() << attempt.failure;
        }
        // The drawable's size: the test window's client area.
        GLint viewport[4] = {};
        // Read before the driver exists, because the tests go on to set viewports of their own and
        // the window's size could then no longer be had from here.
        glGetIntegerv(GL_VIEWPORT, viewport);
        width = viewport[2];
        height = viewport[3];
        // The tests use fixed positions, such as lines out to x = 20.5 and a resize to 32 x 20,
        // which have to fit into the window.
        ASSERT_GE(width, 32) << "the test window is at least 32 pixels wide";
        ASSERT_GE(height, 24) << "the test window is at least 24 pixels high";

        params.driverType = EDT_OPENGL;
        params.width = width;
        params.height = height;
        params.bits = 32;
        // Switched on so that the start-up test can see the driver pass a swap interval of 1 to
        // the context.
        params.vsync = true;
        LogCapture log;
        // The driver takes over the context object and deletes it. A null result stays null
        // through the cast, so the assertion below still catches it; the log is captured around
        // the creation to keep the start-up messages.
        driver = static_cast<COpenGLDriver*>(
            createOpenGLDriver(params, nullptr, new CurrentTestContext(params, &record)));
        startupLog = log.text();
        ASSERT_NE(driver, nullptr) << "the driver starts on a current context";

        // The base material of the drawing tests: without lighting the vertex colours reach the
        // screen unchanged and can be compared exactly.
        solid.materialType = EMT_SOLID;
        solid.lighting = false;
    }

    void TearDown() override
    {
        // Google Test calls TearDown even after SetUp has skipped or failed, and there is no
        // driver then.
        if (driver)
            driver->drop();
    }

    void beginFrame(video::SColor clear = Black)
    {
        // Clears both colour and depth, so nothing from an earlier frame of the same test can
        // satisfy a probe.
        driver->beginScene(true, true, clear, SExposedVideoData(), nullptr);
    }

    // The back buffer's pixel at (x, y), y counted from the top.
    Rgb pixel(int x, int y) const
    {
        GLubyte rgba[4] = {};
        // OpenGL counts rows from the bottom: in a window 100 high, y = 0 reads row 99. The flip
        // uses the window's height from SetUp, not a size given to OnResize later.
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    f32 depthAt(int x, int y) const
    {
        // Depths lie between 0 and 1, so -1 cannot be mistaken for a value that was read.
        GLfloat depth = -1.f;
        glReadPixels(x, height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // One expected pixel, in top-down coordinates; a tolerance of 0 asks for the exact colour.
    struct Probe {
        int x, y;
        video::SColor color;
        int tolerance;
    };

    void expectPixels(std::initializer_list<Probe> probes) const
    {
        // Uses EXPECT, not ASSERT, so that one run reports all the wrong pixels of a list.
        for (const Probe& p : probes) {
            const Rgb found = pixel(p.x, p.y);
            EXPECT_TRUE(closeTo(found, rgbOf(p.color), p.tolerance))
                << "pixel (" << p.x << ", " << p.y << ") is " << describe(rgbOf(p.color)) << " within "
                << p.tolerance << ", found " << describe(found);
        }
    }

    // The texture coordinates are zero, as the tests using this helper draw without a texture.
    static S2DVertex vertex(f32 x, f32 y, f32 z, video::SColor c) { return S2DVertex(x, y, z, c, 0.f, 0.f); }

    // A member and not a local of SetUp, so that it lasts through the test body and TearDown,
    // where the driver is dropped.
    enginetest::TestGLContextAttempt attempt;
    int width = 0;
    int height = 0;
    DeviceCreationParameters params;
    // Outlives the driver, which is dropped in TearDown before the fixture's members are
    // destroyed; the context writes to it on deletion.
    ContextRecord record;
    COpenGLDriver* driver = nullptr;
    std::string startupLog;
    SMaterial solid;
};

} // namespace

TEST(COpenGLDriver, NameIsOpenGLAndTheVersionUpToTheBlankAfterIt)
{
    // Covers a version cut at its first blank, one without a blank, which is kept whole, and a
    // null version, which leaves just the prefix with its blank.
    const struct {
        const char* version;
        const wchar_t* name;
    } cases[] = {
        {"2.1.2 NVIDIA 190.62", L"OpenGL 2.1.2"},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", L"OpenGL 4.5"},
        {"1.5.0", L"OpenGL 1.5.0"},
        {nullptr, L"OpenGL "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::stringw(c.name), NameProbe::makeName(c.version))
            << "the name of version " << (c.version ? c.version : "(none)") << " ends before its first blank";
}

TEST_F(COpenGLDriverTest, StartsIn3DModeWithItsRenderersAndReadsTheBackBuffer)
{
    const core::stringw name(driver->getName());
    // The prefix with its blank is 7 characters long, so the search on the next line starts right
    // behind it and must find no second blank.
    EXPECT_EQ(name.subString(0, 7), core::stringw(L"OpenGL ")) << "the name starts with OpenGL";
    EXPECT_EQ(name.findNext(L' ', 7), -1) << "the name ends at the version number";
    EXPECT_NE(startupLog.find("INF: Using renderer: OpenGL "), std::string::npos) << "the renderer is logged";
    EXPECT_EQ(driver->getDriverType(), EDT_OPENGL) << "driver type 3";
    EXPECT_FALSE(driver->getVendorInfo().empty()) << "the vendor is kept";
    EXPECT_EQ(driver->getRenderMode(), 2u) << "the driver starts in 3D mode";
    EXPECT_EQ(driver->getMaximalPrimitiveCount(), 65535u) << "16-bit primitive counts";
    EXPECT_EQ(record.swapInterval, 1) << "vsync asks for a swap every retrace";
    ASSERT_GE(driver->getMaterialRendererCount(), 26u) << "the built-in types are registered";
    EXPECT_NE(driver->getMaterialRenderer(EMT_SOLID), nullptr) << "solid has a renderer";
    // The material switch test relies on this: it uses EMT_LIGHTMAP as a type that has no
    // renderer.
    EXPECT_EQ(driver->getMaterialRenderer(EMT_LIGHTMAP), nullptr) << "light maps have none";
    // The pixel helpers depend on this state: with another read buffer, glReadPixels would not see
    // what has just been drawn.
    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(readBuffer, GL_BACK) << "pixels are read from what is being drawn";
    // glGetError reports errors left over from earlier calls, so a clean start matters for the
    // tests that check for errors at their end.
    EXPECT_FALSE(driver->testGLError()) << "start-up leaves no OpenGL error";
}

TEST(COpenGLDriver, FailsAndDeletesTheContextWhenItCannotBeMadeCurrent)
{
    DeviceCreationParameters params;
    ContextRecord record;
    LogCapture log;
    // The last argument makes makeCurrent fail. The test creates no OpenGL context, so the driver
    // has to give up at that point.
    IVideoDriver* driver = createOpenGLDriver(params, nullptr, new CurrentTestContext(params, &record, false));
    EXPECT_EQ(driver, nullptr) << "no driver without a current context";
    // The caller gets null and no longer has a pointer to the context, so the driver has to delete
    // it on failure too, or it would leak.
    EXPECT_TRUE(record.deleted) << "the driver deleted the context it was given";
    EXPECT_NE(log.text().find("ERR: Cannot activate GL rendering context"), std::string::npos)
        << "the failure is logged as an error";
}

TEST_F(COpenGLDriverTest, ClearsToTheColourAndPresentsThroughTheContext)
{
    // Three different channel values, so that exchanged red and blue would show, which a grey
    // would hide.
    const video::SColor colour(255, 10, 200, 30);
    EXPECT_TRUE(driver->beginScene(true, true, colour, SExposedVideoData(), nullptr)) << "the frame begins";
    expectPixels({{0, 0, colour, 0}, {width - 1, height - 1, colour, 0}, {width / 2, height / 3, colour, 0}});
    // Compared exactly, because 1 is the largest depth and can be stored without rounding.
    EXPECT_EQ(depthAt(1, 1), 1.f) << "the depth buffer is cleared to the far plane";
    EXPECT_TRUE(driver->endScene()) << "the frame is presented";
    EXPECT_EQ(record.swaps, 1) << "endScene swaps once";
}

TEST_F(COpenGLDriverTest, Maps2DPixelsFromTheTopLeftWithDepthsHalvedIntoTheClipVolume)
{
    beginFrame();
    driver->setRenderMode2D();
    driver->setMaterial(solid);
    const f32 w = f32(width);
    const f32 h = f32(height);
    // A 2 x 2 quad in each corner, at depths beyond +-10000.
    const S2DVertex vertices[16] = {
        vertex(0, 0, -19999, Red),     vertex(2, 0, -19999, Red),     vertex(2, 2, -19999, Red),
        vertex(0, 2, -19999, Red),     vertex(w - 2, 0, -10000, Green), vertex(w, 0, -10000, Green),
        vertex(w, 2, -10000, Green),   vertex(w - 2, 2, -10000, Green), vertex(w - 2, h - 2, 10000, Blue),
        vertex(w, h - 2, 10000, Blue), vertex(w, h, 10000, Blue),     vertex(w - 2, h, 10000, Blue),
        vertex(0, h - 2, 19999, White), vertex(2, h - 2, 19999, White), vertex(2, h, 19999, White),
        vertex(0, h, 19999, White),
    };
    // Four quads of two triangles make 4 x 6 = 24 indices. Quad 1, for example, gets 4, 5, 6, 4,
    // 6, 7.
    u16 indices[24];
    for (u16 q = 0; q < 4; ++q) {
        const u16 pattern[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[q * 6 + i] = u16(q * 4 + pattern[i]);
    }
    // The count passed is the number of primitives, 8 triangles, and not the 24 indices.
    driver->drawVertexPrimitiveList(vertices, 16, indices, 8, EVT_2D, EIT_16BIT, EPT_TRIANGLES);

    const int r = width - 1;
    const int b = height - 1;
    // Each corner is probed on both sides of the quad's edge: pixels 0 and 1 are coloured and
    // pixel 2 is still black. A mapping shifted by a whole pixel, or flipped from top to bottom,
    // fails at least one of them.
    expectPixels({
        {0, 0, Red, 0}, {1, 1, Red, 0}, {2, 0, Black, 0}, {0, 2, Black, 0},
        {r, 0, Green, 0}, {r - 1, 1, Green, 0}, {r - 2, 0, Black, 0}, {r, 2, Black, 0},
        {r, b, Blue, 0}, {r - 1, b - 1, Blue, 0}, {r - 2, b, Black, 0}, {r, b - 2, Black, 0},
        {0, b, White, 0}, {1, b - 1, White, 0}, {2, b, Black, 0}, {0, b - 2, Black, 0},
    });
    // Window depth = (z / 20000 + 1) / 2.
    EXPECT_NEAR(depthAt(0, 0), 0.000025f, 1e-3f) << "depth -19999 lies just inside the near plane";
    // Worked through: -10000 / 20000 = -0.5, and (-0.5 + 1) / 2 = 0.25 in the depth buffer.
    EXPECT_NEAR(depthAt(r, 0), 0.25f, 1e-3f) << "depth -10000 reaches OpenGL as -0.5";
    EXPECT_NEAR(depthAt(r, b), 0.75f, 1e-3f) << "depth 10000 reaches OpenGL as 0.5";
    EXPECT_NEAR(depthAt(0, b), 0.999975f, 1e-3f) << "depth 19999 lies just inside the far plane";
}

TEST_F(COpenGLDriverTest, LineLoopsCountTheSegmentsOfTheirStripAsDirect3DDoes)
{
    // A square outline from four corners and 3 primitives, as on the
    // Direct3D drivers: the closing side is drawn, without indices and with.
    const video::SColor white(0xFFFFFFFF);
    // Coordinates ending in .5 run through pixel centres, so it is clear which row or column a
    // line lights: y = 10.5 lights row 10.
    const S2DVertex corners[4] = {vertex(10.5f, 10.5f, 0, white), vertex(20.5f, 10.5f, 0, white),
                                  vertex(20.5f, 20.5f, 0, white), vertex(10.5f, 20.5f, 0, white)};
    beginFrame();
    driver->setRenderMode2D();
    driver->setMaterial(solid);
    // Three primitives give the sides 0-1, 1-2 and 2-3, and the loop adds 3-0. That closing side
    // is the left one, which the probe at (10, 15) looks for.
    driver->drawVertexPrimitiveList(corners, 4, nullptr, 3, EVT_2D, EIT_16BIT, EPT_LINE_LOOP);
    expectPixels({{15, 10, white, 8}, {20, 15, white, 8}, {10, 15, white, 8}});

    beginFrame();
    driver->setRenderMode2D();
    driver->setMaterial(solid);
    // Starting at corner 1 moves the closing side to 0-1, the top one, so the probe at (15, 10)
    // now tests it. Had the indices been ignored, the left side would be the closing one again.
    const u16 order[4] = {1, 2, 3, 0};
    driver->drawVertexPrimitiveList(corners, 4, order, 3, EVT_2D, EIT_16BIT, EPT_LINE_LOOP);
    expectPixels({{15, 10, white, 8}, {10, 15, white, 8}, {15, 20, white, 8}});
}

TEST_F(COpenGLDriverTest, ScreenShotIsTheBackBufferTopRowFirst)
{
    // An odd height, so that one row stays in the middle when the rows are
    // turned round.
    const int shotHeight = (height & 1) ? height : height - 1;
    // Runs once with the extension as the hardware reports it and once with it switched off, so
    // the driver's own turning of the rows is tested on machines that have the extension as well.
    for (const bool packInvert : {driver->featureAvailable[EOGL_MESA_pack_invert], false}) {
        driver->featureAvailable[EOGL_MESA_pack_invert] = packInvert;
        // Makes the driver take the odd height for its screen size, which then becomes the size of
        // the screenshot.
        driver->OnResize(core::dimension2d<u32>(u32(width), u32(shotHeight)));
        beginFrame();
        driver->setMaterial(solid);
        const int middle = shotHeight / 2;
        driver->draw2DRectangle(Red, core::rect<s32>(0, 0, width, 1));
        driver->draw2DRectangle(Green, core::rect<s32>(0, middle, width, middle + 1));
        driver->draw2DRectangle(Blue, core::rect<s32>(0, shotHeight - 1, width, shotHeight));
        // A single pixel away from the edges and the middle; together with its black neighbours at
        // (4, 2) and (3, 1) it shows a picture shifted by one column or row.
        driver->draw2DRectangle(White, core::rect<s32>(3, 2, 4, 3));

        IImage* shot = driver->createScreenShot();
        ASSERT_NE(shot, nullptr) << "a screenshot is taken";
        EXPECT_EQ(shot->getColorFormat(), ECF_R8G8B8) << "screenshots are R8G8B8";
        ASSERT_EQ(shot->getDimension(), core::dimension2d<u32>(u32(width), u32(shotHeight))) << "of the screen";
        const auto at = [&](int x, int y) {
            // Steps from row to row by the pitch, as image rows may be longer than width x 3
            // bytes.
            const u8* p = shot->getData() + y * shot->getPitch() + x * 3;
            return Rgb{p[0], p[1], p[2]};
        };
        const struct {
            int x, y;
            video::SColor color;
        } probes[] = {{0, 0, Red},       {width - 1, 0, Red}, {5, middle, Green},
                      {5, shotHeight - 1, Blue}, {3, 2, White},   {4, 2, Black},
                      {3, 1, Black}};
        for (const auto& p : probes)
            EXPECT_TRUE(closeTo(at(p.x, p.y), rgbOf(p.color), 0))
                << "screenshot pixel (" << p.x << ", " << p.y << ") is " << describe(rgbOf(p.color))
                << (packInvert ? " read inverted by OpenGL" : " with the rows turned by the driver") << ", found "
                << describe(at(p.x, p.y));
        // The caller owns the screenshot and releases it in each pass.
        shot->drop();
    }
}

TEST_F(COpenGLDriverTest, BasicRenderStatesAreSetOnlyWhereTheMaterialChanged)
{
    struct StateCase {
        const char* field;
        GLenum capability;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*set)(SMaterial&, bool);
    };
    const StateCase cases[] = {
        {"lighting", GL_LIGHTING, [](SMaterial& m, bool on) { m.lighting = on; }},
        {"zBuffer", GL_DEPTH_TEST, [](SMaterial& m, bool on) { m.zBuffer = on ? ECFN_LESSEQUAL : ECFN_NEVER; }},
        {"backfaceCulling", GL_CULL_FACE, [](SMaterial& m, bool on) { m.backfaceCulling = on; }},
        {"fogEnable", GL_FOG, [](SMaterial& m, bool on) { m.fogEnable = on; }},
        {"normalizeNormals", GL_NORMALIZE, [](SMaterial& m, bool on) { m.normalizeNormals = on; }},
    };
    for (const StateCase& c : cases) {
        // The two materials differ in one field, so the change of a capability can be put down to
        // that field.
        SMaterial off = solid;
        c.set(off, false);
        SMaterial on = solid;
        c.set(on, true);
        // The arguments are the new material, the last one and whether to reset all states. With
        // the reset, the state is applied although both materials are equal.
        driver->setBasicRenderStates(off, off, true);
        EXPECT_FALSE(glIsEnabled(c.capability)) << c.field << " off is applied when all states are reset";
        // Changed behind the driver's back: an unchanged material must not touch it.
        glEnable(c.capability);
        // Equal materials and no reset: the driver trusts the last material and leaves the
        // capability enabled by the test alone.
        driver->setBasicRenderStates(off, off, false);
        EXPECT_TRUE(glIsEnabled(c.capability)) << c.field << " is not set again while it is unchanged";
        // The last material now says on and the new one off, so the driver has to switch the
        // capability off, which also undoes the glEnable above.
        driver->setBasicRenderStates(off, on, false);
        EXPECT_FALSE(glIsEnabled(c.capability)) << c.field << " is set when it differs from the last material";
    }
}

TEST_F(COpenGLDriverTest, MaterialSwitchCallsTheRendererOnlyWhenTheMaterialChanges)
{
    CountingRenderer* counting = new CountingRenderer();
    const s32 type = driver->addMaterialRenderer(40, counting, "counting");
    // Gives up the test's own reference; the registered renderer lives on through the driver's, so
    // the raw pointer can still be used for the counts below.
    counting->drop();
    ASSERT_EQ(type, 40) << "the renderer is registered at its type";

    SMaterial counted = solid;
    counted.materialType = 40;
    driver->setMaterial(counted);
    // The switch is put off until a render mode is entered, so setting several materials in a row
    // costs nothing in renderer calls.
    EXPECT_EQ(counting->sets, 0) << "setMaterial only copies the material";
    driver->setRenderMode2D();
    // The second entry finds the same material: OnSetMaterial stays at 1, while OnRender goes up
    // to 2.
    driver->setRenderMode2D();
    EXPECT_EQ(counting->sets, 1) << "the renderer is set once for the same material";
    EXPECT_EQ(counting->renders, 2) << "OnRender is called on every mode entry";
    EXPECT_EQ(driver->getLastMaterial().materialType, 40u) << "the switched material is the last one";

    // The type stays the same and just a field changes, so OnSetMaterial is called again but
    // OnUnsetMaterial is not.
    counted.thickness = 3.f;
    driver->setMaterial(counted);
    driver->setRenderMode2D();
    EXPECT_EQ(counting->sets, 2) << "a changed field switches the material again";
    EXPECT_EQ(counting->unsets, 0) << "the same type is not unset";

    driver->setMaterial(solid);
    // The old renderer gets its OnUnsetMaterial when a material of another type takes over, not
    // when setMaterial is called.
    driver->setRenderMode2D();
    EXPECT_EQ(counting->unsets, 1) << "leaving the type unsets its renderer";

    // Were a type without renderer not recorded as the last material, the next switch would be
    // compared with a material that is out of date.
    SMaterial placeholder = solid;
    placeholder.materialType = EMT_LIGHTMAP;
    driver->setMaterial(placeholder);
    driver->setRenderMode2D();
    EXPECT_EQ(driver->getLastMaterial().materialType, u32(EMT_LIGHTMAP))
        << "a type without renderer still becomes the last material";
}

TEST_F(COpenGLDriverTest, TexturesAreBoundPerUnitAndForeignOnesRefused)
{
    EXPECT_TRUE(driver->setActiveTexture(0, nullptr)) << "unbinding is always allowed";
    EXPECT_FALSE(driver->setActiveTexture(99, nullptr)) << "a unit beyond the hardware's is refused";

    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(2, 2));
    // Made by the test and not by the driver, which is what makes the texture foreign to it.
    enginetest::MemoryTexture* foreign = new enginetest::MemoryTexture(image);
    image->drop();
    {
        LogCapture log;
        EXPECT_FALSE(driver->setActiveTexture(0, foreign)) << "a texture of another driver is refused";
        EXPECT_FALSE(driver->setRenderTarget(foreign, false, false, Black)) << "nor can it be a render target";
        EXPECT_NE(log.text().find(ForeignTexture), std::string::npos) << "the refusal is logged as an error";
    }
    // The refused texture must not leave texturing enabled on the unit that was unbound before.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "texturing of the unit is off";
    foreign->drop();
}

TEST_F(COpenGLDriverTest, ViewportScissorAndRenderTargetsAreMeasuredInTheirTarget)
{
    GLint box[4] = {};
    driver->setViewPort(core::rect<s32>(10, 4, 30, 20));
    glGetIntegerv(GL_VIEWPORT, box);
    // In a target 100 high, the rectangle's rows 4 to 20 become y = 80 with a height of 16 in
    // OpenGL. The box is turned back into corners here, so the expected rectangle is (10, 80, 30,
    // 96).
    EXPECT_EQ(core::rect<s32>(box[0], box[1], box[0] + box[2], box[1] + box[3]),
              core::rect<s32>(10, height - 20, 30, height - 4))
        << "the viewport is placed from the bottom of the target";
    // Clipping to the target leaves a rectangle without area at the bottom-right corner. It is
    // stored but not passed to OpenGL, so x is still 10 from the first call.
    driver->setViewPort(core::rect<s32>(width + 10, height + 10, width + 40, height + 40));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(width, height, width, height))
        << "a viewport outside the target is stored degenerate";
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 10) << "and leaves the OpenGL viewport as it was";

    driver->setScissorRect(core::rect<s32>(5, 6, 15, 16));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The rectangle's lower edge, 16, counts from the top, so the box starts at height - 16.
    EXPECT_EQ(box[1], height - 16) << "the scissor box is placed from the bottom of the screen";
    EXPECT_EQ(box[2], 10) << "with the rectangle's width";
    driver->enableScissor(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test is switched on";
    // glClear obeys the scissor test, so leaving it on would confine the clears of the render
    // targets below to this box.
    driver->enableScissor(false);

    {
        LogCapture log;
        EXPECT_FALSE(driver->setRenderTarget(ERT_RENDER_TEXTURE, false, false, Black))
            << "render textures are set by texture";
        EXPECT_NE(log.text().find("ERR: Fatal Error: For render textures call setRenderTarget"), std::string::npos)
            << "the misuse is logged as an error";
    }
    EXPECT_FALSE(driver->setRenderTarget(ERT_STEREO_LEFT_BUFFER, false, false, Black)) << "no stereo buffers";
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    // A refused target must not redirect drawing, so the draw buffer is read back after the call.
    EXPECT_EQ(drawBuffer, GL_BACK_LEFT) << "the back buffer stays the draw buffer";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), driver->getScreenSize())
        << "without a render-target texture the target is the screen";
    EXPECT_TRUE(driver->setRenderTarget(ERT_FRAME_BUFFER, true, true, Black)) << "the frame buffer is a target";

    ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(16, 8), ECF_A8R8G8B8);
    ASSERT_NE(target, nullptr) << "a render-target texture is made";
    EXPECT_TRUE(target->isRenderTarget()) << "it is a render target";
    EXPECT_TRUE(driver->setRenderTarget(target, true, true, Red)) << "drawing goes into the texture";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<u32>(16, 8)) << "in the texture's size";
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 16) << "the viewport covers the texture";
    // Both clear flags are false, so this only changes the target and keeps what the frame buffer
    // holds.
    EXPECT_TRUE(driver->setRenderTarget(ERT_FRAME_BUFFER, false, false, Black)) << "and back to the frame buffer";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), driver->getScreenSize()) << "the screen is the target again";
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], width) << "with the screen's viewport";
    // Released after the frame buffer has become the target again, so it is not the current target
    // when the test lets go of it.
    target->drop();

    driver->OnResize(core::dimension2d<u32>(32, 20));
    glGetIntegerv(GL_VIEWPORT, box);
    // Here the rectangle just carries x, y, width and height for the comparison, not two corners
    // as above.
    EXPECT_EQ(core::rect<s32>(box[0], box[1], box[2], box[3]), core::rect<s32>(0, 0, 32, 20))
        << "a resize sets the viewport to the new size";
    EXPECT_FALSE(driver->testGLError()) << "no OpenGL error on the way";
}

TEST_F(COpenGLDriverTest, WithoutFrameBufferObjectsRenderTargetsAreScreenSizedTextures)
{
    // Sends the driver down the path for hardware without frame buffer objects, whatever this
    // machine offers.
    driver->featureAvailable[EOGL_EXT_framebuffer_object] = false;
    // Fixes the screen size the driver reckons with, so the expected texture sizes do not depend
    // on the test window.
    driver->OnResize(core::dimension2d<u32>(800, 600));
    // The last case traced: 2048 is limited to 800 and rounded down to 512, while the height of 1
    // is a power of two already and stays.
    const struct {
        core::dimension2d<u32> asked, made;
    } cases[] = {
        {{300, 200}, {300, 200}},  // not powers of two: only limited to the screen
        {{1024, 512}, {512, 512}}, // limited to 800 x 512, then rounded down to powers of two
        {{2048, 1}, {512, 1}},
    };
    for (const auto& c : cases) {
        ITexture* target = driver->addRenderTargetTexture(c.asked, ECF_A8R8G8B8);
        ASSERT_NE(target, nullptr) << "a texture stands in for the render target";
        EXPECT_EQ(target->getSize(), c.made)
            << "a request of " << c.asked.Width << " x " << c.asked.Height << " gives " << c.made.Width << " x "
            << c.made.Height;
        EXPECT_TRUE(target->isRenderTarget()) << "the texture is marked as a render target";
        EXPECT_TRUE(driver->setRenderTarget(target, true, false, Red)) << "it can be drawn into";
        // A null texture means the frame buffer. On this path the drawing happened there, so
        // leaving the target is the moment its pixels are copied into the texture.
        EXPECT_TRUE(driver->setRenderTarget(nullptr, false, false, Black)) << "and left, copying the frame buffer";
        target->drop();
    }
    // Were the flag left off after a render target has been made, ordinary textures created later
    // would lose their mip maps.
    EXPECT_TRUE(driver->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS)) << "the mip-map flag is restored";
    EXPECT_FALSE(driver->testGLError()) << "no OpenGL error on the way";
}

TEST_F(COpenGLDriverTest, FreedHardwareLightGoesToTheFirstWaitingLight)
{
    const u32 hardware = driver->getMaximalDynamicLightAmount();
    ASSERT_GE(hardware, 2u) << "the implementation has lights";
    // The loop runs up to and including hardware, one light more than OpenGL has. Each light's x
    // is its index, so the position read back tells which light it is.
    for (u32 i = 0; i <= hardware; ++i) {
        SLight light;
        light.position = core::vector3df(f32(i), 0.f, 0.f);
        driver->addDynamicLight(light);
    }
    EXPECT_EQ(driver->getDynamicLightCount(), hardware + 1) << "every light is kept";
    // With 8 hardware lights, lights 0 to 7 hold them and light 8 waits. Turning off light 1 frees
    // GL_LIGHT1, light 8 moves in and x reads 8.
    driver->turnLightOn(1, false);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1)) << "OpenGL light 1 is on again";
    GLfloat position[4] = {};
    // OpenGL hands positions back in eye space. The x values can be compared directly as the test
    // sets no transform of its own.
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(position[0], f32(hardware)) << "it now shows the light that had to wait";
    driver->deleteAllDynamicLights();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0)) << "deleting the lights switches them off";
    EXPECT_EQ(driver->getDynamicLightCount(), 0u) << "and forgets them";
}

TEST_F(COpenGLDriverTest, ClipPlanesBeyondTheHardwareAreRefused)
{
    const core::plane3df plane(core::vector3df(0.f, 0.f, 0.f), core::vector3df(1.f, 0.f, 0.f));
    EXPECT_FALSE(driver->setClipPlane(200, plane, true)) << "an index beyond the hardware's planes is refused";
    ASSERT_TRUE(driver->setClipPlane(0, plane, true)) << "plane 0 exists";
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0)) << "and is switched on";
    // The first plane has a y component of 0, so reading 1 back proves that the second plane
    // reached OpenGL without enabling it again.
    driver->setClipPlane(0, core::plane3df(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 1.f, 0.f)), true);
    GLdouble equation[4] = {};
    glGetClipPlane(GL_CLIP_PLANE0, equation);
    EXPECT_EQ(equation[1], 1.0) << "a new plane for an enabled index takes effect at once";
    driver->enableClipPlane(0, false);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0)) << "and can be switched off";
}

TEST_F(COpenGLDriverTest, QuadsOverTheTargetEdgesShowThePixelsTheyShowInside)
{
    // An 8 x 8 texture of distinct texels, drawn smoothed and enlarged, so
    // that every pixel shows where its texture coordinates fall.
    struct Layer : IMaterialTexture {
        ITexture* texture = nullptr;
        ITexture* getTexture() const override { return texture; }
    } layer;
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(8, 8));
    // Red follows the column and green the row, so no two texels are alike. The values stay in
    // range: red and green reach 224 and blue falls to 255 - 14 x 16 = 31.
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
            image->setPixel(x, y, video::SColor(255, x * 32, y * 32, 255 - (x + y) * 16));
    layer.texture = driver->addTexture(image);
    image->drop();
    ASSERT_NE(layer.texture, nullptr);
    SMaterial material = solid;
    // ECFN_NEVER turns the depth test off, so what is seen depends on the quads' coverage and
    // texture coordinates alone.
    material.zBuffer = ECFN_NEVER;
    material.layerCount = 1;
    material.layers[0].texture = &layer;
    material.layers[0].bilinearFilter = true;
    // The mirrored quad's corners run the other way round, so with culling on one of the two would
    // be missing.
    material.backfaceCulling = false;

    // A 20 x 20 quad in the world transform's units, a mirrored one beside it.
    const S2DVertex vertices[8] = {
        S2DVertex(0.f, 0.f, 0.f, White, 0.f, 0.f),   S2DVertex(20.f, 0.f, 0.f, White, 1.f, 0.f),
        S2DVertex(20.f, 20.f, 0.f, White, 1.f, 1.f), S2DVertex(0.f, 20.f, 0.f, White, 0.f, 1.f),
        S2DVertex(40.f, 0.f, 0.f, White, 0.f, 0.f),  S2DVertex(20.f, 0.f, 0.f, White, 1.f, 0.f),
        S2DVertex(20.f, 20.f, 0.f, White, 1.f, 1.f), S2DVertex(40.f, 20.f, 0.f, White, 0.f, 1.f),
    };
    const u16 indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // Draws both quads at a scale and offset and returns the whole window, so that two placements
    // can be compared pixel by pixel.
    const auto draw = [&](f32 scale, f32 x, f32 y) {
        beginFrame();
        core::matrix4 world;
        // Elements 0 and 5 scale x and y, and 12 and 13 hold the translation, which is in pixels
        // in 2D mode.
        world[0] = scale;
        world[5] = scale;
        world[12] = x;
        world[13] = y;
        driver->setTransform(ETS_WORLD, world);
        driver->setMaterial(material);
        driver->setRenderMode2D();
        driver->drawVertexPrimitiveList(vertices, 8, indices, 4, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
        // Rows of four-byte pixels need no padding at OpenGL's usual pack alignment of 4, so width
        // x height x 4 bytes are enough.
        std::vector<GLubyte> rgba(size_t(width) * size_t(height) * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    const auto at = [&](const std::vector<GLubyte>& rgba, int x, int y) {
        // The rows arrive bottom first, so the row is turned round here as in pixel().
        const GLubyte* p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    };

    const f32 w = f32(width);
    const f32 h = f32(height);
    // The first case leaves 27 columns and 11 rows of the 40 x 20 pixel pair on the screen. The
    // offsets are whole pixels: a fractional shift would move the texture samples, and the two
    // drawings would differ rightly.
    const struct {
        const char* what;
        f32 scale;
        f32 x, y;
    } cases[] = {
        {"over the bottom-right corner", 1.f, w - 27.f, h - 11.f},
        {"over the top-left corner", 1.f, -13.f, -9.f},
        {"over the right and bottom edges, scaled by the world transform", 1.5f, w - 37.f, h - 17.f},
        {"over the left edge, shrunk by the world transform", 0.75f, -7.f, 20.f},
    };
    const int inside = 2;
    for (const auto& c : cases) {
        const std::vector<GLubyte> over = draw(c.scale, c.x, c.y);
        // The reference has the same scale and lies clear of the top-left edges, so the position
        // is the one thing that differs between the two drawings.
        const std::vector<GLubyte> within = draw(c.scale, f32(inside), f32(inside));
        // The two quads together are 40 units wide: at scale 1.5 that makes 60 pixels, by 30 rows.
        const int size = int(40.f * c.scale);
        const int left = int(c.x);
        const int top = int(c.y);
        int compared = 0;
        int differing = 0;
        std::string first;
        for (int y = 0; y < int(20.f * c.scale); ++y) {
            for (int x = 0; x < size; ++x) {
                // Pixels of the quads that fall outside the window were not drawn and have nothing
                // to be compared with.
                if (x + left < 0 || x + left >= width || y + top < 0 || y + top >= height)
                    continue;
                ++compared;
                const Rgb a = at(over, x + left, y + top);
                const Rgb b = at(within, x + inside, y + inside);
                // Allows a rounding step of 1 in each channel. The count goes up for each
                // mismatch, but the text is written for the first one only, which keeps the
                // failure message short.
                if (!closeTo(a, b, 1) && differing++ == 0)
                    first = "quad pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describe(a) +
                            " over the edges, " + describe(b) + " inside";
            }
        }
        // Without this, a case placed wholly off the screen would compare nothing and pass.
        EXPECT_GT(compared, 50) << c.what << ": part of the quads is on the screen";
        EXPECT_EQ(differing, 0) << c.what << ": " << first;
    }
    // Takes back the scale and offset of the last drawing before the texture is released.
    driver->setTransform(ETS_WORLD, core::IdentityMatrix);
    layer.texture->drop();
}
