// The engine's two image formats with a separately stored alpha channel
//   part windows and the raw part
//   engine image files (".vimg"): colour part, alpha part, 16-byte trailer
//   two-part JPEG files (".jpga"): header, colour JPEG, alpha JPEG
//   merging an alpha image into a colour image
//   the loaders
//
// Both formats hold their parts as embedded files, read through windows of
// the open file. Every size a file states is checked against the file itself
// before a window or an image is made: a part that reaches past the file,
// parts of different sizes and images larger than the loaders accept are
// refused with an error.

#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/ArchiveIndex.h"
#include "engine/core/FileObjects.h"
#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"
#include "engine/resources/Image.h"

#include <cstring>

namespace engine {

namespace {

constexpr u32 TrailerSize = 16;
constexpr u16 HighestVersion = 256;
constexpr u32 TwoPartVersion = 256;
constexpr u32 TwoPartHeaderSize = 12;


void logRefused(const char* why, const core::stringw& name)
{
    logError(core::stringw(why) + L": " + name);
}

// ---------------------------------------------------------------------------
// part windows and the raw part

CImage* loadRawPart(IReadFile* part, s32 format, const ContentId& id)
{
    u8 header[8];
    if (part->read(header, 8) != 8) {
        logRefused("Raw image part too short for its size", part->getFileName());
        return nullptr;
    }
    const u32 width = readU32(header);
    const u32 height = readU32(header + 4);
    if (width > ImageLoaderRegistry::getMaxImageSide() || height > ImageLoaderRegistry::getMaxImageSide()) {
        logRefused("Raw image part too large", part->getFileName());
        return nullptr;
    }
    CImage* image = new CImage(id, format, core::dimension2d<u32>(width, height));
    const u32 bytes = image->getImageDataSizeInBytes();
    if (bytes == 0 || !image->getData())
        return image;
    const s32 got = part->read(image->getData(), bytes);
    if (got != s32(bytes)) {
        logWarning(part->getFileName() + L" RAW data size mismatch!");
        // The rows that were not in the file read as 0.
        const u32 filled = got > 0 ? u32(got) : 0;
        std::memset(image->getData() + filled, 0, bytes - filled);
    }
    return image;
}

CImage* loadImagePart(u8 kind, s32 format, IReadFile* part, const ContentId& id)
{
    switch (kind) {
    case EIPK_RAW:
        return loadRawPart(part, format, id);
    case EIPK_PNG:
        return readPngImage(part, id);
    case EIPK_JPEG:
        return readJpegImage(part, id);
    default:
        logRefused("Image part of unknown kind", part->getFileName());
        return nullptr;
    }
}

CImage* loadWindow(IReadFile* file, const wchar_t* name, s32 start, s32 size, u8 kind, s32 format,
                   const ContentId& id)
{
    LimitReadFile* window = createLimitReadFile(name, file, start, size);
    if (!window)
        return nullptr;
    CImage* image = loadImagePart(kind, format, window, id);
    window->drop();
    return image;
}

// ---------------------------------------------------------------------------
// merging an alpha image into a colour image

// Gives an A8R8G8B8 image whose alpha bytes are the first bytes of the alpha
// image's pixels; the colour image is used as it is when it is A8R8G8B8
// already (one reference moves to the result), else converted.
CImage* mergeAlpha(CImage* colour, const CImage* alpha)
{
    CImage* merged = colour;
    if (colour->getColorFormat() == ECF_A8R8G8B8)
        colour->grab();
    else
        merged = new CImage(colour->getContentId(), ECF_A8R8G8B8, colour);
    const s32 alphaFormat = alpha->getColorFormat();
    if (alphaFormat != ECF_R8G8B8 && alphaFormat != ECF_A8R8G8B8)
        return merged;
    const u32 step = alpha->getBytesPerPixel();
    const u32 count = merged->getDimension().Width * merged->getDimension().Height;
    const u8* in = alpha->getData();
    u8* out = merged->getData();
    if (!in || !out)
        return merged;
    for (u32 i = 0; i < count; ++i)
        out[size_t(i) * 4 + 3] = in[size_t(i) * step];
    return merged;
}

bool sameSize(const CImage* a, const CImage* b) { return a->getDimension() == b->getDimension(); }

// ---------------------------------------------------------------------------
// engine image files

struct Trailer {
    u32 colourSize = 0;
    u8 alphaKind = EIPK_RAW;
    u8 colourKind = EIPK_RAW;
    u8 flag = 0;
    u16 format = ECF_A8R8G8B8;
    u16 version = HighestVersion;
};

CImage* loadEngineImage(IReadFile* file, const ContentId& id)
{
    const core::stringw& name = file->getFileName();
    const s32 size = file->getSize();
    if (size <= s32(TrailerSize - 1)) {
        logRefused("Engine image file too short", name);
        return nullptr;
    }
    u8 bytes[TrailerSize];
    file->seek(size - s32(TrailerSize));
    const s32 got = file->read(bytes, TrailerSize);
    Trailer trailer;
    if (got >= 4)
        trailer.colourSize = readU32(bytes);
    if (got >= 5)
        trailer.alphaKind = bytes[4];
    if (got >= 6)
        trailer.colourKind = bytes[5];
    if (got >= 7)
        trailer.flag = bytes[6];
    if (got >= 10)
        trailer.format = readU16(bytes + 8);
    if (got >= 12)
        trailer.version = readU16(bytes + 10);

    if (trailer.version > HighestVersion) {
        logRefused("Engine image file of a newer version", name);
        return nullptr;
    }
    if (!isValidColorFormat(trailer.format)) {
        logRefused("Engine image file of no colour format", name);
        return nullptr;
    }
    const u32 body = u32(size) - TrailerSize;
    if (trailer.colourSize > body) {
        logRefused("Engine image colour part reaches past the file", name);
        return nullptr;
    }
    const s32 format = trailer.format;
    CImage* colour = loadWindow(file, L"rgb.vimg", 0, s32(trailer.colourSize), trailer.colourKind, format, id);
    if (!colour)
        return nullptr;

    const bool takesAlpha = format == ECF_A1R5G5B5 || format == ECF_A4R4G4B4 || format == ECF_A8R8G8B8;
    if (trailer.alphaKind != EIPK_NONE && takesAlpha) {
        CImage* alpha = loadWindow(file, L"alpha.vimg", s32(trailer.colourSize), s32(body - trailer.colourSize),
                                   trailer.alphaKind, format, id);
        if (alpha && !sameSize(colour, alpha)) {
            logRefused("Engine image parts differ in size", name);
            alpha->drop();
            colour->drop();
            return nullptr;
        }
        if (alpha) {
            CImage* merged = mergeAlpha(colour, alpha);
            alpha->drop();
            colour->drop();
            colour = merged;
        }
    }

    CImage* result = colour;
    if (colour->getColorFormat() != format) {
        result = new CImage(id, format, colour);
        colour->drop();
    }
    result->setCarriedFlag(trailer.flag != 0);
    return result;
}

// ---------------------------------------------------------------------------
// two-part JPEG files

CImage* loadTwoPartJpeg(IReadFile* file, const ContentId& id)
{
    const core::stringw& name = file->getFileName();
    u8 header[TwoPartHeaderSize];
    if (file->read(header, TwoPartHeaderSize) != s32(TwoPartHeaderSize)) {
        logRefused("Two-part JPEG file too short", name);
        return nullptr;
    }
    if (readU32(header + 4) != TwoPartVersion) {
        logRefused("Two-part JPEG file of an unknown version", name);
        return nullptr;
    }
    const u32 alphaOffset = readU32(header + 8);
    const s32 size = file->getSize();
    if (alphaOffset < TwoPartHeaderSize || size < 0 || alphaOffset > u32(size)) {
        logRefused("Two-part JPEG alpha offset lies outside the file", name);
        return nullptr;
    }
    CImage* colour = loadWindow(file, L"rgb.jpga", s32(TwoPartHeaderSize), s32(alphaOffset - TwoPartHeaderSize),
                                EIPK_JPEG, ECF_R8G8B8, id);
    if (!colour)
        return nullptr;
    CImage* alpha = loadWindow(file, L"alpha.jpga", s32(alphaOffset), size - s32(alphaOffset), EIPK_JPEG, ECF_R8G8B8,
                               id);
    if (!alpha) {
        colour->drop();
        return nullptr;
    }
    CImage* result = nullptr;
    if (sameSize(colour, alpha))
        result = mergeAlpha(colour, alpha);
    else
        logRefused("Two-part JPEG parts differ in size", name);
    alpha->drop();
    colour->drop();
    return result;
}

// ---------------------------------------------------------------------------
// the loaders

class CImageLoaderVIMG : public IImageLoader {
public:
    bool isALoadableFileExtension(const core::stringw& extension) const override { return extension == L"vimg"; }
    bool isALoadableFileFormat(IReadFile* file) const override
    {
        u8 magic[4];
        return file && file->getSize() >= 4 && file->seek(file->getSize() - 4) && file->read(magic, 4) == 4 &&
               std::memcmp(magic, "GMIV", 4) == 0;
    }
    CImage* loadImage(IReadFile* file, const ContentId& id) const override
    {
        return file ? loadEngineImage(file, id) : nullptr;
    }
};

class CImageLoaderJPGA : public IImageLoader {
public:
    bool isALoadableFileExtension(const core::stringw& extension) const override { return extension == L"jpga"; }
    bool isALoadableFileFormat(IReadFile* file) const override
    {
        u8 magic[4];
        return file && file->read(magic, 4) == 4 && std::memcmp(magic, "AGPJ", 4) == 0;
    }
    CImage* loadImage(IReadFile* file, const ContentId& id) const override
    {
        return file ? loadTwoPartJpeg(file, id) : nullptr;
    }
};

} // namespace

IImageLoader* createImageLoaderVIMG() { return new CImageLoaderVIMG; }
IImageLoader* createImageLoaderJPGA() { return new CImageLoaderJPGA; }

} // namespace engine
