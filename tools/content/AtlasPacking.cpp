#include "tools/content/AtlasPacking.h"

#include "tools/content/RectPacker.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace content {

namespace {

// One distinct rectangle to place: the visible box of a picture.
struct Piece {
    size_t input;   // the first input with these pixels
    Box visible;    // in that input's picture
    int w = 0, h = 0; // with the gap on every side
    int page = -1;
    Box placed;     // padded box on the page
};

// Page sizes to try, smallest area first, squarer first among equals.
std::vector<std::pair<int, int>> pageSizes(int maxSide, int minW, int minH)
{
    std::vector<std::pair<int, int>> sizes;
    for (int w = nextPowerOfTwo(minW); w <= maxSide; w <<= 1)
        for (int h = nextPowerOfTwo(minH); h <= maxSide; h <<= 1)
            sizes.emplace_back(w, h);
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
        const long long areaA = 1LL * a.first * a.second, areaB = 1LL * b.first * b.second;
        if (areaA != areaB)
            return areaA < areaB;
        const int skewA = std::abs(a.first - a.second), skewB = std::abs(b.first - b.second);
        if (skewA != skewB)
            return skewA < skewB;
        return a.first > b.first;
    });
    return sizes;
}

// Places the pieces of `order` on one w x h page; with `all`, false as soon
// as one does not fit, else the ones that fit are placed and the rest stay.
bool placeOnPage(std::vector<Piece>& pieces, const std::vector<size_t>& order, int w, int h, int page, bool all,
                 std::vector<size_t>& left)
{
    RectPacker packer(w, h);
    std::vector<std::pair<size_t, Box>> placed;
    left.clear();
    for (size_t index : order) {
        Box box;
        if (packer.insert(pieces[index].w, pieces[index].h, box)) {
            placed.emplace_back(index, box);
        } else if (all) {
            return false;
        } else {
            left.push_back(index);
        }
    }
    for (const auto& [index, box] : placed) {
        pieces[index].page = page;
        pieces[index].placed = box;
    }
    return !placed.empty();
}

} // namespace

bool packAtlas(const std::vector<AtlasInput>& inputs, const AtlasOptions& options, AtlasResult& result,
               std::string& error)
{
    result = AtlasResult();
    const int pad = std::max(options.padding, 0);

    // Distinct pieces; equal pictures (same visible pixels) share one.
    std::vector<Piece> pieces;
    std::vector<size_t> pieceOfInput(inputs.size());
    std::multimap<std::uint64_t, size_t> byHash;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Image& image = inputs[i].image;
        if (image.empty()) {
            error = inputs[i].name + ": the picture is empty";
            return false;
        }
        const Box visible = inputs[i].trim ? image.visibleBox() : Box{0, 0, image.width(), image.height()};
        const std::uint64_t hash = image.hash(visible);
        bool shared = false;
        for (auto [it, end] = byHash.equal_range(hash); it != end; ++it) {
            const Piece& piece = pieces[it->second];
            if (inputs[piece.input].image.samePixels(piece.visible, image, visible)) {
                pieceOfInput[i] = it->second;
                shared = true;
                break;
            }
        }
        if (shared)
            continue;
        Piece piece;
        piece.input = i;
        piece.visible = visible;
        piece.w = visible.w + 2 * pad;
        piece.h = visible.h + 2 * pad;
        if (piece.w > options.maxPageSize || piece.h > options.maxPageSize) {
            error = inputs[i].name + ": " + std::to_string(visible.w) + " x " + std::to_string(visible.h) +
                    " pixels do not fit on a page of " + std::to_string(options.maxPageSize);
            return false;
        }
        pieceOfInput[i] = pieces.size();
        byHash.emplace(hash, pieces.size());
        pieces.push_back(piece);
    }

    // Largest first; ties by name, so that the layout is the same each time.
    std::vector<size_t> remaining(pieces.size());
    std::iota(remaining.begin(), remaining.end(), size_t(0));
    std::sort(remaining.begin(), remaining.end(), [&](size_t a, size_t b) {
        const int sideA = std::max(pieces[a].w, pieces[a].h), sideB = std::max(pieces[b].w, pieces[b].h);
        if (sideA != sideB)
            return sideA > sideB;
        if (pieces[a].w * pieces[a].h != pieces[b].w * pieces[b].h)
            return pieces[a].w * pieces[a].h > pieces[b].w * pieces[b].h;
        return inputs[pieces[a].input].name < inputs[pieces[b].input].name;
    });

    std::vector<std::pair<int, int>> pageDims;
    std::vector<size_t> left;
    while (!remaining.empty()) {
        int minW = 1, minH = 1;
        for (size_t index : remaining) {
            minW = std::max(minW, pieces[index].w);
            minH = std::max(minH, pieces[index].h);
        }
        const int page = static_cast<int>(pageDims.size());
        bool done = false;
        for (const auto& [w, h] : pageSizes(options.maxPageSize, minW, minH)) {
            if (placeOnPage(pieces, remaining, w, h, page, true, left)) {
                pageDims.emplace_back(w, h);
                remaining.clear();
                done = true;
                break;
            }
        }
        if (done)
            break;
        // Too many for one page: fill a page of the largest size and go on.
        placeOnPage(pieces, remaining, options.maxPageSize, options.maxPageSize, page, false, left);
        pageDims.emplace_back(options.maxPageSize, options.maxPageSize);
        remaining = left;
    }

    for (const auto& [w, h] : pageDims)
        result.pages.emplace_back(w, h);
    for (const Piece& piece : pieces) {
        const Image& source = inputs[piece.input].image;
        // A side that the cut did not touch is an edge of the picture itself
        // (a background, a tile): repeat it into the gap.
        const bool sides[4] = {piece.visible.x == 0, piece.visible.y == 0,
                               piece.visible.right() == source.width(), piece.visible.bottom() == source.height()};
        Image& target = result.pages[piece.page];
        target.blit(source, piece.visible, piece.placed.x + pad, piece.placed.y + pad, pad > 0 ? 1 : 0, sides);
        target.bleedColour(piece.placed, pad + 1);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Piece& piece = pieces[pieceOfInput[i]];
        const Image& image = inputs[i].image;
        const Box visible = inputs[i].trim ? image.visibleBox() : Box{0, 0, image.width(), image.height()};
        AtlasFrame frame;
        frame.name = inputs[i].name;
        frame.page = piece.page;
        frame.rect = Box{piece.placed.x + pad, piece.placed.y + pad, visible.w, visible.h};
        frame.marginLeft = visible.x;
        frame.marginTop = visible.y;
        frame.marginRight = image.width() - visible.right();
        frame.marginBottom = image.height() - visible.bottom();
        result.frames.push_back(frame);
    }
    return true;
}

} // namespace content
