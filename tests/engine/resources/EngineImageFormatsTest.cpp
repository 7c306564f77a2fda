/*
 * Builds image files in memory with the tool's writers, reads them back through the loader
 * registry and compares the pixels with the source picture. The refusal tests copy a good file,
 * damage a chosen field or part, and expect a null image together with a matching log message.
 * Such edits rely on the byte layout: a 16-byte trailer at the end of one kind of file, a header
 * at the start of the other. The limit on image sides belongs to the registry class and outlives a
 * test, so the test that changes it must put it back.
 */
#include "engine/resources/ImageLoaderRegistry.h"

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "tools/EngineImageFiles.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;
using namespace engine::tools;

namespace {

// 13 x 9 with colours and an alpha that change over it.
RefPtr<CImage> picture(u32 width = 13, u32 height = 9)
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height)));
    // SColor takes alpha first, so alpha follows x, red follows x, green follows y and blue stays
    // 200. At the default size the last pixel (12, 8) gets alpha 12 * 255 / 13 = 235, red 228 and
    // green 224, all within a byte.
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            image->setPixel(x, y, video::SColor(u32(x * 255 / width), u32(x * 19), u32(y * 28), 200));
    return image;
}

RefPtr<CImage> load(const std::vector<u8>& bytes, const wchar_t* name)
{
    // This buffer is not freed here: it is handed to the MemoryFile, with true as the last
    // argument.
    u8* copy = new u8[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    RefPtr<MemoryFile> file(new MemoryFile(copy, s32(bytes.size()), name, true));
    return RefPtr<CImage>(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
}

// The check inside is an EXPECT because googletest's ASSERT macros need a function that returns
// void. After a failure the caller therefore still gets whatever bytes were written.
std::vector<u8> engineImage(const CImage& image, u8 colour, u8 alpha, s32 format, bool flag = false)
{
    std::vector<u8> bytes;
    std::string reason;
    EXPECT_TRUE(makeEngineImage(image, colour, alpha, format, flag, 95, bytes, reason)) << reason;
    return bytes;
}

int largestDifference(const CImage& a, const CImage& b)
{
    // A channel can differ by 255 at most, so 1000 exceeds any tolerance and marks a size
    // mismatch. Returning early also keeps the loop from reading b outside its bounds.
    if (a.getDimension() != b.getDimension())
        return 1000;
    int largest = 0;
    for (u32 y = 0; y < a.getDimension().Height; ++y)
        for (u32 x = 0; x < a.getDimension().Width; ++x) {
            const video::SColor p = a.getPixel(x, y), q = b.getPixel(x, y);
            largest = std::max({largest, std::abs(int(p.getRed()) - int(q.getRed())),
                                std::abs(int(p.getGreen()) - int(q.getGreen())),
                                std::abs(int(p.getBlue()) - int(q.getBlue())),
                                std::abs(int(p.getAlpha()) - int(q.getAlpha()))});
        }
    return largest;
}

// Overwrites four existing bytes, lowest first, so at + 4 must not exceed the size. For example 1
// << 20 is stored as 00 00 10 00.
void setU32(std::vector<u8>& bytes, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = u8(v >> (8 * i));
}

} // namespace

TEST(EngineImageLoader, ReadsTheFilesTheToolMakesInEveryPartKindAndFormat)
{
    const RefPtr<CImage> source = picture();
    struct Case {
        const char* what;
        u8 colour;
        u8 alpha;
        s32 format;
        s32 expectedFormat;
        int tolerance;
    };
    const Case cases[] = {
        {"raw colour, raw alpha", EIPK_RAW, EIPK_RAW, ECF_A8R8G8B8, ECF_A8R8G8B8, 0},
        {"PNG colour, PNG alpha", EIPK_PNG, EIPK_PNG, ECF_A8R8G8B8, ECF_A8R8G8B8, 0},
        {"raw colour, PNG alpha", EIPK_RAW, EIPK_PNG, ECF_A8R8G8B8, ECF_A8R8G8B8, 0},
        {"JPEG colour, JPEG alpha", EIPK_JPEG, EIPK_JPEG, ECF_A8R8G8B8, ECF_A8R8G8B8, 24},
        {"PNG colour, no alpha, R8G8B8", EIPK_PNG, EIPK_NONE, ECF_R8G8B8, ECF_R8G8B8, 0},
        {"raw colour, no alpha, R5G6B5", EIPK_RAW, EIPK_NONE, ECF_R5G6B5, ECF_R5G6B5, 0},
    };
    for (const Case& c : cases) {
        RefPtr<CImage> image = load(engineImage(*source, c.colour, c.alpha, c.format), L"x.vimg");
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->getColorFormat(), c.expectedFormat) << c.what;
        // The source is converted to the case's format first, so what R5G6B5 loses by itself is in
        // both images and the tolerance can stay 0. Only the JPEG case needs room for lossy
        // coding.
        RefPtr<CImage> expected(new CImage(ContentId(), c.format, source.get()));
        if (c.alpha == EIPK_NONE && c.format == ECF_A8R8G8B8)
            expected->fill(video::SColor(0xFF000000));
        EXPECT_LE(largestDifference(*image, *expected), c.tolerance) << c.what << " reads back";
    }

    // A JPEG colour part with a JPEG alpha part in A1R5G5B5 keeps the top bit
    // of the alpha; the carried flag comes from the trailer.
    RefPtr<CImage> half(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(16, 8)));
    // The alpha edge at x = 8 falls on a border of JPEG's 8 by 8 blocks, and the pixels checked
    // below lie well away from it, so coding errors cannot blur 0 into 255.
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x)
            half->setPixel(x, y, video::SColor(x < 8 ? 0 : 255, 200, 100, 50));
    RefPtr<CImage> sixteen = load(engineImage(*half, EIPK_JPEG, EIPK_JPEG, ECF_A1R5G5B5, true), L"x.vimg");
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->getColorFormat(), ECF_A1R5G5B5);
    EXPECT_EQ(sixteen->getPixel(1, 1).getAlpha(), 0u) << "transparent half";
    EXPECT_EQ(sixteen->getPixel(14, 6).getAlpha(), 255u) << "opaque half";
    EXPECT_TRUE(sixteen->getCarriedFlag()) << "the trailer's flag is carried";

    // Files are also found by their trailer's magic whatever their name.
    EXPECT_TRUE(load(engineImage(*source, EIPK_RAW, EIPK_NONE, ECF_A8R8G8B8), L"picture.bin"));
}

TEST(EngineImageLoader, RefusesTrailersAndPartsThatDoNotFitTheFile)
{
    const RefPtr<CImage> source = picture();
    // Raw colour plus PNG alpha gives the file two parts and a raw header, which the damaged
    // copies below need.
    const std::vector<u8> good = engineImage(*source, EIPK_RAW, EIPK_PNG, ECF_A8R8G8B8);
    const size_t trailer = good.size() - 16;

    std::vector<u8> newer = good;
    newer[trailer + 10] = 1; // version 257
    newer[trailer + 11] = 1;
    std::vector<u8> pastEnd = good;
    // The trailer's first four bytes hold the length of the colour part, which is also where the
    // alpha part starts.
    setU32(pastEnd, trailer, u32(good.size()) + 100);
    std::vector<u8> noFormat = good;
    noFormat[trailer + 8] = 9;
    std::vector<u8> otherSizes = good;
    {
        // An alpha part of another size than the colour part.
        std::vector<u8> colour = engineImage(*source, EIPK_RAW, EIPK_NONE, ECF_A8R8G8B8);
        std::vector<u8> small = engineImage(*picture(5, 5), EIPK_RAW, EIPK_PNG, ECF_A8R8G8B8);
        const u32 colourSize = u32(colour.size() - 16);
        // Reads that length from the small file's trailer, lowest byte first, to find where its
        // alpha part begins.
        const u32 smallColour = small[small.size() - 16] | (small[small.size() - 15] << 8) |
                                (small[small.size() - 14] << 16) | (u32(small[small.size() - 13]) << 24);
        otherSizes.assign(colour.begin(), colour.begin() + colourSize);
        // Joins the 13 by 9 colour part, the 5 by 5 alpha part and a good trailer. The length is
        // then written again to match the colour part used, so that the sizes of the pictures are
        // what disagree.
        otherSizes.insert(otherSizes.end(), small.begin() + smallColour, small.end() - 16);
        otherSizes.insert(otherSizes.end(), good.end() - 16, good.end());
        setU32(otherSizes, otherSizes.size() - 16, colourSize);
    }
    std::vector<u8> hugeRaw = good;
    setU32(hugeRaw, 0, 1u << 20); // width of the raw colour part

    struct Case {
        const char* what;
        const std::vector<u8>* bytes;
        const char* logged;
    };
    // One byte fewer than the 16 of a trailer.
    const std::vector<u8> tiny(good.end() - 15, good.end());
    const Case cases[] = {
        {"a file shorter than its trailer", &tiny, "too short"},
        {"a newer version", &newer, "newer version"},
        {"a colour part past the end of the file", &pastEnd, "reaches past the file"},
        {"no colour format", &noFormat, "no colour format"},
        {"parts of different sizes", &otherSizes, "differ in size"},
        {"a raw part larger than the loaders accept", &hugeRaw, "too large"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, before the load, so that a message from an earlier case cannot
        // satisfy this one.
        LogCapture log;
        EXPECT_FALSE(load(*c.bytes, L"x.vimg")) << c.what << " gives no image";
        EXPECT_TRUE(log.contains(c.logged)) << c.what << " is logged; got: " << log.text();
    }

    // The content test accepts a newer file; only the load refuses it.
    u8* copy = new u8[newer.size()];
    std::copy(newer.begin(), newer.end(), copy);
    RefPtr<MemoryFile> file(new MemoryFile(copy, s32(newer.size()), L"x.bin", true));
    // Depends on the order of the registry: index 3 must remain the loader of these files.
    EXPECT_TRUE(getImageLoaderRegistry()->getLoader(3)->isALoadableFileFormat(file.get()));

    // A raw part with fewer pixel bytes than its size gives the rows it has.
    std::vector<u8> shortRaw = engineImage(*source, EIPK_RAW, EIPK_NONE, ECF_A8R8G8B8);
    // Three rows of 13 pixels at 4 bytes each, 156 bytes. Rows 0 to 5 remain and rows 6 to 8 are
    // missing, hence the checks on row 2 and row 8.
    const u32 cut = 13 * 4 * 3;
    shortRaw.erase(shortRaw.end() - 16 - cut, shortRaw.end() - 16);
    // The bytes were cut from just before the trailer, so the stored length must shrink with them;
    // otherwise the colour part would reach past the file and be refused for that instead.
    setU32(shortRaw, shortRaw.size() - 16, u32(shortRaw.size() - 16));
    LogCapture log;
    RefPtr<CImage> partial = load(shortRaw, L"x.vimg");
    ASSERT_TRUE(partial) << "a short raw part still gives its image";
    EXPECT_TRUE(log.contains("rgb.vimg RAW data size mismatch!"));
    EXPECT_EQ(partial->getPixel(3, 2).color, source->getPixel(3, 2).color) << "the rows it had";
    EXPECT_EQ(partial->getPixel(3, 8).color, 0u) << "the missing rows read as 0";
}

TEST(TwoPartJpegLoader, ReadsTheToolsFilesAndRefusesDamagedHeaders)
{
    const RefPtr<CImage> source = picture(16, 16);
    std::vector<u8> good;
    std::string reason;
    ASSERT_TRUE(makeTwoPartJpeg(*source, 95, good, reason)) << reason;
    RefPtr<CImage> image = load(good, L"x.jpga");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_A8R8G8B8);
    EXPECT_LE(largestDifference(*image, *source), 24) << "colour and alpha within JPEG's tolerance";
    EXPECT_TRUE(load(good, L"x.bin")) << "found by its magic too";

    std::vector<u8> oldVersion = good;
    // The version is stored low byte first in bytes 4 and 5, giving 255 + 0 * 256.
    oldVersion[4] = 255;
    oldVersion[5] = 0;
    std::vector<u8> offsetPastEnd = good;
    setU32(offsetPastEnd, 8, u32(good.size()) + 1);
    std::vector<u8> offsetInHeader = good;
    // The offset field itself occupies bytes 8 to 11, so an alpha part at 4 would start inside the
    // header.
    setU32(offsetInHeader, 8, 4);
    std::vector<u8> otherSizes;
    {
        std::vector<u8> small;
        ASSERT_TRUE(makeTwoPartJpeg(*picture(8, 8), 95, small, reason));
        // Three bytes of the offset are enough for files below 16 MiB, far more than these
        // pictures take.
        const u32 alphaAt = good[8] | (good[9] << 8) | (good[10] << 16);
        const u32 smallAlphaAt = small[8] | (small[9] << 8) | (small[10] << 16);
        // The header and colour part are kept whole, so the stored offset still points at the
        // start of the alpha part put in from the smaller picture.
        otherSizes.assign(good.begin(), good.begin() + alphaAt);
        otherSizes.insert(otherSizes.end(), small.begin() + smallAlphaAt, small.end());
    }
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"version 255", oldVersion, "unknown version"},
        {"an alpha offset past the end", offsetPastEnd, "outside the file"},
        {"an alpha offset inside the header", offsetInHeader, "outside the file"},
        {"parts of different sizes", otherSizes, "differ in size"},
        {"a header cut short", std::vector<u8>(good.begin(), good.begin() + 7), "too short"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(load(c.bytes, L"x.jpga")) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << " is logged; got: " << log.text();
    }
}

TEST(ImageLoaderRegistry, EveryLoaderRefusesPicturesLongerThanTheLimit)
{
    // Only the width passes the limit of 32; the height of 9 does not, so one long side must be
    // enough for a refusal.
    const RefPtr<CImage> source = picture(40, 9);
    std::vector<u8> raw = engineImage(*source, EIPK_RAW, EIPK_NONE, ECF_A8R8G8B8);
    std::vector<u8> png = engineImage(*source, EIPK_PNG, EIPK_NONE, ECF_A8R8G8B8);
    // Without an alpha part, removing the trailer leaves just the colour part, which is a plain
    // PNG file; the same is done for JPEG below.
    png.resize(png.size() - 16);
    std::vector<u8> jpeg = engineImage(*source, EIPK_JPEG, EIPK_NONE, ECF_A8R8G8B8);
    jpeg.resize(jpeg.size() - 16);
    const u32 before = ImageLoaderRegistry::getMaxImageSide();
    ImageLoaderRegistry::setMaxImageSide(32);
    for (const auto& c : {std::make_pair(&raw, L"x.vimg"), std::make_pair(&png, L"x.png"),
                          std::make_pair(&jpeg, L"x.jpg")}) {
        LogCapture log;
        // EXPECT rather than ASSERT, since leaving the test here would skip restoring the limit
        // for later tests.
        EXPECT_FALSE(load(*c.first, c.second)) << "a 40-pixel side is over a limit of 32";
        EXPECT_FALSE(log.text().empty()) << "and is logged";
    }
    ImageLoaderRegistry::setMaxImageSide(before);
    // Shows that the limit caused the refusal, as the same bytes load once it is restored.
    EXPECT_TRUE(load(png, L"x.png")) << "within the limit it loads";
}
