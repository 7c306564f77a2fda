#pragma once
// COpenGLTexture: an OpenGL texture object made from an engine image, the
// texture kind of the OpenGL driver (driver type 3).
//
// The image is uploaded at construction. Where the driver cannot take its
// size (no non-power-of-two or no non-square textures) the texture is made
// larger and the image sits unscaled in its top-left corner: getOriginalSize
// is the image's size, getSize the texture's. The padding repeats the
// image's last column and last row, so that filtering and mip levels at the
// image's edges read only the image's own colours and a drawn image shows
// no border. Mip levels are made with creation flag 4: box filtered on the
// processor (mipmaps::Chain), or taken from the image when it carries them
// made ahead; an unlock of level 0 filters them again.
//
// lock hands out an A8R8G8B8 copy of level 0, top row first, read from
// OpenGL on the first lock (on every lock of a render target); unlock writes
// it back unless the lock was read-only. The copy is kept until the texture
// dies.
//
// COpenGLFBOTexture: a render-target texture with its own frame-buffer
// object; COpenGLFBODepthTexture: the depth (and stencil) buffer attached
// to one. Render targets hold no image.
//
// Ownership: the creator holds the first reference. A texture grabs its
// source image (and releases it with creation flag 16 or releaseImage) and
// never owns the driver; a frame-buffer texture owns its attached depth
// texture. Every texture must die while the driver's context is current.

#include "engine/video/ITexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace engine {

class COpenGLDriver;
namespace mipmaps {
class Chain;
}

class COpenGLTexture : public ITexture {
public:
    // Uploads image (grabbed) at once; without an image the texture has no
    // OpenGL texture object (name 0).
    COpenGLTexture(IImage* image, COpenGLDriver* driver);
    ~COpenGLTexture() override;
    COpenGLTexture(const COpenGLTexture&) = delete;
    COpenGLTexture& operator=(const COpenGLTexture&) = delete;

    void* lock(bool readOnly = false) override;
    void unlock() override;
    const core::dimension2d<u32>& getOriginalSize() const override { return originalSize; }
    const core::dimension2d<u32>& getSize() const override { return textureSize; }
    EDriverType getDriverType() const override { return EDT_OPENGL; }
    EColorFormat getColorFormat() const override { return colorFormat; }
    // Bytes per row of the locked copy; 0 before the first lock.
    u32 getPitch() const override;
    bool hasMipMaps() const override { return mipMaps; }
    // Rebuilds mip levels 1 and up from the kept image; nothing without mip
    // maps or without the image.
    void regenerateMipMapLevels() override;
    bool isRenderTarget() const override { return renderTarget; }
    IImage* getImage() const override { return image; }
    void releaseImage() override;

    virtual bool isFrameBufferObject() const { return false; }
    // Makes the texture the target of drawing. Without a frame-buffer object
    // the frame buffer is drawn into (in the texture's size) and copied into
    // the texture by unbindRTT.
    virtual void bindRTT();
    virtual void unbindRTT();

    // The OpenGL texture object, 0 when there is none.
    GLuint getOpenGLTextureName() const { return textureName; }

protected:
    // An empty texture of the given size without OpenGL objects, for render
    // targets.
    COpenGLTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver);

    // Sets the upload parameters of a colour format; false (logged) for a
    // number that is no image colour format.
    bool setUploadParameters(EColorFormat format);
    void uploadTexture();
    // Level 0 as uploaded: the image itself, a converted copy or a padded
    // copy. The caller drops it.
    IImage* createLevel0Picture() const;
    // Levels 1 and up of level0: those it carries when they fit, else
    // filtered now.
    void uploadMipLevels(const IImage& level0);
    void uploadLevels(const mipmaps::Chain& chain, GLenum format, GLenum type);
    // Binds the texture on unit 0 through the driver and leaves unit 0
    // selected, whatever the driver believed was bound.
    void bindOnUnit0();

    core::dimension2d<u32> originalSize;
    core::dimension2d<u32> textureSize;
    EColorFormat colorFormat = ECF_A8R8G8B8;
    COpenGLDriver* driver;
    IImage* image = nullptr;
    IImage* lockImage = nullptr;
    GLuint textureName = 0;
    GLint internalFormat = GL_RGBA;
    GLenum pixelFormat = GL_BGRA;
    GLenum pixelType = GL_UNSIGNED_BYTE;
    bool mipMaps = false;
    bool renderTarget = false;
    bool automaticMipmapUpdate = false;
    bool readOnlyLock = false;
};

class COpenGLFBODepthTexture;

class COpenGLFBOTexture : public COpenGLTexture {
public:
    // A render target of size with a colour texture in format (the image
    // formats and 5 to 10, the floating-point ones; any other number gives
    // 8-bit RGBA). getColorFormat answers 4 whatever the format.
    COpenGLFBOTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver, EColorFormat format);
    ~COpenGLFBOTexture() override;

    bool isFrameBufferObject() const override { return true; }
    // Binds the frame-buffer object (unbindRTT binds the frame buffer again).
    void bindRTT() override;
    void unbindRTT() override;

protected:
    friend class COpenGLFBODepthTexture;

    COpenGLFBODepthTexture* depthTexture = nullptr;
    GLuint colorFrameBuffer = 0;
};

class COpenGLFBODepthTexture : public COpenGLFBOTexture {
public:
    // A depth buffer of size; with useStencil a depth-stencil texture where
    // OpenGL offers packed depth and stencil, else a depth texture.
    COpenGLFBODepthTexture(const core::dimension2d<u32>& size, COpenGLDriver* driver, bool useStencil);
    ~COpenGLFBODepthTexture() override;

    void bindRTT() override {}
    void unbindRTT() override {}

    // Attaches this buffer to renderTarget's frame-buffer object and checks
    // that it is complete; on success the render target holds this buffer
    // and its frame buffer is unbound again. On failure (logged) the render
    // target's frame buffer stays bound.
    bool attach(ITexture* renderTarget);

private:
    GLuint depthRenderBuffer = 0;
    GLuint stencilRenderBuffer = 0;
    bool useStencil;
};

} // namespace engine
