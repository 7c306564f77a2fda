#pragma once
// Helpers of the texture, atlas and font tests: a video driver that makes
// in-memory textures (optionally enlarged to powers of two, as drivers
// without non-power-of-two textures do) and a content setup with the
// engine's own processors over a memory file system.

#include "engine/core/FileObjects.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/video/ITexture.h"

#include "tests/engine/resources/ContentTestSupport.h"
#include "tests/support/StubVideoDriver.h"

#include <string>

namespace enginetest {

// A texture over a grabbed image; its real size may be larger than the
// image (getOriginalSize). releaseImage drops the image.
class FakeTexture : public engine::ITexture {
public:
    FakeTexture(engine::IImage* source, const engine::core::dimension2d<engine::u32>& realSize)
        : image(source), original(source->getDimension()), real(realSize)
    {
        image->grab();
    }
    ~FakeTexture() override { releaseImage(); }
    void* lock(bool) override { return nullptr; }
    void unlock() override {}
    const engine::core::dimension2d<engine::u32>& getOriginalSize() const override { return original; }
    const engine::core::dimension2d<engine::u32>& getSize() const override { return real; }
    engine::EDriverType getDriverType() const override { return engine::EDT_OPENGL; }
    engine::EColorFormat getColorFormat() const override { return engine::ECF_A8R8G8B8; }
    engine::u32 getPitch() const override { return 0; }
    bool hasMipMaps() const override { return false; }
    void regenerateMipMapLevels() override {}
    bool isRenderTarget() const override { return false; }
    engine::IImage* getImage() const override { return image; }
    void releaseImage() override
    {
        if (image)
            image->drop();
        image = nullptr;
    }

private:
    engine::IImage* image;
    engine::core::dimension2d<engine::u32> original;
    engine::core::dimension2d<engine::u32> real;
};

class TextureMakingDriver : public StubVideoDriver {
public:
    explicit TextureMakingDriver(engine::EDriverType type = engine::EDT_OPENGL, bool powerOfTwo = false)
        : driverType(type), padToPowerOfTwo(powerOfTwo)
    {
    }
    engine::ITexture* createDeviceDependentTexture(engine::IImage* image) override
    {
        if (!image || driverType == engine::EDT_NULL)
            return nullptr;
        ++texturesMade;
        engine::core::dimension2d<engine::u32> size = image->getDimension();
        if (padToPowerOfTwo)
            size.set(nextPowerOfTwo(size.Width), nextPowerOfTwo(size.Height));
        return new FakeTexture(image, size);
    }
    engine::EDriverType getDriverType() const override { return driverType; }

    static engine::u32 nextPowerOfTwo(engine::u32 v)
    {
        engine::u32 p = 1;
        while (p < v)
            p <<= 1;
        return p;
    }

    engine::EDriverType driverType;
    bool padToPowerOfTwo;
    int texturesMade = 0;
};

// PNG bytes of a width x height picture filled with one colour.
inline std::string pngBytes(engine::u32 width, engine::u32 height, engine::u32 colour = 0xFF336699)
{
    using namespace engine;
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height)));
    image->fill(video::SColor(colour));
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"picture.png", 4096));
    getImageLoaderRegistry()->writeImage(image.get(), file.get(), nullptr);
    std::string bytes(size_t(file->getSize()), '\0');
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    return bytes;
}

// The engine's processors and a content manager over a memory file system
// and a driver that makes textures.
struct ContentSetup {
    explicit ContentSetup(engine::EDriverType type = engine::EDT_OPENGL, bool powerOfTwo = false)
        : files(new MemoryFileSystem), driver(new TextureMakingDriver(type, powerOfTwo)),
          processors(new engine::CContentProcessorsManager(driver.get(), files.get(), nullptr)),
          manager(new engine::CContentManager(driver.get(), files.get(), processors.get()))
    {
    }
    ~ContentSetup()
    {
        manager->clearCache();
    }

    engine::RefPtr<MemoryFileSystem> files;
    engine::RefPtr<TextureMakingDriver> driver;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> manager;
};

} // namespace enginetest
