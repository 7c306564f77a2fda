/*
 * Packs rectangles by keeping a list of free boxes that may overlap one another. insert picks the
 * free box with the tightest fit, places the rectangle in its top-left corner, cuts that area out
 * of every free box it touches and then removes redundant boxes. The cut must come before the
 * removal, since it produces boxes lying inside others.
 */
#include "tools/content/RectPacker.h"

#include <algorithm>
#include <climits>

namespace content {

namespace {

bool contains(const Box& outer, const Box& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

bool overlaps(const Box& a, const Box& b)
{
    // Strict comparisons: boxes that only share an edge do not overlap, so a neighbouring free box
    // stays whole.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

} // namespace

RectPacker::RectPacker(int width, int height)
{
    freeBoxes.push_back(Box{0, 0, width, height});
}

bool RectPacker::insert(int w, int h, Box& placed)
{
    if (w <= 0 || h <= 0)
        return false;
    int bestShort = INT_MAX, bestLong = INT_MAX;
    bool found = false;
    for (const Box& free : freeBoxes) {
        if (free.w < w || free.h < h)
            continue;
        // For a 60 x 70 rectangle, a free 70 x 100 box leaves 10 and 30, a 100 x 80 box 40 and 10.
        // The short sides tie at 10, so the smaller long side, 30, wins.
        const int leftW = free.w - w, leftH = free.h - h;
        const int shortSide = std::min(leftW, leftH), longSide = std::max(leftW, leftH);
        // Ties go to the place nearest the top-left corner, so that the used
        // part of the page stays compact.
        if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong) ||
            (shortSide == bestShort && longSide == bestLong && (free.y < placed.y || (free.y == placed.y && free.x < placed.x)))) {
            placed = Box{free.x, free.y, w, h};
            bestShort = shortSide;
            bestLong = longSide;
            found = true;
        }
    }
    // On failure neither placed nor the free list has changed.
    if (!found)
        return false;
    splitFreeAround(placed);
    dropContainedFree();
    usedW = std::max(usedW, placed.right());
    usedH = std::max(usedH, placed.bottom());
    return true;
}

void RectPacker::splitFreeAround(const Box& used)
{
    std::vector<Box> next;
    next.reserve(freeBoxes.size() + 4);
    for (const Box& free : freeBoxes) {
        if (!overlaps(free, used)) {
            next.push_back(free);
            continue;
        }
        // Each strip spans the free box's full height or width. Placing 30 x 20 at the corner of a
        // 100 x 100 page leaves 70 x 100 on the right and 100 x 80 below, which share an area.
        if (used.x > free.x)
            next.push_back(Box{free.x, free.y, used.x - free.x, free.h});
        if (used.right() < free.right())
            next.push_back(Box{used.right(), free.y, free.right() - used.right(), free.h});
        if (used.y > free.y)
            next.push_back(Box{free.x, free.y, free.w, used.y - free.y});
        if (used.bottom() < free.bottom())
            next.push_back(Box{free.x, used.bottom(), free.w, free.bottom() - used.bottom()});
    }
    freeBoxes.swap(next);
}

void RectPacker::dropContainedFree()
{
    std::vector<bool> dropped(freeBoxes.size(), false);
    for (size_t i = 0; i < freeBoxes.size(); ++i) {
        if (dropped[i])
            continue;
        for (size_t j = 0; j < freeBoxes.size(); ++j) {
            // Skipping dropped boxes keeps one of two equal boxes; otherwise each would remove the
            // other.
            if (i == j || dropped[j])
                continue;
            if (contains(freeBoxes[j], freeBoxes[i])) {
                dropped[i] = true;
                break;
            }
        }
    }
    std::vector<Box> kept;
    for (size_t i = 0; i < freeBoxes.size(); ++i)
        if (!dropped[i])
            kept.push_back(freeBoxes[i]);
    freeBoxes.swap(kept);
}

} // namespace content
