/*
 * Supplies the Direct3D 9 steps that the shared texture base leaves open: creating a render
 * target, choosing device-made mip levels, filtering a level in software and reading a target
 * back. The constructors start the work; the base calls the other methods while it builds, locks
 * or restores the texture.
 */
#include "engine/video/d3d/win32/CD3D9Texture.h"


namespace engine {

CD3D9Texture::CD3D9Texture(IImage* image, CD3D9Driver* driver, u32 creationFlags)
    : D3DTextureBase<D3D9Api>(driver, image, false)
{
    // This runs here and not in the base constructor because it calls virtual methods of this
    // class, which are not in place while the base is being constructed.
    createFromImage(creationFlags);
}

CD3D9Texture::CD3D9Texture(CD3D9Driver* driver, const core::dimension2d<u32>& size, EColorFormat wanted)
    : D3DTextureBase<D3D9Api>(driver, nullptr, true)
{
    textureSize = size;
    imageSize = size;
    // imageSize keeps the size asked for. 800x600 becomes a 1024x1024 textureSize on a device that
    // wants square powers of two and allows that width.
    textureSize = fitSize(textureSize);
    if (wanted == EColorFormat(12)) {
        format = driver->getBackBufferFormat();
        colorFormat = driver->getColorFormat();
    } else {
        format = D3D9Api::renderTargetFormat(wanted);
        colorFormat = wanted;
    }
    const u32 bytes = D3D9Api::bytesPerPixel(format);
    pitch = textureSize.Width * bytes;
    createRenderTargetTexture();
}

bool CD3D9Texture::createRenderTargetTexture()
{
    if (!device)
        return false;
    const HRESULT result = textureSize.Width && textureSize.Height
                               ? device->CreateTexture(textureSize.Width, textureSize.Height, 1,
                                                       D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture,
                                                       nullptr)
                               : D3DERR_INVALIDCALL;
    if (SUCCEEDED(result) && texture)
        return true;
    texture = nullptr;
    if (result == D3DERR_INVALIDCALL)
        logInfo("Could not create render target texture: Invalid Call");
    else if (result == D3DERR_OUTOFVIDEOMEMORY)
        logInfo("Could not create render target texture: Out of Video Memory");
    else if (result == E_OUTOFMEMORY)
        logInfo("Could not create render target texture: Out of Memory");
    else
        logInfo("Could not create render target texture");
    return false;
}

DWORD CD3D9Texture::imageTextureUsage(D3DFORMAT d3dFormat, bool wantMipMaps)
{
    hardwareMipMaps = false;
    if (!wantMipMaps || !driver->queryFeature(EVDF_MIP_MAP_AUTO_UPDATE))
        return 0;
    IDirect3D9* direct3D = static_cast<IDirect3D9*>(driver->getExposedVideoData().handles[2]);
    D3DDISPLAYMODE mode;
    if (!direct3D || FAILED(direct3D->GetAdapterDisplayMode(0, &mode)))
        return 0;
    // The comparison is with D3D_OK and not through SUCCEEDED, because Direct3D 9 answers
    // D3DOK_NOAUTOGEN, also a success code, when the format works but its levels are not
    // generated.
    if (direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                    d3dFormat) != D3D_OK)
        return 0;
    hardwareMipMaps = true;
    return D3DUSAGE_AUTOGENMIPMAP;
}

bool CD3D9Texture::makeMipLevels()
{
    if (hardwareMipMaps) {
        texture->GenerateMipSubLevels();
        return true;
    }
    return D3DTextureBase<D3D9Api>::makeMipLevels();
}

bool CD3D9Texture::filterLevel(D3DFORMAT levelFormat, const mipmaps::Level& upper, const mipmaps::Level& lower)
{
    if (levelFormat == D3DFMT_A8R8G8B8 || levelFormat == D3DFMT_X8R8G8B8) {
        mipmaps::boxFilter32(upper, lower);
        return true;
    }
    if (levelFormat == D3DFMT_R5G6B5 || levelFormat == D3DFMT_A1R5G5B5) {
        // Both formats have 16-bit pixels but split their bits differently, so the averaging has
        // to know which channels it is taking apart.
        if (colorFormat == ECF_A1R5G5B5)
            mipmaps::boxFilter1555Widened(upper, lower);
        else
            mipmaps::boxFilter565(upper, lower);
        return true;
    }
    logWarning("Unsupported mipmap format, cannot copy.");
    return false;
}

bool CD3D9Texture::readRenderTarget(IDirect3DSurface9* level0, const D3DSURFACE_DESC& desc)
{
    // GetRenderTargetData wants a system-memory surface of the target's own size and format. It is
    // kept for later locks until a reset or detach releases it.
    if (!readBack && FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                D3DPOOL_SYSTEMMEM, &readBack, nullptr))) {
        readBack = nullptr;
        return false;
    }
    return SUCCEEDED(device->GetRenderTargetData(level0, readBack));
}

} // namespace engine
