// Files written by the engine's PNG and JPEG writers, read by ImageMagick.

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include "tests/engine/resources/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The bare name in the fallback leaves the search to the shell's PATH.
std::string convertTool() { return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert"; }

// quality is a pointer so that null can stand for no setting, as the PNG call passes it. A file
// that does not open gives false before the writer runs.
bool writeFile(CImage* image, const std::string& path, const s32* quality)
{
    RefPtr<WriteFile> file(openWriteFile(core::stringw(path.c_str()), false));
    return file && getImageLoaderRegistry()->writeImage(image, file.get(), quality);
}

// Turns the file into bare RGBA bytes, so an 11 x 6 picture gives 11 * 6 * 4 = 264 of them. A
// failed command gives an empty vector, which samePixels refuses by its size.
std::vector<u8> imageMagickRgba(const std::string& path, const char* options)
{
    const std::string raw = path + ".rgba";
    // The options stand before the input because ImageMagick applies read settings to the files
    // that follow them.
    const std::string command = convertTool() + " " + options + " '" + path + "' -depth 8 'rgba:" + raw + "'";
    if (std::system(command.c_str()) != 0)
        return std::vector<u8>();
    return enginetest::readFileBytes(raw);
}

bool samePixels(const CImage& image, const std::vector<u8>& rgba)
{
    const core::dimension2d<u32>& size = image.getDimension();
    // This check keeps the indexing below in range; pixel (2, 1) of an 11 wide picture starts at
    // byte (11 + 2) * 4 = 52.
    if (rgba.size() != size_t(size.Width) * size.Height * 4)
        return false;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            const video::SColor c = image.getPixel(x, y);
            const u8* r = &rgba[(size_t(y) * size.Width + x) * 4];
            if (r[0] != c.getRed() || r[1] != c.getGreen() || r[2] != c.getBlue() || r[3] != c.getAlpha())
                return false;
        }
    return true;
}

} // namespace

TEST(ImageLoaderRegistry, ImageMagickReadsTheWritersFilesAsTheEngineDoes)
{
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
    char folder[] = "/tmp/engine-writers-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string png = std::string(folder) + "/out.png";
    const std::string jpg = std::string(folder) + "/out.jpg";

    struct Source {
        s32 format;
        const char* what;
    };
    for (const Source& s : {Source{ECF_A8R8G8B8, "A8R8G8B8"}, Source{ECF_A1R5G5B5, "A1R5G5B5"},
                            Source{ECF_R5G6B5, "R5G6B5"}, Source{ECF_R8G8B8, "R8G8B8"}}) {
        RefPtr<CImage> image(new CImage(ContentId(), s.format, core::dimension2d<u32>(11, 6)));
        for (u32 y = 0; y < 6; ++y)
            for (u32 x = 0; x < 11; ++x)
                image->setPixel(x, y, video::SColor(x < 6 ? 255 : u32(40 * y), u32(23 * x), u32(40 * y), 200));
        ASSERT_TRUE(writeFile(image.get(), png, nullptr)) << s.what;
        // The image's stored pixels are the reference, so what a 16-bit format lost in setPixel
        // counts on both sides.
        EXPECT_TRUE(samePixels(*image, imageMagickRgba(png, ""))) << s.what << " PNG reads back identically";

        const s32 quality = 80;
        ASSERT_TRUE(writeFile(image.get(), jpg, &quality)) << s.what;
        RefPtr<ReadFile> in(openReadFile(core::stringw(jpg.c_str())));
        RefPtr<CImage> decoded(getImageLoaderRegistry()->loadImage(in.get(), ContentId()));
        ASSERT_TRUE(decoded) << s.what;
        // JPEG is lossy, so the engine's own decoding is the reference; smoothed chroma would
        // break the exact match.
        EXPECT_TRUE(samePixels(*decoded, imageMagickRgba(jpg, "-define jpeg:fancy-upsampling=off")))
            << s.what << " JPEG decodes to the same pixels in ImageMagick";
    }
    std::remove(png.c_str());
    std::remove((png + ".rgba").c_str());
    std::remove(jpg.c_str());
    std::remove((jpg + ".rgba").c_str());
    // rmdir takes only an empty folder, so the files go first.
    rmdir(folder);
}
