// The Direct3D 8 driver on a real device (Wine's, over Mesa): where it
// differs from the Direct3D 9 driver, and its own mended steps.

#include "engine/video/d3d/win32/CD3D8Driver.h"

#include "D3DTestWindow.h"
#include "engine/resources/Image.h"
#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/d3d/win32/CD3D8Texture.h"
#include "support/LogCapture.h"
#include "tests/engine/device/win32/D3DReadBack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// Gives each test its own window, driver and device. The window is a member, so it is destroyed
// after TearDown has dropped the driver that draws into it.
class CD3D8DriverTest : public testing::Test {
protected:
    void SetUp() override
    {
        LogCapture log;
        driver = createD3D8Driver(window.params, nullptr);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // is why TearDown checks the driver for null.
        ASSERT_NE(driver, nullptr) << "Direct3D 8 starts: " << log.text();
        startupLog = log.text();
        // Borrowed from the driver: the tests never release it, and it must not be used after the
        // driver is dropped.
        device = driver->getDevice();
    }
    void TearDown() override
    {
        LogCapture quiet;
        if (driver)
            driver->drop();
    }

    // The back buffer's pixel (x, y) as 0x00RRGGBB; 0 when it cannot be read.
    u32 pixel(s32 x, s32 y) const
    {
        // Asks for the smallest top left area that contains the pixel, which is then its last
        // entry. Pixel (10, 20) reads 11 x 21 = 231 pixels and takes index 230, that is 20 * 11 +
        // 10. As a failed read gives 0 like black does, a test for black needs a check for another
        // colour beside it.
        const std::vector<u32> pixels = enginetest::readDirect3D8BackBuffer(device, u32(x + 1), u32(y + 1));
        return pixels.empty() ? 0u : pixels.back();
    }

    // Makes a white texture from a picture of the given format, which may also be a 32-bit one.
    // For 1-5-5-5 the pixel (1, 1) loses its alpha bit, so one block of four has three pixels with
    // the bit and one without. The caller owns the returned texture and drops it.
    ITexture* texture16(s32 format, u32 width, u32 height, bool withMipMaps = true)
    {
        CImage* image = new CImage(ContentId(), format, core::dimension2d<u32>(width, height));
        image->fill(video::SColor(0xFFFFFFFF));
        if (format == ECF_A1R5G5B5)
            image->setPixel(1, 1, video::SColor(0x00FFFFFF));
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, withMipMaps);
        ITexture* texture = driver->addTexture(image);
        // The flag belongs to the driver and would otherwise carry over to textures the test adds
        // later.
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
        image->drop();
        return texture;
    }

    enginetest::D3DTestWindow window;
    CD3D8Driver* driver = nullptr;
    IDirect3DDevice8* device = nullptr;
    std::string startupLog;
};

} // namespace

TEST_F(CD3D8DriverTest, StartsAsDirect3D8WithTheNullDriversAnswersWhereItHasNoneOfItsOwn)
{
    EXPECT_EQ(std::wstring(driver->getName()), L"Direct3D 8.1");
    EXPECT_EQ(driver->getDriverType(), EDT_DIRECT3D8);
    EXPECT_NE(startupLog.find("INF: Using renderer: Direct3D 8.1"), std::string::npos) << startupLog;
    EXPECT_EQ(driver->getColorFormat(), ECF_R5G6B5) << "the back buffer's format is not read";
    EXPECT_EQ(driver->getVendorInfo(), core::stringc("Not available on this driver."));
    EXPECT_TRUE(driver->queryFeature(EVDF_RENDER_TO_TARGET));
    EXPECT_FALSE(driver->queryFeature(EVDF_HLSL));
    EXPECT_EQ(driver->getExposedVideoData().direct3D.device, device);
    LogCapture log;
    // The request is refused with -1 and a message in the log, even though the shader text and its
    // targets are well-formed.
    EXPECT_EQ(driver->getGPUProgrammingServices()->addHighLevelShaderMaterial(
                  nullptr, "main", EVST_VS_1_1, "float4 main() : COLOR { return 1; }", "main", EPST_PS_2_0, nullptr,
                  EMT_SOLID, 0),
              -1);
    const f32 floats[4] = {};
    EXPECT_FALSE(driver->setVertexShaderConstant("any", floats, 4));
    // Taken after both calls, so the one text holds the messages of the material request and of
    // the constant.
    const std::string text = log.text();
    EXPECT_NE(text.find("INF: High level shader materials not available (yet) in this driver, sorry"),
              std::string::npos);
    EXPECT_NE(text.find("INF: Cannot set constant, no HLSL supported in D3D8"), std::string::npos);
}

TEST_F(CD3D8DriverTest, MipLevelsOnlyForItsOwnFiltersAndOnlyWhenAllCanBeMade)
{
    {
        LogCapture log;
        ITexture* texture = texture16(ECF_R5G6B5, 16, 16);
        // The warning and the single level belong together: the levels are asked for, cannot be
        // filled, and the texture ends up with level 0.
        EXPECT_TRUE(log.contains("WRN: Unsupported mipmap format, cannot copy.")) << "no 5-6-5 filter here";
        EXPECT_FALSE(texture->hasMipMaps()) << "and no unfilled levels are kept";
        EXPECT_EQ(static_cast<CD3D8Texture*>(texture)->getD3DTexture()->GetLevelCount(), 1u);
        texture->drop();
    }
    {
        // 8 x 2 stops after level 1 (its upper level is less than 3 high):
        // the texture keeps level 0 alone.
        ITexture* texture = texture16(ECF_A8R8G8B8, 8, 2);
        EXPECT_FALSE(texture->hasMipMaps());
        EXPECT_EQ(static_cast<CD3D8Texture*>(texture)->getD3DTexture()->GetLevelCount(), 1u);
        texture->drop();
    }
    // 1-5-5-5 averaged in its own channels: the alpha bit only when all
    // four pixels have it.
    ITexture* texture = texture16(ECF_A1R5G5B5, 4, 4);
    // Fatal, because without mip levels there is no level 1 to lock below.
    ASSERT_TRUE(texture->hasMipMaps());
    IDirect3DTexture8* d3dTexture = static_cast<CD3D8Texture*>(texture)->getD3DTexture();
    D3DLOCKED_RECT locked;
    ASSERT_TRUE(SUCCEEDED(d3dTexture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY)));
    // Level 1 of a 4 x 4 texture is 2 x 2, and its first texel covers the source pixels (0, 0) to
    // (1, 1), among them the one without alpha. The first texel needs no step by the pitch.
    const u16 lower = *static_cast<const u16*>(locked.pBits);
    d3dTexture->UnlockRect(1);
    // The Direct3D 9 driver answers the same block the other way: its averaged alpha of 191 keeps
    // the bit.
    EXPECT_EQ(lower & 0x8000, 0) << "three of four is not enough";
    // 0x7FFF covers the three colour channels of five bits, all ones for white.
    EXPECT_EQ(lower & 0x7FFF, 0x7FFF) << "the colour stays white";
    texture->drop();
}

TEST_F(CD3D8DriverTest, ScissorRectangleBecomesFourClipPlanes)
{
    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr));
    SMaterial material;
    material.lighting = false;
    material.zBuffer = ECFN_NEVER;
    driver->setMaterial(material);
    driver->setRenderMode2D();
    driver->setScissorRect(core::rect<s32>(10, 20, 40, 50));
    driver->enableScissor(true);
    // The rectangle reaches beyond the scissor on all four sides, so each black pixel checked
    // below is one that a plane cut away.
    driver->draw2DRectangle(video::SColor(0xFFFFFFFF), core::rect<s32>(0, 0, 64, 64));
    driver->enableScissor(false);
    EXPECT_EQ(pixel(10, 20), 0xFFFFFFu) << "inside, top left";
    // The right and bottom edges are exclusive: 39 and 49 are the last column and row inside.
    // Column 40 and row 50, right on the planes, are left unchecked.
    EXPECT_EQ(pixel(39, 49), 0xFFFFFFu) << "inside, bottom right";
    EXPECT_EQ(pixel(9, 30), 0u) << "left of it";
    EXPECT_EQ(pixel(20, 19), 0u) << "above it";
    EXPECT_EQ(pixel(41, 30), 0u) << "right of it";
    EXPECT_EQ(pixel(20, 51), 0u) << "below it";
    DWORD planes = 0;
    // Asked of the device rather than the driver; the low four bits stand for the planes 0 to 3.
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &planes);
    EXPECT_EQ(planes & 0xF, 0u) << "switching the scissor off switches the planes off";
    driver->endScene();
}

TEST_F(CD3D8DriverTest, ResizeResetsWithTheNewSizeAndKeepsRenderTargets)
{
    ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(16, 16), ECF_A4R4G4B4);
    ASSERT_NE(static_cast<CD3D8Texture*>(target)->getD3DTexture(), nullptr) << "any format asked for works";
    // The requested 4-4-4-4 format is replaced. The new format does not come from getColorFormat,
    // which answers ECF_R5G6B5 in the first test.
    EXPECT_EQ(target->getColorFormat(), ECF_A8R8G8B8) << "it takes the back buffer's";
    LogCapture log;
    // Direct3D resets a device only after the textures in its default pool, render targets among
    // them, are released. The driver therefore has to give up the target's texture and make it
    // again, while the caller's ITexture pointer stays valid.
    driver->OnResize(core::dimension2d<u32>(48, 40));
    EXPECT_TRUE(log.contains("INF: Resetting D3D8 device."));
    EXPECT_FALSE(log.contains("Resetting failed.")) << log.text();
    EXPECT_EQ(driver->getPresentParameters().BackBufferWidth, 48u) << "the back buffer takes the new size";
    EXPECT_NE(static_cast<CD3D8Texture*>(target)->getD3DTexture(), nullptr) << "the target is made again";
    ASSERT_TRUE(driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr));
    // Clearing to green is the whole drawing here; reading green back proves that the new texture
    // is really bound and written.
    ASSERT_TRUE(driver->setRenderTarget(target, true, false, video::SColor(0xFF00FF00)));
    // The back buffer becomes the target again before the texture is locked for reading.
    ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, video::SColor(0)));
    const u8* bits = static_cast<const u8*>(target->lock(true));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(readPixel32(bits) & 0xFFFFFF, 0x00FF00u) << "it is drawn into again";
    target->unlock();
    driver->endScene();
    target->drop();
}

// The callable answers 1 in the blank, 0 outside it and a negative number when the scan line
// cannot be read; the second argument limits the wait in milliseconds.
TEST(CD3D8Driver, VerticalBlankWaitEndsWithinItsLimit)
{
    int polls = 0;
    EXPECT_TRUE(waitForVerticalBlank([&polls]() { return ++polls < 3 ? 0 : 1; }, 1000)) << "the blank comes";
    // The answers are 0, 0, 1: the wait ends at the third poll and does not ask again.
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(waitForVerticalBlank([]() { return -1; }, 1000)) << "an unreadable scan line does not wait";
    const DWORD start = GetTickCount();
    EXPECT_FALSE(waitForVerticalBlank([]() { return 0; }, 30)) << "a blank that never comes";
    // The limit is 30 ms, and the wide margin up to 1000 keeps a busy machine from failing the
    // test. The unsigned difference stays right when the tick count wraps around.
    EXPECT_LT(GetTickCount() - start, 1000u) << "does not hold the frame";
}

TEST(CD3D8ShaderMaterialRenderer, WithoutD3DXTheAssemblyShadersFailAsCreationFailures)
{
    // Run by its own test entry with the D3DX 9 library switched off.
    if (HMODULE library = LoadLibraryA("d3dx9_30.dll")) {
        FreeLibrary(library);
        // With no buffer the call answers 0 for an unset variable and the needed size otherwise.
        // So an ordinary run goes on to the skip, while the entry that sets the variable fails
        // instead of passing unnoticed.
        ASSERT_EQ(GetEnvironmentVariableA("ENGINE_TEST_WITHOUT_D3DX", nullptr, 0), 0u)
            << "the entry without D3DX 9 still finds the library";
        GTEST_SKIP() << "D3DX 9 is here; the test entry without it runs this";
    }
    // Made here rather than in the fixture, so the driver starts only once the library is known to
    // be absent.
    enginetest::D3DTestWindow window;
    LogCapture log;
    CD3D8Driver* driver = createD3D8Driver(window.params, nullptr);
    ASSERT_NE(driver, nullptr);
    // The driver itself starts without the library; it is the assembling of shader text that needs
    // it, so the request comes back as -1 with the usual creation message.
    EXPECT_EQ(driver->getGPUProgrammingServices()->addShaderMaterial(nullptr, "ps.1.1\nmov r0, v0\n", nullptr,
                                                                     EMT_SOLID, 0),
              -1);
    EXPECT_TRUE(log.contains("INF: Could not create pixel shader.")) << log.text();
    driver->drop();
}

TEST_F(CD3D8DriverTest, PicturesWithoutAlphaKeepTheirEightBitsAChannelWithMipLevels)
{
    // The picture is one colour, so each average equals it and any lower level must show the same
    // value. Its channels also have low bits set: 0x57 cut to five bits would come back as 0x50
    // or, widened, as 0x52.
    CImage* image = new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(16, 16));
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, video::SColor(0xFF123457));
    LogCapture log;
    ITexture* texture = driver->addTexture(image);
    image->drop();
    ASSERT_NE(texture, nullptr);
    IDirect3DTexture8* d3dTexture = static_cast<CD3D8Texture*>(texture)->getD3DTexture();
    D3DSURFACE_DESC desc;
    ASSERT_TRUE(SUCCEEDED(d3dTexture->GetLevelDesc(0, &desc)));
    // Either format keeps eight bits a channel; which one comes depends on the device.
    EXPECT_TRUE(desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_R8G8B8) << "format " << desc.Format;
    EXPECT_TRUE(texture->hasMipMaps()) << "a 32-bit level is filtered";
    EXPECT_FALSE(log.contains("Unsupported mipmap format")) << log.text();
    // The texel is read as 32 bits, which fits the X8 format but not the 24-bit one.
    if (desc.Format == D3DFMT_X8R8G8B8) {
        D3DLOCKED_RECT locked;
        ASSERT_TRUE(SUCCEEDED(d3dTexture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY)));
        const u32 lower = *static_cast<const u32*>(locked.pBits);
        d3dTexture->UnlockRect(1);
        // The mask removes the unused byte, whose content means nothing.
        EXPECT_EQ(lower & 0xFFFFFF, 0x123457u) << "no bit of a channel is lost";
    }
    texture->drop();
}
