/*
 * Checks how textures are made from images, padded, locked, mip-mapped and used as render targets,
 * mostly by comparing exact pixels. Tests build COpenGLTexture directly from an image and the
 * driver, whose feature switches and creation flags are consulted during construction, so they are
 * set before the texture is made. Results come back either from OpenGL through readLevel or from
 * the texture's own copy through lock, and the two may differ until a writing lock is released.
 * Images and render targets are reference counted, and the tests drop the references they hold.
 */
#include "engine/video/opengl/COpenGLTexture.h"

#include "OpenGLDriverFixture.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <vector>

using namespace engine;
using enginetest::coloursNear;
using enginetest::LogCapture;

namespace {

class OpenGLTextureTest : public enginetest::OpenGLDriverFixture {
protected:
    // Level 0 of a texture as OpenGL holds it, A8R8G8B8, rows as stored.
    static std::vector<u32> readLevel(const COpenGLTexture& texture, GLint level = 0)
    {
        // The size is asked of OpenGL and not of the texture object. A level that was never made
        // reports 0, which gives an empty vector for the callers' size checks to catch.
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        std::vector<u32> pixels(size_t(width) * size_t(height));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // BGRA bytes read as a little-endian u32 give 0xAARRGGBB, the layout of SColor, so values
        // compare directly. At four bytes a pixel, rows fill the alignment of 4 without gaps.
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // Pixel i of the corners image: the eight corners of the colour cube,
    // which every format holds exactly, with alpha 0 in every other pixel.
    static u32 cornerColour(u32 i)
    {
        // Bits 0, 1 and 2 of i switch red, green and blue. Pixel 5 is odd, so its alpha is 0, and
        // bits 0 and 2 give red and blue: 0x00FF00FF. Pixel 0 is opaque black, 0xFF000000.
        const u32 alpha = (i % 2) ? 0x00 : 0xFF;
        const u32 rgb = ((i & 1) ? 0xFF0000 : 0) | ((i & 2) ? 0x00FF00 : 0) | ((i & 4) ? 0x0000FF : 0);
        return (alpha << 24) | rgb;
    }

    // A 4 x 2 image with a different corner colour in each pixel.
    static CImage* makeCornersImage(s32 format)
    {
        CImage* image = new CImage(ContentId(), format, core::dimension2d<u32>(4, 2));
        // Row by row: i = 5 lands at column 1 of row 1, so the index matches the position in the
        // vector readLevel returns.
        for (u32 i = 0; i < 8; ++i)
            image->setPixel(i % 4, i / 4, video::SColor(cornerColour(i)));
        return image;
    }
};

} // namespace

TEST_F(OpenGLTextureTest, UploadsEveryColourFormatWithExactColours)
{
    struct Case {
        s32 format;
        bool hasAlpha;
    };
    const Case cases[] = {
        {ECF_A1R5G5B5, true}, {ECF_A4R4G4B4, true}, {ECF_R5G6B5, false}, {ECF_R8G8B8, false}, {ECF_A8R8G8B8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour format " << c.format);
        CImage* image = makeCornersImage(c.format);
        // OpenGL can hold several error flags and hands out one per call, so they are drained
        // here; otherwise an old error would be blamed on the upload.
        while (glGetError() != GL_NO_ERROR) {
        }
        COpenGLTexture texture(image, driver);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "OpenGL accepts the upload";
        EXPECT_EQ(texture.getColorFormat(), c.format) << "the texture keeps the image's format";
        EXPECT_EQ(texture.getSize(), core::dimension2d<u32>(4, 2)) << "a size OpenGL takes stays as it is";
        EXPECT_EQ(texture.getImage(), image) << "the source image is kept";

        const std::vector<u32> pixels = readLevel(texture);
        ASSERT_EQ(pixels.size(), 8u) << "level 0 is 4 x 2";
        for (u32 i = 0; i < 8; ++i) {
            u32 expected = cornerColour(i);
            // Formats without alpha read back opaque: pixel 1 is given as 0x00FF0000 and expected
            // as 0xFFFF0000.
            if (!c.hasAlpha)
                expected |= 0xFF000000;
            EXPECT_EQ(pixels[i], expected) << "pixel " << i << " reads back as it was given";
        }
        image->drop();
    }
}

TEST_F(OpenGLTextureTest, PadsToPowersOfTwoRepeatingTheImageEdges)
{
    struct Case {
        bool nonSquare;
        core::dimension2d<u32> expectedSize;
    };
    // 300 rounds up to 512 and 200 to 256. Where only square textures are allowed, both sides take
    // the larger, 512.
    const Case cases[] = {{true, {512, 256}}, {false, {512, 512}}};
    // Without this a driver that takes any size would keep 300 x 200 and nothing would be padded.
    // The driver lives for one test, so the switch is not put back.
    driver->enableFeature(EVDF_TEXTURE_NPOT, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nonSquare ? "non-square textures" : "square textures only");
        driver->enableFeature(EVDF_TEXTURE_NSQUARE, c.nonSquare);
        CImage* image = makeImage(ECF_A8R8G8B8, 300, 200, video::SColor(0xFF102030));
        // Three marked pixels, in the last column, in the last row and in the corner where they
        // meet, show which edge each padded pixel was copied from.
        image->setPixel(299, 10, video::SColor(0x80FF0000));
        image->setPixel(20, 199, video::SColor(0x4000FF00));
        image->setPixel(299, 199, video::SColor(0xC00000FF));
        COpenGLTexture texture(image, driver);
        EXPECT_EQ(texture.getOriginalSize(), core::dimension2d<u32>(300, 200)) << "the image's own size";
        EXPECT_EQ(texture.getSize(), c.expectedSize) << "each side rounded up to a power of two";

        const u32* pixels = static_cast<const u32*>(texture.lock(true));
        ASSERT_NE(pixels, nullptr) << "a padded texture can be locked";
        const u32 width = c.expectedSize.Width;
        // Indexes by width alone, which relies on rows of 32-bit pixels lying without gaps between
        // them.
        auto at = [&](u32 x, u32 y) { return pixels[y * width + x]; };
        EXPECT_EQ(at(0, 0), 0xFF102030u) << "the image sits in the top-left corner";
        EXPECT_EQ(at(299, 10), 0x80FF0000u) << "unscaled";
        EXPECT_EQ(at(300, 10), 0x80FF0000u) << "the last column goes on to the right";
        EXPECT_EQ(at(width - 1, 10), 0x80FF0000u) << "up to the texture's edge";
        EXPECT_EQ(at(20, 200), 0x4000FF00u) << "the last row goes on downwards";
        EXPECT_EQ(at(20, c.expectedSize.Height - 1), 0x4000FF00u) << "up to the texture's edge";
        EXPECT_EQ(at(width - 1, c.expectedSize.Height - 1), 0xC00000FFu) << "the corner repeats the last pixel";
        texture.unlock();
        image->drop();
    }
}

TEST_F(OpenGLTextureTest, LockAndUnlockRoundTrip)
{
    CImage* image = makeCornersImage(ECF_A8R8G8B8);
    COpenGLTexture texture(image, driver);
    // The test gives up its reference at once, so all the locking below works on pixels the
    // texture keeps alive itself.
    image->drop();
    EXPECT_EQ(texture.getPitch(), 0u) << "no pitch before the first lock";

    u32* pixels = static_cast<u32*>(texture.lock(true));
    ASSERT_NE(pixels, nullptr) << "the texture can be locked";
    EXPECT_EQ(texture.getPitch(), 16u) << "four A8R8G8B8 pixels a row";
    EXPECT_EQ(pixels[0], 0xFF000000u) << "top row first";
    // Index 5 is row 1, column 1 in rows of four, and holds cornerColour(5).
    EXPECT_EQ(pixels[5], 0x00FF00FFu) << "second row second pixel";
    // Written under a read-only lock: the change stays in the texture's copy while OpenGL keeps
    // the old pixel. The next lock sees it, and the next writing unlock uploads it along with the
    // rest.
    pixels[0] = 0xFF123456;
    texture.unlock();
    EXPECT_EQ(readLevel(texture)[0], 0xFF000000u) << "a read-only lock uploads nothing";

    pixels = static_cast<u32*>(texture.lock(false));
    EXPECT_EQ(pixels[0], 0xFF123456u) << "an ordinary texture hands out its kept copy again";
    // Index 4 is the first pixel of the second row, so a flipped upload would put it in the wrong
    // place.
    pixels[4] = 0x80ABCDEF;
    texture.unlock();
    const std::vector<u32> level = readLevel(texture);
    EXPECT_EQ(level[0], 0xFF123456u) << "a writing lock uploads the copy";
    EXPECT_EQ(level[4], 0x80ABCDEFu) << "rows keep their order through the round trip";
    EXPECT_EQ(level[7], 0x00FFFFFFu) << "untouched pixels stay";
}

TEST_F(OpenGLTextureTest, FollowsTheCreationFlags)
{
    CImage* image = makeImage(ECF_A8R8G8B8, 8, 4, video::SColor(0xFF00FF00));
    image->setPixel(0, 0, video::SColor(0xFFFF0000));

    {
        // Flags belong to the driver and are read when a texture is made, so each block sets its
        // flag before the constructor and restores it for the blocks after it.
        driver->setTextureCreationFlag(ETCF_DISCARD_SOURCE_IMAGE, true);
        COpenGLTexture texture(image, driver);
        EXPECT_EQ(texture.getImage(), nullptr) << "flag 16 drops the source image";
        // The one reference left is the test's own, which keeps the image usable for the textures
        // made further down.
        EXPECT_EQ(image->getReferenceCount(), 1) << "and its reference";
        driver->setTextureCreationFlag(ETCF_DISCARD_SOURCE_IMAGE, false);
    }
    {
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
        COpenGLTexture texture(image, driver);
        EXPECT_FALSE(texture.hasMipMaps()) << "no mip maps without flag 4";
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
        // OpenGL reports a width of 0 for a level that was never specified.
        EXPECT_EQ(width, 0) << "level 1 is not made";
        texture.releaseImage();
        EXPECT_EQ(texture.getImage(), nullptr) << "releaseImage drops the image";
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
    }
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "OpenGL offers to make mip levels" : "OpenGL makes no mip levels");
        driver->enableFeature(EVDF_MIP_MAP_AUTO_UPDATE, automatic);
        COpenGLTexture texture(image, driver);
        EXPECT_TRUE(texture.hasMipMaps()) << "flag 4 gives mip maps";
        const std::vector<u32> level1 = readLevel(texture, 1);
        // The chain for 8 x 4 runs 4 x 2, 2 x 1, 1 x 1, so level 3 is the last.
        const std::vector<u32> level3 = readLevel(texture, 3);
        ASSERT_EQ(level1.size(), 8u) << "level 1 is 4 x 2";
        ASSERT_EQ(level3.size(), 1u) << "the chain ends at 1 x 1";
        // Pixel 7 averages columns 6 and 7 of rows 2 and 3, far from the single red pixel at the
        // top left, so it must be pure green.
        EXPECT_EQ(level1[7], 0xFF00FF00u) << "level 1 holds the image scaled down";
        GLint minFilter = 0;
        GLint generated = GL_FALSE;
        glBindTexture(GL_TEXTURE_2D, texture.getOpenGLTextureName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generated);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST) << "minification uses the mip levels";
        // Checked with the feature both on and off: OpenGL's own generation must stay off, or it
        // would replace the levels the texture uploads.
        EXPECT_EQ(generated, GL_FALSE) << "the texture makes its levels itself either way";
    }
    driver->enableFeature(EVDF_MIP_MAP_AUTO_UPDATE, true);
    glBindTexture(GL_TEXTURE_2D, 0);
    image->drop();
}

// The levels the texture uploads against OpenGL's own generation of them
// from the same picture, made at the upload and made ahead (as the
// decoding thread makes them), and again after a writing lock.
TEST_F(OpenGLTextureTest, MipLevelsAreTheBoxFilteredLevelsOpenGLWouldMake)
{
    const u32 width = 64;
    const u32 height = 32;
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height));
    u32 seed = 12345;
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps, and the fixed seed gives the same noise on every run.
            // Noise in all four channels, alpha included, makes rounding and misplaced pixels show
            // up.
            seed = seed * 1664525u + 1013904223u;
            image->setPixel(x, y, video::SColor(seed));
        }
    }

    GLuint generated = 0;
    glGenTextures(1, &generated);
    glBindTexture(GL_TEXTURE_2D, generated);
    // Has to be set before level 0 is given, because OpenGL makes the other levels when that level
    // is uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image->getData());
    const auto readGenerated = [&](GLint level) {
        // The shorter side reaches 0 before the longer one is done: 32 >> 6 is 0, while level 6 is
        // 1 x 1, so sizes are held at 1 or more.
        const u32 levelWidth = std::max(width >> level, 1u);
        const u32 levelHeight = std::max(height >> level, 1u);
        std::vector<u32> pixels(size_t(levelWidth) * levelHeight);
        glBindTexture(GL_TEXTURE_2D, generated);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    };
    // The largest difference of one channel between two levels.
    const auto largestDifference = [](const std::vector<u32>& a, const std::vector<u32>& b) {
        u32 largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            for (u32 shift = 0; shift < 32; shift += 8) {
                // Both channels are made signed before subtracting; as u32 a small negative
                // difference would wrap to a huge one.
                const s32 d = s32((a[i] >> shift) & 0xFF) - s32((b[i] >> shift) & 0xFF);
                largest = std::max(largest, u32(d < 0 ? -d : d));
            }
        }
        return largest;
    };

    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
    // Level n is stored at index n - 1, since level 0 is not filtered. The levels made ahead are
    // compared with these further down.
    std::vector<std::vector<u32>> filtered;
    {
        COpenGLTexture texture(image, driver);
        // A 64 x 32 image halves to 32 x 16, 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so six levels
        // end the chain.
        for (GLint level = 1; level <= 6; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            filtered.push_back(readLevel(texture, level));
            const std::vector<u32> theirs = readGenerated(level);
            ASSERT_EQ(filtered.back().size(), theirs.size()) << "the levels have OpenGL's sizes";
            // Both average each 2 x 2 block of the level above; they round
            // apart by at most one per level filtered.
            EXPECT_LE(largestDifference(filtered.back(), theirs), u32(level))
                << "the box filter gives OpenGL's level but for the rounding of the averages";
        }
        // Level 1, pixel 0: the average of the 2 x 2 block, truncated.
        u32 expected = 0;
        for (u32 shift = 0; shift < 32; shift += 8) {
            u32 sum = 0;
            for (const auto& at : {std::make_pair(0u, 0u), std::make_pair(1u, 0u), std::make_pair(0u, 1u),
                                   std::make_pair(1u, 1u)})
                sum += (image->getPixel(at.first, at.second).color >> shift) & 0xFF;
            // Each channel is summed on its own and divided as an integer: values 1, 2, 2 and 2
            // sum to 7 and give 1. The comparison is exact, so a filter that rounded up would fail
            // here.
            expected |= (sum / 4) << shift;
        }
        EXPECT_EQ(filtered[0][0], expected) << "each pixel is its block's average";
    }

    // Called only after the first texture is finished, so the levels collected above were made
    // during the upload and not taken from this chain.
    image->buildMipChain();
    ASSERT_NE(image->getMipChain(), nullptr) << "the levels made ahead";
    {
        COpenGLTexture texture(image, driver);
        EXPECT_EQ(image->getMipChain(), nullptr) << "the upload takes them and lets them go";
        for (GLint level = 1; level <= 6; ++level)
            EXPECT_EQ(readLevel(texture, level), filtered[size_t(level - 1)])
                << "levels made ahead are the levels made at the upload, level " << level;

        u32* pixels = static_cast<u32*>(texture.lock());
        ASSERT_NE(pixels, nullptr);
        // One colour throughout averages to itself at every level without rounding, so any level
        // left over from the noise would differ.
        for (u32 i = 0; i < width * height; ++i)
            pixels[i] = 0xFF204060u;
        texture.unlock();
        EXPECT_EQ(readLevel(texture, 3)[5], 0xFF204060u) << "a writing lock filters the levels again";
        EXPECT_EQ(readLevel(texture, 6)[0], 0xFF204060u) << "down to the last";
    }
    // This name was made by the test and not by the driver, so the test has to delete it while the
    // context is still current.
    glDeleteTextures(1, &generated);
    image->drop();
}

TEST_F(OpenGLTextureTest, RefusesAnImageWithoutPixels)
{
    CImage* empty = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(0, 0));
    // Has to be in place before the texture is made, because the refusal is logged by the
    // constructor.
    LogCapture log;
    COpenGLTexture texture(empty, driver);
    EXPECT_TRUE(log.contains("ERR: Invalid size of image for OpenGL Texture.")) << "the empty image is logged";
    EXPECT_EQ(texture.getSize(), core::dimension2d<u32>(0, 0)) << "the texture has no size";
    EXPECT_EQ(texture.lock(true), nullptr) << "there is nothing to lock";
    // Unlocking after a refused lock is exercised too and has to return without touching pixels
    // that do not exist.
    texture.unlock();
    empty->drop();

    COpenGLTexture none(nullptr, driver);
    EXPECT_EQ(none.getOpenGLTextureName(), 0u) << "no image, no OpenGL texture";
}

TEST_F(OpenGLTextureTest, RenderTargetTextureDrawnOntoTheScreen)
{
    ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(32, 32), ECF_R5G6B5);
    ASSERT_NE(target, nullptr) << "a frame-buffer render target is made";
    COpenGLTexture* glTarget = static_cast<COpenGLTexture*>(target);
    EXPECT_TRUE(glTarget->isFrameBufferObject()) << "with a frame-buffer object";
    EXPECT_TRUE(target->isRenderTarget()) << "marked as render target";
    EXPECT_EQ(target->getColorFormat(), ECF_A8R8G8B8) << "whatever format was asked for";

    SMaterial plain;
    plain.materialType = EMT_SOLID;
    plain.lighting = false;
    plain.zBuffer = ECFN_NEVER;
    driver->beginScene(true, true, video::SColor(0xFF000000), SExposedVideoData(), nullptr);
    // Clears the target to blue, so the red quad drawn next covers a quarter of it, 16 x 16 out of
    // 32 x 32, and leaves blue elsewhere.
    ASSERT_TRUE(driver->setRenderTarget(target, true, true, video::SColor(0xFF0000FF)))
        << "the texture becomes the target";
    driver->setRenderMode2D();
    drawQuad(plain, nullptr, video::SColor(0xFFFF0000), 0.f, 0.f, 16.f, 16.f);
    // The switch back comes before the lock, so the target is no longer being drawn to when its
    // pixels are read.
    ASSERT_TRUE(driver->setRenderTarget(nullptr, false, false, video::SColor(0)))
        << "the frame buffer becomes the target again";

    const u32* pixels = static_cast<const u32*>(target->lock(true));
    ASSERT_NE(pixels, nullptr) << "a render target can be locked";
    // Alpha is forced to 0xFF on the value read, so the check covers colour alone.
    EXPECT_EQ(pixels[0] | 0xFF000000, 0xFFFF0000u) << "what was drawn top left is read top left";
    // Index 31 * 32 + 31 is 1023, the bottom right pixel, which the quad does not reach.
    EXPECT_EQ(pixels[31 * 32 + 31] | 0xFF000000, 0xFF0000FFu) << "the rest keeps the clear colour";
    target->unlock();

    // Drawn onto the screen with v turned (render targets hold their rows
    // bottom first), the red square comes out top left.
    driver->setRenderMode2D();
    const f32 s = f32(side);
    drawQuad(plain, target, video::SColor(0xFFFFFFFF), 0.f, 0.f, s, s, 0.f, 1.f, 1.f, 0.f);
    // With a side of 64 this reads (8, 8), inside the red quarter that now covers 0 to 32, and the
    // next check reads (56, 56) in the blue.
    EXPECT_TRUE(coloursNear(readPixel(side / 8, side / 8), video::SColor(0xFFFF0000))) << "the drawn square top left";
    EXPECT_TRUE(coloursNear(readPixel(side * 7 / 8, side * 7 / 8), video::SColor(0xFF0000FF)))
        << "the clear colour elsewhere";
    // Takes the target off texture unit 0 before it is dropped, so the driver is not left with a
    // texture that may be gone.
    driver->setActiveTexture(0, nullptr);
    target->drop();
}

TEST_F(OpenGLTextureTest, IncompleteFrameBufferIsLoggedAndRefused)
{
    // The 0 x 0 size is deliberate: OpenGL treats an attachment without width or height as
    // incomplete, which makes the failure repeatable.
    COpenGLFBOTexture* target = new COpenGLFBOTexture(core::dimension2d<u32>(0, 0), driver, ECF_A8R8G8B8);
    COpenGLFBODepthTexture* depth = new COpenGLFBODepthTexture(core::dimension2d<u32>(0, 0), driver, false);
    LogCapture log;
    EXPECT_FALSE(depth->attach(target)) << "an empty frame buffer is incomplete";
    EXPECT_FALSE(depth->attach(nullptr)) << "no render target, nothing attached";
    // One string spans three log entries, so the check covers their order and that nothing is
    // logged between them.
    EXPECT_TRUE(log.contains("ERR: FBO has one or several incomplete image attachments\r\n"
                             "ERR: FBO error\r\n"
                             "INF: FBO incomplete\r\n"))
        << "the status, then the failure: " << log.text();
    // Binds the window's own frame buffer again, directly through the entry point, so neither
    // texture's frame buffer is bound when they are dropped.
    driver->entryPoints.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    depth->drop();
    target->drop();
}
