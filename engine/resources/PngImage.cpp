// PNG images through libpng
//   reading: the engine's read function and fatal-error handler
//   writing
//   the loader and the writer
//
// libpng reports fatal errors by a long jump back into the call that set it
// up; the functions that set a jump point keep only plain pointers alive
// across it and free them on the way out.

#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/resources/ColorConverter.h"
#include "engine/resources/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace engine {

namespace {

// The largest chunk held whole while reading.
constexpr png_alloc_size_t MaxChunkBytes = 8 * 1024 * 1024;

// Ancillary chunks that carry nothing the engine's images keep.
const png_byte IgnoredChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0pCAL\0sCAL\0tIME\0pHYs\0"
                                 "oFFs\0sBIT\0bKGD\0cHRM\0gAMA\0sRGB";
// Counts the names in the table above. Each takes five bytes, four letters and a zero, so the two
// must change together. tRNS has to stay off the list, because readPngImage turns it into alpha.
constexpr int IgnoredChunkCount = 17;

// The message is plain text and ends in its own separator, since the file name is appended
// directly.
void logWithName(const char* message, const core::stringw& name)
{
    logError(core::stringw(message) + name);
}

// libpng requires this handler not to return. The jump lands at the setjmp of readPngImage or
// writePngImage, which frees everything and reports failure to its caller.
void pngFatalError(png_structp png, png_const_charp message)
{
    // The temporary strings are destroyed at the end of this statement, so the jump below skips no
    // destructor.
    logError(core::stringc("PNG FATAL ERROR: ") + (message ? message : ""));
    png_longjmp(png, 1);
}

// Warnings are dropped; decoding or encoding carries on after them.
void pngNoWarning(png_structp, png_const_charp) {}

// Must deliver exactly the requested bytes: a short read at the end of a truncated file counts as
// an error, and png_error does not return.
void pngReadData(png_structp png, png_bytep data, png_size_t length)
{
    IReadFile* file = static_cast<IReadFile*>(png_get_io_ptr(png));
    // The stream counts in s32, so a length above 0x7FFFFFFF would turn negative in the
    // comparison; it is refused before the cast.
    if (length > 0x7FFFFFFF || file->read(data, u32(length)) != s32(length))
        png_error(png, "Read Error");
}

void pngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    IWriteFile* file = static_cast<IWriteFile*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF || file->write(data, u32(length)) != s32(length))
        png_error(png, "Write Error");
}

// Passed although it does nothing: given a null flush function, libpng falls back on its default,
// which treats the io pointer as a C FILE.
void pngFlush(png_structp) {}

} // namespace

// ---------------------------------------------------------------------------
// reading

CImage* readPngImage(IReadFile* file, const ContentId& id)
{
    // Every failure below returns null, and those past this check also log a message.
    if (!file)
        return nullptr;
    const core::stringw& name = file->getFileName();
    png_byte signature[8];
    // The file must stand at its first byte. These eight bytes are consumed here, which
    // png_set_sig_bytes later tells libpng.
    if (file->read(signature, 8) != 8) {
        logWithName("Can't read png file: ", name);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, 8) != 0) {
        logWithName("Not really a png: ", name);
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatalError, pngNoWarning);
    if (!png) {
        logWithName("Internal PNG create read struct failure: ", name);
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        logWithName("Internal PNG create info struct failure: ", name);
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }

    // Survive the long jump: only these are touched after it.
    CImage* volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    // Returns 0 when the jump point is set and 1 when pngFatalError jumps back. Either pointer may
    // still be null then, depending on how far reading got; delete[] accepts null, drop needs the
    // check.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] rows;
        if (image)
            image->drop();
        return nullptr;
    }

    png_set_read_fn(png, file, pngReadData);
    png_set_sig_bytes(png, 8);
    // Width and height are both capped by the same limit, so an oversized header fails in
    // png_read_info before pixel memory is requested.
    png_set_user_limits(png, ImageLoaderRegistry::getMaxImageSide(), ImageLoaderRegistry::getMaxImageSide());
    // libpng allocates a text or profile chunk's stated length before it
    // reads its bytes, so a tiny file could cost gigabytes: the chunks the
    // engine does not use are skipped unread, and no other is held whole
    // beyond MaxChunkBytes.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
    png_set_chunk_malloc_max(png, MaxChunkBytes);
    // Stops before the first pixel data, so the transformations below can be chosen from the
    // header.
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    // The requests from here to png_read_update_info bring each PNG variant to 8-bit RGB or RGBA,
    // the two layouts the image is created with.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Grey samples are scaled, not just unpacked: a 1-bit white of 1 becomes 255, where packing
    // alone would leave it at 1, almost black.
    if (bitDepth < 8) {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_expand_gray_1_2_4_to_8(png);
        else
            png_set_packing(png);
    }
    // Transparency stored apart from the pixels becomes a full alpha channel, so a palette image
    // with tRNS comes out as RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Keeps the high byte of each sample: 0x12FF becomes 0x12.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Interlaced files need several passes over the same rows. png_read_image runs them itself, so
    // the count is not needed.
    const int passes = png_set_interlace_handling(png);
    (void)passes;

    // Applies the requests to info, so that the header read again below describes the converted
    // rows rather than those in the file.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const bool rgba = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    // A8R8G8B8 pixels lie in memory as blue, green, red, alpha on little-endian machines. The
    // 24-bit format keeps the file's red, green, blue order.
    if (rgba)
        png_set_bgr(png);

    image = new (std::nothrow) CImage(id, rgba ? ECF_A8R8G8B8 : ECF_R8G8B8, core::dimension2d<u32>(width, height));
    // Rows are decoded straight into the image, so libpng's row size must equal the pitch exactly.
    // An RGB row of 5 pixels takes 15 bytes; a pitch of 16 would be refused.
    if (!image || !image->getData() || png_get_rowbytes(png, info) != image->getPitch()) {
        logWithName("Internal PNG create image struct failure: ", name);
        png_destroy_read_struct(&png, &info, nullptr);
        if (image)
            image->drop();
        return nullptr;
    }
    rows = new (std::nothrow) png_bytep[height];
    if (!rows) {
        logWithName("Internal PNG create row pointers failure: ", name);
        png_destroy_read_struct(&png, &info, nullptr);
        image->drop();
        return nullptr;
    }
    u8* data = image->getData();
    // The offset is computed in size_t so that a large image does not wrap at 32 bits.
    for (u32 y = 0; y < height; ++y)
        rows[y] = data + size_t(y) * image->getPitch();

    png_read_image(png, rows);
    // Reads through to the closing chunk. An error here still jumps back and discards the image,
    // even though its pixels are complete.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    // The caller receives the image's reference and must drop it.
    return image;
}

// ---------------------------------------------------------------------------
// writing

namespace {

// Both pointers must be non-null; writeImage checks them. The pixels are converted into a
// temporary buffer first, so the source image is left unchanged.
bool writePngImage(IWriteFile* file, CImage* source)
{
    const core::stringw& name = file->getFileName();
    const s32 format = source->getColorFormat();
    if (format == ECF_A4R4G4B4 || !isValidColorFormat(format)) {
        logWithName("PNG writer can't write this colour format: ", name);
        return false;
    }
    const core::dimension2d<u32> size = source->getDimension();
    if (size.Width == 0 || size.Height == 0 || !source->getData())
        return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatalError, pngNoWarning);
    if (!png) {
        logWithName("Internal PNG create write struct failure: ", name);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        logWithName("Internal PNG create info struct failure: ", name);
        png_destroy_write_struct(&png, nullptr);
        return false;
    }

    // The one-bit alpha of A1R5G5B5 is widened to a full channel; formats without alpha are
    // written as RGB.
    const bool rgba = format == ECF_A1R5G5B5 || format == ECF_A8R8G8B8;
    const u32 bytesPerPixel = rgba ? 4 : 3;
    // Rows are packed without padding: 100 pixels take 400 bytes with alpha and 300 without.
    const size_t pitch = size_t(size.Width) * bytesPerPixel;
    u8* volatile buffer = new (std::nothrow) u8[pitch * size.Height];
    if (!buffer) {
        logWithName("Internal PNG create image failure: ", name);
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_bytep* volatile rows = new (std::nothrow) png_bytep[size.Height];
    if (!rows) {
        logWithName("Internal PNG create row pointers failure: ", name);
        delete[] buffer;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Set only after both allocations, so unlike in the reader, neither pointer can be null here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        delete[] rows;
        delete[] buffer;
        return false;
    }

    png_set_write_fn(png, file, pngWriteData, pngFlush);
    png_set_IHDR(png, info, size.Width, size.Height, 8, rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    const u8* in = source->getData();
    const s32 target = rgba ? ECF_A8R8G8B8 : ECF_R8G8B8;
    // Source and target rows advance by their own pitches, so padding in the source never reaches
    // the file.
    for (u32 y = 0; y < size.Height; ++y) {
        ColorConverter::convertViaFormat(in + size_t(y) * source->getPitch(), format, size.Width,
                                         buffer + size_t(y) * pitch, target);
        rows[y] = buffer + size_t(y) * pitch;
    }
    png_set_rows(png, info, rows);
    // Writes header, pixels and end in one call. It reads through the row pointers, so rows and
    // buffer must live until it returns. The BGR flag undoes the memory order of A8R8G8B8.
    png_write_png(png, info, rgba ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    delete[] rows;
    delete[] buffer;
    return true;
}

// ---------------------------------------------------------------------------
// the loader and the writer

class CImageLoaderPNG : public IImageLoader {
public:
    // Expects the bare extension, already in lower case; the writer's counterpart takes a whole
    // file name and lowers it itself.
    bool isALoadableFileExtension(const core::stringw& extension) const override { return extension == L"png"; }
    // Leaves the file eight bytes further on, so it must be rewound before loadImage, which reads
    // the signature again.
    bool isALoadableFileFormat(IReadFile* file) const override
    {
        png_byte signature[8];
        return file && file->read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
    }
    CImage* loadImage(IReadFile* file, const ContentId& id) const override { return readPngImage(file, id); }
};

class CImageWriterPNG : public IImageWriter {
public:
    bool isAWriteableFileExtension(const core::stringw& fileName) const override
    {
        return getLoweredExtension(fileName) == L"png";
    }
    // The unnamed last parameter is ignored: compression stays at libpng's default.
    bool writeImage(IWriteFile* file, CImage* image, u32) const override
    {
        return file && image && writePngImage(file, image);
    }
};

} // namespace

IImageLoader* createImageLoaderPNG() { return new CImageLoaderPNG; }
IImageWriter* createImageWriterPNG() { return new CImageWriterPNG; }

} // namespace engine
