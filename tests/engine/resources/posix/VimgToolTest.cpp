// The image tool run as the content build runs it, on a PNG made by
// ImageMagick; its files read back through the image loader registry.

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include "tests/engine/resources/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace engine;

namespace {

// Gives the exit code, or -1 when the command did not end by exiting, so a refusal with code 1
// stays distinct from that.
int runTool(const std::string& arguments)
{
    const std::string command = std::string(VIMGTOOL_PATH) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Null stands for a file that does not open as well as for one the loaders give no image for.
RefPtr<CImage> loadFile(const std::string& path)
{
    RefPtr<ReadFile> file(openReadFile(core::stringw(path.c_str())));
    return RefPtr<CImage>(file ? getImageLoaderRegistry()->loadImage(file.get(), ContentId()) : nullptr);
}

// The largest gap in one 8-bit channel, alpha included: 0xFF102030 against 0xFF152030 gives 5.
// Pictures of different sizes give 1000, above the possible 255, so they fail every tolerance in
// use.
int largestDifference(const CImage& a, const CImage& b)
{
    if (a.getDimension() != b.getDimension())
        return 1000;
    int largest = 0;
    for (u32 y = 0; y < a.getDimension().Height; ++y)
        for (u32 x = 0; x < a.getDimension().Width; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int((a.getPixel(x, y).color >> shift) & 0xFF) -
                                                     int((b.getPixel(x, y).color >> shift) & 0xFF)));
    return largest;
}

} // namespace

TEST(VimgTool, MakesFilesTheLoadersReadBackAndRefusesWhatItCannotMake)
{
    const std::string source = std::string(ENGINE_IMAGE_FIXTURE_DIR) + "/rgba.png";
    RefPtr<CImage> picture = loadFile(source);
    ASSERT_TRUE(picture) << "the fixture step made " << source;
    char folder[] = "/tmp/engine-vimgtool-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string out = std::string(folder) + "/out";

    // JPEG parts lose detail where this small picture's colours change fast
    // (its chroma is subsampled); the others keep every byte.
    struct Case {
        // The arguments stop before the input and output paths, which the loop appends in quotes;
        // a tolerance of 0 asks for identical pixels.
        const char* arguments;
        const char* file;
        int tolerance;
    };
    const Case cases[] = {
        {"vimg --colour raw --alpha raw --format 4", "a.vimg", 0},
        {"vimg --colour png --alpha png", "b.vimg", 0},
        {"vimg --colour jpeg --alpha jpeg --quality 95", "c.vimg", 40},
        {"jpga --quality 95", "d.jpga", 40},
    };
    for (const Case& c : cases) {
        // out ends without a slash, so the first target is named outa.vimg inside the folder.
        const std::string target = out + c.file;
        ASSERT_EQ(runTool(std::string(c.arguments) + " '" + source + "' '" + target + "'"), 0) << c.arguments;
        RefPtr<CImage> back = loadFile(target);
        ASSERT_TRUE(back) << c.arguments << " makes a file the loaders read";
        EXPECT_LE(largestDifference(*back, *picture), c.tolerance) << c.arguments << " keeps colour and alpha";
        // Removed in each round so that the folder is empty when rmdir comes.
        std::remove(target.c_str());
    }

    const std::string refused = out + "e.vimg";
    // The exact code 1 matters: a tool that crashed or was not found would also be non-zero.
    EXPECT_EQ(runTool("vimg --alpha raw --format 2 '" + source + "' '" + refused + "'"), 1)
        << "a raw alpha part needs A8R8G8B8";
    // Here the input is at fault instead of the options; both runs name the same output, so one
    // pair of checks below covers them.
    EXPECT_EQ(runTool("vimg '" + std::string(folder) + "/missing.png' '" + refused + "'"), 1);
    EXPECT_NE(access(refused.c_str(), F_OK), 0) << "a refused run leaves no file";
    // The partial output's name is checked too, since a run that gave up halfway could leave that
    // behind without the final file.
    EXPECT_NE(access((refused + ".part").c_str(), F_OK), 0);
    rmdir(folder);
}
