#pragma once
// Back-buffer read-backs of the Direct3D devices, each in a file of its own
// (the Direct3D 9 and 8 headers cannot meet): width x height words
// 0x00RRGGBB, top row first; empty when the device refuses.

#include "engine/video/ColorFormat.h"

#include <vector>

namespace enginetest {

// The rows of a locked 32-bit surface of surfaceWidth x surfaceHeight as
// width x height words.
inline std::vector<engine::u32> copyRows(const void* bits, engine::s32 pitch, engine::u32 surfaceWidth,
                                         engine::u32 surfaceHeight, engine::u32 width, engine::u32 height)
{
    std::vector<engine::u32> pixels(size_t(width) * size_t(height));
    for (engine::u32 y = 0; y < height && y < surfaceHeight; ++y) {
        const engine::u8* row = static_cast<const engine::u8*>(bits) + size_t(y) * size_t(pitch);
        for (engine::u32 x = 0; x < width && x < surfaceWidth; ++x)
            pixels[size_t(y) * width + x] = engine::readPixel32(row + x * 4) & 0xFFFFFFu;
    }
    return pixels;
}

std::vector<engine::u32> readDirect3D9BackBuffer(void* device, engine::u32 width, engine::u32 height);
std::vector<engine::u32> readDirect3D8BackBuffer(void* device, engine::u32 width, engine::u32 height);

} // namespace enginetest
