#pragma once
// Box filters for the mip levels of the Direct3D textures: each pixel of the
// lower level is the average of the 2 x 2 block at twice its coordinates in
// the upper level, channel by channel (the sum of the four truncated by
// the division by 4). Where the upper level is one pixel wide or high the
// block repeats its last column or row. Rows advance by each level's pitch.

#include "engine/core/Types.h"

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
// R5G6B5: red and blue widened as c * 8, green as c * 4, written back as
// their top 5, 6 and 5 bits.
void boxFilter565(const Level& upper, const Level& lower);
// A1R5G5B5 widened to 8 bits a channel (c * 8 + c / 4, alpha 255 or 0); the
// lower alpha bit is set when the averaged alpha is 128 or more.
void boxFilter1555Widened(const Level& upper, const Level& lower);
// A1R5G5B5 averaged in its own 5-bit channels; the lower alpha bit is set
// only when all four pixels have it.
void boxFilter1555(const Level& upper, const Level& lower);

} // namespace mipmaps
} // namespace engine
