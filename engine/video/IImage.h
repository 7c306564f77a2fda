#pragma once
// IImage: what the video drivers need of an image in memory: a rectangle of
// pixels in one of the colour formats of ColorFormat.h, rows top first and
// getPitch bytes apart, readable and writable through getData, with the
// converting copies the drivers use to pad, scale and convert the pictures
// they upload. Colours passed in and out are A8R8G8B8.
//
// An image may carry its mip levels made ahead of its upload (a
// mipmaps::Chain of its own pixels, made on the decoding thread): a driver
// that makes mip levels uploads those instead of filtering at the upload,
// and lets them go once uploaded. Whoever changes the pixels of an image
// that carries levels drops them.
//
// IImageFactory makes the images a driver needs of its own (screenshots,
// padded or converted texture pictures, copies of locked textures). The
// library that implements images installs one process-wide factory with
// setImageFactory before any driver is made; until then createImage answers
// null and the drivers make no such image. Both are reference counted: the
// creator holds the first reference; a create... call hands the caller one.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/ColorFormat.h"

namespace engine {
namespace mipmaps {
class Chain;
}
} // namespace engine

namespace engine {

class IImage : public virtual ReferenceCounted {
public:
    ~IImage() override = default;

    virtual const core::dimension2d<u32>& getDimension() const = 0;
    virtual s32 getColorFormat() const = 0;
    virtual u32 getBitsPerPixel() const = 0;
    virtual u32 getBytesPerPixel() const = 0;
    // Bytes per row.
    virtual u32 getPitch() const = 0;
    virtual u32 getRedMask() const = 0;
    virtual u32 getGreenMask() const = 0;
    virtual u32 getBlueMask() const = 0;
    virtual u32 getAlphaMask() const = 0;
    // The rows; null for an empty image.
    virtual u8* getData() = 0;
    virtual const u8* getData() const = 0;

    // The pixel as A8R8G8B8; 0 outside the image.
    virtual video::SColor getPixel(u32 x, u32 y) const = 0;
    // Ignored outside the image.
    virtual void setPixel(u32 x, u32 y, const video::SColor& colour) = 0;
    // Copies into a raw buffer at least as large as the image, converting the
    // format; nothing for a smaller buffer. pitch 0 means width x bytes per
    // pixel of format.
    virtual void copyToNoScaling(void* target, u32 width, u32 height, s32 format, u32 pitch = 0) const = 0;
    // Copies into a raw buffer of any size, sampling the nearest pixel.
    virtual void copyToScaling(void* target, u32 width, u32 height, s32 format, u32 pitch = 0) const = 0;
    // Copies the whole image into target at position, converting the format
    // and cut to target's bounds.
    virtual void copyTo(IImage* target, const core::vector2d<s32>& position = core::vector2d<s32>(0, 0)) const = 0;
    // Sets every pixel to the colour (formats without a fill stay unchanged).
    virtual void fill(const video::SColor& colour) = 0;

    // The mip levels made ahead from this image's pixels, or null.
    virtual const mipmaps::Chain* getMipChain() const { return nullptr; }
    // Lets the levels made ahead go (an upload has taken them).
    virtual void dropMipChain() {}
};

class IImageFactory : public virtual ReferenceCounted {
public:
    ~IImageFactory() override = default;

    // A new image with its own rows, contents undefined.
    virtual IImage* createImage(s32 format, const core::dimension2d<u32>& size) = 0;
    // An image over the caller's rows (useForeignMemory; deleteData makes the
    // image free them with delete[]) or over its own copy of them.
    virtual IImage* createImage(s32 format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
                                bool deleteData) = 0;
    // A copy of source converted to format; an empty image for no source.
    virtual IImage* createConvertedImage(s32 format, const IImage* source) = 0;
};

// Installs the process-wide factory (grabbed; the one before is dropped).
// Null uninstalls.
void setImageFactory(IImageFactory* factory);
// The installed factory, lent; null when none is installed.
IImageFactory* getImageFactory();

// The installed factory's images; null, with an error logged, when no
// factory is installed.
IImage* createImage(s32 format, const core::dimension2d<u32>& size);
IImage* createImage(s32 format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
                    bool deleteData);
IImage* createConvertedImage(s32 format, const IImage* source);

} // namespace engine
