// Decoding a 2048 x 2048 PNG (RGBA) and a 2048 x 2048 JPEG: the engine's
// image loader registry (content test, then libpng or libjpeg through the
// engine's read function and source manager, into a CImage) beside
// stb_image and beside libpng and libjpeg called directly with the same
// transformations into a plain buffer, all on the same bytes in memory.
//
// Like for like: every side decodes the whole picture into 8-bit pixels in
// memory it allocates for that decode (as loading an image must). The engine delivers PNG as BGRA words and JPEG as RGB (fancy
// upsampling off); the direct library runs ask for exactly that; stb_image
// delivers RGBA for the PNG and RGB for the JPEG and always upsamples
// chroma with its own filter. stb_image checks no PNG checksums; libpng
// checks every chunk's CRC and zlib's Adler-32.

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace {

using namespace engine;

constexpr u32 Side = 2048;

// A picture with smooth areas, edges and some noise, as game art has.
RefPtr<CImage> makePicture()
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(Side, Side)));
    u32 seed = 7;
    for (u32 y = 0; y < Side; ++y)
        for (u32 x = 0; x < Side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const u32 noise = (seed >> 28);
            const u32 r = (x / 4 + noise) & 0xFF;
            const u32 g = ((x ^ y) / 8) & 0xFF;
            const u32 b = (y / 8 + ((x / 64 + y / 64) % 2) * 96) & 0xFF;
            const u32 a = ((x + y) / 16) & 0xFF;
            image->setPixel(x, y, video::SColor(a, r, g, b));
        }
    return image;
}

std::vector<u8> encode(const wchar_t* name, const s32* quality)
{
    RefPtr<CImage> picture = makePicture();
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(name, 1 << 20));
    if (!getImageLoaderRegistry()->writeImage(picture.get(), file.get(), quality))
        std::abort();
    std::vector<u8> bytes(size_t(file->getSize()));
    file->seek(0);
    file->read(bytes.data(), u32(bytes.size()));
    return bytes;
}

const std::vector<u8>& pngFile()
{
    static const std::vector<u8> bytes = encode(L"bench.png", nullptr);
    return bytes;
}

const std::vector<u8>& jpegFile()
{
    static const s32 quality = 90;
    static const std::vector<u8> bytes = encode(L"bench.jpg", &quality);
    return bytes;
}

void engineDecode(benchmark::State& state, const std::vector<u8>& bytes, const wchar_t* name, u32 components)
{
    for (auto _ : state) {
        RefPtr<MemoryFile> file(new MemoryFile(const_cast<u8*>(bytes.data()), s32(bytes.size()), name, false));
        RefPtr<CImage> image(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
        if (!image)
            std::abort();
        benchmark::DoNotOptimize(image->getData());
    }
    state.SetBytesProcessed(s64(state.iterations()) * Side * Side * components);
    state.counters["file_kb"] = f64(bytes.size()) / 1024.0;
}

void stbDecode(benchmark::State& state, const std::vector<u8>& bytes, int components)
{
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, components);
        if (!pixels)
            std::abort();
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(s64(state.iterations()) * Side * Side * components);
}

void BM_EnginePng(benchmark::State& state) { engineDecode(state, pngFile(), L"bench.png", 4); }
void BM_StbImagePng(benchmark::State& state) { stbDecode(state, pngFile(), 4); }

struct PngSource {
    const std::vector<u8>* bytes;
    size_t at;
};

void readPng(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

void BM_LibpngDirectPng(benchmark::State& state)
{
    const std::vector<u8>& bytes = pngFile();
    for (auto _ : state) {
        std::unique_ptr<u8[]> pixels(new u8[size_t(Side) * Side * 4]);
        std::vector<png_bytep> rows(Side);
        for (u32 y = 0; y < Side; ++y)
            rows[y] = pixels.get() + size_t(y) * Side * 4;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngSource source = {&bytes, 0};
        png_set_read_fn(png, &source, readPng);
        png_read_info(png, info);
        png_set_bgr(png);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(s64(state.iterations()) * Side * Side * 4);
}

void BM_EngineJpeg(benchmark::State& state) { engineDecode(state, jpegFile(), L"bench.jpg", 3); }
void BM_StbImageJpeg(benchmark::State& state) { stbDecode(state, jpegFile(), 3); }

void BM_LibjpegDirectJpeg(benchmark::State& state)
{
    const std::vector<u8>& bytes = jpegFile();
    for (auto _ : state) {
        std::unique_ptr<u8[]> pixels(new u8[size_t(Side) * Side * 3]);
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.get() + size_t(info.output_scanline) * Side * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(s64(state.iterations()) * Side * Side * 3);
}

} // namespace

BENCHMARK(BM_EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDirectPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbImagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirectJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbImageJpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
