// vimgtool: makes engine image files and two-part JPEG files from PNG or
// JPEG pictures, for the content build.
//
//   vimgtool vimg [--colour raw|png|jpeg] [--alpha none|raw|png|jpeg]
//                 [--format 0-4] [--flag] [--quality Q] <in> <out.vimg>
//   vimgtool jpga [--quality Q] <in> <out.jpga>
//
// Defaults: a PNG colour part, no alpha part, format 4 (A8R8G8B8), JPEG
// quality 90. The alpha part holds the picture's alpha (255 where it has
// none). Exits with 0 on success, 1 on any failure (nothing is left behind).

#include "tools/EngineImageFiles.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Returns the failure exit code itself, so main can print the help and leave in one statement with
// return usage().
int usage()
{
    std::fprintf(stderr, "usage: vimgtool vimg [--colour raw|png|jpeg] [--alpha none|raw|png|jpeg] [--format 0-4] "
                         "[--flag] [--quality Q] <in> <out.vimg>\n"
                         "       vimgtool jpga [--quality Q] <in> <out.jpga>\n");
    return 1;
}

// The position of a name in the table is the value stored in kind, so the order must match the
// EIPK_ constants that main mixes with these results. For example, "png" matches at index 2 and
// gives kind 2. An unknown name returns false and leaves kind as it was.
bool partKind(const char* name, u8& kind)
{
    const char* names[] = {"none", "raw", "png", "jpeg"};
    for (u8 i = 0; i < 4; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            kind = i;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    if (mode != "vimg" && mode != "jpga")
        return usage();
    u8 colourKind = EIPK_PNG;
    u8 alphaKind = EIPK_NONE;
    s32 format = ECF_A8R8G8B8;
    bool flag = false;
    u32 quality = 90;
    std::vector<std::string> paths;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last on the line fails its own test, falls
        // through to the leading-dash branch and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--colour" && hasValue && mode == "vimg") {
            // The increment inside argv[++i] consumes the value, so the loop does not see it again
            // as a path. A colour part of "none" is refused here, while the alpha option accepts
            // it.
            if (!partKind(argv[++i], colourKind) || colourKind == EIPK_NONE)
                return usage();
        } else if (arg == "--alpha" && hasValue && mode == "vimg") {
            if (!partKind(argv[++i], alphaKind))
                return usage();
        } else if (arg == "--format" && hasValue && mode == "vimg") {
            format = std::atoi(argv[++i]);
        } else if (arg == "--flag" && mode == "vimg") {
            flag = true;
        } else if (arg == "--quality" && hasValue) {
            quality = u32(std::atoi(argv[++i]));
        } else if (!arg.empty() && arg[0] == '-') {
            // Options that belong only to vimg also land here in jpga mode, because their branches
            // test the mode first.
            return usage();
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2)
        return usage();

    RefPtr<ReadFile> in(openReadFile(widen(paths[0].c_str())));
    if (!in) {
        std::fprintf(stderr, "vimgtool: cannot open %s\n", paths[0].c_str());
        return 1;
    }
    RefPtr<CImage> image(getImageLoaderRegistry()->loadImage(in.get(), ContentId()));
    if (!image) {
        std::fprintf(stderr, "vimgtool: %s is no PNG or JPEG picture\n", paths[0].c_str());
        return 1;
    }
    std::vector<u8> bytes;
    std::string reason;
    // Both makers share one contract: bytes receives the whole output file, or the result is false
    // and reason holds the text to print.
    const bool made = mode == "vimg"
                          ? tools::makeEngineImage(*image, colourKind, alphaKind, format, flag, quality, bytes, reason)
                          : tools::makeTwoPartJpeg(*image, quality, bytes, reason);
    if (!made) {
        std::fprintf(stderr, "vimgtool: %s\n", reason.c_str());
        return 1;
    }
    // The output is built under a neighbouring name and renamed only once complete, so a failed
    // write does not leave a partial file under the requested name.
    const std::string temporary = paths[1] + ".part";
    RefPtr<WriteFile> out(openWriteFile(widen(temporary.c_str()), false));
    const bool written = out && out->write(bytes.data(), u32(bytes.size())) == s32(bytes.size());
    // Lets go of the file before the rename and remove below, since some platforms refuse both on
    // an open file.
    out.reset();
    if (!written || std::rename(temporary.c_str(), paths[1].c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "vimgtool: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}
