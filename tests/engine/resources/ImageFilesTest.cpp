#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"

#include "tests/engine/resources/ImageTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

std::string fixture(const std::string& name) { return std::string(ENGINE_IMAGE_FIXTURE_DIR) + "/" + name; }

std::vector<u8> readBytes(const std::string& path) { return enginetest::readFileBytes(path); }

// A memory file over a copy of bytes, named name.
RefPtr<MemoryFile> memoryFile(const std::vector<u8>& bytes, const wchar_t* name)
{
    u8* copy = new u8[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    return RefPtr<MemoryFile>(new MemoryFile(copy, s32(bytes.size()), name, true));
}

RefPtr<CImage> load(const std::vector<u8>& bytes, const wchar_t* name)
{
    return RefPtr<CImage>(getImageLoaderRegistry()->loadImage(memoryFile(bytes, name).get(), ContentId()));
}

// The largest channel difference between the image and RGBA reference bytes;
// -1 when the sizes differ.
int largestDifference(const CImage& image, const std::vector<u8>& rgba)
{
    const core::dimension2d<u32>& size = image.getDimension();
    if (rgba.size() != size_t(size.Width) * size.Height * 4)
        return -1;
    int largest = 0;
    for (u32 y = 0; y < size.Height; ++y) {
        for (u32 x = 0; x < size.Width; ++x) {
            const video::SColor c = image.getPixel(x, y);
            const u8* r = &rgba[(size_t(y) * size.Width + x) * 4];
            const int got[4] = {int(c.getRed()), int(c.getGreen()), int(c.getBlue()), int(c.getAlpha())};
            for (int i = 0; i < 4; ++i)
                largest = std::max(largest, std::abs(got[i] - int(r[i])));
        }
    }
    return largest;
}

} // namespace

TEST(ImageLoaderRegistry, DecodesFilesOfOtherProgramsToThePixelsImageMagickReports)
{
    struct Case {
        const char* file;
        s32 format;
        int tolerance;
    };
    // 16-bit channels are cut to their high byte, where ImageMagick rounds.
    const Case cases[] = {
        {"rgb.png", ECF_R8G8B8, 0},          {"rgba.png", ECF_A8R8G8B8, 0},
        {"rgba16.png", ECF_A8R8G8B8, 1},     {"interlaced.png", ECF_R8G8B8, 0},
        {"grey2.png", ECF_R8G8B8, 0},        {"greyalpha.png", ECF_A8R8G8B8, 1},
        {"palette.png", ECF_R8G8B8, 0},      {"palette-trns.png", ECF_A8R8G8B8, 0},
        {"baseline.jpg", ECF_R8G8B8, 1},     {"progressive.jpg", ECF_R8G8B8, 1},
        {"grey.jpg", ECF_R8G8B8, 1},
    };
    for (const Case& c : cases) {
        const std::vector<u8> bytes = readBytes(fixture(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file << " was made by the fixture step";
        const std::wstring name(c.file, c.file + std::strlen(c.file));
        RefPtr<CImage> image = load(bytes, name.c_str());
        ASSERT_TRUE(image) << c.file << " decodes";
        EXPECT_EQ(image->getColorFormat(), c.format) << c.file;
        const int difference = largestDifference(*image, readBytes(fixture(std::string(c.file) + ".rgba")));
        EXPECT_GE(difference, 0) << c.file << " has the size ImageMagick reports";
        EXPECT_LE(difference, c.tolerance) << c.file << " has the pixels ImageMagick reports";
    }
}

TEST(ImageLoaderRegistry, ChoosesLoadersByLoweredExtensionThenByContent)
{
    const std::vector<u8> jpeg = readBytes(fixture("baseline.jpg"));
    const std::vector<u8> png = readBytes(fixture("rgba.png"));
    {
        LogCapture log;
        EXPECT_TRUE(load(jpeg, L"photo.JPG")) << "the extension is lowered";
        EXPECT_TRUE(load(jpeg, L"photo.jpeg")) << "an unknown extension is read by its JFIF mark";
        EXPECT_TRUE(load(png, L"photo.bin")) << "an unknown extension is read by the PNG signature";
        EXPECT_EQ(log.text(), "") << "nothing fails on the way";
    }
    {
        LogCapture log;
        RefPtr<CImage> image = load(png, L"a.jpg");
        EXPECT_TRUE(image) << "a PNG named .jpg is found by its content after the JPEG loader fails";
        EXPECT_TRUE(log.contains("JPEG FATAL ERROR: ")) << "the JPEG loader's failure is logged";
    }
}

TEST(ImageLoaderRegistry, DamagedFilesAreLoggedAndGiveNoImage)
{
    const std::vector<u8> png = readBytes(fixture("rgb.png"));
    const std::vector<u8> jpeg = readBytes(fixture("baseline.jpg"));
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const wchar_t* name;
        const char* logged;
    };
    std::vector<u8> wrongMagic = png;
    wrongMagic[1] = 'Q';
    std::vector<u8> badCrc = png;
    badCrc[20] ^= 0xFF; // inside the header chunk
    std::vector<u8> huge = png;
    huge[16] = 0x7F; // width 2^30 and more
    const Case cases[] = {
        {"truncated PNG signature", std::vector<u8>(png.begin(), png.begin() + 5), L"a.png", "Can't read png file: "},
        {"PNG without its signature", wrongMagic, L"a.png", "Not really a png: "},
        {"PNG cut short", std::vector<u8>(png.begin(), png.begin() + png.size() / 2), L"a.png", "PNG FATAL ERROR: "},
        {"PNG with a damaged header", badCrc, L"a.png", "PNG FATAL ERROR: "},
        {"PNG larger than the loaders accept", huge, L"a.png", "PNG FATAL ERROR: "},
        {"JPEG without its markers", std::vector<u8>(jpeg.begin() + 2, jpeg.end()), L"a.jpg", "JPEG FATAL ERROR: "},
        {"empty JPEG", std::vector<u8>(), L"a.jpg", "JPEG FATAL ERROR: "},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(load(c.bytes, c.name)) << c.what << " gives no image";
        EXPECT_TRUE(log.contains(c.logged)) << c.what << " logs " << c.logged << "; got: " << log.text();
    }
}

TEST(ImageLoaderRegistry, AJpegCutInsideItsFirstScanIsRefusedAndOneCutLaterGivesTheWholePicture)
{
    // The offsets of the scan headers (SOS markers) of a file.
    auto scansOf = [](const std::vector<u8>& bytes) {
        std::vector<size_t> scans;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
                scans.push_back(i);
        return scans;
    };
    const std::vector<u8> baseline = readBytes(fixture("baseline.jpg"));
    const std::vector<u8> progressive = readBytes(fixture("progressive.jpg"));
    const std::vector<size_t> baselineScans = scansOf(baseline);
    const std::vector<size_t> progressiveScans = scansOf(progressive);
    ASSERT_EQ(baselineScans.size(), 1u);
    ASSERT_GT(progressiveScans.size(), 2u);
    struct Case {
        const char* what;
        const std::vector<u8>* bytes;
        size_t cut;
        bool loads;
    };
    const Case cases[] = {
        {"a baseline JPEG cut halfway through its scan", &baseline,
         baselineScans[0] + (baseline.size() - baselineScans[0]) / 2, false},
        {"a progressive JPEG cut halfway through its first scan", &progressive,
         progressiveScans[0] + (progressiveScans[1] - progressiveScans[0]) / 2, false},
        {"a progressive JPEG cut after its first scan", &progressive, progressiveScans[1], true},
        {"a baseline JPEG without its end marker", &baseline, baseline.size() - 2, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        RefPtr<CImage> image = load(std::vector<u8>(c.bytes->begin(), c.bytes->begin() + c.cut), L"cut.jpg");
        EXPECT_EQ(bool(image), c.loads) << c.what;
        if (image) {
            EXPECT_EQ(image->getDimension(), core::dimension2d<u32>(39, 27)) << c.what << " gives the full size";
        } else {
            EXPECT_TRUE(log.contains("ERR: JPEG image ends before its first scan is complete: cut.jpg"))
                << c.what << ": " << log.text();
        }
        EXPECT_EQ(log.contains("JPEG FATAL ERROR"), false) << c.what << " is no fatal error of libjpeg";
    }
}

TEST(ImageLoaderRegistry, WritersKeepThePixelsTheyCanHoldAndRefuseWhatTheyCannot)
{
    RefPtr<CImage> source(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(9, 7)));
    for (u32 y = 0; y < 7; ++y)
        for (u32 x = 0; x < 9; ++x)
            source->setPixel(x, y, video::SColor(u32(x * 28), u32(x * 25), u32(y * 36), u32(255 - x * y * 4)));

    RefPtr<ChunkedMemoryFile> png(new ChunkedMemoryFile(L"shot.PNG", 256));
    ASSERT_TRUE(getImageLoaderRegistry()->writeImage(source.get(), png.get(), nullptr)) << "PNG by extension";
    png->seek(0);
    RefPtr<CImage> back(getImageLoaderRegistry()->loadImage(png.get(), ContentId()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getColorFormat(), ECF_A8R8G8B8);
    for (u32 y = 0; y < 7; ++y)
        for (u32 x = 0; x < 9; ++x)
            ASSERT_EQ(back->getPixel(x, y).color, source->getPixel(x, y).color) << "PNG keeps " << x << "," << y;

    RefPtr<ChunkedMemoryFile> bmp(new ChunkedMemoryFile(L"shot.bmp", 256));
    EXPECT_FALSE(getImageLoaderRegistry()->writeImage(source.get(), bmp.get(), nullptr)) << "no writer for .bmp";

    RefPtr<CImage> sixteen(new CImage(ContentId(), ECF_A4R4G4B4, core::dimension2d<u32>(2, 2)));
    sixteen->fill(video::SColor(0xFFFFFFFF));
    for (const wchar_t* name : {L"a.png", L"a.jpg"}) {
        LogCapture log;
        RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(name, 256));
        EXPECT_FALSE(getImageLoaderRegistry()->writeImage(sixteen.get(), file.get(), nullptr))
            << "A4R4G4B4 images have no conversion to write";
    }
}

// A JPEG of noise at full quality is larger than its raw pixels: the writer's
// buffer grows and the whole file is written.
TEST(ImageLoaderRegistry, JpegWriterWritesFilesLargerThanTheRawPixels)
{
    RefPtr<CImage> noise(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(16, 16)));
    u32 seed = 12345;
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise->setPixel(x, y, video::SColor(0xFF000000u | (seed >> 8)));
        }
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"noise.jpg", 256));
    const s32 quality = 100;
    ASSERT_TRUE(getImageLoaderRegistry()->writeImage(noise.get(), file.get(), &quality));
    EXPECT_GT(u32(file->getSize()), noise->getImageDataSizeInBytes()) << "the file outgrows the raw pixels";
    file->seek(0);
    LogCapture log;
    RefPtr<CImage> back(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
    ASSERT_TRUE(back) << "and reads back";
    EXPECT_EQ(back->getDimension(), noise->getDimension());
    EXPECT_EQ(log.text(), "") << "whole: no premature end";
}
