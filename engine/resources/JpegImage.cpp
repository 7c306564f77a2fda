// JPEG images through libjpeg
//   error manager: messages into the log, fatal errors back to the caller
//   source manager over an engine file
//   destination manager into a growing buffer
//   reading, writing
//   the loader and the writer
//
// A file cut short ends in a supplied end marker, so that a picture whose
// later scans are missing still shows; one whose first scan is not whole is
// refused. Warnings are logged once per picture.
//
// libjpeg reports fatal errors through error_exit, which jumps back into the
// call that set the jump point; those calls keep only plain pointers alive
// across the jump and free them on the way out.

#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/resources/ColorConverter.h"
#include "engine/resources/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// error manager

struct EngineErrorManager {
    jpeg_error_mgr standard;
    jmp_buf jump;
    // The data of the first scan ended early (cut or damaged): the picture
    // would be mostly made up.
    bool firstScanCut;
};

void outputMessage(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    logError(core::stringc("JPEG FATAL ERROR: ") + message);
}

// Warnings (level -1) are logged once per picture; trace messages not at all.
void emitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    EngineErrorManager* errors = reinterpret_cast<EngineErrorManager*>(info->err);
    if (info->is_decompressor && errors->standard.msg_code == JWRN_HIT_MARKER &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= 1)
        errors->firstScanCut = true;
    if (errors->standard.num_warnings++ > 0)
        return;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    logWarning(core::stringc("JPEG warning: ") + message);
}

void errorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<EngineErrorManager*>(info->err)->jump, 1);
}

void installErrorManager(EngineErrorManager& errors)
{
    jpeg_std_error(&errors.standard);
    errors.standard.error_exit = errorExit;
    errors.standard.output_message = outputMessage;
    errors.standard.emit_message = emitMessage;
    errors.firstScanCut = false;
}

// ---------------------------------------------------------------------------
// source manager over an engine file

constexpr size_t SourceBufferSize = 4096;

struct FileSource {
    jpeg_source_mgr pub;
    IReadFile* file;
    JOCTET* buffer;
};

const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    const s32 got = source->file->read(source->buffer, SourceBufferSize);
    if (got <= 0) {
        // A truncated file ends in a supplied end marker; libjpeg warns and
        // fills the missing rows (the reader refuses a picture whose first
        // scan is not whole).
        WARNMS(info, JWRN_JPEG_EOF);
        source->pub.next_input_byte = EndOfImage;
        source->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0)
        return;
    while (count > long(source->pub.bytes_in_buffer)) {
        count -= long(source->pub.bytes_in_buffer);
        fillInputBuffer(info);
    }
    source->pub.next_input_byte += size_t(count);
    source->pub.bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

void useFileSource(j_decompress_ptr info, IReadFile* file)
{
    FileSource* source = static_cast<FileSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(FileSource)));
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, SourceBufferSize));
    source->file = file;
    source->pub.init_source = initSource;
    source->pub.fill_input_buffer = fillInputBuffer;
    source->pub.skip_input_data = skipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = termSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    info->src = &source->pub;
}

// ---------------------------------------------------------------------------
// destination manager into a growing buffer

struct GrowingDestination {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    size_t capacity;
};

void initDestination(j_compress_ptr info)
{
    GrowingDestination* destination = reinterpret_cast<GrowingDestination*>(info->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = destination->capacity;
}

// The buffer doubles when it is full, so a compressed image larger than its
// raw pixels is written whole.
boolean emptyOutputBuffer(j_compress_ptr info)
{
    GrowingDestination* destination = reinterpret_cast<GrowingDestination*>(info->dest);
    const size_t used = destination->capacity;
    const size_t grown = used * 2;
    JOCTET* larger = static_cast<JOCTET*>(std::realloc(destination->buffer, grown));
    if (!larger)
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    destination->buffer = larger;
    destination->capacity = grown;
    destination->pub.next_output_byte = larger + used;
    destination->pub.free_in_buffer = grown - used;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

// ---------------------------------------------------------------------------
// reading

bool hasJfifMark(IReadFile* file)
{
    u8 header[10];
    if (!file || file->read(header, 10) != 10)
        return false;
    return std::memcmp(header + 6, "JFIF", 4) == 0 || std::memcmp(header + 6, "FIFJ", 4) == 0;
}

} // namespace

CImage* readJpegImage(IReadFile* file, const ContentId& id)
{
    if (!file)
        return nullptr;
    jpeg_decompress_struct info;
    EngineErrorManager errors;
    info.err = &errors.standard;
    installErrorManager(errors);

    u8* volatile pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] pixels;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    useFileSource(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > ImageLoaderRegistry::getMaxImageSide() ||
        info.image_height > ImageLoaderRegistry::getMaxImageSide()) {
        logError(core::stringw(L"JPEG image too large: ") + file->getFileName());
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_RGB;
    info.out_color_components = 3;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    // A progressive picture has read all its scans by now.
    if (errors.firstScanCut) {
        logError(core::stringw(L"JPEG image ends before its first scan is complete: ") + file->getFileName());
        jpeg_destroy_decompress(&info);
        return nullptr;
    }

    const u32 width = info.output_width;
    const u32 height = info.output_height;
    if (width == 0 || height == 0 || info.output_components != 3) {
        logError(core::stringw(L"JPEG image of no supported layout: ") + file->getFileName());
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    const size_t pitch = size_t(width) * 3;
    pixels = new (std::nothrow) u8[pitch * height];
    if (!pixels) {
        logError(core::stringw(L"JPEG image can't be held in memory: ") + file->getFileName());
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height && !errors.firstScanCut) {
        JSAMPROW row = pixels + size_t(info.output_scanline) * pitch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (errors.firstScanCut) {
        logError(core::stringw(L"JPEG image ends before its first scan is complete: ") + file->getFileName());
        jpeg_destroy_decompress(&info);
        delete[] pixels;
        return nullptr;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return new CImage(id, ECF_R8G8B8, core::dimension2d<u32>(width, height), pixels, true, true);
}

namespace {

// ---------------------------------------------------------------------------
// writing

bool writeJpegImage(IWriteFile* file, CImage* source, u32 quality)
{
    const s32 format = source->getColorFormat();
    if (format == ECF_A4R4G4B4 || !isValidColorFormat(format) || !source->getData())
        return false;
    const core::dimension2d<u32> size = source->getDimension();
    if (size.Width == 0 || size.Height == 0)
        return false;
    const size_t pitch = size_t(size.Width) * 3;

    jpeg_compress_struct info;
    EngineErrorManager errors;
    info.err = &errors.standard;
    installErrorManager(errors);

    u8* volatile row = new (std::nothrow) u8[pitch];
    GrowingDestination* volatile destination = new (std::nothrow) GrowingDestination();
    if (destination) {
        destination->capacity = pitch * size.Height;
        destination->buffer = static_cast<JOCTET*>(std::malloc(destination->capacity));
    }
    if (!row || !destination || !destination->buffer) {
        delete[] row;
        if (destination)
            std::free(destination->buffer);
        delete destination;
        return false;
    }
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        delete[] row;
        // The destination may have grown its buffer before the failure.
        std::free(destination->buffer);
        delete destination;
        return false;
    }
    jpeg_create_compress(&info);
    destination->pub.init_destination = initDestination;
    destination->pub.empty_output_buffer = emptyOutputBuffer;
    destination->pub.term_destination = termDestination;
    info.dest = &destination->pub;

    info.image_width = size.Width;
    info.image_height = size.Height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality == 0 ? 75 : int(core::min_(quality, 100u)), TRUE);
    jpeg_start_compress(&info, TRUE);
    const u8* in = source->getData();
    while (info.next_scanline < info.image_height) {
        ColorConverter::convertViaFormat(in + size_t(info.next_scanline) * source->getPitch(), format,
                                         s32(size.Width), row, ECF_R8G8B8);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const size_t written = destination->capacity - destination->pub.free_in_buffer;
    jpeg_destroy_compress(&info);
    delete[] row;
    const bool complete = written <= 0x7FFFFFFF && file->write(destination->buffer, u32(written)) == s32(written);
    std::free(destination->buffer);
    delete destination;
    return complete;
}

// ---------------------------------------------------------------------------
// the loader and the writer

class CImageLoaderJPG : public IImageLoader {
public:
    bool isALoadableFileExtension(const core::stringw& extension) const override { return extension == L"jpg"; }
    bool isALoadableFileFormat(IReadFile* file) const override { return hasJfifMark(file); }
    CImage* loadImage(IReadFile* file, const ContentId& id) const override { return readJpegImage(file, id); }
};

class CImageWriterJPG : public IImageWriter {
public:
    bool isAWriteableFileExtension(const core::stringw& fileName) const override
    {
        const core::stringw extension = getLoweredExtension(fileName);
        return extension == L"jpg" || extension == L"jpeg";
    }
    bool writeImage(IWriteFile* file, CImage* image, u32 quality) const override
    {
        return file && image && writeJpegImage(file, image, quality);
    }
};

} // namespace

IImageLoader* createImageLoaderJPG() { return new CImageLoaderJPG; }
IImageWriter* createImageWriterJPG() { return new CImageWriterJPG; }

} // namespace engine
