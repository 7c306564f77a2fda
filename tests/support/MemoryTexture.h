#pragma once
// MemoryTexture: a texture whose pixels are an image in memory, for tests
// that need a real texture without a window: locking hands out the image's
// rows, sizes, format and pitch are the image's. The texture grabs the
// image; after releaseImage it has no pixels and cannot be locked.

#include "engine/video/IImage.h"
#include "engine/video/ITexture.h"

namespace enginetest {

class MemoryTexture : public engine::ITexture {
public:
    explicit MemoryTexture(engine::IImage* image) : image(image), size(image->getDimension())
    {
        image->grab();
    }
    ~MemoryTexture() override { releaseImage(); }

    void* lock(bool) override
    {
        if (!image)
            return nullptr;
        ++lockCount;
        return image->getData();
    }
    void unlock() override { ++unlockCount; }
    const engine::core::dimension2d<engine::u32>& getOriginalSize() const override { return size; }
    const engine::core::dimension2d<engine::u32>& getSize() const override { return size; }
    engine::EDriverType getDriverType() const override { return engine::EDT_NULL; }
    engine::EColorFormat getColorFormat() const override
    {
        return engine::EColorFormat(image ? image->getColorFormat() : format);
    }
    engine::u32 getPitch() const override { return image ? image->getPitch() : 0; }
    bool hasMipMaps() const override { return false; }
    void regenerateMipMapLevels() override {}
    bool isRenderTarget() const override { return false; }
    engine::IImage* getImage() const override { return image; }
    void releaseImage() override
    {
        if (!image)
            return;
        format = image->getColorFormat();
        image->drop();
        image = nullptr;
    }

    int lockCount = 0;
    int unlockCount = 0;

private:
    engine::IImage* image;
    engine::core::dimension2d<engine::u32> size;
    engine::s32 format = engine::ECF_A8R8G8B8;
};

} // namespace enginetest
