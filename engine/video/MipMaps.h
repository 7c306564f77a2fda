#pragma once
// Box filters for mip levels: each pixel of the lower level is the average
// of the 2 x 2 block at twice its coordinates in the upper level, channel by
// channel (the sum of the four truncated by the division by 4). Where the
// upper level is one pixel wide or high the block repeats its last column
// or row. Rows advance by each level's pitch. The Direct3D textures filter
// their levels in place with them; the OpenGL textures upload a Chain.
//
// Chain: the levels below a picture, each half the one above (rounded down,
// at least 1 pixel) down to 1 x 1, filtered from the one above in the
// picture's own format, in one buffer the chain owns. It can be made on any
// thread: the image decoding thread makes the chains of the pictures it
// decodes ahead, so that their upload has nothing left to compute.

#include "engine/core/Types.h"

#include <vector>

namespace engine {
namespace mipmaps {

struct Level {
    u8* pixels;
    u32 pitch;
    u32 width;
    u32 height;
};

// A8R8G8B8, all four channels.
void boxFilter32(const Level& upper, const Level& lower);
// R8G8B8, all three channels.
void boxFilter24(const Level& upper, const Level& lower);
// R5G6B5: red and blue widened as c * 8, green as c * 4, written back as
// their top 5, 6 and 5 bits.
void boxFilter565(const Level& upper, const Level& lower);
// A1R5G5B5 widened to 8 bits a channel (c * 8 + c / 4, alpha 255 or 0); the
// lower alpha bit is set when the averaged alpha is 128 or more.
void boxFilter1555Widened(const Level& upper, const Level& lower);
// A1R5G5B5 averaged in its own 5-bit channels; the lower alpha bit is set
// only when all four pixels have it.
void boxFilter1555(const Level& upper, const Level& lower);
// A4R4G4B4, each 4-bit channel averaged in its own bits.
void boxFilter4444(const Level& upper, const Level& lower);

// The size of the level below one of size.
core::dimension2d<u32> lowerSize(const core::dimension2d<u32>& size);

class Chain {
public:
    // Whether a chain can be made of pictures of the colour format
    // (A8R8G8B8, R8G8B8, R5G6B5, A1R5G5B5 widened, A4R4G4B4).
    static bool canFilter(s32 format);

    // The levels below the picture (rows top first, pitch bytes apart); no
    // level for a format without a filter, no pixels or a 1 x 1 picture.
    Chain(s32 format, const core::dimension2d<u32>& size, const u8* pixels, u32 pitch);
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    s32 getFormat() const { return format; }
    // The size of the picture the levels were made from.
    const core::dimension2d<u32>& getBaseSize() const { return baseSize; }
    // Mip levels 1 and up: index 0 is level 1.
    u32 getLevelCount() const { return u32(levels.size()); }
    const Level& getLevel(u32 index) const { return levels[index]; }
    // The bytes of all levels.
    size_t getByteSize() const { return bytes.size(); }

private:
    s32 format;
    core::dimension2d<u32> baseSize;
    std::vector<u8> bytes;
    std::vector<Level> levels;
};

} // namespace mipmaps
} // namespace engine
