// CD3D8Driver, in sections:
//   formats and stage states
//   construction and initialisation
//   frame and reset
//   textures and render targets
//   vertex types and version-specific states
//   four-colour image, scissor, screenshot
//   shader materials and constants

#include "engine/video/d3d/win32/CD3D8Driver.h"

#include "engine/video/d3d/win32/CD3D8ShaderMaterialRenderer.h"
#include "engine/video/d3d/win32/CD3D8Texture.h"
#include "engine/video/d3d/win32/D3DDriverCreation.h"
#include "engine/video/d3d/win32/D3DMaterialRenderers.h"

namespace engine {

// ---------------------------------------------------------------------------
// formats and stage states

EColorFormat D3D8Api::engineFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return ECF_A8R8G8B8;
    case D3DFMT_R5G6B5:
        return ECF_R5G6B5;
    case D3DFMT_A4R4G4B4:
        return ECF_A4R4G4B4;
    default:
        return ECF_A1R5G5B5;
    }
}

u32 D3D8Api::bytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

HRESULT D3D8Api::createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, Texture** texture)
{
    return device->CreateTexture(width, height, levels, usage, format, pool, texture);
}

void D3D8Api::setSamplerState(Device* device, u32 stage, ESamplerSetting setting, DWORD value)
{
    static const D3DTEXTURESTAGESTATETYPE states[] = {D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,      D3DTSS_MAGFILTER,
                                                      D3DTSS_MINFILTER, D3DTSS_MIPFILTER,     D3DTSS_MIPMAPLODBIAS,
                                                      D3DTSS_MAXANISOTROPY};
    device->SetTextureStageState(stage, states[setting], value);
}

// ---------------------------------------------------------------------------
// construction and initialisation

CD3D8Driver::CD3D8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
    : D3DDriverBase<D3D8Api>(params, fs)
{
}

CD3D8Driver::~CD3D8Driver() = default;

bool CD3D8Driver::initDriver(const DeviceCreationParameters& params)
{
    fullscreen = params.fullscreen;
    creationSize = core::dimension2d<s32>(params.width, params.height);
    window = static_cast<HWND>(params.windowHandle);

    if (!createDirect3D("d3d8.dll", "Direct3DCreate8"))
        return false;

    D3DADAPTER_IDENTIFIER8 identifier;
    if (SUCCEEDED(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier)))
        logAdapter(identifier.Description, identifier.Driver, identifier.DriverVersion);

    D3DDISPLAYMODE mode;
    if (FAILED(d3d->GetAdapterDisplayMode(0, &mode))) {
        logError("Error: Could not get Adapter Display mode.");
        return false;
    }

    std::memset(&present, 0, sizeof present);
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.EnableAutoDepthStencil = TRUE;
    present.BackBufferCount = 1;
    present.hDeviceWindow = window;
    if (fullscreen) {
        present.Windowed = FALSE;
        present.BackBufferWidth = UINT(creationSize.Width);
        present.BackBufferHeight = UINT(creationSize.Height);
        present.FullScreen_RefreshRateInHz = 0;
        present.FullScreen_PresentationInterval =
            params.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
        present.BackBufferFormat = params.bits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    } else {
        present.BackBufferFormat = mode.Format;
        present.Windowed = TRUE;
        windowedVSync = params.vsync;
    }

    if (antiAlias > 1) {
        if (antiAlias > 16)
            antiAlias = 16;
        while (antiAlias > 1) {
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, present.BackBufferFormat,
                                                          present.Windowed, D3DMULTISAMPLE_TYPE(antiAlias)))) {
                present.MultiSampleType = D3DMULTISAMPLE_TYPE(antiAlias);
                present.SwapEffect = D3DSWAPEFFECT_DISCARD;
                break;
            }
            --antiAlias;
        }
        if (antiAlias == 1)
            logWarning("Anti aliasing disabled because hardware/driver lacks necessary caps.");
    }

    if (!makeDevice(window, params.highPrecisionFpu, "Was not able to create Direct3D8 device.", "Was not able to create Direct3D8 device."))
        return false;

    lastVertexType = EVT_2D;
    if (FAILED(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)))
        logError("Could not set vertex Shader.");
    if (antiAlias > 1)
        device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

    setFog(fogColor, linearFog, fogStart, fogEnd, fogDensity, pixelFog, rangeFog);
    exposedVideoData.direct3D.direct3D = d3d;
    exposedVideoData.direct3D.device = device;
    exposedVideoData.direct3D.window = window;
    resetRenderStates = true;
    addD3DMaterialRenderers<D3D8Api>(this);
    textureStageCount = caps.MaxSimultaneousTextures < 4 ? caps.MaxSimultaneousTextures : 4;
    clipPlaneCount = caps.MaxUserClipPlanes;
    setRenderMode3D();

    const DWORD anisotropy = caps.MaxAnisotropy < 16 ? caps.MaxAnisotropy : 16;
    for (u32 stage = 0; stage < 4; ++stage)
        device->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, anisotropy);
    // The renderer is named once it has started, never for a failed start.
    printVersion();
    return true;
}

CD3D8Driver* createD3D8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem)
{
    return createInitialisedDriver<CD3D8Driver>(params, fileSystem);
}

IVideoDriver* createDirectX8Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return createD3D8Driver(params, fs);
}

// ---------------------------------------------------------------------------
// frame and reset

bool CD3D8Driver::endScene()
{
    NullVideoDriver::endScene();
    if (!device)
        return false;
    if (FAILED(device->EndScene())) {
        logWarning("DIRECT3D8 end scene failed.");
        return false;
    }
    if (windowedVSync && (caps.Caps & D3DCAPS_READ_SCANLINE)) {
        D3DDISPLAYMODE mode;
        const u32 refresh = SUCCEEDED(device->GetDisplayMode(&mode)) && mode.RefreshRate ? mode.RefreshRate : 60;
        // Never longer than one refresh: a scan line that never reports the
        // blank must not hold the frame.
        waitForVerticalBlank(
            [this]() {
                D3DRASTER_STATUS status;
                if (FAILED(device->GetRasterStatus(&status)))
                    return -1;
                return status.InVBlank ? 1 : 0;
            },
            1000 / refresh + 1);
    }
    const HRESULT result = presentFrame();
    if (SUCCEEDED(result))
        return true;
    if (result == D3DERR_DEVICELOST) {
        deviceLost = true;
        logWarning("DIRECT3D8 device lost.");
    } else {
        logWarning("DIRECT3D8 present failed.");
    }
    return false;
}

void CD3D8Driver::logResetFailure(HRESULT) { logWarning("Resetting failed."); }

bool CD3D8Driver::restoreBackBufferTarget()
{
    bool restored = true;
    if (previousRenderTarget) {
        IDirect3DSurface8* depth = nullptr;
        device->GetDepthStencilSurface(&depth);
        if (FAILED(device->SetRenderTarget(previousRenderTarget, depth))) {
            logError("Error: Could not set back to previous render target.");
            restored = false;
        }
        if (depth)
            depth->Release();
        previousRenderTarget->Release();
        previousRenderTarget = nullptr;
    }
    renderTargetSize = core::dimension2d<u32>(0, 0);
    transformChanged = true;
    return restored;
}

// ---------------------------------------------------------------------------
// textures and render targets

ITexture* CD3D8Driver::createDeviceDependentTexture(IImage* image)
{
    return new CD3D8Texture(image, this, textureCreationFlags);
}

ITexture* CD3D8Driver::addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat)
{
    if (!device)
        return nullptr;
    return new CD3D8Texture(this, size);
}

bool CD3D8Driver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color)
{
    if (!device)
        return false;
    bool result = true;
    if (texture) {
        // Direct3D 8 measures against the screen, not the creation size.
        TextureBase* target = renderTargetOf(texture, core::dimension2d<s32>(s32(screenSize.Width),
                                                                             s32(screenSize.Height)));
        if (!target)
            return false;
        if (!previousRenderTarget && FAILED(device->GetRenderTarget(&previousRenderTarget))) {
            previousRenderTarget = nullptr;
            logError("Could not get previous render target.");
            return false;
        }
        IDirect3DSurface8* depth = nullptr;
        device->GetDepthStencilSurface(&depth);
        IDirect3DSurface8* surface = target->getRenderTargetSurface();
        if (!surface || FAILED(device->SetRenderTarget(surface, depth))) {
            logError("Error: Could not set render target.");
            result = false;
        }
        if (depth)
            depth->Release();
        renderTargetSize = texture->getSize();
        transformChanged = true;
    } else if (previousRenderTarget) {
        result = restoreBackBufferTarget();
    }
    clearTarget(clearBackBuffer, clearZBuffer, color);
    return result;
}

// ---------------------------------------------------------------------------
// vertex types and version-specific states

namespace {

const DWORD FixedVertexFormats[4] = {
    D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2,
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2),
};

} // namespace

void CD3D8Driver::setVertexType(u32 vertexType)
{
    if (vertexType > EVT_TANGENTS || !device)
        return;
    lastVertexType = s32(vertexType);
    const DWORD handle = shaderVertexFormats ? shaderVertexFormats[vertexType] : FixedVertexFormats[vertexType];
    if (FAILED(device->SetVertexShader(handle)))
        logError("Could not set vertex Shader.");
}

void CD3D8Driver::setShaderVertexFormats(const DWORD* handles)
{
    shaderVertexFormats = handles;
    if (lastVertexType >= 0)
        setVertexType(u32(lastVertexType));
}

const void* CD3D8Driver::vertexData(const void* vertices, u32 vertexCount, u32 vertexType)
{
    if (vertexType == EVT_2D || vertexType > EVT_TANGENTS || shaderVertexFormats)
        return vertices;
    // The engine keeps position, colour, texture coordinates, normal, rest;
    // the fixed formats read position, normal, colour, texture coordinates, rest.
    const u32 stride = getVertexPitchFromType(vertexType);
    reordered.resize(size_t(vertexCount) * stride);
    const u8* source = static_cast<const u8*>(vertices);
    u8* target = reordered.data();
    for (u32 i = 0; i < vertexCount; ++i, source += stride, target += stride) {
        std::memcpy(target, source, 12);
        std::memcpy(target + 12, source + 24, 12);
        std::memcpy(target + 24, source + 12, 12);
        if (stride > 36)
            std::memcpy(target + 36, source + 36, stride - 36);
    }
    return reordered.data();
}

void CD3D8Driver::setPositionOnlyFormat() { device->SetVertexShader(D3DFVF_XYZ); }

void CD3D8Driver::set2DImageHeadStates()
{
    for (u32 stage = 0; stage < 4; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

void CD3D8Driver::set2DImageFilters()
{
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
}

// ---------------------------------------------------------------------------
// four-colour image, scissor, screenshot

void CD3D8Driver::draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                              const core::rect<s32>& sourceRect, const core::rect<s32>*, const video::SColor* colors,
                              bool)
{
    if (!device || !texture)
        return;
    // The 2D mode's projection takes pixels: the corners stay in pixels.
    S3DVertex vertices[4];
    imageCorners(vertices, f32(destRect.UpperLeftCorner.X), f32(destRect.UpperLeftCorner.Y),
                 f32(destRect.LowerRightCorner.X), f32(destRect.LowerRightCorner.Y), texture, sourceRect, colors);
    setRenderMode2D();
    if (!setActiveTexture(0, texture))
        return;
    setVertexType(EVT_STANDARD);
    drawQuad(vertices, EVT_STANDARD);
}

void CD3D8Driver::setScissorRect(const core::rect<s32>& area) { scissorRect = area; }

void CD3D8Driver::enableScissor(bool enable)
{
    if (!enable) {
        for (u32 i = 0; i < 4; ++i)
            enableClipPlane(i, false);
        return;
    }
    const f32 left = f32(scissorRect.UpperLeftCorner.X);
    const f32 top = f32(scissorRect.UpperLeftCorner.Y);
    const f32 right = f32(scissorRect.LowerRightCorner.X);
    const f32 bottom = f32(scissorRect.LowerRightCorner.Y);
    setClipPlane(0, core::plane3df(core::vector3df(0.f, 1.f, 0.f), -top), true);
    setClipPlane(1, core::plane3df(core::vector3df(-1.f, 0.f, 0.f), right), true);
    setClipPlane(2, core::plane3df(core::vector3df(0.f, -1.f, 0.f), bottom), true);
    setClipPlane(3, core::plane3df(core::vector3df(1.f, 0.f, 0.f), -left), true);
}

IImage* CD3D8Driver::createScreenShot()
{
    if (!device)
        return nullptr;
    IDirect3DSurface8* backBuffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return nullptr;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    IDirect3DSurface8* copy = nullptr;
    HRESULT result = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy);
    if (SUCCEEDED(result))
        result = device->CopyRects(backBuffer, nullptr, 0, copy, nullptr);
    backBuffer->Release();
    IImage* shot = SUCCEEDED(result) ? screenShotOf(copy, desc) : nullptr;
    if (copy)
        copy->Release();
    return shot;
}

// ---------------------------------------------------------------------------
// shader materials and constants

s32 CD3D8Driver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    return addShaderRenderer<CD3D8ShaderMaterialRenderer>(this, vertexProgram, pixelProgram, callback,
                                                          rendererOf(u32(baseMaterial)), userData);
}

void CD3D8Driver::setVertexShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    if (device && data)
        device->SetVertexShaderConstant(DWORD(startRegister), data, DWORD(count));
}

void CD3D8Driver::setPixelShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    if (device && data)
        device->SetPixelShaderConstant(DWORD(startRegister), data, DWORD(count));
}

bool CD3D8Driver::setVertexShaderConstant(const char*, const f32*, s32)
{
    logInfo("Cannot set constant, no HLSL supported in D3D8");
    return false;
}

bool CD3D8Driver::setPixelShaderConstant(const char*, const f32*, s32)
{
    logInfo("Cannot set constant, no HLSL supported in D3D8");
    return false;
}

} // namespace engine
