#pragma once
// CD3D8Texture: the texture of the Direct3D 8 driver, made from an engine
// image (managed pool, with mip levels under creation flag 4) or as an
// empty render target in the back buffer's format (default pool). Mip
// levels are box filtered from the level above for A8R8G8B8 and A1R5G5B5;
// a texture whose levels cannot all be made keeps level 0 alone and reports
// no mip maps.

#include "engine/video/d3d/win32/CD3D8Driver.h"

namespace engine {

class CD3D8Texture : public D3DTextureBase<D3D8Api> {
public:
    // The texture of an image, with the driver's texture creation flags.
    CD3D8Texture(IImage* image, CD3D8Driver* driver, u32 creationFlags);
    // An empty render target.
    CD3D8Texture(CD3D8Driver* driver, const core::dimension2d<u32>& size);

protected:
    bool createRenderTargetTexture() override;
    bool filterLevel(D3DFORMAT levelFormat, const mipmaps::Level& upper, const mipmaps::Level& lower) override;
    // While the level above is at least 3 pixels both ways.
    bool continuesAfter(u32 upperWidth, u32 upperHeight) const override
    {
        return upperWidth >= 3 && upperHeight >= 3;
    }
    bool readRenderTarget(IDirect3DSurface8* level0, const D3DSURFACE_DESC& desc) override;
};

} // namespace engine
