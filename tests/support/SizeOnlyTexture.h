#pragma once
// SizeOnlyTexture: a texture that has a size and nothing else (no pixels, no
// image), for tests, benchmarks and fuzz targets whose code under test only
// measures its textures.

#include "engine/video/ITexture.h"

namespace enginetest {

class SizeOnlyTexture : public engine::ITexture {
public:
    explicit SizeOnlyTexture(engine::core::dimension2d<engine::u32> size) : size(size) {}
    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const engine::core::dimension2d<engine::u32>& getOriginalSize() const override { return size; }
    const engine::core::dimension2d<engine::u32>& getSize() const override { return size; }
    engine::EDriverType getDriverType() const override { return engine::EDT_NULL; }
    engine::EColorFormat getColorFormat() const override { return engine::ECF_A8R8G8B8; }
    engine::u32 getPitch() const override { return size.Width * 4; }
    bool hasMipMaps() const override { return false; }
    void regenerateMipMapLevels() override {}
    bool isRenderTarget() const override { return false; }
    engine::IImage* getImage() const override { return nullptr; }
    void releaseImage() override {}

private:
    engine::core::dimension2d<engine::u32> size;
};

} // namespace enginetest
