// fontbake: renders a TrueType face into a bitmap font of the engine: one
// page of glyphs and the font file that names their rectangles, spacing and
// kerning pairs.
//
//   fontbake <recipe.font> <face folder> <font.vfnt>
//
// The recipe's lines (words separated by blanks, "#" comments):
//   face <file>               the TrueType file, in the face folder
//   size <pixels>             the em size
//   characters <set>...       ascii, latin1 (ascii and U+00A0..U+00FF) and
//                             punctuation (dashes, quotes, ellipsis, bullet,
//                             euro, trade mark); several sets may be named
//   outline <pixels>          a dark border of that width (0: none)
//   shadow <dx> <dy> <alpha>  a dark copy offset under the glyph
//   gradient <bottom>         the fill fades from white at the top to this
//                             brightness (0 to 1) at the baseline
//   spacing <x> <y>           the font's global kerning (extra advance and
//                             line gap, in pixels)
//   padding <pixels>          gap around each glyph on the page (2)
// Glyphs are white with straight alpha, so that a text's tint colours the
// fill and leaves the border and shadow dark. The page is written beside
// the font as <name>.png; the font file is UTF-16 XML. Exits with 0 on
// success, 1 on any failure.

#include "tools/content/ContentImage.h"
#include "tools/content/ContentXml.h"
#include "tools/content/RecipeText.h"
#include "tools/content/RectPacker.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace content;

namespace {

struct Recipe {
    std::string face;
    int size = 0;
    std::vector<unsigned> characters;
    int outline = 0;
    int shadowX = 0, shadowY = 0;
    double shadowAlpha = 0;
    double gradientBottom = 1.0;
    double spacingX = 0, spacingY = 0;
    int padding = 2;
};

// A rendered glyph: its picture and where it stands from the pen position
// (x right, y down from the baseline).
struct Glyph {
    unsigned character = 0;
    unsigned index = 0;
    Image image;
    int left = 0, top = 0;
    int advance = 0;
    Box placed;
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "fontbake: %s\n", message.c_str());
    return 1;
}

void addSet(const std::string& name, std::vector<unsigned>& characters, bool& known)
{
    known = true;
    if (name == "ascii") {
        for (unsigned c = 32; c < 127; ++c)
            characters.push_back(c);
    } else if (name == "latin1") {
        for (unsigned c = 32; c < 127; ++c)
            characters.push_back(c);
        for (unsigned c = 0xA0; c <= 0xFF; ++c)
            characters.push_back(c);
    } else if (name == "punctuation") {
        for (unsigned c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x2022u, 0x20ACu, 0x2122u})
            characters.push_back(c);
    } else {
        known = false;
    }
}

bool readRecipeFile(const std::string& path, Recipe& recipe, std::string& error)
{
    std::vector<RecipeLine> lines;
    if (!readRecipe(path, lines, error))
        return false;
    for (const RecipeLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& key = w.empty() ? std::string() : w[0];
        bool good = true;
        if (key == "face" && w.size() == 2) {
            recipe.face = w[1];
        } else if (key == "size" && w.size() == 2) {
            good = parseInt(w[1], recipe.size) && recipe.size >= 4 && recipe.size <= 256;
        } else if (key == "characters" && w.size() >= 2) {
            for (size_t i = 1; i < w.size() && good; ++i)
                addSet(w[i], recipe.characters, good);
        } else if (key == "outline" && w.size() == 2) {
            good = parseInt(w[1], recipe.outline) && recipe.outline >= 0 && recipe.outline <= 16;
        } else if (key == "shadow" && w.size() == 4) {
            good = parseInt(w[1], recipe.shadowX) && parseInt(w[2], recipe.shadowY) &&
                   parseDouble(w[3], recipe.shadowAlpha) && recipe.shadowAlpha >= 0 && recipe.shadowAlpha <= 1 &&
                   std::abs(recipe.shadowX) <= 16 && std::abs(recipe.shadowY) <= 16;
        } else if (key == "gradient" && w.size() == 2) {
            good = parseDouble(w[1], recipe.gradientBottom) && recipe.gradientBottom >= 0 && recipe.gradientBottom <= 1;
        } else if (key == "spacing" && w.size() == 3) {
            good = parseDouble(w[1], recipe.spacingX) && parseDouble(w[2], recipe.spacingY);
        } else if (key == "padding" && w.size() == 2) {
            good = parseInt(w[1], recipe.padding) && recipe.padding >= 0 && recipe.padding <= 16;
        } else {
            good = false;
        }
        if (!good) {
            error = where(path, line, "cannot read \"" + line.text + "\"");
            return false;
        }
    }
    if (recipe.face.empty() || recipe.size == 0 || recipe.characters.empty()) {
        error = path + ": a font needs its face, size and characters";
        return false;
    }
    std::sort(recipe.characters.begin(), recipe.characters.end());
    recipe.characters.erase(std::unique(recipe.characters.begin(), recipe.characters.end()), recipe.characters.end());
    return true;
}

// Coverage of an 8-bit FreeType bitmap as an alpha picture.
struct Coverage {
    int left = 0, top = 0, w = 0, h = 0; // top: y down from the baseline
    std::vector<std::uint8_t> alpha;
    int at(int x, int y) const
    {
        x -= left;
        y -= top;
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : alpha[static_cast<size_t>(y) * w + x];
    }
};

bool coverageOf(FT_Glyph glyph, Coverage& out)
{
    FT_Glyph copy = nullptr;
    if (FT_Glyph_Copy(glyph, &copy) || FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1)) {
        if (copy)
            FT_Done_Glyph(copy);
        return false;
    }
    const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(copy);
    out.left = bitmap->left;
    out.top = -bitmap->top;
    out.w = static_cast<int>(bitmap->bitmap.width);
    out.h = static_cast<int>(bitmap->bitmap.rows);
    out.alpha.assign(static_cast<size_t>(out.w) * out.h, 0);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.alpha[static_cast<size_t>(y) * out.w + x] = bitmap->bitmap.buffer[y * bitmap->bitmap.pitch + x];
    FT_Done_Glyph(copy);
    return true;
}

// Straight-alpha "over": source (grey level, alpha 0..1) over the pixel.
void over(Pixel& p, double grey, double alpha)
{
    if (alpha <= 0)
        return;
    const double below = p.a / 255.0;
    const double outA = alpha + below * (1 - alpha);
    auto mix = [&](std::uint8_t channel) {
        const double value = (grey * 255.0 * alpha + channel * below * (1 - alpha)) / outA;
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    };
    p.r = mix(p.r);
    p.g = mix(p.g);
    p.b = mix(p.b);
    p.a = static_cast<std::uint8_t>(std::lround(outA * 255.0));
}

bool renderGlyph(FT_Face face, FT_Stroker stroker, const Recipe& recipe, int ascent, Glyph& out)
{
    if (FT_Load_Glyph(face, out.index, FT_LOAD_TARGET_LIGHT))
        return false;
    out.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph))
        return false;
    Coverage fill, border;
    bool ok = coverageOf(glyph, fill);
    if (ok && recipe.outline > 0) {
        FT_Glyph stroked = nullptr;
        ok = !FT_Glyph_Copy(glyph, &stroked) && !FT_Glyph_StrokeBorder(&stroked, stroker, 0, 1) &&
             coverageOf(stroked, border);
        if (stroked)
            FT_Done_Glyph(stroked);
    }
    FT_Done_Glyph(glyph);
    if (!ok)
        return false;
    if (fill.w == 0 || fill.h == 0) {
        out.image = Image();
        return true; // a blank such as the space: spacing only
    }
    const Coverage& outer = recipe.outline > 0 ? border : fill;
    int left = std::min(fill.left, outer.left), top = std::min(fill.top, outer.top);
    int right = std::max(fill.left + fill.w, outer.left + outer.w), bottom = std::max(fill.top + fill.h, outer.top + outer.h);
    const bool shadow = recipe.shadowAlpha > 0 && (recipe.shadowX != 0 || recipe.shadowY != 0);
    if (shadow) {
        left = std::min(left, outer.left + recipe.shadowX);
        top = std::min(top, outer.top + recipe.shadowY);
        right = std::max(right, outer.left + outer.w + recipe.shadowX);
        bottom = std::max(bottom, outer.top + outer.h + recipe.shadowY);
    }
    Image image(right - left, bottom - top);
    for (int y = top; y < bottom; ++y) {
        // The fill's brightness from the top of the em to the baseline.
        const double t = std::clamp((y + 0.5 + ascent) / std::max(ascent, 1), 0.0, 1.0);
        const double grey = 1.0 - (1.0 - recipe.gradientBottom) * t;
        for (int x = left; x < right; ++x) {
            Pixel& p = image.at(x - left, y - top);
            if (shadow)
                over(p, 0.0, recipe.shadowAlpha *
                                 std::max(outer.at(x - recipe.shadowX, y - recipe.shadowY),
                                          fill.at(x - recipe.shadowX, y - recipe.shadowY)) / 255.0);
            if (recipe.outline > 0)
                over(p, 0.0, std::max(border.at(x, y), fill.at(x, y)) / 255.0);
            over(p, grey, fill.at(x, y) / 255.0);
        }
    }
    out.image = std::move(image);
    out.left = left;
    out.top = top;
    return true;
}

std::string utf8Of(unsigned c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string numbers(double a, double b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g;%g", a, b);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: fontbake <recipe.font> <face folder> <font.vfnt>");
    const std::string recipePath = argv[1], faces = argv[2], fontPath = argv[3];
    Recipe recipe;
    std::string error;
    if (!readRecipeFile(recipePath, recipe, error))
        return fail(error);

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    if (FT_Init_FreeType(&library))
        return fail("FreeType does not start");
    const std::string facePath = faces + "/" + recipe.face;
    if (FT_New_Face(library, facePath.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(recipe.size)) ||
        FT_Stroker_New(library, &stroker)) {
        FT_Done_FreeType(library);
        return fail(facePath + ": not a face FreeType can read at this size");
    }
    FT_Stroker_Set(stroker, recipe.outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    const int ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6) + 2 * recipe.outline + std::max(recipe.shadowY, 0);

    std::vector<Glyph> glyphs;
    for (unsigned c : recipe.characters) {
        Glyph glyph;
        glyph.character = c;
        glyph.index = FT_Get_Char_Index(face, c);
        if (glyph.index == 0)
            continue; // the face has no such character; texts fall back to the space
        if (!renderGlyph(face, stroker, recipe, ascent, glyph)) {
            FT_Stroker_Done(stroker);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return fail(facePath + ": cannot render U+" + std::to_string(c));
        }
        glyphs.push_back(std::move(glyph));
    }

    // Kerning pairs in pixels, rounded; only the pairs the face moves.
    std::vector<std::pair<std::string, int>> kerning;
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& first : glyphs) {
            for (const Glyph& second : glyphs) {
                FT_Vector delta;
                if (FT_Get_Kerning(face, first.index, second.index, FT_KERNING_DEFAULT, &delta))
                    continue;
                const int pixels = static_cast<int>(std::lround(delta.x / 64.0));
                if (pixels != 0)
                    kerning.emplace_back(utf8Of(first.character) + utf8Of(second.character), pixels);
            }
        }
    }
    FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The smallest power-of-two page that takes every glyph.
    std::vector<size_t> order;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (!glyphs[i].image.empty())
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (glyphs[a].image.height() != glyphs[b].image.height())
            return glyphs[a].image.height() > glyphs[b].image.height();
        return glyphs[a].character < glyphs[b].character;
    });
    const int pad = recipe.padding;
    int pageW = 0, pageH = 0;
    for (int side = 64; side <= 4096 && pageW == 0; side <<= 1) {
        for (int h : {side / 2, side}) {
            RectPacker packer(side, h);
            bool all = true;
            for (size_t i : order) {
                Box box;
                if (!packer.insert(glyphs[i].image.width() + 2 * pad, glyphs[i].image.height() + 2 * pad, box)) {
                    all = false;
                    break;
                }
                glyphs[i].placed = Box{box.x + pad, box.y + pad, glyphs[i].image.width(), glyphs[i].image.height()};
            }
            if (all) {
                pageW = side;
                pageH = h;
                break;
            }
        }
    }
    if (pageW == 0)
        return fail(recipePath + ": the glyphs do not fit on a page of 4096");
    Image page(pageW, pageH);
    const bool allSides[4] = {false, false, false, false};
    for (size_t i : order) {
        const Glyph& g = glyphs[i];
        page.blit(g.image, Box{0, 0, g.image.width(), g.image.height()}, g.placed.x, g.placed.y, 0, allSides);
    }
    page.bleedColour(Box{0, 0, pageW, pageH}, pad + 1);

    if (!makeFoldersFor(fontPath, error))
        return fail(error);
    std::string base = fontPath.substr(folderOf(fontPath).empty() ? 0 : folderOf(fontPath).size() + 1);
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".vfnt") == 0)
        base.resize(base.size() - 5);
    const std::string pageFile = base + ".png";
    const std::string pagePath = folderOf(fontPath).empty() ? pageFile : folderOf(fontPath) + "/" + pageFile;
    if (!writePng(pagePath, page, error))
        return fail(error);

    XmlFile xml(fontPath);
    xml.open(L"Font", {{L"Type", "Bitmap"}});
    if (recipe.spacingX != 0 || recipe.spacingY != 0) {
        xml.open(L"Properties");
        xml.empty(L"vector2d", {{L"Name", "GlobalKerning"}, {L"Value", numbers(recipe.spacingX, recipe.spacingY)}});
        xml.close(L"Properties");
    }
    xml.empty(L"Texture", {{L"Filename", pageFile}});
    for (const Glyph& g : glyphs) {
        const int w = g.image.width(), h = g.image.height();
        // From the top of the line: the ascent, grown by the border, to the
        // glyph's top; the rest of the line below the glyph is its extra
        // height, so that every glyph spans one line.
        const int before = g.image.empty() ? 0 : ascent + recipe.outline + g.top;
        const int after = std::max(0, lineHeight - before - h);
        const int leftBearing = g.image.empty() ? 0 : g.left;
        const int rightBearing = g.advance + recipe.outline - leftBearing - w;
        const Box& r = g.placed;
        xml.empty(L"c", {{L"c", utf8Of(g.character)},
                         {L"i", "0"},
                         {L"r", std::to_string(r.x) + ";" + std::to_string(r.y) + ";" + std::to_string(r.x + w) + ";" +
                                    std::to_string(r.y + h)},
                         {L"b", std::to_string(leftBearing) + ";" + std::to_string(before)},
                         {L"a", std::to_string(rightBearing) + ";" + std::to_string(after)}});
    }
    for (const auto& [pair, pixels] : kerning)
        xml.empty(L"k", {{L"c", pair}, {L"k", std::to_string(pixels)}});
    xml.close(L"Font");
    if (!xml.finish())
        return fail(fontPath + ": cannot be written");
    std::printf("fontbake: %s: %zu glyphs, %zu kerning pairs, page %d x %d\n", fontPath.c_str(), glyphs.size(),
                kerning.size(), pageW, pageH);
    return 0;
}
