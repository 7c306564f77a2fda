// CD3D9Driver, in sections:
//   formats and sampler states
//   construction and initialisation
//   frame and reset
//   textures and render targets
//   vertex types and version-specific states
//   four-colour image, scissor, screenshot
//   shader materials and constants

#include "engine/video/d3d/win32/CD3D9Driver.h"

#include "engine/video/d3d/win32/CD3D9ShaderMaterialRenderer.h"
#include "engine/video/d3d/win32/CD3D9Texture.h"
#include "engine/video/d3d/win32/D3DDriverCreation.h"
#include "engine/video/d3d/win32/D3DMaterialRenderers.h"

namespace engine {

// ---------------------------------------------------------------------------
// formats and sampler states

EColorFormat D3D9Api::engineFormat(D3DFORMAT format)
{
    // Several device formats fold into one engine format: the three 32-bit layouts all answer
    // ECF_A8R8G8B8, even the one with red and blue exchanged. Formats not listed, X1R5G5B5 among
    // them, answer ECF_A1R5G5B5, so the result alone does not prove that the format was
    // recognised.
    switch (format) {
    case D3DFMT_R8G8B8:
        return ECF_R8G8B8;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
        return ECF_A8R8G8B8;
    case D3DFMT_R5G6B5:
        return ECF_R5G6B5;
    case D3DFMT_A4R4G4B4:
        return ECF_A4R4G4B4;
    case D3DFMT_R16F:
        return ECF_R16F;
    case D3DFMT_G16R16F:
        return ECF_G16R16F;
    case D3DFMT_A16B16G16R16F:
        return ECF_A16B16G16R16F;
    case D3DFMT_R32F:
        return ECF_R32F;
    case D3DFMT_G32R32F:
        return ECF_G32R32F;
    case D3DFMT_A32B32G32R32F:
        return ECF_A32B32G32R32F;
    default:
        return ECF_A1R5G5B5;
    }
}

D3DFORMAT D3D9Api::renderTargetFormat(EColorFormat format)
{
    switch (s32(format)) {
    case ECF_A1R5G5B5:
        return D3DFMT_A1R5G5B5;
    case ECF_R5G6B5:
        return D3DFMT_R5G6B5;
    case ECF_R8G8B8:
        return D3DFMT_R8G8B8;
    case ECF_A8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case ECF_R16F:
        return D3DFMT_R16F;
    case ECF_G16R16F:
        return D3DFMT_G16R16F;
    case ECF_A16B16G16R16F:
        return D3DFMT_A16B16G16R16F;
    case ECF_R32F:
        return D3DFMT_R32F;
    case ECF_G32R32F:
        return D3DFMT_G32R32F;
    case ECF_A32B32G32R32F:
        return D3DFMT_A32B32G32R32F;
    // Unlike engineFormat, an unlisted format is reported as unknown here rather than replaced by
    // a default.
    default:
        return D3DFMT_UNKNOWN;
    }
}

u32 D3D9Api::bytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return 2;
    // 0 means that the size is not known here; the floating point formats end up here too,
    // although engineFormat knows them.
    default:
        return 0;
    }
}

HRESULT D3D9Api::createTexture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, Texture** texture)
{
    return device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

void D3D9Api::setSamplerState(Device* device, u32 stage, ESamplerSetting setting, DWORD value)
{
    // Indexed directly by ESamplerSetting, so the entries must stay in the order of that
    // enumeration. Direct3D 9 keeps these settings as sampler states, apart from the texture stage
    // states.
    static const D3DSAMPLERSTATETYPE states[] = {D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,      D3DSAMP_MAGFILTER,
                                                 D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER,     D3DSAMP_MIPMAPLODBIAS,
                                                 D3DSAMP_MAXANISOTROPY};
    device->SetSamplerState(stage, states[setting], value);
}

// ---------------------------------------------------------------------------
// construction and initialisation

CD3D9Driver::CD3D9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
    : D3DDriverBase<D3D9Api>(params, fs)
{
}

CD3D9Driver::~CD3D9Driver()
{
    // This body runs before the base class destructor, so the declarations are released while the
    // base's members still exist. Entries that were never created are null and are skipped.
    for (IDirect3DVertexDeclaration9*& declaration : declarations) {
        if (declaration)
            declaration->Release();
        declaration = nullptr;
    }
}

bool CD3D9Driver::initDriver(const DeviceCreationParameters& params)
{
    fullscreen = params.fullscreen;
    creationSize = core::dimension2d<s32>(params.width, params.height);
    antiAlias = params.antiAlias;
    window = static_cast<HWND>(params.windowHandle);

    // Has to come first: the adapter queries, the multisample checks and the device creation below
    // all go through the d3d interface obtained here.
    if (!createDirect3D("d3d9.dll", "Direct3DCreate9"))
        return false;

    D3DADAPTER_IDENTIFIER9 identifier;
    // A failed identification is tolerated and start-up goes on without vendor details, whereas a
    // failed display mode query below ends it. The vendor number matters beyond the log, since it
    // selects the way alpha to coverage is switched.
    if (SUCCEEDED(d3d->GetAdapterIdentifier(0, 0, &identifier))) {
        logAdapter(identifier.Description, identifier.Driver, identifier.DriverVersion);
        vendorId = u16(identifier.VendorId);
        switch (vendorId) {
        case 0x1002:
            vendorName = "ATI Technologies Inc.";
            break;
        case 0x102B:
            vendorName = "Matrox Electronic Systems Ltd.";
            break;
        case 0x10DE:
            vendorName = "NVIDIA Corporation";
            break;
        case 0x121A:
            vendorName = "3dfx Interactive Inc";
            break;
        case 0x5333:
            vendorName = "S3 Graphics Co., Ltd.";
            break;
        case 0x8086:
            vendorName = "Intel Corporation";
            break;
        default:
            vendorName = "Unknown VendorId: ";
            vendorName += core::stringc(u32(vendorId));
            break;
        }
    }

    D3DDISPLAYMODE mode;
    if (FAILED(d3d->GetAdapterDisplayMode(0, &mode))) {
        logError("Could not get Adapter Display mode.");
        return false;
    }

    // Zeroing gives the fields not set below a defined value. In particular the multisample type
    // starts as none, which is what remains when no sample count is accepted.
    std::memset(&present, 0, sizeof present);
    present.BackBufferCount = 1;
    present.EnableAutoDepthStencil = TRUE;
    present.PresentationInterval = params.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (fullscreen) {
        present.BackBufferWidth = UINT(creationSize.Width);
        present.BackBufferHeight = UINT(creationSize.Height);
        present.BackBufferFormat = params.bits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        present.Windowed = FALSE;
        // Zero leaves the refresh rate to the adapter's default.
        present.FullScreen_RefreshRateInHz = 0;
    } else {
        // A window takes the desktop's current format. The back buffer size stays 0, which makes
        // Direct3D use the client area of the window.
        present.hDeviceWindow = window;
        present.BackBufferFormat = mode.Format;
        present.Windowed = TRUE;
    }

    if (antiAlias > 0) {
        if (antiAlias > 16)
            antiAlias = 16;
        // Tries sample counts downwards until the adapter accepts one. The back buffer format and
        // windowed flag must be filled in by now because the check depends on them. With 20
        // requested and 8 as the highest supported count, the value is cut to 16 and then falls to
        // 8. antiAlias keeps the accepted count, or 0, and setAntiAliasingStates reads it later.
        while (antiAlias > 0) {
            DWORD qualityLevels = 0;
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, present.BackBufferFormat,
                                                          present.Windowed, D3DMULTISAMPLE_TYPE(antiAlias),
                                                          &qualityLevels))) {
                present.MultiSampleType = D3DMULTISAMPLE_TYPE(antiAlias);
                // Valid qualities run from 0 to the number of levels less one, so 3 reported
                // levels select quality 2. The test keeps the unsigned subtraction from wrapping
                // when 0 levels are reported.
                present.MultiSampleQuality = qualityLevels > 0 ? qualityLevels - 1 : 0;
                // Direct3D 9 accepts multisampling only with the discard swap effect.
                present.SwapEffect = D3DSWAPEFFECT_DISCARD;
                break;
            }
            --antiAlias;
        }
        if (antiAlias == 0)
            logWarning("Anti aliasing disabled because hardware/driver lacks necessary caps.");
    }

    if (!makeDevice(window, params.highPrecisionFpu, "Was not able to create Direct3D9 device.", "Was not able to create DIRECT3D9 device."))
        return false;
    // The result can be ignored because setVertexType falls back to a fixed vertex format for a
    // type without a declaration. The call must precede setVertexType, which looks the
    // declarations up.
    createVertexDeclarations();
    setVertexType(EVT_2D);
    setFog(fogColor, linearFog, fogStart, fogEnd, fogDensity, pixelFog, rangeFog);

    exposedVideoData.direct3D.adapter = nullptr;
    exposedVideoData.direct3D.deviceType = reinterpret_cast<void*>(uintptr_t(D3DDEVTYPE_HAL));
    // The interfaces are handed out as plain pointers with no reference added here.
    exposedVideoData.direct3D.direct3D = d3d;
    exposedVideoData.direct3D.device = device;
    exposedVideoData.direct3D.window = window;
    resetRenderStates = true;

    createMaterialRenderers();
    // Uses at most 4 stages: a device with 8 simultaneous textures gives 4, one with 2 gives 2.
    textureStageCount = caps.MaxSimultaneousTextures < 4 ? caps.MaxSimultaneousTextures : 4;
    clipPlaneCount = caps.MaxUserClipPlanes;

    // Alpha to coverage has no render state of its own in Direct3D 9. For vendor 0x10DE support is
    // probed by asking for a surface format with the code ATOC; for 0x1002 it is assumed from the
    // vendor number alone, and for others it stays off. setAntiAliasingStates uses the matching
    // switch for each vendor.
    if (vendorId == 0x10DE)
        alphaToCoverage = d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
                                                 D3DFORMAT(MAKEFOURCC('A', 'T', 'O', 'C'))) == D3D_OK;
    else
        alphaToCoverage = vendorId == 0x1002;

    setRenderMode3D();
    readBackBufferFormat();
    // The renderer is named once it has started, never for a failed start.
    printVersion();
    return true;
}

void CD3D9Driver::readBackBufferFormat()
{
    // This value stands if the back buffer cannot be obtained, so colorFormat below is always
    // derived from a defined format.
    backBufferFormat = D3DFMT_A8R8G8B8;
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        D3DSURFACE_DESC desc;
        backBuffer->GetDesc(&desc);
        // The unused byte of X8R8G8B8 is treated as alpha, so that textures made in this format
        // get an alpha channel; 16-bit formats are kept as they are.
        backBufferFormat = desc.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : desc.Format;
        backBuffer->Release();
    }
    colorFormat = D3D9Api::engineFormat(backBufferFormat);
}

bool CD3D9Driver::createVertexDeclarations()
{
    // Position, colour and texture coordinates come first in every vertex
    // type; the normal and the rest follow.
    const D3DVERTEXELEMENT9 head[3] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    };
    // The offsets follow from the field sizes: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates put the normal at 24, and its own 12 bytes put the next field at 36. A change to
    // a vertex structure must be matched here.
    const D3DVERTEXELEMENT9 normal = {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0};
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    const D3DVERTEXELEMENT9 standard[] = {head[0], head[1], head[2], normal, end};
    const D3DVERTEXELEMENT9 twoCoords[] = {
        head[0], head[1], head[2], normal,
        {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1}, end};
    // Tangent and binormal are declared as texture coordinate sets 1 and 2, so a vertex shader
    // reads them under those semantics and not as TANGENT and BINORMAL. At 12 bytes each they
    // start at 36 and 48, which makes the vertex 60 bytes long.
    const D3DVERTEXELEMENT9 tangents[] = {
        head[0], head[1], head[2], normal,
        {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        {0, 48, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2}, end};
    // Type 0 has no declaration, as setVertexType selects a fixed vertex format for EVT_2D. The
    // loop therefore starts at 1.
    const D3DVERTEXELEMENT9* elements[4] = {nullptr, standard, twoCoords, tangents};
    bool made = true;
    for (u32 type = 1; type < 4; ++type) {
        // A failure clears its own entry and the loop goes on, so the remaining types still get
        // their declarations.
        if (FAILED(device->CreateVertexDeclaration(elements[type], &declarations[type]))) {
            declarations[type] = nullptr;
            made = false;
        }
    }
    return made;
}

void CD3D9Driver::createMaterialRenderers() { addD3DMaterialRenderers<D3D9Api>(this); }

CD3D9Driver* createD3D9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem)
{
    return createInitialisedDriver<CD3D9Driver>(params, fileSystem);
}

IVideoDriver* createDirectX9Driver(const DeviceCreationParameters& params, VirtualFileSystem* fs)
{
    return createD3D9Driver(params, fs);
}

// ---------------------------------------------------------------------------
// frame and reset

bool CD3D9Driver::endScene()
{
    // The base class bookkeeping and the clearing of the reset flag happen even without a device.
    NullVideoDriver::endScene();
    deviceResetFlag = false;
    if (!device)
        return false;
    if (FAILED(device->EndScene())) {
        logWarning("DIRECT3D9 end scene failed.");
        return false;
    }
    // The frame is presented only after EndScene has succeeded, because Direct3D does not allow
    // presenting inside an open scene.
    const HRESULT result = presentFrame();
    if (SUCCEEDED(result))
        return true;
    // Only a lost device is recorded in deviceLost; the other failures are just logged. Nothing is
    // reset here, and the caller learns of each failure through the false result.
    if (result == D3DERR_DEVICELOST) {
        deviceLost = true;
        logWarning("Present failed: DIRECT3D9 device lost.");
    } else if (result == D3DERR_INVALIDCALL) {
        logWarning("Present failed: Invalid Call");
    } else if (result == D3DERR_DEVICEREMOVED) {
        logWarning("Present failed: Device removed.");
    } else {
        logWarning("DIRECT3D9 present failed.");
    }
    return false;
}

void CD3D9Driver::logResetFailure(HRESULT result)
{
    switch (result) {
    case D3DERR_DRIVERINTERNALERROR:
        logWarning("Resetting failed due to internal error.");
        break;
    case D3DERR_OUTOFVIDEOMEMORY:
        logWarning("Resetting failed due to out of memory.");
        break;
    case D3DERR_DEVICENOTRESET:
        logWarning("Resetting failed due to not reset.");
        break;
    case D3DERR_INVALIDCALL:
        logWarning("Resetting failed due to invalid call.");
        break;
    case D3DERR_DEVICEREMOVED:
        logWarning("Resetting failed due to device removed.");
        break;
    default: {
        char line[96];
        // The code is printed as a signed decimal, so failures appear negative: 0x80004005 reads
        // -2147467259.
        std::snprintf(line, sizeof line, "Resetting failed due to unknown reason: %ld", long(result));
        logWarning(line);
        break;
    }
    }
}

// Undoes the redirection made by setRenderTarget. It does nothing to the device when no surface
// was saved, but still clears the recorded size and marks the transforms as changed.
bool CD3D9Driver::restoreBackBufferTarget()
{
    bool restored = true;
    if (previousRenderTarget) {
        if (FAILED(device->SetRenderTarget(0, previousRenderTarget))) {
            logError("Error: Could not set back to previous render target.");
            restored = false;
        }
        // GetRenderTarget added a reference when the surface was saved, and this gives it back
        // even if setting the target failed. The null pointer lets the next switch to a texture
        // save the surface anew.
        previousRenderTarget->Release();
        previousRenderTarget = nullptr;
    }
    // No texture is the target any more, so its size must not be used for later drawing;
    // setRenderTarget stores the texture's size here.
    renderTargetSize = core::dimension2d<u32>(0, 0);
    transformChanged = true;
    return restored;
}

// ---------------------------------------------------------------------------
// textures and render targets

ITexture* CD3D9Driver::createDeviceDependentTexture(IImage* image)
{
    return new CD3D9Texture(image, this, textureCreationFlags);
}

ITexture* CD3D9Driver::addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format)
{
    if (!device)
        return nullptr;
    return new CD3D9Texture(this, size, format);
}

bool CD3D9Driver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color)
{
    if (!device)
        return false;
    bool result = true;
    if (texture) {
        TextureBase* target = renderTargetOf(texture, creationSize);
        if (!target)
            return false;
        // The surface is saved only on the first switch away from the back buffer. Going from
        // texture A directly to texture B keeps the saved back buffer, so a later call with null
        // returns there and not to A.
        if (!previousRenderTarget && FAILED(device->GetRenderTarget(0, &previousRenderTarget))) {
            previousRenderTarget = nullptr;
            logError("Could not get previous render target.");
            return false;
        }
        IDirect3DSurface9* surface = target->getRenderTargetSurface();
        // After a failure here the saved surface is kept, and the next call uses it again instead
        // of querying the device.
        if (!surface || FAILED(device->SetRenderTarget(0, surface))) {
            logError("Error: Could not set render target.");
            return false;
        }
        renderTargetSize = texture->getSize();
        transformChanged = true;
    } else if (previousRenderTarget) {
        result = restoreBackBufferTarget();
    }
    // Clearing comes after the switch so that it affects the new target. The early returns above
    // skip it, but a failed return to the back buffer does not.
    clearTarget(clearBackBuffer, clearZBuffer, color);
    return result;
}

// ---------------------------------------------------------------------------
// vertex types and version-specific states

void CD3D9Driver::setVertexType(u32 vertexType)
{
    // Selecting the type already in force costs no device call. The range check also protects the
    // index into declarations, which has entries only up to EVT_TANGENTS.
    if (s32(vertexType) == lastVertexType || vertexType > EVT_TANGENTS || !device)
        return;
    lastVertexType = s32(vertexType);
    HRESULT result;
    // The fixed format covers position, colour and one set of texture coordinates. Each vertex
    // type begins with these 24 bytes, so it can stand in for a missing declaration, though the
    // normal and later fields are then not read.
    if (vertexType == EVT_2D || !declarations[vertexType])
        result = device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    else
        result = device->SetVertexDeclaration(declarations[vertexType]);
    if (FAILED(result))
        logError("Could not set vertex Shader.");
}

void CD3D9Driver::setPositionOnlyFormat() { device->SetFVF(D3DFVF_XYZ); }

void CD3D9Driver::setAntiAliasingStates(const SMaterial& m, const SMaterial& last, bool resetAll)
{
    if (alphaToCoverage) {
        // These render states are borrowed as switches: the driver recognises the four-character
        // code and ignores the state's usual meaning. Vendor 0x10DE takes ATOC or 0 in the
        // tessellation state, vendor 0x1002 takes A2M1 or A2M0 in the point size.
        const DWORD code = vendorId == 0x10DE ? DWORD(MAKEFOURCC('A', 'T', 'O', 'C')) : 0;
        // The switch is turned on whenever the material asks for it, but turned off only if the
        // last material had it on, which spares a call for the common case of neither.
        if (m.antiAliasing & EAAM_ALPHA_TO_COVERAGE) {
            if (vendorId == 0x10DE)
                device->SetRenderState(D3DRS_ADAPTIVETESS_Y, code);
            else if (vendorId == 0x1002)
                device->SetRenderState(D3DRS_POINTSIZE, MAKEFOURCC('A', '2', 'M', '1'));
        } else if (last.antiAliasing & EAAM_ALPHA_TO_COVERAGE) {
            if (vendorId == 0x10DE)
                device->SetRenderState(D3DRS_ADAPTIVETESS_Y, 0);
            else if (vendorId == 0x1002)
                device->SetRenderState(D3DRS_POINTSIZE, MAKEFOURCC('A', '2', 'M', '0'));
        }
    }
    // Without a multisampled back buffer none of these states is touched, line smoothing included.
    if (antiAlias > 0) {
        // Either bit is enough to enable multisampling, since the device state knows only on and
        // off. Going from simple to quality therefore sets TRUE again and does not pass through
        // FALSE.
        const u8 multisample = EAAM_SIMPLE | EAAM_QUALITY;
        if (m.antiAliasing & multisample)
            device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
        else if (last.antiAliasing & multisample)
            device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
        if (m.antiAliasing & EAAM_LINE_SMOOTH)
            device->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
        else if (last.antiAliasing & EAAM_LINE_SMOOTH)
            device->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
    }
}

void CD3D9Driver::set2DImageHeadStates()
{
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

void CD3D9Driver::set2DImageFilters()
{
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

// ---------------------------------------------------------------------------
// four-colour image, scissor, screenshot

void CD3D9Driver::draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                              const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                              const video::SColor* colors, bool useAlphaChannelOfTexture)
{
    if (!device || !texture)
        return;
    // The corners in clip space: the image states have identity transforms.
    const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
    // A zero size is replaced by 1 to keep the divisions below defined.
    const f32 w = f32(target.Width ? target.Width : 1);
    const f32 h = f32(target.Height ? target.Height : 1);
    S3DVertex vertices[4];
    // Pixels map to the range -1 to 1, with y turned over because screen rows count downwards. On
    // an 800 by 600 target the pixel (400, 150) gives x = 400 * 2 / 800 - 1 = 0 and y = 1 - 150 *
    // 2 / 600 = 0.5. The returned flag goes on to the 2D render states.
    const bool alpha =
        imageCorners(vertices, f32(destRect.UpperLeftCorner.X) * 2.f / w - 1.f,
                     1.f - f32(destRect.UpperLeftCorner.Y) * 2.f / h, f32(destRect.LowerRightCorner.X) * 2.f / w - 1.f,
                     1.f - f32(destRect.LowerRightCorner.Y) * 2.f / h, texture, sourceRect, colors);
    setRenderStates2DMode(alpha, true, useAlphaChannelOfTexture);
    if (!setActiveTexture(0, texture))
        return;
    setVertexType(EVT_STANDARD);
    // The clip rectangle is applied by the scissor test in pixels, so the corners and texture
    // coordinates need no trimming.
    if (clipRect) {
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        RECT scissor = {clipRect->UpperLeftCorner.X, clipRect->UpperLeftCorner.Y, clipRect->LowerRightCorner.X,
                        clipRect->LowerRightCorner.Y};
        device->SetScissorRect(&scissor);
    }
    drawQuad(vertices, EVT_STANDARD);
    // The test is off afterwards whatever it was before, so a scissor switched on through
    // enableScissor has to be enabled again after a clipped image.
    if (clipRect)
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

void CD3D9Driver::setScissorRect(const core::rect<s32>& area)
{
    if (!device)
        return;
    // Stores the rectangle only; it has no effect until enableScissor turns the test on. The right
    // and bottom edges are exclusive.
    RECT rect = {area.UpperLeftCorner.X, area.UpperLeftCorner.Y, area.LowerRightCorner.X, area.LowerRightCorner.Y};
    device->SetScissorRect(&rect);
}

void CD3D9Driver::enableScissor(bool enable)
{
    if (device)
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, enable ? TRUE : FALSE);
}

IImage* CD3D9Driver::createScreenShot()
{
    if (!device)
        return nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return nullptr;
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // The back buffer is copied into system memory to be read. GetRenderTargetData requires a
    // destination of the same size and format, so both are taken from the back buffer's
    // description.
    HRESULT result =
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(result))
        result = device->GetRenderTargetData(backBuffer, copy);
    backBuffer->Release();
    // The image is built before the copy is released, as it reads from that surface. If either
    // step failed, the result is null, and copy may be null as well, hence the test before its
    // release.
    IImage* shot = SUCCEEDED(result) ? screenShotOf(copy, desc) : nullptr;
    if (copy)
        copy->Release();
    return shot;
}

// ---------------------------------------------------------------------------
// shader materials and constants

s32 CD3D9Driver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    // The base material is resolved to its renderer here, so the new renderer works with the
    // object and not with a material number.
    return addShaderRenderer<CD3D9ShaderMaterialRenderer>(this, vertexProgram, pixelProgram, callback,
                                                          rendererOf(u32(baseMaterial)), userData);
}

s32 CD3D9Driver::addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                            EVertexShaderType vertexTarget, const char* pixelProgram,
                                            const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                            IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                            s32 userData)
{
    return addShaderRenderer<CD3D9HLSLMaterialRenderer>(this, vertexProgram, vertexEntryPoint, vertexTarget,
                                                        pixelProgram, pixelEntryPoint, pixelTarget, callback,
                                                        rendererOf(u32(baseMaterial)), userData);
}

void CD3D9Driver::setVertexShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    // count is in registers of four floats, not in floats: a 4 by 4 matrix takes a count of 4 and
    // data must hold 16 values. Null data is ignored.
    if (device && data)
        device->SetVertexShaderConstantF(UINT(startRegister), data, UINT(count));
}

void CD3D9Driver::setPixelShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    if (device && data)
        device->SetPixelShaderConstantF(UINT(startRegister), data, UINT(count));
}

namespace {

bool setNamedVariable(IMaterialRenderer* renderer, bool vertexShader, const char* name, const f32* floats,
                      s32 count)
{
    // Finds the named variable's owner by the renderer's actual class. A null renderer fails both
    // casts, so it gives false just like a renderer that takes no named variables.
    if (auto* hlsl = dynamic_cast<CD3D9HLSLMaterialRenderer*>(renderer))
        return hlsl->setVariable(vertexShader, name, floats, count);
    if (auto* fixed = dynamic_cast<D3DMaterialRenderer<D3D9Api>*>(renderer))
        return fixed->setVariable(vertexShader, name, floats, count);
    return false;
}

} // namespace

bool CD3D9Driver::setVertexShaderConstant(const char* name, const f32* floats, s32 count)
{
    // The name is looked up in the renderer of the driver's current material, so a callback must
    // set its variables while that material is in force.
    return setNamedVariable(rendererOf(material.materialType), true, name, floats, count);
}

bool CD3D9Driver::setPixelShaderConstant(const char* name, const f32* floats, s32 count)
{
    return setNamedVariable(rendererOf(material.materialType), false, name, floats, count);
}

} // namespace engine
