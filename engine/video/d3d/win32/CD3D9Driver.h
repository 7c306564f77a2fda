#pragma once
// CD3D9Driver: the Direct3D 9 video driver (driver type 2), the game's
// default. It loads "d3d9.dll" at run time, creates a HAL device on the
// window of its creation parameters (hardware, then mixed, then software
// vertex processing) and draws through it; what it shares with the
// Direct3D 8 driver is in D3DDriverBase.
//
// Its 2D mode maps pixels from the top-left corner of the render target
// with a half-pixel shift, so that pixel and texel centres meet, and the
// depths -10000 to 10000 onto Direct3D's depth range 0 to 1. Render states
// are sent only where the material differs from the one in force. Vertex
// type 0 is given as a fixed vertex format; types 1 to 3 through vertex
// declarations that read the engine's own layout (position, colour,
// texture coordinates, then the normal and the rest).
//
// A lost device skips frames until it can be reset; render targets live in
// the default pool, so they let their Direct3D textures go before a reset
// and make them again (empty) after it.
//
// Faces: the video driver, the GPU programming services (assembly and HLSL
// shaders through D3DX 9, loaded when first needed) and the material
// renderer services.
//
// Ownership: the driver owns its device and Direct3D object; the module
// stays loaded for the process. Textures belong to their callers.

#include <d3d9.h>

#include "engine/video/d3d/win32/D3DDriverBase.h"

namespace engine {

struct D3D9Api {
    using Direct3D = IDirect3D9;
    using Device = IDirect3DDevice9;
    using Surface = IDirect3DSurface9;
    using Texture = IDirect3DTexture9;
    using Caps = D3DCAPS9;
    using PresentParameters = D3DPRESENT_PARAMETERS;
    using Light = D3DLIGHT9;
    using Material = D3DMATERIAL9;
    using Viewport = D3DVIEWPORT9;
    static constexpr EDriverType driverType = EDT_DIRECT3D9;

    // The engine colour format of a back buffer or texture format.
    static EColorFormat engineFormat(D3DFORMAT format);
    // The Direct3D format of a render target.
    static D3DFORMAT renderTargetFormat(EColorFormat format);
    // 0 for formats the textures do not give a pitch.
    static u32 bytesPerPixel(D3DFORMAT format);
    static HRESULT createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, Texture** texture);
    static void setSamplerState(Device* device, u32 stage, ESamplerSetting setting, DWORD value);

    static constexpr const char* textureCreateFailed = "Could not create DIRECT3D9 Texture.";
    static constexpr const char* textureLockFailed = "Could not lock D3D9 Texture.";
    static constexpr const char* textureUnlockFailed = "Could not unlock D3D9 Texture.";
    static constexpr const char* lockFailed = "Could not lock DIRECT3D9 Texture.";
    static constexpr const char* clearFailed = "DIRECT3D9 clear failed.";
    static constexpr const char* beginSceneFailed = "DIRECT3D9 begin scene failed.";
    static constexpr const char* resetting = "Resetting D3D9 device.";
    static constexpr const char* clearZBufferFailed = "CD3D9Driver clearZBuffer() failed.";
};

class CD3D9Driver : public D3DDriverBase<D3D9Api> {
public:
    using NullVideoDriver::draw2DImage;
    using NullVideoDriver::draw2DRectangle;
    using D3DDriverBase<D3D9Api>::draw2DImage;

    CD3D9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);
    ~CD3D9Driver() override;

    // Loads Direct3D 9 when needed and creates the device; false, logged,
    // when there is none.
    bool initDriver(const DeviceCreationParameters& params);

    // IVideoDriver
    bool endScene() override;
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color) override;
    ITexture* createDeviceDependentTexture(IImage* image) override;
    // Corners in clip space with the image states; colors are left-up,
    // left-down, right-down, right-up.
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, const video::SColor* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    EColorFormat getColorFormat() const override { return colorFormat; }
    const wchar_t* getName() const override { return L"Direct3D 9.0"; }
    core::stringc getVendorInfo() const override { return vendorName; }
    // An A8R8G8B8 image of what has been drawn into the back buffer so far
    // this frame, the size of the screen; take it before endScene.
    IImage* createScreenShot() override;
    void setScissorRect(const core::rect<s32>& area) override;
    void enableScissor(bool enable) override;

    // IGPUProgrammingServices
    s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantSetCallBack* callback,
                          EMaterialType baseMaterial, s32 userData) override;
    s32 addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                   EVertexShaderType vertexTarget, const char* pixelProgram,
                                   const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                   s32 userData) override;
    using NullVideoDriver::addHighLevelShaderMaterial;
    using NullVideoDriver::addShaderMaterial;

    // IMaterialRendererServices
    void setVertexShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setVertexShaderConstant(const char* name, const f32* floats, s32 count) override;
    void setPixelShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setPixelShaderConstant(const char* name, const f32* floats, s32 count) override;

    // True from the device's creation or reset until the next endScene.
    bool wasDeviceReset() const { return deviceResetFlag; }
    u16 getVendorId() const { return vendorId; }
    bool hasAlphaToCoverage() const { return alphaToCoverage; }

protected:
    void setVertexType(u32 vertexType) override;
    void setPositionOnlyFormat() override;
    void setAntiAliasingStates(const SMaterial& material, const SMaterial& last, bool resetAll) override;
    void set2DImageHeadStates() override;
    void set2DImageFilters() override;
    bool canRenderToTexture() const override { return caps.NumSimultaneousRTs != 0; }
    bool hasHighLevelShaders() const override { return true; }
    void logResetFailure(HRESULT result) override;
    void onReset() override { deviceResetFlag = true; }
    bool restoreBackBufferTarget() override;

private:
    void createMaterialRenderers();
    void readBackBufferFormat();
    bool createVertexDeclarations();

    core::stringc vendorName;
    u16 vendorId = 0;
    bool alphaToCoverage = false;
    bool deviceResetFlag = true;
    // Vertex declarations of the vertex types 1 to 3 (index 0 unused).
    IDirect3DVertexDeclaration9* declarations[4] = {};
};

// Creates and initialises the driver; null (the driver logged why) when
// Direct3D 9 is not there or gives no device.
CD3D9Driver* createD3D9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);

} // namespace engine
