#pragma once
// Places rectangles on a page without overlap, keeping the list of the
// largest free rectangles and putting each new rectangle where it leaves the
// shortest side over ("maximal rectangles, best short side fit"). The
// result depends only on the sizes and their order, so packing the same
// pictures twice gives the same pages.

#include "tools/content/ContentImage.h"

#include <vector>

namespace content {

class RectPacker {
public:
    RectPacker(int width, int height);

    // A place for a w x h rectangle, or false when none is left.
    bool insert(int w, int h, Box& placed);

    // The width and height that the placed rectangles reach.
    int usedWidth() const { return usedW; }
    int usedHeight() const { return usedH; }

private:
    void splitFreeAround(const Box& used);
    void dropContainedFree();

    std::vector<Box> freeBoxes;
    int usedW = 0;
    int usedH = 0;
};

} // namespace content
