// OpenGL textures
//   upload parameters and helpers
//   COpenGLTexture: construction, upload, mip levels
//   COpenGLTexture: lock and unlock, render-target copies
//   COpenGLFBOTexture
//   COpenGLFBODepthTexture

#include "engine/video/opengl/COpenGLTexture.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/IImage.h"
#include "engine/video/MipMaps.h"

#include <cstring>

namespace engine {

namespace {

using GL = COpenGLExtensionHandler;

// Reads the driver's record of the textures bound per unit.
struct BoundTextures : COpenGLDriver {
    // Naming the member through this derived struct satisfies the access check for a protected
    // member, and the resulting pointer then applies to a plain COpenGLDriver. No BoundTextures
    // object is needed.
    static const ITexture* const* of(const COpenGLDriver& driver) { return driver.*(&BoundTextures::currentTexture); }
};

// Rounds up: 300 gives 512, 256 stays 256 and 0 gives 1. The second condition stops at the highest
// power 32 bits can hold; another shift would make result 0 and the loop endless.
u32 nextPowerOfTwo(u32 value)
{
    u32 result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// The texture bound to GL_TEXTURE_2D on the active unit, to put back after
// work on another texture.
class TextureBindingKeeper {
public:
    // Binds behind the driver's back, so its record of bound textures stays true once the
    // destructor has put the old name back. The active unit must not change during the keeper's
    // life, or the restore would hit another unit.
    explicit TextureBindingKeeper(GLuint name)
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    ~TextureBindingKeeper() { glBindTexture(GL_TEXTURE_2D, GLuint(previous)); }
    // A copy would restore the binding a second time, possibly after other code had bound
    // something else.
    TextureBindingKeeper(const TextureBindingKeeper&) = delete;
    TextureBindingKeeper& operator=(const TextureBindingKeeper&) = delete;

private:
    GLint previous = 0;
};

// OpenGL rounds the length of a source row up to the alignment. An RGB row of 5 pixels has 15
// bytes: with alignment 4 it would be read as 16 and the rows would drift, so 1 is used.
void setUnpackAlignmentFor(u32 rowBytes) { glPixelStorei(GL_UNPACK_ALIGNMENT, rowBytes % 4 == 0 ? 4 : 1); }

// Reverses the order of the rows of a buffer in place.
void flipRows(u8* pixels, u32 pitch, u32 height)
{
    // Besides saving work, this keeps height - 1 from wrapping around for a height of 0.
    if (height < 2)
        return;
    core::array<u8> scratch;
    scratch.set_used(pitch);
    // Swaps from the outside in and leaves a middle row alone: with 5 rows, 0 swaps with 4 and 1
    // with 3, then the indices meet at 2.
    for (u32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        u8* a = pixels + size_t(top) * pitch;
        u8* b = pixels + size_t(bottom) * pitch;
        std::memcpy(scratch.pointer(), a, pitch);
        std::memcpy(a, b, pitch);
        std::memcpy(b, scratch.pointer(), pitch);
    }
}

// Fills the part of picture right of and below the first used width x
// height pixels with copies of the last used column and row.
void extendEdges(IImage& picture, const core::dimension2d<u32>& used)
{
    const u32 bytes = picture.getBytesPerPixel();
    const u32 pitch = picture.getPitch();
    const core::dimension2d<u32>& size = picture.getDimension();
    u8* data = picture.getData();
    if (!data || used.Width == 0 || used.Height == 0)
        return;
    // Columns come first, so that the last used row is already complete when it is copied down and
    // the corner is filled too. For 5 x 3 used pixels in an 8 x 4 picture, columns 5 to 7 of rows
    // 0 to 2 are filled, then row 3 becomes a copy of row 2. Filtering at the used edge thus
    // blends with the edge's own colour.
    for (u32 y = 0; y < used.Height; ++y) {
        u8* row = data + size_t(y) * pitch;
        const u8* last = row + size_t(used.Width - 1) * bytes;
        for (u32 x = used.Width; x < size.Width; ++x)
            std::memcpy(row + size_t(x) * bytes, last, bytes);
    }
    const u8* lastRow = data + size_t(used.Height - 1) * pitch;
    for (u32 y = used.Height; y < size.Height; ++y)
        std::memcpy(data + size_t(y) * pitch, lastRow, pitch);
}

} // namespace

// ---------------------------------------------------------------------------
// COpenGLTexture: construction, upload, mip levels

COpenGLTexture::COpenGLTexture(IImage* image, COpenGLDriver* driver)
    : driver(driver), image(image), mipMaps(driver->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS))
{
    // Without an image no texture name is generated, and the methods that test textureName or
    // image then do nothing with OpenGL.
    if (!image)
        return;
    image->grab();
    glGenTextures(1, &textureName);
    uploadTexture();
    // Must follow uploadTexture, which reads the image. Once it is released,
    // regenerateMipMapLevels has no source and returns at once.
    if (driver->getTextureCreationFlag(ETCF_DISCARD_SOURCE_IMAGE))
        releaseImage();
}

// Sets the sizes alone: it makes neither a texture name nor storage, which is left to a derived
// class such as COpenGLFBOTexture.
COpenGLTexture::COpenGLTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver)
    : originalSize(size), textureSize(size), driver(driver)
{
}

COpenGLTexture::~COpenGLTexture()
{
    // The driver must not take a later texture at this address for one it
    // still has bound.
    driver->forgetKeptFrame();
    // Units are cleared before the name is deleted, while this object can still be compared with
    // the driver's record. One texture may be bound on several units, so the loop goes on after a
    // match.
    const ITexture* const* bound = BoundTextures::of(*driver);
    for (u32 unit = 0; unit < MATERIAL_MAX_TEXTURES; ++unit)
        if (bound[unit] == this)
            driver->setActiveTexture(unit, nullptr);
    if (textureName)
        glDeleteTextures(1, &textureName);
    if (image)
        image->drop();
    if (lockImage)
        lockImage->drop();
}

// Fills the three values that glTexImage2D needs for pixels of this format. An unknown format is
// logged and leaves them as they were.
bool COpenGLTexture::setUploadParameters(EColorFormat format)
{
    switch (format) {
    // With BGRA and a reversed packed type the first component, blue, takes the lowest bits and
    // alpha the highest. Opaque pure red is therefore 0xFC00: alpha in bit 15, red in bits 10 to
    // 14.
    case ECF_A1R5G5B5:
        internalFormat = GL_RGBA;
        pixelFormat = GL_BGRA;
        pixelType = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        return true;
    case ECF_A4R4G4B4:
        // Same order with four bits per component: opaque pure red is 0xFF00.
        internalFormat = GL_RGBA;
        pixelFormat = GL_BGRA;
        pixelType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        return true;
    case ECF_R5G6B5:
        // The packed 5-6-5 types go with RGB only: the plain (not reversed)
        // order puts red in the top five bits, as the engine stores it.
        internalFormat = GL_RGB;
        pixelFormat = GL_RGB;
        pixelType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case ECF_R8G8B8:
        internalFormat = GL_RGB;
        pixelFormat = GL_RGB;
        pixelType = GL_UNSIGNED_BYTE;
        return true;
    case ECF_A8R8G8B8:
        internalFormat = GL_RGBA;
        pixelFormat = GL_BGRA;
        // When the condition fails, pixelType keeps the value it had before the call.
        if (driver->version > 101)
            pixelType = GL_UNSIGNED_INT_8_8_8_8_REV;
        return true;
    default:
        logError(core::stringc("Unsupported texture format: ") + core::stringc(s32(format)));
        return false;
    }
}

// Gives the picture for level 0 in colorFormat and textureSize, which must both be set before. The
// caller gets a reference to drop, or null. The result may be the source image itself with one
// more reference, so callers must treat it as read-only.
IImage* COpenGLTexture::createLevel0Picture() const
{
    if (!image)
        return nullptr;
    if (textureSize == originalSize) {
        if (image->getColorFormat() == colorFormat) {
            image->grab();
            return image;
        }
        return createConvertedImage(colorFormat, image);
    }
    IImage* padded = createImage(colorFormat, textureSize);
    if (!padded)
        return nullptr;
    // The copy fills the top left part at the original size without scaling; the rest is then
    // filled from its edge.
    image->copyTo(padded);
    extendEdges(*padded, originalSize);
    return padded;
}

void COpenGLTexture::uploadTexture()
{
    originalSize = image->getDimension();
    if (originalSize.Width == 0 || originalSize.Height == 0) {
        logError("Invalid size of image for OpenGL Texture.");
        return;
    }

    // Without support for other sizes, 300 x 200 becomes 512 x 256, and 512 x 512 if the texture
    // must be square as well. With free sizes but a square demand it becomes 300 x 300.
    if (driver->queryFeature(EVDF_TEXTURE_NPOT))
        textureSize = originalSize;
    else
        textureSize.set(nextPowerOfTwo(originalSize.Width), nextPowerOfTwo(originalSize.Height));
    if (!driver->queryFeature(EVDF_TEXTURE_NSQUARE)) {
        const u32 side = core::max_(textureSize.Width, textureSize.Height);
        textureSize.set(side, side);
    }

    // The format must be chosen before the picture is made, since createLevel0Picture converts to
    // colorFormat, and the upload parameters must describe that same format.
    colorFormat = driver->getBestColorFormat(EColorFormat(image->getColorFormat()));
    IImage* level0 = createLevel0Picture();
    setUploadParameters(colorFormat);

    bindOnUnit0();

    // The levels are box filtered here, or taken as the decoding thread made
    // them: OpenGL's own generation may compile code of its own on this
    // thread at the first upload of each kind of texture.
    automaticMipmapUpdate =
        mipMaps && !mipmaps::Chain::canFilter(colorFormat) && driver->queryFeature(EVDF_MIP_MAP_AUTO_UPDATE);
    // This must be switched on before level 0 is uploaded, because OpenGL derives the other levels
    // when level 0 changes.
    if (automaticMipmapUpdate) {
        glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    }

    // A filter that uses mip levels makes a texture without a full set of them incomplete, and it
    // would then not be sampled. OpenGL's default is such a filter, so the plain one has to be set
    // explicitly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipMaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    if (level0) {
        setUnpackAlignmentFor(level0->getPitch());
        const core::dimension2d<u32>& size = level0->getDimension();
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(size.Width), GLsizei(size.Height), 0, pixelFormat,
                     pixelType, level0->getData());
        if (!automaticMipmapUpdate)
            uploadMipLevels(*level0);
        level0->drop();
    }
    // Comes after uploadMipLevels because level0 may be the image itself, whose chain is read
    // there.
    image->dropMipChain();
}

// Filters the levels anew from the kept source image, not from pixels edited through lock; unlock
// uploads levels for those itself. Does nothing when OpenGL maintains the levels, when there are
// none, or when the source image was released.
void COpenGLTexture::regenerateMipMapLevels()
{
    if (automaticMipmapUpdate || !mipMaps || !image)
        return;
    if (textureSize.Width <= 1 && textureSize.Height <= 1)
        return;
    IImage* level0 = createLevel0Picture();
    if (!level0)
        return;
    driver->forgetKeptFrame();
    bindOnUnit0();
    uploadMipLevels(*level0);
    level0->drop();
}

// Expects this texture to be bound and level 0 to be in colorFormat, matching the pixelFormat and
// pixelType passed on. A picture of 1 x 1 has no smaller level.
void COpenGLTexture::uploadMipLevels(const IImage& level0)
{
    if (!mipMaps)
        return;
    const core::dimension2d<u32>& size = level0.getDimension();
    if (size.Width <= 1 && size.Height <= 1)
        return;
    const mipmaps::Chain* ahead = level0.getMipChain();
    // A chain made ahead is used only if its format and base size match what was uploaded as level
    // 0. Otherwise, as for a picture whose size or format had to change, the levels are filtered
    // here on the calling thread.
    if (ahead && ahead->getFormat() == colorFormat && ahead->getBaseSize() == size &&
        ahead->getLevelCount() > 0) {
        uploadLevels(*ahead, pixelFormat, pixelType);
        return;
    }
    const mipmaps::Chain chain(colorFormat, size, level0.getData(), level0.getPitch());
    uploadLevels(chain, pixelFormat, pixelType);
}

// Format and type are parameters because the pixels need not be in the texture's own format:
// unlock passes BGRA bytes whatever colorFormat is. The internal format stays that of level 0, as
// a complete texture requires.
void COpenGLTexture::uploadLevels(const mipmaps::Chain& chain, GLenum format, GLenum type)
{
    for (u32 i = 0; i < chain.getLevelCount(); ++i) {
        const mipmaps::Level& level = chain.getLevel(i);
        setUnpackAlignmentFor(level.pitch);
        // The chain starts below the base, so its entry i is OpenGL level i + 1: for a 256 x 128
        // texture, entry 0 is the 128 x 64 level 1.
        glTexImage2D(GL_TEXTURE_2D, GLint(i + 1), internalFormat, GLsizei(level.width), GLsizei(level.height), 0,
                     format, type, level.pixels);
    }
}

// Leaves unit 0 active with this texture bound, so the glTex calls that follow act on it, and the
// driver's record agrees.
void COpenGLTexture::bindOnUnit0()
{
    // Through nothing first: the driver skips a texture it believes bound,
    // and would then leave another unit selected or a stale name bound.
    driver->setActiveTexture(0, nullptr);
    driver->setActiveTexture(0, this);
}

void COpenGLTexture::releaseImage()
{
    if (!image)
        return;
    image->drop();
    image = nullptr;
}

// ---------------------------------------------------------------------------
// COpenGLTexture: lock and unlock, render-target copies

u32 COpenGLTexture::getPitch() const { return lockImage ? lockImage->getPitch() : 0; }

// Gives the pixels of level 0 as A8R8G8B8, whatever the texture's own format, in a buffer of
// textureSize that includes any padding. The buffer belongs to the texture and is kept after
// unlock; null means it could not be made.
void* COpenGLTexture::lock(bool readOnly)
{
    // The flag stays set until unlock, which then skips the upload.
    if (readOnly)
        readOnlyLock = true;
    // An ordinary texture is read back once and later locks reuse the copy, with earlier edits in
    // it. A render target is read again on each lock, since drawing may have changed it.
    if (lockImage && !renderTarget)
        return lockImage->getData();
    if (!lockImage)
        lockImage = createImage(ECF_A8R8G8B8, textureSize);
    if (!lockImage)
        return nullptr;
    u8* pixels = lockImage->getData();
    // Without a texture there is nothing to read back, so the buffer is returned as createImage
    // made it.
    if (!pixels || !textureName)
        return pixels;

    TextureBindingKeeper binding(textureName);
    // Level 0 holds the image's top row first; a render target holds what
    // was drawn bottom row first, so its rows are turned to read top-down.
    const bool invert = renderTarget && driver->featureAvailable[EOGL_MESA_pack_invert];
    if (invert)
        glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    // BGRA bytes are the memory order of A8R8G8B8 on a little-endian machine. Rows of 4-byte
    // pixels are multiples of 4, so the default pack alignment adds no gaps.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    // Pixel store settings belong to the context; left on, this one would turn the rows of later
    // readbacks too.
    if (invert)
        glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    else if (renderTarget)
        flipRows(pixels, lockImage->getPitch(), lockImage->getDimension().Height);
    return pixels;
}

void COpenGLTexture::unlock()
{
    if (lockImage && !readOnlyLock && textureName) {
        driver->forgetKeptFrame();
        u8* pixels = lockImage->getData();
        const core::dimension2d<u32>& size = lockImage->getDimension();
        if (pixels) {
            // A render target's rows go back bottom row first; the kept copy
            // stays top-down for the next lock.
            if (renderTarget)
                flipRows(pixels, lockImage->getPitch(), size.Height);
            TextureBindingKeeper binding(textureName);
            // An earlier upload may have left the alignment at another value. The rows here
            // consist of 4-byte pixels, so 4 fits any width.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(size.Width), GLsizei(size.Height), GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels);
            // Replacing level 0 leaves the smaller levels showing the old picture, so they are
            // filtered again from the edited pixels. With automatic updates OpenGL does this
            // itself, and a render target has no levels. The temporary chain lives until
            // uploadLevels has returned.
            if (mipMaps && !automaticMipmapUpdate && !renderTarget)
                uploadLevels(mipmaps::Chain(ECF_A8R8G8B8, size, pixels, lockImage->getPitch()), GL_BGRA,
                             GL_UNSIGNED_BYTE);
            if (renderTarget)
                flipRows(pixels, lockImage->getPitch(), size.Height);
        }
    }
    readOnlyLock = false;
}

// Drawing goes to the lower left corner of the current frame buffer, limited to the texture's
// size, and unbindRTT copies that area into the texture.
void COpenGLTexture::bindRTT() { glViewport(0, 0, GLsizei(textureSize.Width), GLsizei(textureSize.Height)); }

void COpenGLTexture::unbindRTT()
{
    driver->forgetKeptFrame();
    bindOnUnit0();
    // Reads from the frame buffer's lower left corner, so the bottom row lands first in the
    // texture; lock and unlock turn the rows of render targets for this reason. The copy has to
    // happen before the area is drawn over.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(textureSize.Width), GLsizei(textureSize.Height));
}

// ---------------------------------------------------------------------------
// COpenGLFBOTexture

COpenGLFBOTexture::COpenGLFBOTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver,
                                     EColorFormat format)
    : COpenGLTexture(size, driver)
{
    // The floating-point formats below keep nearest sampling; the 8-bit default switches to
    // linear. Neither filter uses mip levels, which fits a texture that has level 0 alone.
    GLint minFilter = GL_NEAREST;
    switch (s32(format)) {
    // The one- and two-channel formats are stored with three channels. The pixel format and type
    // merely have to be valid for the allocation below, as it passes no pixels.
    case ECF_R16F:
        internalFormat = GL_RGB16F_ARB;
        pixelFormat = GL_RED;
        pixelType = GL_FLOAT;
        break;
    case ECF_G16R16F:
        internalFormat = GL_RGB16F_ARB;
        pixelFormat = GL_RGB;
        pixelType = GL_FLOAT;
        break;
    case ECF_A16B16G16R16F:
        internalFormat = GL_RGBA16F_ARB;
        pixelFormat = GL_RGBA;
        pixelType = GL_FLOAT;
        break;
    case ECF_R32F:
        internalFormat = GL_RGB32F_ARB;
        pixelFormat = GL_RED;
        pixelType = GL_FLOAT;
        break;
    case ECF_G32R32F:
        internalFormat = GL_RGB32F_ARB;
        pixelFormat = GL_RGB;
        pixelType = GL_FLOAT;
        break;
    case ECF_A32B32G32R32F:
        internalFormat = GL_RGBA32F_ARB;
        pixelFormat = GL_RGBA;
        pixelType = GL_FLOAT;
        break;
    default:
        internalFormat = GL_RGBA8;
        pixelFormat = GL_RGBA;
        pixelType = GL_UNSIGNED_BYTE;
        minFilter = GL_LINEAR;
        break;
    }
    // These steer the inherited methods: lock reads back each time and turns the rows, and unlock
    // turns them again and uploads no mip levels.
    mipMaps = false;
    renderTarget = true;

    const SOpenGLEntryPoints& gl = driver->entryPoints;
    GL::callEntryPoint(gl.glGenFramebuffersEXT, 1, &colorFrameBuffer);
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), colorFrameBuffer);

    glGenTextures(1, &textureName);
    bindOnUnit0();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, GLsizei(size.Width), GLsizei(size.Height), 0, pixelFormat,
                 pixelType, nullptr);

    // Attaches to whichever frame buffer is bound, so the bind above must still be in force.
    // Binding 0 afterwards sends later drawing back to the window.
    GL::callEntryPoint(gl.glFramebufferTexture2DEXT, GLenum(GL_FRAMEBUFFER_EXT), GLenum(GL_COLOR_ATTACHMENT0_EXT),
                   GLenum(GL_TEXTURE_2D), textureName, GLint(0));
    GL::callEntryPoint(gl.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), GLuint(0));
}

// Drops the reference that COpenGLFBODepthTexture::attach took for this target. The colour texture
// itself is deleted by the base destructor, after the frame buffer that refers to it.
COpenGLFBOTexture::~COpenGLFBOTexture()
{
    if (depthTexture)
        depthTexture->drop();
    if (colorFrameBuffer)
        GL::callEntryPoint(driver->entryPoints.glDeleteFramebuffersEXT, 1, &colorFrameBuffer);
}

// Unlike the base version this leaves the viewport alone, so the caller has to set it to the
// target's size.
void COpenGLFBOTexture::bindRTT()
{
    if (colorFrameBuffer)
        GL::callEntryPoint(driver->entryPoints.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), colorFrameBuffer);
}

// No copy is needed here, since drawing went straight into the attached texture.
void COpenGLFBOTexture::unbindRTT()
{
    driver->forgetKeptFrame();
    if (colorFrameBuffer)
        GL::callEntryPoint(driver->entryPoints.glBindFramebufferEXT, GLenum(GL_FRAMEBUFFER_EXT), GLuint(0));
}

// ---------------------------------------------------------------------------
// COpenGLFBODepthTexture

COpenGLFBODepthTexture::COpenGLFBODepthTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver,
                                               bool useStencil)
    : COpenGLFBOTexture(size, driver, EColorFormat(12)), useStencil(useStencil)
{
    internalFormat = GL_RGBA;
    pixelFormat = GL_RGBA;
    pixelType = GL_UNSIGNED_BYTE;

    const SOpenGLEntryPoints& gl = driver->entryPoints;
    // This flag decides what depthRenderBuffer names: a texture when it is set, a renderbuffer
    // otherwise. The two kinds have separate names and calls, so attach and the destructor must
    // branch on the same flag.
    if (useStencil) {
        glGenTextures(1, &depthRenderBuffer);
        glBindTexture(GL_TEXTURE_2D, depthRenderBuffer);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (driver->featureAvailable[EOGL_EXT_packed_depth_stencil]) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8_EXT, GLsizei(size.Width), GLsizei(size.Height), 0,
                         GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, nullptr);
            // One packed texture, with 24 bits of depth and 8 of stencil per pixel, serves both
            // attachments under a shared name; the destructor compares the two names so as not to
            // delete it twice.
            stencilRenderBuffer = depthRenderBuffer;
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, GLsizei(size.Width), GLsizei(size.Height), 0,
                         GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        }
        // Unit 0 shows what the driver believes it holds.
        glBindTexture(GL_TEXTURE_2D, textureName);
    } else {
        GL::callEntryPoint(gl.glGenRenderbuffersEXT, 1, &depthRenderBuffer);
        GL::callEntryPoint(gl.glBindRenderbufferEXT, GLenum(GL_RENDERBUFFER_EXT), depthRenderBuffer);
        GL::callEntryPoint(gl.glRenderbufferStorageEXT, GLenum(GL_RENDERBUFFER_EXT), GLenum(GL_DEPTH_COMPONENT),
                       GLsizei(size.Width), GLsizei(size.Height));
    }
}

COpenGLFBODepthTexture::~COpenGLFBODepthTexture()
{
    if (depthRenderBuffer) {
        if (useStencil)
            glDeleteTextures(1, &depthRenderBuffer);
        else
            GL::callEntryPoint(driver->entryPoints.glDeleteRenderbuffersEXT, 1, &depthRenderBuffer);
    }
    if (stencilRenderBuffer && stencilRenderBuffer != depthRenderBuffer)
        glDeleteTextures(1, &stencilRenderBuffer);
}

namespace {

// The message for an incomplete frame buffer's status, or null.
const char* frameBufferStatusMessage(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        return "FBO has one or several incomplete image attachments";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "FBO missing an image attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "FBO has one or several image attachments with different dimensions";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "FBO has one or several image attachments with different internal formats";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "FBO has invalid draw buffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        return "FBO has invalid read buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        return "FBO format unsupported";
    default:
        return nullptr;
    }
}

} // namespace

// Makes this the depth buffer, and with useStencil the stencil buffer too, of a render target.
// Sizes should match: the frame buffer extension reports differing dimensions as incomplete, which
// ends in false here. Null or a texture of another class is refused before any OpenGL call.
bool COpenGLFBODepthTexture::attach(ITexture* renderTarget)
{
    COpenGLFBOTexture* target = dynamic_cast<COpenGLFBOTexture*>(renderTarget);
    if (!target)
        return false;
    // The attachment calls and the status check work on the bound frame buffer, so the target's
    // own must be bound first.
    target->bindRTT();

    const SOpenGLEntryPoints& gl = driver->entryPoints;
    if (useStencil) {
        GL::callEntryPoint(gl.glFramebufferTexture2DEXT, GLenum(GL_FRAMEBUFFER_EXT), GLenum(GL_STENCIL_ATTACHMENT_EXT),
                       GLenum(GL_TEXTURE_2D), stencilRenderBuffer, GLint(0));
        GL::callEntryPoint(gl.glFramebufferTexture2DEXT, GLenum(GL_FRAMEBUFFER_EXT), GLenum(GL_DEPTH_ATTACHMENT_EXT),
                       GLenum(GL_TEXTURE_2D), depthRenderBuffer, GLint(0));
    } else {
        GL::callEntryPoint(gl.glFramebufferRenderbufferEXT, GLenum(GL_FRAMEBUFFER_EXT), GLenum(GL_DEPTH_ATTACHMENT_EXT),
                       GLenum(GL_RENDERBUFFER_EXT), depthRenderBuffer);
    }

    const GLenum status = GL::callEntryPoint(gl.glCheckFramebufferStatusEXT, GLenum(GL_FRAMEBUFFER_EXT));
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {
        // Grabbing before the old one is dropped matters when this texture is attached to the same
        // target again: dropping first could free it. The target owns the reference until it is
        // replaced or destroyed, and one depth texture may serve several targets.
        grab();
        if (target->depthTexture)
            target->depthTexture->drop();
        target->depthTexture = this;
        target->unbindRTT();
        return true;
    }
    if (const char* message = frameBufferStatusMessage(status))
        logError(message);
    logError("FBO error");
    logInfo("FBO incomplete");
    return false;
}

} // namespace engine
