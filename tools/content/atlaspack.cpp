// atlaspack: packs the pictures of an atlas list into texture pages and
// writes the atlas collection that names their rectangles.
//
//   atlaspack <list.atlas> <picture folder> <collection.xml>
//
// The list names one picture per line by the content name under which the
// game asks for it (for example scenes/images/MainMenu/Logo.png), followed
// by the drawing it is made from and the drawing's options (which the build
// reads; this tool does not), and trim=no for a picture whose transparent
// border must stay (a nine-grid, which stretches its whole rectangle). The
// picture itself is the PNG file of that
// content name below the picture folder. Lines "page <size>" and
// "padding <pixels>" set the largest page side (a power of two, 2048 by
// default) and the gap around each rectangle (2).
//
// The pages are written beside the collection as <name>_0.png, <name>_1.png
// and so on; the collection (UTF-16 XML) lists them as "a" entries and every
// picture as a "t" entry with its rectangle ("r": left;top;right;bottom on
// the page) and the transparent margins cut off before ("b": left;top) and
// after ("a": right;bottom). Pages left over from an earlier packing of the
// same collection are removed. Exits with 0 on success, 1 on any failure.

#include "tools/content/AtlasPacking.h"
#include "tools/content/ContentXml.h"
#include "tools/content/RecipeText.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace content;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "atlaspack: %s\n", message.c_str());
    return 1;
}

std::string joined(int a, int b) { return std::to_string(a) + ";" + std::to_string(b); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: atlaspack <list.atlas> <picture folder> <collection.xml>");
    const std::string listPath = argv[1], pictures = argv[2], collectionPath = argv[3];

    std::vector<RecipeLine> lines;
    std::string error;
    if (!readRecipe(listPath, lines, error))
        return fail(error);
    AtlasOptions options;
    std::vector<AtlasInput> inputs;
    std::set<std::string> names;
    for (const RecipeLine& line : lines) {
        if (line.words.empty())
            return fail(where(listPath, line, "a line with options only"));
        const std::string& first = line.words[0];
        if (first == "page" || first == "padding") {
            int value = 0;
            if (line.words.size() != 2 || !parseInt(line.words[1], value) || value < 0)
                return fail(where(listPath, line, "\"" + first + "\" takes one whole number"));
            if (first == "page" && (value < 16 || nextPowerOfTwo(value) != value))
                return fail(where(listPath, line, "the page size must be a power of two of 16 or more"));
            (first == "page" ? options.maxPageSize : options.padding) = value;
            continue;
        }
        if (line.words.size() < 2)
            return fail(where(listPath, line, "a picture needs its content name and its drawing"));
        if (!names.insert(first).second)
            return fail(where(listPath, line, first + " is listed twice"));
        AtlasInput input;
        input.name = first;
        const auto trim = line.options.find("trim");
        if (trim != line.options.end() && trim->second != "yes" && trim->second != "no")
            return fail(where(listPath, line, "trim is yes or no"));
        input.trim = trim == line.options.end() || trim->second == "yes";
        if (!readPng(pictures + "/" + first, input.image, error))
            return fail(where(listPath, line, error));
        inputs.push_back(std::move(input));
    }
    if (inputs.empty())
        return fail(listPath + ": the list names no picture");

    AtlasResult atlas;
    if (!packAtlas(inputs, options, atlas, error))
        return fail(listPath + ": " + error);

    if (!makeFoldersFor(collectionPath, error))
        return fail(error);
    const std::string folder = folderOf(collectionPath);
    std::string base = collectionPath.substr(folder.empty() ? 0 : folder.size() + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".xml") == 0)
        base.resize(base.size() - 4);
    std::vector<std::string> pageFiles;
    long long usedPixels = 0, pagePixels = 0;
    for (size_t i = 0; i < atlas.pages.size(); ++i) {
        pageFiles.push_back(base + "_" + std::to_string(i) + ".png");
        const std::string pagePath = folder.empty() ? pageFiles.back() : folder + "/" + pageFiles.back();
        if (!writePng(pagePath, atlas.pages[i], error))
            return fail(error);
        pagePixels += 1LL * atlas.pages[i].width() * atlas.pages[i].height();
    }
    // Pages of an earlier, larger packing would otherwise stay in the content.
    for (size_t i = atlas.pages.size();; ++i) {
        const std::string stale = (folder.empty() ? "" : folder + "/") + base + "_" + std::to_string(i) + ".png";
        std::error_code code;
        if (!std::filesystem::remove(std::filesystem::u8path(stale), code))
            break;
    }

    XmlFile xml(collectionPath);
    if (!xml.isOpen())
        return fail(collectionPath + ": cannot be written");
    xml.open(L"AtlasTextureCollection");
    for (const std::string& file : pageFiles)
        xml.empty(L"a", {{L"f", file}});
    for (const AtlasFrame& frame : atlas.frames) {
        usedPixels += 1LL * frame.rect.w * frame.rect.h;
        xml.empty(L"t", {{L"n", frame.name},
                         {L"i", std::to_string(frame.page)},
                         {L"r", joined(frame.rect.x, frame.rect.y) + ";" + joined(frame.rect.right(), frame.rect.bottom())},
                         {L"b", joined(frame.marginLeft, frame.marginTop)},
                         {L"a", joined(frame.marginRight, frame.marginBottom)}});
    }
    xml.close(L"AtlasTextureCollection");
    if (!xml.finish())
        return fail(collectionPath + ": cannot be written");
    std::printf("atlaspack: %s: %zu pictures on %zu pages, %d%% filled\n", collectionPath.c_str(), inputs.size(),
                atlas.pages.size(), pagePixels ? static_cast<int>(100 * usedPixels / pagePixels) : 0);
    return 0;
}
