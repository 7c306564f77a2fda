#pragma once
// CD3D8Driver: the Direct3D 8 video driver (driver type 1), the first
// fallback when Direct3D 9 cannot be had. It loads "d3d8.dll" once for the
// process, creates a HAL device on the window of its creation parameters
// and draws through it the way the Direct3D 9 driver does (D3DDriverBase),
// with the same 2D mode. Where Direct3D 9 has sampler states it sets the
// texture-stage states of the same names; vertex formats are selected with
// SetVertexShader on every draw. Direct3D 8's fixed vertex formats want the
// normal before the colour, so vertices of types 1 to 3 are handed over in
// that order (a copy); while an assembly vertex shader is in force its own
// declarations read the engine's layout directly.
//
// Direct3D 8 has no scissor test: the scissor rectangle becomes four user
// clip planes in world coordinates. In a window with vertical sync the
// driver waits for the vertical blank before presenting, for at most one
// refresh, where the adapter can read the scan line.
//
// Ownership: the driver owns its device and Direct3D object; the module
// stays loaded for the process. Textures belong to their callers.

#include <d3d8.h>

#include "engine/video/d3d/win32/D3DDriverBase.h"

#include <vector>

namespace engine {

struct D3D8Api {
    using Direct3D = IDirect3D8;
    using Device = IDirect3DDevice8;
    using Surface = IDirect3DSurface8;
    using Texture = IDirect3DTexture8;
    using Caps = D3DCAPS8;
    using PresentParameters = D3DPRESENT_PARAMETERS;
    using Light = D3DLIGHT8;
    using Material = D3DMATERIAL8;
    using Viewport = D3DVIEWPORT8;
    static constexpr EDriverType driverType = EDT_DIRECT3D8;

    static EColorFormat engineFormat(D3DFORMAT format);
    // 0 for the formats whose pitch the textures leave as it was.
    static u32 bytesPerPixel(D3DFORMAT format);
    static HRESULT createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, Texture** texture);
    static void setSamplerState(Device* device, u32 stage, ESamplerSetting setting, DWORD value);

    static constexpr const char* textureCreateFailed = "Could not create DIRECT3D8 Texture.";
    static constexpr const char* textureLockFailed = "Could not lock D3D8 Texture.";
    static constexpr const char* textureUnlockFailed = "Could not unlock D3D8 Texture.";
    static constexpr const char* lockFailed = "Could not lock DIRECT3D8 Texture.";
    static constexpr const char* clearFailed = "Direct3D8 clear failed.";
    static constexpr const char* beginSceneFailed = "Direct3D8 begin scene failed.";
    static constexpr const char* resetting = "Resetting D3D8 device.";
    static constexpr const char* clearZBufferFailed = "CD3D8Driver clearZBuffer() failed.";
};

class CD3D8Driver : public D3DDriverBase<D3D8Api> {
public:
    using NullVideoDriver::draw2DImage;
    using NullVideoDriver::draw2DRectangle;
    using D3DDriverBase<D3D8Api>::draw2DImage;

    CD3D8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);
    ~CD3D8Driver() override;

    // Loads Direct3D 8 when needed and creates the device; false, logged,
    // when there is none.
    bool initDriver(const DeviceCreationParameters& params);

    // IVideoDriver
    bool endScene() override;
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color) override;
    ITexture* createDeviceDependentTexture(IImage* image) override;
    // The image in the current material's 2D mode, in pixels; colors are
    // left-up, left-down, right-down, right-up. The clip rectangle and the
    // alpha-channel flag are not used.
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, const video::SColor* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    const wchar_t* getName() const override { return L"Direct3D 8.1"; }
    // An A8R8G8B8 image of what has been drawn into the back buffer so far
    // this frame, the size of the screen; take it before endScene.
    IImage* createScreenShot() override;
    void setScissorRect(const core::rect<s32>& area) override;
    void enableScissor(bool enable) override;

    // IGPUProgrammingServices
    s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantSetCallBack* callback,
                          EMaterialType baseMaterial, s32 userData) override;
    using NullVideoDriver::addHighLevelShaderMaterial;
    using NullVideoDriver::addShaderMaterial;

    // IMaterialRendererServices
    void setVertexShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setVertexShaderConstant(const char* name, const f32* floats, s32 count) override;
    void setPixelShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setPixelShaderConstant(const char* name, const f32* floats, s32 count) override;

    // The vertex shader of each vertex type (four handles) that replaces
    // the fixed vertex formats while a shader material is in force; null
    // for the fixed formats. Sets the shader of the current vertex type.
    void setShaderVertexFormats(const DWORD* handles);

protected:
    void setVertexType(u32 vertexType) override;
    const void* vertexData(const void* vertices, u32 vertexCount, u32 vertexType) override;
    void setPositionOnlyFormat() override;
    void set2DImageHeadStates() override;
    void set2DImageFilters() override;
    bool canRenderToTexture() const override { return true; }
    bool hasHighLevelShaders() const override { return false; }
    void logResetFailure(HRESULT result) override;
    bool restoreBackBufferTarget() override;

private:
    core::rect<s32> scissorRect;
    bool windowedVSync = false;
    const DWORD* shaderVertexFormats = nullptr;
    // Vertices of types 1 to 3 in the order of Direct3D 8's vertex formats.
    std::vector<u8> reordered;
};

// Creates and initialises the driver; null (the driver logged why) when
// Direct3D 8 is not there or gives no device.
CD3D8Driver* createD3D8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);

// Polls inBlank (1 in the vertical blank, 0 not yet, anything else: the
// scan line cannot be read) until the blank comes, for at most limitMs;
// true when it came.
template <class Poll>
bool waitForVerticalBlank(Poll inBlank, u32 limitMs)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const LONGLONG limit = frequency.QuadPart * LONGLONG(limitMs) / 1000;
    for (;;) {
        const int state = inBlank();
        if (state == 1)
            return true;
        if (state != 0)
            return false;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (now.QuadPart - start.QuadPart >= limit)
            return false;
        Sleep(0);
    }
}

} // namespace engine
