#pragma once
// HitMask: which pixels of a picture can be hit, one bit per pixel: those
// whose alpha is above AlphaThreshold (20). Image texture items keep one in
// place of the decoded picture, so that pixel-exact hit tests cost an
// eighth of a byte per pixel instead of the whole image. A picture without
// an alpha channel is opaque everywhere and stores no bits.

#include "engine/core/Types.h"

#include <vector>

namespace engine {

class IImage;

class HitMask {
public:
    // Pixels whose alpha is at most this much are not part of the picture.
    static constexpr u32 AlphaThreshold = 20;

    explicit HitMask(const IImage& image);

    // False outside the picture.
    bool isSet(u32 x, u32 y) const
    {
        if (x >= width || y >= height)
            return false;
        return opaque || (bits[size_t(y) * rowBytes + x / 8] >> (x % 8) & 1u) != 0;
    }
    u32 getWidth() const { return width; }
    u32 getHeight() const { return height; }
    // Bytes held for the bits.
    size_t getByteSize() const { return bits.size(); }

private:
    u32 width = 0;
    u32 height = 0;
    u32 rowBytes = 0;
    bool opaque = false;
    std::vector<u8> bits;
};

} // namespace engine
