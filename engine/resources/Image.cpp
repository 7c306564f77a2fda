// CImage
//   construction and set-up
//   pixel access
//   copies into raw buffers
//   copies into images, fill
//   the drivers' image factory

#include "engine/resources/Image.h"

#include "engine/core/Logger.h"
#include "engine/resources/Blitter.h"
#include "engine/resources/ColorConverter.h"

#include <cstring>
#include <new>

namespace engine {

// ---------------------------------------------------------------------------
// construction and set-up

CImage::CImage(const ContentId& id, s32 colorFormat, const core::dimension2d<u32>& imageSize)
    : IContent(id, ECFL_SHARED)
{
    if (setup(colorFormat, imageSize))
        allocate();
}

CImage::CImage(const ContentId& id, s32 colorFormat, const core::dimension2d<u32>& imageSize, void* pixels,
               bool useForeignMemory, bool deleteMemory)
    : IContent(id, ECFL_SHARED)
{
    u8* bytes = static_cast<u8*>(pixels);
    if (useForeignMemory) {
        // The rows are the caller's; keep them even when they cannot be
        // used, so that the delete-data contract still holds.
        data = bytes;
        deleteData = deleteMemory ? 1 : 0;
        if (setup(colorFormat, imageSize) && !data && getImageDataSizeInBytes() != 0) {
            logError("Image: no pixel data given for a non-empty image");
            makeEmpty();
        }
        return;
    }
    // Rows the image allocates itself are always its own to free.
    deleteData = 1;
    if (!setup(colorFormat, imageSize))
        return;
    if (!bytes && getImageDataSizeInBytes() != 0) {
        logError("Image: no pixel data given to copy");
        makeEmpty();
        return;
    }
    if (allocate() && data)
        std::memcpy(data, bytes, getImageDataSizeInBytes());
}

CImage::CImage(const ContentId& id, s32 colorFormat, const IImage* source) : IContent(id, ECFL_SHARED)
{
    if (!source) {
        setup(colorFormat, core::dimension2d<u32>(0, 0));
        return;
    }
    if (const CImage* image = dynamic_cast<const CImage*>(source))
        carriedFlag = image->carriedFlag;
    if (!setup(colorFormat, source->getDimension()) || !allocate() || !data)
        return;
    // The blitter has no function for some pairs; the rows then read as 0
    // rather than as whatever the allocator left there.
    if (!blit(EBO_TEXTURE, this, nullptr, nullptr, source, nullptr, 0))
        std::memset(data, 0, getImageDataSizeInBytes());
}

CImage::~CImage()
{
    if (deleteData)
        delete[] data;
}

void CImage::buildMipChain()
{
    if (size.Width > 1 || size.Height > 1)
        mipChain = std::make_unique<mipmaps::Chain>(format, size, data, pitch);
}

bool CImage::setup(s32 colorFormat, const core::dimension2d<u32>& imageSize)
{
    format = colorFormat;
    bitsPerPixel = getBitsPerPixelFromFormat(colorFormat);
    bytesPerPixel = bitsPerPixel / 8;
    const ColorFormatMasks masks = getColorFormatMasks(colorFormat);
    redMask = masks.red;
    greenMask = masks.green;
    blueMask = masks.blue;
    alphaMask = masks.alpha;

    if (bitsPerPixel == 0) {
        core::stringc message("Image: unknown colour format ");
        message += colorFormat;
        logError(message.c_str());
        makeEmpty();
        return false;
    }
    const u64 rowBytes = u64(imageSize.Width) * bytesPerPixel;
    if (rowBytes > MaxDataBytes || rowBytes * imageSize.Height > MaxDataBytes) {
        core::stringc message("Image: ");
        message += imageSize.Width;
        message += " x ";
        message += imageSize.Height;
        message += " pixels exceed the size an image may have";
        logError(message.c_str());
        makeEmpty();
        return false;
    }
    size = imageSize;
    pitch = u32(rowBytes);
    return true;
}

void CImage::makeEmpty()
{
    size = core::dimension2d<u32>(0, 0);
    pitch = 0;
}

bool CImage::allocate()
{
    const u32 bytes = getImageDataSizeInBytes();
    if (bytes == 0)
        return true;
    data = new (std::nothrow) u8[bytes];
    deleteData = 1;
    if (!data) {
        logError("Image: out of memory for the pixel data");
        makeEmpty();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// pixel access

video::SColor CImage::getPixel(u32 x, u32 y) const
{
    if (x >= size.Width || y >= size.Height)
        return video::SColor(0);
    const u8* p = data + size_t(y) * pitch + size_t(x) * bytesPerPixel;
    switch (format) {
    case ECF_A1R5G5B5:
        return video::SColor(ColorConverter::A1R5G5B5toA8R8G8B8(readPixel16(p)));
    case ECF_A4R4G4B4:
        return video::SColor(ColorConverter::A4R4G4B4toA8R8G8B8(readPixel16(p)));
    case ECF_R5G6B5:
        return video::SColor(ColorConverter::R5G6B5toA8R8G8B8(readPixel16(p)));
    case ECF_R8G8B8:
        return video::SColor(ColorConverter::R8G8B8toA8R8G8B8(p));
    case ECF_A8R8G8B8:
        return video::SColor(readPixel32(p));
    default:
        return video::SColor(0);
    }
}

void CImage::setPixel(u32 x, u32 y, const video::SColor& colour)
{
    if (x >= size.Width || y >= size.Height)
        return;
    mipChain.reset();
    u8* p = data + size_t(y) * pitch + size_t(x) * bytesPerPixel;
    switch (format) {
    case ECF_A1R5G5B5:
        writePixel16(p, ColorConverter::A8R8G8B8toA1R5G5B5(colour.color));
        break;
    case ECF_A4R4G4B4:
        writePixel16(p, ColorConverter::A8R8G8B8toA4R4G4B4(colour.color));
        break;
    case ECF_R5G6B5:
        writePixel16(p, ColorConverter::A8R8G8B8toR5G6B5(colour.color));
        break;
    case ECF_R8G8B8:
        ColorConverter::A8R8G8B8toR8G8B8(colour.color, p);
        break;
    case ECF_A8R8G8B8:
        writePixel32(p, colour.color);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// copies into raw buffers

namespace {

// The row length of a raw target: pitch, or width x bytes per pixel for 0.
// Returns 0 (and logs) when the format is unknown or the pitch cannot hold
// rowPixels pixels.
size_t targetPitch(const char* operation, u32 width, s32 format, u32 pitch, u32 rowPixels)
{
    const u32 bytes = getBitsPerPixelFromFormat(format) / 8;
    if (bytes == 0) {
        core::stringc message("Image: ");
        message += operation;
        message += " into unknown colour format ";
        message += format;
        logError(message.c_str());
        return 0;
    }
    const u64 result = pitch ? u64(pitch) : u64(width) * bytes;
    if (result < u64(rowPixels) * bytes) {
        core::stringc message("Image: ");
        message += operation;
        message += " with a target pitch of ";
        message += pitch;
        message += " bytes, too short for its rows";
        logError(message.c_str());
        return 0;
    }
    return size_t(result);
}

} // namespace

void CImage::copyToNoScaling(void* target, u32 width, u32 height, s32 targetFormat, u32 targetPitchBytes) const
{
    if (!target || width == 0 || height == 0)
        return;
    if (width < size.Width || height < size.Height)
        return;
    if (!data || getImageDataSizeInBytes() == 0)
        return;
    const size_t outPitch = targetPitch("copy", width, targetFormat, targetPitchBytes, size.Width);
    if (outPitch == 0)
        return;
    u8* out = static_cast<u8*>(target);

    if (targetFormat == format) {
        if (outPitch == pitch) {
            std::memcpy(out, data, getImageDataSizeInBytes());
        } else {
            for (u32 y = 0; y < size.Height; ++y)
                std::memcpy(out + y * outPitch, data + size_t(y) * pitch, pitch);
        }
        return;
    }
    for (u32 y = 0; y < size.Height; ++y)
        ColorConverter::convertViaFormat(data + size_t(y) * pitch, format, s32(size.Width), out + y * outPitch,
                                         targetFormat);
}

void CImage::copyToScaling(void* target, u32 width, u32 height, s32 targetFormat, u32 targetPitchBytes) const
{
    if (!target || width == 0 || height == 0)
        return;
    if (!data || getImageDataSizeInBytes() == 0)
        return;
    const size_t outPitch = targetPitch("scaled copy", width, targetFormat, targetPitchBytes, width);
    if (outPitch == 0)
        return;
    u8* out = static_cast<u8*>(target);

    if (targetFormat == format && width == size.Width && height == size.Height) {
        if (outPitch == pitch) {
            std::memcpy(out, data, getImageDataSizeInBytes());
        } else {
            for (u32 y = 0; y < height; ++y) {
                u8* row = out + y * outPitch;
                std::memcpy(row, data + size_t(y) * pitch, pitch);
                std::memset(row + pitch, 0, outPitch - pitch);
            }
        }
        return;
    }

    const u32 outBytes = getBitsPerPixelFromFormat(targetFormat) / 8;
    const f32 stepX = f32(size.Width) / f32(width);
    const f32 stepY = f32(size.Height) / f32(height);
    f32 sourceY = 0.f;
    for (u32 y = 0; y < height; ++y, sourceY += stepY) {
        // Rounding in the running sums must never step past the last row or column.
        const u32 row = core::min_(u32(sourceY), size.Height - 1);
        const u8* in = data + size_t(row) * pitch;
        u8* outRow = out + y * outPitch;
        f32 sourceX = 0.f;
        for (u32 x = 0; x < width; ++x, sourceX += stepX) {
            const u32 column = core::min_(u32(sourceX), size.Width - 1);
            ColorConverter::convertViaFormat(in + size_t(column) * bytesPerPixel, format, 1,
                                             outRow + size_t(x) * outBytes, targetFormat);
        }
    }
}

// ---------------------------------------------------------------------------
// copies into images, fill

void CImage::copyTo(IImage* target, const core::vector2d<s32>& position) const
{
    blit(EBO_TEXTURE, target, nullptr, &position, this, nullptr, 0);
}

void CImage::fill(const video::SColor& colour)
{
    mipChain.reset();
    const size_t bytes = getImageDataSizeInBytes();
    if (!data || bytes == 0)
        return;
    u16 pixel16 = 0;
    switch (format) {
    case ECF_A1R5G5B5:
        pixel16 = ColorConverter::A8R8G8B8toA1R5G5B5(colour.color);
        break;
    case ECF_A4R4G4B4:
        pixel16 = ColorConverter::A8R8G8B8toA4R4G4B4(colour.color);
        break;
    case ECF_R5G6B5:
        pixel16 = ColorConverter::A8R8G8B8toR5G6B5(colour.color);
        break;
    case ECF_A8R8G8B8:
        for (size_t i = 0; i + 4 <= bytes; i += 4)
            writePixel32(data + i, colour.color);
        return;
    default: // R8G8B8 is left as it is
        return;
    }
    // Two 16-bit pixels per word; a buffer of an odd pixel count gets its
    // last pixel on its own.
    const u32 word = u32(pixel16) | (u32(pixel16) << 16);
    size_t i = 0;
    for (; i + 4 <= bytes; i += 4)
        writePixel32(data + i, word);
    if (i + 2 <= bytes)
        writePixel16(data + i, pixel16);
}

// ---------------------------------------------------------------------------
// the drivers' image factory

namespace {

class CImageFactory : public IImageFactory {
public:
    IImage* createImage(s32 format, const core::dimension2d<u32>& size) override
    {
        return new CImage(ContentId(), format, size);
    }
    IImage* createImage(s32 format, const core::dimension2d<u32>& size, void* data, bool useForeignMemory,
                        bool deleteData) override
    {
        return new CImage(ContentId(), format, size, data, useForeignMemory, deleteData);
    }
    IImage* createConvertedImage(s32 format, const IImage* source) override
    {
        return new CImage(ContentId(), format, source);
    }
};

} // namespace

void installImageFactory()
{
    if (getImageFactory())
        return;
    IImageFactory* factory = new CImageFactory;
    setImageFactory(factory);
    factory->drop();
}

} // namespace engine
