/*
 * Keeps a counted reference to a device texture and, when asked to, reduces the texture's image to
 * a hit mask before the image is released.
 */
#include "engine/resources/ImageTexture.h"

#include "engine/video/IImage.h"
#include "engine/video/ITexture.h"

namespace engine {

CImageTexture::CImageTexture(const ContentId& id, ITexture* deviceTexture, const core::stringw& name, bool keeps)
    : IContent(id, ECFL_SHARED), texture(deviceTexture), fileName(name), keepsImage(keeps)
{
    if (texture)
        texture->grab();
    if (keepsImage)
        takeHitMask();
}

CImageTexture::~CImageTexture()
{
    if (texture)
        texture->drop();
}

void CImageTexture::setTexture(ITexture* newTexture)
{
    if (newTexture == texture)
        return;
    // The new texture is grabbed first, in case the old one holds the last other reference to it.
    if (newTexture)
        newTexture->grab();
    if (texture)
        texture->drop();
    texture = newTexture;
    if (keepsImage)
        takeHitMask();
    else if (texture)
        texture->releaseImage();
}

void CImageTexture::takeHitMask()
{
    IImage* image = texture ? texture->getImage() : nullptr;
    if (!image)
        return;
    // The image is not grabbed here, so the mask is built before the release.
    hitMask = std::make_unique<HitMask>(*image);
    texture->releaseImage();
}

} // namespace engine
