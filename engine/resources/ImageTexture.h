#pragma once
// CImageTexture: the content item ("itex", shared) that holds the device
// texture a video driver made for an image file. Materials name these items
// in their texture layers; the drivers bind the item's device texture (none
// when the item has none, as while no driver can make one). The item grabs
// its device texture. When keepsImage is false, a texture set later is told
// to release the image it was made from. When it is true, the item takes
// the hit mask of the image the texture kept (what the sprites' pixel-exact
// hit tests read) and then has the texture release the image, so that no
// decoded picture stays in memory beside its upload.

#include "engine/resources/HitMask.h"
#include "engine/resources/IContent.h"

#include "engine/video/IMaterialTexture.h"

#include <memory>

namespace engine {

class CImageTexture : public IContent, public IMaterialTexture {
public:
    CImageTexture(const ContentId& id, ITexture* texture, const core::stringw& fileName, bool keepsImage);
    ~CImageTexture() override;

    u32 getContentType() const override { return ECT_IMAGE_TEXTURE; }

    ITexture* getTexture() const override { return texture; }
    void setTexture(ITexture* newTexture);
    const core::stringw& getFileName() const { return fileName; }
    bool getKeepsImage() const { return keepsImage; }
    // The mask of the picture's hittable pixels; null when the texture kept
    // no image to take it from.
    const HitMask* getHitMask() const { return hitMask.get(); }

private:
    void takeHitMask();

    ITexture* texture;
    std::unique_ptr<HitMask> hitMask;
    core::stringw fileName;
    bool keepsImage;
};

} // namespace engine
