/*
 * Supplies the Direct3D 8 steps of the shared texture base: creation of a render target, filtering
 * of one mip level and copying of a render target for reading. An image texture goes straight to
 * createFromImage, while a render target first settles its size through fitSize, since
 * createRenderTargetTexture reads textureSize.
 */
#include "engine/video/d3d/win32/CD3D8Texture.h"


namespace engine {

CD3D8Texture::CD3D8Texture(IImage* image, CD3D8Driver* driver, u32 creationFlags)
    : D3DTextureBase<D3D8Api>(driver, image, false)
{
    createFromImage(creationFlags);
}

CD3D8Texture::CD3D8Texture(CD3D8Driver* driver, const core::dimension2d<u32>& size)
    : D3DTextureBase<D3D8Api>(driver, nullptr, true)
{
    imageSize = size;
    textureSize = fitSize(size);
    createRenderTargetTexture();
}

bool CD3D8Texture::createRenderTargetTexture()
{
    if (!device)
        return false;
    IDirect3DSurface8* backBuffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        logWarning("Could not create RenderTarget texture: could not get BackBuffer.");
        return false;
    }
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    backBuffer->Release();
    // A back buffer without alpha still gives a target with an alpha channel: X8R8G8B8 becomes
    // A8R8G8B8, other formats pass unchanged.
    const D3DFORMAT backBufferFormat = desc.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : desc.Format;
    // A zero width or height counts as a failed call without asking the device.
    const HRESULT result = textureSize.Width && textureSize.Height
                               ? device->CreateTexture(textureSize.Width, textureSize.Height, 1,
                                                       D3DUSAGE_RENDERTARGET, backBufferFormat, D3DPOOL_DEFAULT,
                                                       &texture)
                               : D3DERR_INVALIDCALL;
    takeFormat(backBufferFormat);
    if (SUCCEEDED(result) && texture)
        return true;
    texture = nullptr;
    logInfo("Could not create render target texture");
    return false;
}

bool CD3D8Texture::filterLevel(D3DFORMAT levelFormat, const mipmaps::Level& upper, const mipmaps::Level& lower)
{
    if (levelFormat == D3DFMT_A8R8G8B8 || levelFormat == D3DFMT_X8R8G8B8) {
        mipmaps::boxFilter32(upper, lower);
        return true;
    }
    if (levelFormat == D3DFMT_A1R5G5B5) {
        mipmaps::boxFilter1555(upper, lower);
        return true;
    }
    logWarning("Unsupported mipmap format, cannot copy.");
    return false;
}

bool CD3D8Texture::readRenderTarget(IDirect3DSurface8* level0, const D3DSURFACE_DESC& desc)
{
    // The image surface is made on the first read and kept for later ones. It takes the source's
    // format because CopyRects does no conversion.
    if (!readBack && FAILED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &readBack))) {
        readBack = nullptr;
        return false;
    }
    return SUCCEEDED(device->CopyRects(level0, nullptr, 0, readBack, nullptr));
}

} // namespace engine
