// Content on a real driver: a PNG file loaded as an atlas texture through
// the content manager and its processors, drawn by the OpenGL driver, and
// the frame saved as the developer screenshot is, through the content
// manager as a PNG file.

#include "engine/core/FileObjects.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"
#include "engine/video/SMaterial.h"

#include "OpenGLDriverFixture.h"
#include "tests/engine/resources/ContentTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Red is strong on the left and blue on the right, so swapped colour channels or swapped halves
// would fail the pixel checks.
const video::SColor Left(0xFFC02010);
const video::SColor Right(0xFF1040C0);

// An 8 x 4 PNG: the left half one colour, the right half another.
std::string twoColourPng()
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(8, 4)));
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 8; ++x)
            image->setPixel(x, y, x < 4 ? Left : Right);
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"two.png", 1024));
    getImageLoaderRegistry()->writeImage(image.get(), file.get(), nullptr);
    // The string gets its full size first, because read fills existing memory and does not grow
    // it.
    std::string bytes(size_t(file->getSize()), '\0');
    // Writing leaves the position behind the last byte, so the file is rewound before it is read.
    file->seek(0);
    file->read(&bytes[0], u32(bytes.size()));
    return bytes;
}

class ContentOnOpenGLTest : public enginetest::OpenGLDriverFixture {};

} // namespace

TEST_F(ContentOnOpenGLTest, AnAtlasTextureFromAPngDrawsItsPixelsAndTheScreenshotKeepsThem)
{
    RefPtr<enginetest::MemoryFileSystem> files(new enginetest::MemoryFileSystem);
    files->addFile("images/two.png", twoColourPng());
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(driver, files.get(), nullptr));
    RefPtr<CContentManager> manager(new CContentManager(driver, files.get(), processors.get()));

    RefPtr<CAtlasTexture> atlas(manager->getAtlasTexture(L"images/two.png", false));
    ASSERT_TRUE(atlas) << "the PNG becomes an atlas texture on the OpenGL driver";
    CImageTexture* texture = atlas->getImageTexture();
    ASSERT_TRUE(texture && texture->getTexture());
    EXPECT_EQ(texture->getTexture()->getOriginalSize(), core::dimension2d<u32>(8, 4));

    // Without lighting and with white vertices, nothing tints the texture, so the pixels read back
    // can be compared with the PNG's own colours.
    SMaterial material;
    material.materialType = EMT_SOLID;
    material.lighting = false;
    material.zBuffer = ECFN_NEVER;
    material.layers[0].texture = texture;
    // The quad uses the image's own rectangle, because an atlas texture may cover just a part of
    // the whole texture.
    const core::rectf& uv = atlas->getTextureRect();
    beginFrame(video::SColor(0xFF000000));
    driver->setMaterial(material);
    driver->setRenderMode2D();
    // The quad fills the full width and the upper half of the frame, which keeps the image's 2 to
    // 1 shape.
    const f32 w = f32(side), h = f32(side / 2);
    const video::SColor white(0xFFFFFFFF);
    const S2DVertex vertices[4] = {
        S2DVertex(0.f, 0.f, 0.f, white, uv.UpperLeftCorner.X, uv.UpperLeftCorner.Y),
        S2DVertex(w, 0.f, 0.f, white, uv.LowerRightCorner.X, uv.UpperLeftCorner.Y),
        S2DVertex(w, h, 0.f, white, uv.LowerRightCorner.X, uv.LowerRightCorner.Y),
        S2DVertex(0.f, h, 0.f, white, uv.UpperLeftCorner.X, uv.LowerRightCorner.Y),
    };
    // Two triangles share the diagonal from corner 0 to corner 2: 2 * 3 = 6 indices over 4
    // vertices.
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    driver->drawVertexPrimitiveList(vertices, 4, indices, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    // A quarter of the width falls at column 2 of the 8, three quarters at column 6. Both lie well
    // away from the colour change at column 4, where filtering could mix the halves.
    EXPECT_TRUE(enginetest::coloursNear(readPixel(side / 4, side / 4), Left)) << "the left half";
    EXPECT_TRUE(enginetest::coloursNear(readPixel(side * 3 / 4, side / 4), Right)) << "the right half";

    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);
    ASSERT_TRUE(manager->saveContent(ECT_IMAGE, CImage::fromImage(shot.get()), L"shot.png", nullptr))
        << "the screenshot is saved through the content manager";
    RefPtr<IContent> saved(manager->getContent(ECT_IMAGE, L"shot.png", false));
    // The cast gives null for missing content as well as for content of another type, so one
    // assertion covers both.
    CImage* back = dynamic_cast<CImage*>(saved.get());
    ASSERT_TRUE(back) << "and reads back";
    EXPECT_TRUE(enginetest::coloursNear(back->getPixel(u32(side / 4), u32(side / 4)), Left));
    EXPECT_TRUE(enginetest::coloursNear(back->getPixel(u32(side * 3 / 4), u32(side / 4)), Right));

    // The driver belongs to the fixture and outlives this body. Its material and texture slot are
    // reset first, then the test's own reference goes, and the manager's cache is cleared last.
    driver->setMaterial(SMaterial());
    driver->setActiveTexture(0, nullptr);
    atlas.reset();
    manager->clearCache();
}
