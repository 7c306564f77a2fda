#pragma once
// CImage: an image in memory, a rectangle of pixels in one of the colour
// formats of ColorFormat.h, the engine's implementation of the drivers' image
// face IImage, and content type "imag" (shared: the content manager
// hands out the cached image itself). Rows are stored top row first, each
// exactly width x bytes-per-pixel bytes long (no padding), 16- and 32-bit
// pixels as little-endian words. Colours passed in and out are A8R8G8B8.
//
// The creator holds the first reference. The pixel data is freed with
// delete[] when the image dies if its delete-data flag is set.
//
// An image whose format is no colour format, whose data would exceed
// MaxDataBytes or could not be allocated, or that is asked to copy from no
// data is made empty (0 x 0) and the fault logged.

#include "engine/resources/IContent.h"

#include "engine/video/IImage.h"
#include "engine/video/MipMaps.h"

#include <memory>

namespace engine {

class CImage : public IContent, public IImage {
public:
    // Four-character content type code "imag" (bytes in memory order).
    static constexpr u32 ContentType = ECT_IMAGE;
    // Largest pixel buffer an image accepts (1 GiB).
    static constexpr u64 MaxDataBytes = u64(1) << 30;

    // A new image with its own rows; their contents are undefined.
    CImage(const ContentId& id, s32 format, const core::dimension2d<u32>& size);
    // An image over the caller's rows (useForeignMemory; deleteData makes the
    // image free them) or over its own copy of pitch x height bytes of them,
    // which it always frees.
    CImage(const ContentId& id, s32 format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
           bool deleteData);
    // A copy of source converted to format (blitter copy); the carried flag
    // comes along. A null source gives an empty image.
    CImage(const ContentId& id, s32 format, const IImage* source);
    ~CImage() override;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    u32 getContentType() const override { return ContentType; }
    // For a picture decoded ahead of its loading, which learns its id when
    // the load takes it.
    void setContentId(const ContentId& id) { contentId = id; }

    // The pixel as A8R8G8B8; 0 outside the image.
    video::SColor getPixel(u32 x, u32 y) const override;
    // Ignored outside the image.
    void setPixel(u32 x, u32 y, const video::SColor& colour) override;

    // Copies into a raw buffer of at least the image's size, converting
    // through ColorConverter (unsupported pairs leave the buffer untouched).
    // Nothing happens for a null target, a zero size or a target smaller
    // than the image. pitch 0 means width x bytes per pixel of format.
    void copyToNoScaling(void* target, u32 width, u32 height, s32 format, u32 pitch = 0) const override;
    // Copies into a raw buffer of any size, sampling the nearest pixel.
    void copyToScaling(void* target, u32 width, u32 height, s32 format, u32 pitch = 0) const override;
    // Blits the whole image into target at position, cut to target's bounds.
    void copyTo(IImage* target, const core::vector2d<s32>& position = core::vector2d<s32>(0, 0)) const override;

    // Sets every pixel to the colour; an R8G8B8 image stays unchanged.
    void fill(const video::SColor& colour) override;

    const core::dimension2d<u32>& getDimension() const override { return size; }
    s32 getColorFormat() const override { return format; }
    u32 getBitsPerPixel() const override { return bitsPerPixel; }
    u32 getBytesPerPixel() const override { return bytesPerPixel; }
    // Bytes per row.
    u32 getPitch() const override { return pitch; }
    // pitch x height.
    u32 getImageDataSizeInBytes() const { return pitch * size.Height; }
    u32 getRedMask() const override { return redMask; }
    u32 getGreenMask() const override { return greenMask; }
    u32 getBlueMask() const override { return blueMask; }
    u32 getAlphaMask() const override { return alphaMask; }
    u8* getData() override { return data; }
    const u8* getData() const override { return data; }

    // Makes the mip levels of the pixels as they are now (a picture decoded
    // ahead carries them to its upload); setPixel and fill drop them, and so
    // must whoever writes through getData.
    void buildMipChain();
    const mipmaps::Chain* getMipChain() const override { return mipChain.get(); }
    void dropMipChain() override { mipChain.reset(); }

    // A flag the engine image file carries along; nothing interprets it.
    bool getCarriedFlag() const { return carriedFlag != 0; }
    void setCarriedFlag(bool on) { carriedFlag = on ? 1 : 0; }
    bool getDeleteData() const { return deleteData != 0; }

    // The image behind a driver's image face (every image the engine makes is
    // one); null for null.
    static CImage* fromImage(IImage* image) { return dynamic_cast<CImage*>(image); }

private:
    // Sets format, size, bits, pitch and masks; false (and an empty image)
    // when the format or the size cannot be held.
    bool setup(s32 format, const core::dimension2d<u32>& size);
    void makeEmpty();
    // Allocates pitch x height bytes; false (and an empty image) on failure.
    bool allocate();

    u8* data = nullptr;
    core::dimension2d<u32> size;
    u32 bitsPerPixel = 0;
    u32 bytesPerPixel = 0;
    u32 pitch = 0;
    s32 format = ECF_A8R8G8B8;
    u8 carriedFlag = 0;
    u8 deleteData = 1;
    u32 redMask = 0;
    u32 greenMask = 0;
    u32 blueMask = 0;
    u32 alphaMask = 0;
    std::unique_ptr<mipmaps::Chain> mipChain;
};

// Installs the factory of CImages (content id of no manager) as the drivers'
// image factory, unless one is installed already. Whoever makes drivers calls
// it first: the device does.
void installImageFactory();

} // namespace engine
