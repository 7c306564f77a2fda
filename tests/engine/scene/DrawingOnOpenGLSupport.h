#pragma once
// Drawing nodes on the OpenGL driver in tests: a fixture whose context is
// width x height, that uploads pictures as atlas frames kept until the test
// ends, and a pass of sorted render items drawn into a render target and
// read back as a picture.

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/ColorFormat.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"
#include "tests/engine/video/opengl/OpenGLDriverFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

class NodeDrawingOnOpenGLFixture : public OpenGLDriverFixture {
protected:
    NodeDrawingOnOpenGLFixture(engine::u32 width, engine::u32 height)
    {
        contextWidth = int(width);
        contextHeight = int(height);
    }

    // Pictures load through the image factory; textures get no mip maps.
    void SetUp() override
    {
        engine::installImageFactory();
        OpenGLDriverFixture::SetUp();
        if (driver)
            driver->setTextureCreationFlag(engine::ETCF_CREATE_MIP_MAPS, false);
    }

    void TearDown() override
    {
        if (driver) {
            driver->setMaterial(engine::SMaterial());
            driver->setActiveTexture(0, nullptr);
        }
        frames.clear();
        textures.clear();
        OpenGLDriverFixture::TearDown();
    }

    // A texture item of the picture on the driver; kept until the test ends.
    engine::CImageTexture* upload(engine::CImage* picture)
    {
        using namespace engine;
        RefPtr<ITexture> texture(driver->addTexture(picture));
        textures.push_back(RefPtr<CImageTexture>(new CImageTexture(ContentId(), texture.get(), L"picture", true)));
        return textures.back().get();
    }

    // An atlas frame of a whole width x height picture whose pixels come
    // from colour(x, y), on the driver; kept until the test ends.
    engine::CAtlasTexture* frameOf(engine::u32 width, engine::u32 height,
                                   const std::function<engine::u32(engine::u32, engine::u32)>& colour)
    {
        engine::RefPtr<engine::CImage> picture = makePicture(width, height, colour);
        frames.push_back(makeFrame(upload(picture.get()), engine::core::rectf(0.f, 0.f, 1.f, 1.f)));
        return frames.back().get();
    }

    // The same of one colour.
    engine::CAtlasTexture* solidFrameOf(engine::u32 width, engine::u32 height, engine::u32 colour)
    {
        return frameOf(width, height, [colour](engine::u32, engine::u32) { return colour; });
    }

    std::vector<engine::RefPtr<engine::CImageTexture>> textures;
    std::vector<engine::RefPtr<engine::CAtlasTexture>> frames;
};

// Draws the items in their order into a new width x height render target
// cleared to background, between the quad batch's begin and end, and reads
// the target back with every pixel opaque, as a picture of the format.
// Null (a failure recorded) when the driver makes no render target.
inline engine::RefPtr<engine::CImage> drawIntoRenderTarget(engine::IVideoDriver* driver, engine::RenderList& items,
                                                           engine::u32 width, engine::u32 height,
                                                           engine::u32 background,
                                                           engine::EColorFormat format = engine::ECF_A8R8G8B8)
{
    using namespace engine;
    RefPtr<ITexture> target(driver->addRenderTargetTexture(core::dimension2d<u32>(width, height), ECF_A8R8G8B8));
    QuadBatch* batch = driver->getQuadBatch();
    if (!target || !batch) {
        ADD_FAILURE() << "a render target and a quad batch to draw the scene into";
        return RefPtr<CImage>();
    }
    driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr);
    if (!driver->setRenderTarget(target.get(), true, true, video::SColor(background))) {
        ADD_FAILURE() << "the render target is set";
        return RefPtr<CImage>();
    }
    batch->begin();
    for (u32 i = 0; i < items.size(); ++i)
        items[i].node->draw(driver, nullptr);
    batch->end();
    const bool restored = driver->setRenderTarget(nullptr, false, false, video::SColor(0));
    EXPECT_TRUE(restored) << "the screen is the target again";

    const u32* pixels = static_cast<const u32*>(target->lock(true));
    if (!pixels) {
        ADD_FAILURE() << "the render target locks";
        return RefPtr<CImage>();
    }
    RefPtr<CImage> drawn(new CImage(ContentId(), format, core::dimension2d<u32>(width, height)));
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            drawn->setPixel(x, y, video::SColor(pixels[y * width + x] | 0xFF000000u));
    target->unlock();
    if (!restored)
        return RefPtr<CImage>();
    return drawn;
}

// The picture as the bytes of a PNG file.
inline std::string pngOf(engine::CImage* image)
{
    using namespace engine;
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"picture.png", 4096));
    getImageLoaderRegistry()->writeImage(image, file.get(), nullptr);
    std::string bytes(size_t(file->getSize()), '\0');
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    return bytes;
}

// How many pixels of the committed reference folder/name.png (under the
// test data) are not the background colour: 0 when there is no such file.
inline engine::u32 referencePixelsUnlike(const std::string& folder, const std::string& name, engine::u32 background)
{
    using namespace engine;
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "/" + folder + "/" + name + ".png";
    RefPtr<CImage> reference;
    if (RefPtr<engine::ReadFile> file{openReadFile(core::stringw(path.c_str()))})
        reference.reset(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
    if (!reference)
        return 0;
    u32 unlike = 0;
    const core::dimension2d<u32> size = reference->getDimension();
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
            unlike += (reference->getPixel(x, y).color & 0xFFFFFFu) != (background & 0xFFFFFFu) ? 1 : 0;
    return unlike;
}

} // namespace enginetest
