// The Direct3D 9 driver on a real device (Wine's, over Mesa): what the
// driver-independent pixel checks cannot see, the states it leaves on the
// device, its textures' levels, shaders, resets and failures.

#include "engine/video/d3d/win32/CD3D9Driver.h"

#include "D3DTestWindow.h"
#include "engine/resources/Image.h"
#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/d3d/win32/CD3D9ShaderMaterialRenderer.h"
#include "engine/video/d3d/win32/CD3D9Texture.h"
#include "support/LogCapture.h"
#include "tests/engine/device/win32/D3DReadBack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// Builds a material for flat drawing: no lighting, and no culling, so the winding of a shape does
// not matter. The remaining fields keep their defaults, so two of these materials differ in the
// type and its parameter alone, which the tests of changed states rely on.
SMaterial material2D(u32 type, f32 typeParam = 0.f)
{
    SMaterial material;
    material.materialType = type;
    material.typeParam = typeParam;
    material.lighting = false;
    material.zBuffer = ECFN_NEVER;
    material.backfaceCulling = false;
    return material;
}

// The caller owns the image and drops it once a texture has been made from it.
CImage* makeImage(s32 format, u32 width, u32 height, video::SColor colour)
{
    CImage* image = new CImage(ContentId(), format, core::dimension2d<u32>(width, height));
    image->fill(colour);
    return image;
}

// Gives each test a fresh driver on its own window, with helpers that read the device directly
// instead of trusting what the driver remembers. The window outlives the driver, which TearDown
// drops first.
class CD3D9DriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        LogCapture log;
        driver = createD3D9Driver(window.params, nullptr);
        // Taken before the check, so the failure message can show the log and the tests can read
        // it after the capture ends.
        startupLog = log.text();
        ASSERT_NE(driver, nullptr) << "Direct3D 9 starts: " << startupLog;
        device = driver->getDevice();
    }
    void TearDown() override
    {
        LogCapture quiet;
        if (driver)
            driver->drop();
    }

    // Asks the device for its current value. A failed read gives 0, the same as FALSE, so a check
    // for TRUE or another value is the stronger one.
    DWORD renderState(D3DRENDERSTATETYPE state) const
    {
        DWORD value = 0;
        device->GetRenderState(state, &value);
        return value;
    }

    // Applies the material in the 2D mode, as a draw does.
    void apply(const SMaterial& material)
    {
        driver->setMaterial(material);
        driver->setRenderMode2D();
    }

    // The back buffer's pixel (x, y) as 0x00RRGGBB; 0 when it cannot be read.
    u32 pixel(s32 x, s32 y) const
    {
        // The last entry of an area of x + 1 by y + 1 pixels is the pixel (x, y). Reading fails to
        // 0, so the tests look for colours other than black.
        const std::vector<u32> pixels = enginetest::readDirect3D9BackBuffer(device, u32(x + 1), u32(y + 1));
        return pixels.empty() ? 0u : pixels.back();
    }

    // The 32-bit texel (x, y) of a level of the texture.
    static u32 texel(const CD3D9Texture* texture, u32 level, u32 x, u32 y)
    {
        D3DLOCKED_RECT locked;
        u32 value = 0;
        if (SUCCEEDED(texture->getD3DTexture()->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) {
            // The pitch is a count of bytes and may exceed the width times 4. The row is therefore
            // found in bytes first, and x then counts 32-bit texels.
            value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            texture->getD3DTexture()->UnlockRect(level);
        }
        return value;
    }

    enginetest::D3DTestWindow window;
    CD3D9Driver* driver = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::string startupLog;
};

} // namespace

TEST_F(CD3D9DriverTest, StartsOnTheWindowWithItsRenderersAndExposesItsDevice)
{
    EXPECT_EQ(std::wstring(driver->getName()), L"Direct3D 9.0");
    EXPECT_EQ(driver->getDriverType(), EDT_DIRECT3D9);
    EXPECT_NE(startupLog.find("INF: Using renderer: Direct3D 9.0"), std::string::npos) << startupLog;
    EXPECT_FALSE(driver->getVendorInfo().empty()) << "the adapter's maker is named";
    const SExposedVideoData& data = driver->getExposedVideoData();
    EXPECT_EQ(data.direct3D.device, device) << "the device is the fourth word";
    EXPECT_EQ(data.direct3D.window, window.handle) << "and the window the fifth";
    EXPECT_EQ(data.direct3D.deviceType, reinterpret_cast<void*>(uintptr_t(D3DDEVTYPE_HAL)));
    EXPECT_EQ(driver->getColorFormat(), ECF_A8R8G8B8) << "the back buffer's format";
    EXPECT_TRUE(driver->wasDeviceReset()) << "a new device counts as reset until the first frame ends";
    // Fatal, because the loop below asks for each of these types by number.
    ASSERT_EQ(driver->getMaterialRendererCount(), u32(EMT_BUILT_IN_COUNT)) << "the table reaches type 25";
    u32 withRenderer = 0;
    // A gap in the table answers with a null renderer, although its name is the text "null"; the
    // pointer is what tells the two apart.
    for (u32 type = 0; type < EMT_BUILT_IN_COUNT; ++type)
        withRenderer += driver->getMaterialRenderer(type) ? 1 : 0;
    EXPECT_EQ(withRenderer, 13u) << "thirteen fixed-function types";
    EXPECT_STREQ(driver->getMaterialRendererName(EMT_LIGHTMAP), "null") << "the gaps are placeholders";
    EXPECT_EQ(driver->getRenderMode(), 2u) << "the driver starts in the 3D mode";
    // One complete frame is needed here: the reset mark is cleared by its end, not by being read.
    driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr);
    driver->endScene();
    EXPECT_FALSE(driver->wasDeviceReset()) << "after the first frame";
}

// Calls setBasicRenderStates directly with a material, the last material and whether to send
// everything. The test writes to the device past the driver, so a value that survives proves that
// the driver sent nothing.
TEST_F(CD3D9DriverTest, SendsBasicStatesOnlyWhereTheMaterialChanged)
{
    struct Case {
        const char* what;
        D3DRENDERSTATETYPE state;
        void (*set)(SMaterial&, bool);
    };
    const Case cases[] = {
        {"lighting", D3DRS_LIGHTING, [](SMaterial& m, bool on) { m.lighting = on; }},
        {"fog", D3DRS_FOGENABLE, [](SMaterial& m, bool on) { m.fogEnable = on; }},
        {"normalisation", D3DRS_NORMALIZENORMALS, [](SMaterial& m, bool on) { m.normalizeNormals = on; }},
        {"depth write", D3DRS_ZWRITEENABLE, [](SMaterial& m, bool on) { m.zWriteEnable = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMaterial off = material2D(EMT_SOLID);
        c.set(off, false);
        // Copied from the other one, so the two materials differ in the single flag under test.
        SMaterial on = off;
        c.set(on, true);
        // Both materials are the same here, so it is the last argument alone that makes the driver
        // send the state.
        driver->setBasicRenderStates(off, off, true);
        EXPECT_EQ(renderState(c.state), DWORD(FALSE)) << "applied when all states are reset";
        // Changed behind the driver's back: an unchanged material must not touch it.
        device->SetRenderState(c.state, TRUE);
        driver->setBasicRenderStates(off, off, false);
        EXPECT_EQ(renderState(c.state), DWORD(TRUE)) << "not sent again while unchanged";
        // The last material claims the flag was on, the new one has it off: the difference makes
        // the driver send FALSE over the TRUE written above.
        driver->setBasicRenderStates(off, on, false);
        EXPECT_EQ(renderState(c.state), DWORD(FALSE)) << "sent when it differs from the last material";
    }

    // A depth test of 8 or above leaves the depth states as they were.
    SMaterial odd = material2D(EMT_SOLID);
    odd.zBuffer = ECFN_LESS;
    // Puts a known depth function on the device, which the unknown one must leave in place.
    driver->setBasicRenderStates(odd, odd, true);
    odd.zBuffer = 9;
    // The last material has another depth test, so the driver does see a change; it is the value 9
    // that it passes over.
    driver->setBasicRenderStates(odd, material2D(EMT_SOLID), false);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESS)) << "an unknown depth test changes nothing";

    // The same material applied twice in the 2D mode sends nothing the second time.
    const SMaterial sprite = material2D(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA);
    apply(sprite);
    // Written past the driver as a mark, which the second apply has to leave alone.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    apply(sprite);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE)) << "no states for the same material";
}

// The parameter from 0 to 1 is scaled to 255 and truncated: 0.5 gives 127.5 and so 127, 0.1 gives
// 25.5 and so 25. Zero is a case of its own: it selects the default of 127 rather than a reference
// of 0.
TEST_F(CD3D9DriverTest, AlphaChannelTypeTakesItsCutFromTheTypeParameter)
{
    const struct {
        f32 typeParam;
        DWORD reference;
    } cases[] = {{0.f, 127}, {0.5f, 127}, {1.f, 255}, {0.1f, 25}};
    for (const auto& c : cases) {
        apply(material2D(EMT_TRANSPARENT_ALPHA_CHANNEL, c.typeParam));
        EXPECT_EQ(renderState(D3DRS_ALPHAREF), c.reference) << "type parameter " << c.typeParam;
        EXPECT_EQ(renderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    }
    // Type 23 with source 4, destination 0 and modulation 4: no blending,
    // four times the product.
    apply(material2D(EMT_ONETEXTURE_BLEND, f32(0x40400)));
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    // Starts at 0, which is no texture operation, so a failed read cannot pass for the expected
    // one.
    DWORD op = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE4X));
}

TEST_F(CD3D9DriverTest, LeavingATypeUndoesItsStatesInBothModes)
{
    // The 2D mode, like the 3D mode, unsets the renderer it leaves: the
    // alpha test of type 13 does not stay on for type 15.
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D mode" : "2D mode");
        driver->setMaterial(material2D(EMT_TRANSPARENT_ALPHA_CHANNEL));
        threeD ? driver->setRenderMode3D() : driver->setRenderMode2D();
        // Fatal, since the check after the change of type means nothing unless the alpha test was
        // on before.
        ASSERT_EQ(renderState(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
        driver->setMaterial(material2D(EMT_TRANSPARENT_VERTEX_ALPHA));
        threeD ? driver->setRenderMode3D() : driver->setRenderMode2D();
        EXPECT_EQ(renderState(D3DRS_ALPHATESTENABLE), DWORD(FALSE)) << "type 13's alpha test is off";
    }
    // Types 12 to 15 draw without depth writes; the type after them writes
    // depth again when its material asks for it, though the driver's last
    // material asked for it all along.
    for (u32 type : {u32(EMT_TRANSPARENT_ADD_COLOR), u32(EMT_TRANSPARENT_ALPHA_CHANNEL),
                     u32(EMT_TRANSPARENT_ALPHA_CHANNEL_REF), u32(EMT_TRANSPARENT_VERTEX_ALPHA)}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        apply(material2D(type));
        EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), DWORD(FALSE)) << "the type writes no depth";
        // Both materials have the same zWriteEnable, so comparing the two finds no change. The
        // state comes back because the driver also takes into account that the type before it had
        // switched depth writes off.
        apply(material2D(EMT_SOLID));
        EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), DWORD(TRUE)) << "solid writes depth again";
    }
}

TEST_F(CD3D9DriverTest, MipLevelsAreFilteredDownToOnePixelOrNotKeptAtAll)
{
    // 64 x 8: every level down to 1 x 1, each the box average of the one above.
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(64, 8));
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 64; ++x)
            image->setPixel(x, y, video::SColor((x % 2) ? 0xFF000000 : 0xFFFFFFFF));
    CD3D9Texture* striped = static_cast<CD3D9Texture*>(driver->addTexture(image));
    image->drop();
    ASSERT_NE(striped, nullptr);
    EXPECT_TRUE(striped->hasMipMaps());
    // The width halves from 64 over 32, 16, 8, 4 and 2 to 1, which makes seven levels; the height
    // reaches 1 after three halvings and stays there.
    ASSERT_EQ(striped->getD3DTexture()->GetLevelCount(), 7u) << "64 x 8 down to 1 x 1";
    // Each block of 2 x 2 has two white and two black pixels: 510 / 4 = 127.5, truncated to 127 or
    // 0x7F. Alpha is 255 throughout and stays so.
    EXPECT_EQ(texel(striped, 1, 3, 1), 0xFF7F7F7Fu) << "level 1 averages the stripes (255 / 2, truncated)";
    // Level 6 is the last one. From level 1 on all texels are equal, so averaging them changes
    // nothing more.
    EXPECT_EQ(texel(striped, 6, 0, 0), 0xFF7F7F7Fu) << "the 1 x 1 level is made too";
    striped->drop();

    // A format the filters do not know: the texture keeps one level.
    {
        CImage* other = makeImage(ECF_A4R4G4B4, 16, 16, video::SColor(0xFF00FF00));
        LogCapture log;
        ITexture* texture = driver->addTexture(other);
        other->drop();
        // The picture itself is accepted; it is the filtering of lower levels that this format
        // lacks.
        EXPECT_TRUE(log.contains("WRN: Unsupported mipmap format, cannot copy.")) << log.text();
        EXPECT_FALSE(texture->hasMipMaps()) << "levels that could not be made are not kept";
        EXPECT_EQ(static_cast<CD3D9Texture*>(texture)->getD3DTexture()->GetLevelCount(), 1u);
        texture->drop();
    }

    // 1-5-5-5: three of four pixels with the alpha bit give one with it.
    CImage* alpha = new CImage(ContentId(), ECF_A1R5G5B5, core::dimension2d<u32>(2, 2));
    alpha->fill(video::SColor(0xFFFFFFFF));
    alpha->setPixel(1, 1, video::SColor(0x00FFFFFF));
    ITexture* texture = driver->addTexture(alpha);
    alpha->drop();
    ASSERT_TRUE(texture->hasMipMaps());
    D3DLOCKED_RECT locked;
    IDirect3DTexture9* d3dTexture = static_cast<CD3D9Texture*>(texture)->getD3DTexture();
    ASSERT_TRUE(SUCCEEDED(d3dTexture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY)));
    const u16 lower = *static_cast<const u16*>(locked.pBits);
    d3dTexture->UnlockRect(1);
    // Three times 255 and one 0 make 765 / 4 = 191, which lies in the upper half and sets the bit.
    // The Direct3D 8 driver wants the bit in all four pixels.
    EXPECT_NE(lower & 0x8000, 0) << "the averaged alpha of 191 keeps the bit";
    texture->drop();
}

TEST_F(CD3D9DriverTest, RenderTargetFormatsFollowTheTableAndTheBackBuffer)
{
    {
        LogCapture log;
        // This driver keeps the requested format and fails, where the Direct3D 8 driver puts the
        // back buffer's format in its place. The failure shows in the missing Direct3D texture,
        // not in a null return, so a caller has to look further than the pointer.
        ITexture* refused = driver->addRenderTargetTexture(core::dimension2d<u32>(16, 16), ECF_A4R4G4B4);
        ASSERT_NE(refused, nullptr) << "the texture object exists";
        EXPECT_EQ(static_cast<CD3D9Texture*>(refused)->getD3DTexture(), nullptr) << "without a Direct3D texture";
        EXPECT_TRUE(log.contains("INF: Could not create render target texture")) << log.text();
        EXPECT_EQ(refused->lock(true), nullptr) << "nothing to lock";
        refused->drop();
    }
    ITexture* backBufferLike = driver->addRenderTargetTexture(core::dimension2d<u32>(16, 16), EColorFormat(12));
    EXPECT_EQ(backBufferLike->getColorFormat(), driver->getColorFormat()) << "format 12 takes the back buffer's";
    EXPECT_NE(static_cast<CD3D9Texture*>(backBufferLike)->getD3DTexture(), nullptr);
    {
        LogCapture log;
        ITexture* large = driver->addRenderTargetTexture(core::dimension2d<u32>(128, 128), ECF_A8R8G8B8);
        // The screen is 64 pixels wide and the target 128, so the request is refused before
        // anything is drawn into it.
        EXPECT_FALSE(driver->setRenderTarget(large, false, false, video::SColor(0)));
        EXPECT_TRUE(log.contains("ERR: Error: Tried to set a render target texture which is bigger than the screen."));
        large->drop();
    }
    EXPECT_TRUE(driver->setRenderTarget(nullptr, true, false, video::SColor(0)))
        << "without a texture target the back buffer is only cleared";
    backBufferLike->drop();
}

TEST_F(CD3D9DriverTest, ResetKeepsRenderTargetsAndTheirFramesCorrect)
{
    ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(32, 32), ECF_A8R8G8B8);
    ASSERT_NE(static_cast<CD3D9Texture*>(target)->getD3DTexture(), nullptr);
    // The same frame is drawn on both sides of a reset; the second round shows that the target
    // works as before through the same ITexture pointer.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before the reset" : "after the reset");
        ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr));
        // A reset in the middle of using the target: its texture is given up
        // and made again, and it keeps working.
        ASSERT_TRUE(driver->setRenderTarget(target, true, true, video::SColor(0xFF0000FF)));
        driver->setMaterial(material2D(EMT_SOLID));
        driver->setRenderMode2D();
        driver->draw2DRectangle(video::SColor(0xFFFF0000), core::rect<s32>(0, 0, 8, 8));
        // Drawing leaves the target before it is locked, so the lock reads a finished picture.
        ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, video::SColor(0)));
        const u8* bits = static_cast<const u8*>(target->lock(true));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(readPixel32(bits) & 0xFFFFFF, 0xFF0000u) << "what was drawn into the target";
        target->unlock();
        driver->endScene();
        if (round == 0) {
            LogCapture log;
            // Called between frames, after endScene. The render target is still alive and owned by
            // the test, so the driver has to release its Direct3D texture for the reset and create
            // it again.
            driver->OnResize(core::dimension2d<u32>(48, 40));
            EXPECT_TRUE(log.contains("INF: Resetting D3D9 device.")) << log.text();
            EXPECT_FALSE(log.contains("Resetting failed")) << "the live render target does not stop the reset";
            // The mark is set again as for a new device, which tells users of the driver that
            // contents on the device may be gone.
            EXPECT_TRUE(driver->wasDeviceReset());
            EXPECT_EQ(driver->getPresentParameters().BackBufferWidth, 48u);
        }
    }
    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF102030), SExposedVideoData(), nullptr));
    // The read covers 41 x 31 pixels, which fits into the new 48 x 40. The colour is not black, so
    // a failed read cannot pass.
    EXPECT_EQ(pixel(40, 30), 0x102030u) << "the new back buffer has the new size";
    driver->endScene();
    target->drop();
}

TEST_F(CD3D9DriverTest, LineLoopsCloseBetweenTheEndsOfTheirStrip)
{
    // A square outline from four corners: without indices the strip runs
    // through the vertices; with indices through the indexed ones.
    const video::SColor white(0xFFFFFFFF);
    const S2DVertex corners[4] = {S2DVertex(10.5f, 10.5f, 0, white, 0, 0), S2DVertex(20.5f, 10.5f, 0, white, 0, 0),
                                  S2DVertex(20.5f, 20.5f, 0, white, 0, 0), S2DVertex(10.5f, 20.5f, 0, white, 0, 0)};
    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr));
    driver->setMaterial(material2D(EMT_SOLID));
    driver->setRenderMode2D();
    // The count of 3 is that of the strip's sides, which take four corners; the driver adds the
    // fourth side that closes the loop.
    driver->drawVertexPrimitiveList(corners, 4, nullptr, 3, EVT_2D, EIT_16BIT, EPT_LINE_LOOP);
    EXPECT_EQ(pixel(10, 15), 0xFFFFFFu) << "the closing side from the last corner to the first";
    EXPECT_EQ(pixel(15, 10), 0xFFFFFFu) << "the strip's first side";
    driver->endScene();

    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr));
    // The strip now runs down the right side, along the bottom and up the left one, which leaves
    // the top for the closing side. A closing line between vertices 3 and 0, ignoring the indices,
    // would fall on the left side again and leave (15, 10) black.
    const u16 order[4] = {1, 2, 3, 0};
    // No material or mode is set again: both carry over from the frame before.
    driver->drawVertexPrimitiveList(corners, 4, order, 3, EVT_2D, EIT_16BIT, EPT_LINE_LOOP);
    EXPECT_EQ(pixel(15, 10), 0xFFFFFFu) << "the closing side from the last indexed corner to the first";
    EXPECT_EQ(pixel(10, 15), 0xFFFFFFu) << "the strip's last side";
    driver->endScene();
}

TEST_F(CD3D9DriverTest, TexturesOfAnotherDriverAreRefusedAndOutliveTheirOwn)
{
    // A second window and driver give a second device, and Direct3D textures cannot be used across
    // devices.
    enginetest::D3DTestWindow otherWindow(32);
    LogCapture log;
    CD3D9Driver* other = createD3D9Driver(otherWindow.params, nullptr);
    ASSERT_NE(other, nullptr) << log.text();
    CImage* image = makeImage(ECF_A8R8G8B8, 4, 4, video::SColor(0xFFFF0000));
    ITexture* foreign = other->addTexture(image);
    image->drop();
    EXPECT_FALSE(driver->setActiveTexture(0, foreign)) << "another device's texture is refused";
    EXPECT_TRUE(log.contains("ERR: Fatal Error: Tried to set a texture not owned by this driver."));
    // The other driver goes first while the test still holds the texture, so the object has to
    // survive without the driver that made it.
    other->drop();
    EXPECT_EQ(static_cast<CD3D9Texture*>(foreign)->getDriver(), nullptr) << "its driver is gone";
    EXPECT_EQ(foreign->lock(true), nullptr) << "and with it every Direct3D object";
    EXPECT_EQ(foreign->getSize(), core::dimension2d<u32>(4, 4)) << "the sizes stay";
    // Gives up the test's own reference. This has to work with the driver already gone, as it
    // would when a caller cleans up in that order.
    foreign->drop();
}

TEST_F(CD3D9DriverTest, ViewportIsClippedToTheScreen)
{
    LogCapture log;
    // Lies wholly to the left of the screen: clipping moves both sides to 0, so the width is 0
    // while the top stays at 10. The clipped rectangle is stored even though the device does not
    // take it.
    driver->setViewPort(core::rect<s32>(-40, 10, -10, 30));
    EXPECT_TRUE(log.contains("WRN: Failed setting the viewport.")) << "an empty viewport is refused";
    EXPECT_EQ(driver->getViewPort().getWidth(), 0) << "and stored clipped to nothing";
    EXPECT_EQ(driver->getViewPort().UpperLeftCorner.Y, 10);
    driver->setViewPort(core::rect<s32>(8, 8, 200, 200));
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 8u);
    // The right edge of 200 is cut to the screen's 64, and 64 - 8 = 56. The value is read from the
    // device, so it is what drawing really uses.
    EXPECT_EQ(viewport.Width, 56u) << "clipped to the screen's right edge";
}

TEST_F(CD3D9DriverTest, HighLevelShadersCompileSetTheirVariablesAndRefuseMissingTargets)
{
    IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
    const char* pixelShader = "float4 tint; float4 main(float4 c : COLOR0) : COLOR { return tint; }";
    const u32 countBefore = driver->getMaterialRendererCount();
    s32 type;
    {
        LogCapture log;
        // There is no vertex program here, just a pixel shader, which the check for a missing
        // vertex shader below depends on.
        type = gpu->addHighLevelShaderMaterial(nullptr, "main", EVST_VS_1_1, pixelShader, "main", EPST_PS_2_0,
                                               nullptr, EMT_SOLID, 0);
        // A new type is appended to the renderer table, so its number equals the count before the
        // call.
        ASSERT_EQ(type, s32(countBefore)) << "the new material type is answered: " << log.text();
    }
    auto* renderer = dynamic_cast<CD3D9HLSLMaterialRenderer*>(driver->getMaterialRenderer(u32(type)));
    ASSERT_NE(renderer, nullptr);
    const f32 tint[4] = {0.f, 1.f, 0.5f, 1.f};
    // The first argument selects the program: true for the vertex shader, false for the pixel
    // shader. The last one counts floats, four for a float4.
    EXPECT_TRUE(renderer->setVariable(false, "tint", tint, 4)) << "a variable of the shader";
    {
        LogCapture log;
        EXPECT_FALSE(renderer->setVariable(false, "nothing", tint, 4));
        EXPECT_FALSE(renderer->setVariable(true, "tint", tint, 4)) << "there is no vertex shader";
        const std::string text = log.text();
        EXPECT_NE(text.find("WRN: HLSL Variable to set not found: 'nothing'. Available variables are:"),
                  std::string::npos);
        EXPECT_NE(text.find("INF:   'tint' Registers:[begin:"), std::string::npos) << "every constant: " << text;
    }
    {
        LogCapture log;
        driver->setMaterial(material2D(EMT_SOLID));
        // The constant goes to the renderer of the current material. Setting a fixed-function type
        // first is what makes this call fail, although the name exists in the shader made above.
        EXPECT_FALSE(driver->setPixelShaderConstant("tint", tint, 4)) << "fixed-function types have no variables";
        EXPECT_TRUE(log.contains("INF: Invalid material to set variable in."));
    }
    // Refused requests, each with its message: no compile target (nothing
    // to compile for), targets beyond the tables, a program that does not
    // compile.
    const char* vertexShader = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    // Each row has one fault and is otherwise complete, so the message identifies the step that
    // refused it. EVST_COUNT still gets as far as the compiler, while 9 and 20 are stopped before
    // it.
    const struct {
        const char* vertex;
        EVertexShaderType vertexTarget;
        const char* pixel;
        EPixelShaderType pixelTarget;
        const char* message;
    } refused[] = {
        {vertexShader, EVST_COUNT, nullptr, EPST_PS_2_0, "INF: HLSL vertex shader compilation failed:"},
        {vertexShader, EVertexShaderType(9), nullptr, EPST_PS_2_0, "INF: Invalid HLSL vertex shader compilation target"},
        {nullptr, EVST_VS_1_1, pixelShader, EPixelShaderType(20), "INF: Invalid HLSL pixel shader compilation target"},
        {nullptr, EVST_VS_1_1, "float4 main( : COLOR", EPST_PS_2_0, "INF: HLSL pixel shader compilation failed:"},
    };
    for (const auto& c : refused) {
        LogCapture log;
        EXPECT_EQ(gpu->addHighLevelShaderMaterial(c.vertex, "main", c.vertexTarget, c.pixel, "main", c.pixelTarget,
                                                  nullptr, EMT_SOLID, 0),
                  -1)
            << c.message;
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
    // The one added type is the shader that compiled; a refused request must not leave an entry
    // behind, or the numbers of later types would shift.
    EXPECT_EQ(driver->getMaterialRendererCount(), countBefore + 1) << "nothing else was registered";
}

TEST(CD3D9ShaderMaterialRenderer, WithoutD3DXNoShaderIsMadeAndTheLoaderSaysSoOnce)
{
    // Run by its own test entry with the D3DX 9 library switched off.
    if (HMODULE library = LoadLibraryA("d3dx9_30.dll")) {
        FreeLibrary(library);
        // An unset variable gives 0 and leads to the skip. When the test entry has set it and the
        // library still loads, the test fails, so that entry cannot pass without checking
        // anything.
        ASSERT_EQ(GetEnvironmentVariableA("ENGINE_TEST_WITHOUT_D3DX", nullptr, 0), 0u)
            << "the entry without D3DX 9 still finds the library";
        GTEST_SKIP() << "D3DX 9 is here; the test entry without it runs this";
    }
    enginetest::D3DTestWindow window;
    // Spans the start of the driver and both requests, so that the count of messages below covers
    // the whole run.
    LogCapture log;
    CD3D9Driver* driver = createD3D9Driver(window.params, nullptr);
    ASSERT_NE(driver, nullptr);
    // Two requests are needed to tell a message given once from one given each time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(driver->getGPUProgrammingServices()->addShaderMaterial("vs.1.1\nmov oPos, v0\n", nullptr, nullptr,
                                                                         EMT_SOLID, 0),
                  -1);
    }
    const std::string text = log.text();
    const std::string loader = "ERR: Could not load shader function D3DXAssembleShader from dll, shaders disabled: "
                               "d3dx9_30.dll";
    const size_t first = text.find(loader);
    EXPECT_NE(first, std::string::npos) << text;
    // The search goes on one character after the first hit, so it finds a second message but not
    // the same one again.
    EXPECT_EQ(text.find(loader, first + 1), std::string::npos) << "the loader speaks once";
    const size_t created = text.find("INF: Could not create vertex shader.");
    EXPECT_NE(created, std::string::npos);
    EXPECT_NE(text.find("INF: Could not create vertex shader.", created + 1), std::string::npos)
        << "each request fails on its own";
    driver->drop();
}

TEST_F(CD3D9DriverTest, PicturesWithoutAlphaKeepTheirEightBitsAChannelWithMipLevels)
{
    // Few devices have 24-bit textures: the texture is 32 bits with an
    // unused byte, not 16 bits.
    CImage* image = new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(16, 16));
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, video::SColor(0xFF123457));
    LogCapture log;
    // The one colour makes averages exact: each level must hold 0x123457 again, and a detour over
    // 16 bits would lose the low bits of its channels.
    CD3D9Texture* texture = static_cast<CD3D9Texture*>(driver->addTexture(image));
    image->drop();
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_TRUE(SUCCEEDED(texture->getD3DTexture()->GetLevelDesc(0, &desc)));
    EXPECT_TRUE(desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_R8G8B8) << "format " << desc.Format;
    if (desc.Format == D3DFMT_X8R8G8B8) {
        // A texel away from the first row and column, so the step by the pitch is covered too.
        EXPECT_EQ(texel(texture, 0, 3, 5) & 0xFFFFFF, 0x123457u) << "no bit of a channel is lost";
        // Level 2 of a 16 x 16 texture is 4 x 4 and comes from filtering twice, so an error in
        // level 1 would show here as well.
        EXPECT_EQ(texel(texture, 2, 1, 1) & 0xFFFFFF, 0x123457u) << "the lower levels are filtered too";
    }
    EXPECT_TRUE(texture->hasMipMaps());
    // Checked for both formats, so a 24-bit texture has to have its levels filtered as well.
    EXPECT_FALSE(log.contains("Unsupported mipmap format")) << log.text();
    texture->drop();
}
