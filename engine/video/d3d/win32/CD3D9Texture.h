#pragma once
// CD3D9Texture: the texture of the Direct3D 9 driver, made from an engine
// image (managed pool, with mip levels under creation flag 4) or as an empty
// render target (default pool). Mip levels are box filtered from the level
// above for A8R8G8B8, R5G6B5 and A1R5G5B5; a texture whose levels cannot all
// be made keeps level 0 alone and reports no mip maps.

#include "engine/video/d3d/win32/CD3D9Driver.h"

namespace engine {

class CD3D9Texture : public D3DTextureBase<D3D9Api> {
public:
    // The texture of an image, with the driver's texture creation flags.
    CD3D9Texture(IImage* image, CD3D9Driver* driver, u32 creationFlags);
    // An empty render target; format 12 takes the back buffer's format.
    CD3D9Texture(CD3D9Driver* driver, const core::dimension2d<u32>& size, EColorFormat format);

protected:
    bool createRenderTargetTexture() override;
    DWORD imageTextureUsage(D3DFORMAT d3dFormat, bool wantMipMaps) override;
    bool makeMipLevels() override;
    bool filterLevel(D3DFORMAT levelFormat, const mipmaps::Level& upper, const mipmaps::Level& lower) override;
    // Until the level above is at most 3 pixels both ways.
    bool continuesAfter(u32 upperWidth, u32 upperHeight) const override
    {
        return upperWidth > 3 || upperHeight > 3;
    }
    bool readRenderTarget(IDirect3DSurface9* level0, const D3DSURFACE_DESC& desc) override;
};

} // namespace engine
