/*
 * Builds two container formats by appending encoded parts to one byte vector. Both copy the
 * colours into one image and, where alpha is wanted, the alpha into a second grey one, then encode
 * each by itself. makeEngineImage describes its parts in a trailer, when the colour size is known;
 * makeTwoPartJpeg writes its header first and fills in the alpha offset at the end. On failure
 * `out` may hold an unfinished file, so callers must go by the return value.
 */
#include "tools/EngineImageFiles.h"

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

namespace engine {
namespace tools {

namespace {

// Low byte first, whatever the byte order of the machine.
void putU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(v >> (8 * i)));
}

void putU16(std::vector<u8>& out, u16 v)
{
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

// Appends to `out` and keeps what is there. It drops the writer whether or not writing succeeds,
// so the caller passes a newly created one and must not use it again.
bool encodeWith(IImageWriter* writer, CImage& image, u32 quality, std::vector<u8>& out)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"part", 64 * 1024));
    const bool written = writer->writeImage(file.get(), &image, quality);
    writer->drop();
    if (!written)
        return false;
    const size_t start = out.size();
    out.resize(start + size_t(file->getSize()));
    // Writing left the position at the end of the file, so reading has to start over from 0.
    file->seek(0);
    return file->read(out.data() + start, u32(file->getSize())) == file->getSize();
}

// An RGB image whose three channels are the alpha of the source.
RefPtr<CImage> alphaAsGrey(const CImage& image)
{
    const core::dimension2d<u32>& size = image.getDimension();
    RefPtr<CImage> grey(new CImage(ContentId(), ECF_R8G8B8, size));
    for (u32 y = 0; y < size.Height; ++y) {
        for (u32 x = 0; x < size.Width; ++x) {
            const u32 a = image.getPixel(x, y).getAlpha();
            grey->setPixel(x, y, video::SColor(255, a, a, a));
        }
    }
    return grey;
}

bool putPart(CImage& part, u8 kind, s32 format, u32 quality, std::vector<u8>& out)
{
    switch (kind) {
    case EIPK_RAW: {
        // A raw part starts with its width and height, 8 bytes that count towards the part's size:
        // 2 x 2 pixels in A8R8G8B8 take 8 + 16 = 24 bytes.
        RefPtr<CImage> converted(new CImage(ContentId(), format, &part));
        putU32(out, converted->getDimension().Width);
        putU32(out, converted->getDimension().Height);
        const u8* data = converted->getData();
        out.insert(out.end(), data, data + converted->getImageDataSizeInBytes());
        return true;
    }
    case EIPK_PNG:
        return encodeWith(createImageWriterPNG(), part, 0, out);
    case EIPK_JPEG:
        return encodeWith(createImageWriterJPG(), part, quality, out);
    default:
        return false;
    }
}

} // namespace

bool makeEngineImage(const CImage& image, u8 colourKind, u8 alphaKind, s32 format, bool flag, u32 quality,
                     std::vector<u8>& out, std::string& reason)
{
    out.clear();
    if (!isValidColorFormat(format)) {
        reason = "no such colour format";
        return false;
    }
    // The colour part is required, so its kind has a lower bound too; the alpha part may be
    // absent.
    if (colourKind < EIPK_RAW || colourKind > EIPK_JPEG || alphaKind > EIPK_JPEG) {
        reason = "no such part kind";
        return false;
    }
    if (alphaKind == EIPK_RAW && format != ECF_A8R8G8B8) {
        reason = "a raw alpha part needs the format A8R8G8B8 (4)";
        return false;
    }
    // The colour part carries the colours; a raw one keeps the image's own
    // alpha too, which a separate alpha part then replaces.
    RefPtr<CImage> colour(new CImage(ContentId(), colourKind == EIPK_RAW ? ECF_A8R8G8B8 : ECF_R8G8B8, &image));
    if (!putPart(*colour, colourKind, format, quality, out)) {
        reason = "the colour part could not be written";
        return false;
    }
    // Taken before the alpha part is appended, so it is also the offset at which that part begins.
    const u32 colourSize = u32(out.size());
    if (alphaKind != EIPK_NONE) {
        RefPtr<CImage> alpha = alphaAsGrey(image);
        if (alphaKind == EIPK_RAW) {
            // A8R8G8B8 pixels whose first byte (blue) is the alpha.
            RefPtr<CImage> raw(new CImage(ContentId(), ECF_A8R8G8B8, alpha.get()));
            alpha = raw;
        }
        if (!putPart(*alpha, alphaKind, format, quality, out)) {
            reason = "the alpha part could not be written";
            return false;
        }
    }
    putU32(out, colourSize);
    out.push_back(alphaKind);
    out.push_back(colourKind);
    out.push_back(flag ? 1 : 0);
    out.push_back(0);
    putU16(out, u16(format));
    putU16(out, 256);
    out.insert(out.end(), {'G', 'M', 'I', 'V'});
    return true;
}

bool makeTwoPartJpeg(const CImage& image, u32 quality, std::vector<u8>& out, std::string& reason)
{
    out.assign({'A', 'G', 'P', 'J'});
    putU32(out, 256);
    // Holds the place of the alpha offset, bytes 8 to 11, which is known only once the colour JPEG
    // is written.
    putU32(out, 0);
    RefPtr<CImage> colour(new CImage(ContentId(), ECF_R8G8B8, &image));
    RefPtr<CImage> alpha = alphaAsGrey(image);
    if (!encodeWith(createImageWriterJPG(), *colour, quality, out)) {
        reason = "the colour part could not be written";
        return false;
    }
    const u32 alphaOffset = u32(out.size());
    if (!encodeWith(createImageWriterJPG(), *alpha, quality, out)) {
        reason = "the alpha part could not be written";
        return false;
    }
    // Low byte first, as putU32 writes: an offset of 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i)
        out[8 + i] = u8(alphaOffset >> (8 * i));
    return true;
}

} // namespace tools
} // namespace engine
