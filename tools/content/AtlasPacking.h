#pragma once
// Packs pictures into atlas pages: each picture is cut to the box of its
// visible pixels, pictures with the same pixels share one rectangle, and the
// rectangles go onto as few power-of-two pages as they fit, each page as
// small as it can be. Every rectangle keeps a transparent gap around it; a
// side that was not cut repeats its edge pixels into the gap, and colours
// spread into transparent pixels, so that filtered drawing stays clean at
// the edges.

#include "tools/content/ContentImage.h"

#include <string>
#include <vector>

namespace content {

struct AtlasInput {
    std::string name; // content name under which the frame is published
    Image image;      // the whole picture
    bool trim = true; // cut off the transparent border (not for nine-grids)
};

struct AtlasFrame {
    std::string name;
    int page = 0;
    Box rect;                   // on the page
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0; // cut off the picture
};

struct AtlasResult {
    std::vector<Image> pages;
    std::vector<AtlasFrame> frames; // in the order of the inputs
};

struct AtlasOptions {
    int maxPageSize = 2048; // largest page side, a power of two
    int padding = 2;        // gap around every rectangle
};

// False with a reason when a picture does not fit on a page of the largest
// size.
bool packAtlas(const std::vector<AtlasInput>& inputs, const AtlasOptions& options, AtlasResult& result,
               std::string& error);

} // namespace content
