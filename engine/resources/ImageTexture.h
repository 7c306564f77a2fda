#pragma once
// CImageTexture: the content item ("itex", shared) that holds the device
// texture a video driver made for an image file. Materials name these items
// in their texture layers; the drivers bind the item's device texture (none
// when the item has none, as while no driver can make one). The item grabs
// its device texture. When keepsImage is false, a texture set later is told
// to release the image it was made from.

#include "engine/resources/IContent.h"

#include "engine/video/IMaterialTexture.h"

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

private:
    ITexture* texture;
    core::stringw fileName;
    bool keepsImage;
};

} // namespace engine
