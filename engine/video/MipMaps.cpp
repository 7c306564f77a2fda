#include "engine/video/MipMaps.h"

#include "engine/video/ColorFormat.h"

#include <initializer_list>

namespace engine {
namespace mipmaps {

namespace {

// Calls average (a, b, c, d, out) for every lower pixel with the addresses
// of its 2 x 2 block; bytes is the size of a pixel.
template <class Average>
void forEachBlock(const Level& upper, const Level& lower, u32 bytes, Average average)
{
    for (u32 y = 0; y < lower.height; ++y) {
        const u32 y0 = y * 2 < upper.height ? y * 2 : upper.height - 1;
        const u32 y1 = y0 + 1 < upper.height ? y0 + 1 : y0;
        const u8* row0 = upper.pixels + y0 * upper.pitch;
        const u8* row1 = upper.pixels + y1 * upper.pitch;
        u8* out = lower.pixels + y * lower.pitch;
        for (u32 x = 0; x < lower.width; ++x) {
            const u32 x0 = x * 2 < upper.width ? x * 2 : upper.width - 1;
            const u32 x1 = x0 + 1 < upper.width ? x0 + 1 : x0;
            average(row0 + x0 * bytes, row0 + x1 * bytes, row1 + x0 * bytes, row1 + x1 * bytes, out + x * bytes);
        }
    }
}

u32 widen5(u32 c) { return c * 8 + c / 4; }

} // namespace

void boxFilter32(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 4, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        for (u32 channel = 0; channel < 4; ++channel)
            out[channel] = u8((u32(a[channel]) + b[channel] + c[channel] + d[channel]) / 4);
    });
}

void boxFilter24(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 3, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        for (u32 channel = 0; channel < 3; ++channel)
            out[channel] = u8((u32(a[channel]) + b[channel] + c[channel] + d[channel]) / 4);
    });
}

void boxFilter565(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 2, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        u32 red = 0;
        u32 green = 0;
        u32 blue = 0;
        for (const u8* p : {a, b, c, d}) {
            const u32 v = readPixel16(p);
            red += ((v >> 11) & 0x1F) * 8;
            green += ((v >> 5) & 0x3F) * 4;
            blue += (v & 0x1F) * 8;
        }
        red /= 4;
        green /= 4;
        blue /= 4;
        writePixel16(out, u16(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3)));
    });
}

void boxFilter1555Widened(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 2, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        u32 alpha = 0;
        u32 red = 0;
        u32 green = 0;
        u32 blue = 0;
        for (const u8* p : {a, b, c, d}) {
            const u32 v = readPixel16(p);
            alpha += (v & 0x8000) ? 255 : 0;
            red += widen5((v >> 10) & 0x1F);
            green += widen5((v >> 5) & 0x1F);
            blue += widen5(v & 0x1F);
        }
        alpha /= 4;
        red /= 4;
        green /= 4;
        blue /= 4;
        writePixel16(out, u16((alpha >= 128 ? 0x8000 : 0) | ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)));
    });
}

void boxFilter1555(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 2, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        u32 alphaBits = 0x8000;
        u32 red = 0;
        u32 green = 0;
        u32 blue = 0;
        for (const u8* p : {a, b, c, d}) {
            const u32 v = readPixel16(p);
            alphaBits &= v;
            red += (v >> 10) & 0x1F;
            green += (v >> 5) & 0x1F;
            blue += v & 0x1F;
        }
        writePixel16(out, u16(alphaBits | ((red / 4) << 10) | ((green / 4) << 5) | (blue / 4)));
    });
}

void boxFilter4444(const Level& upper, const Level& lower)
{
    forEachBlock(upper, lower, 2, [](const u8* a, const u8* b, const u8* c, const u8* d, u8* out) {
        u32 result = 0;
        for (u32 shift = 0; shift < 16; shift += 4) {
            u32 sum = 0;
            for (const u8* p : {a, b, c, d})
                sum += (u32(readPixel16(p)) >> shift) & 0xF;
            result |= (sum / 4) << shift;
        }
        writePixel16(out, u16(result));
    });
}

core::dimension2d<u32> lowerSize(const core::dimension2d<u32>& size)
{
    return core::dimension2d<u32>(size.Width > 1 ? size.Width / 2 : 1, size.Height > 1 ? size.Height / 2 : 1);
}

bool Chain::canFilter(s32 format)
{
    switch (format) {
    case ECF_A8R8G8B8:
    case ECF_R8G8B8:
    case ECF_R5G6B5:
    case ECF_A1R5G5B5:
    case ECF_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

Chain::Chain(s32 pictureFormat, const core::dimension2d<u32>& size, const u8* pixels, u32 pitch)
    : format(pictureFormat), baseSize(size)
{
    if (!pixels || !canFilter(format) || size.Width == 0 || size.Height == 0)
        return;
    const u32 pixelBytes = getBitsPerPixelFromFormat(format) / 8;
    size_t total = 0;
    for (core::dimension2d<u32> at = size; at.Width > 1 || at.Height > 1;) {
        at = lowerSize(at);
        total += size_t(at.Width) * at.Height * pixelBytes;
    }
    bytes.resize(total);
    size_t offset = 0;
    Level upper{const_cast<u8*>(pixels), pitch, size.Width, size.Height};
    while (upper.width > 1 || upper.height > 1) {
        const core::dimension2d<u32> at = lowerSize(core::dimension2d<u32>(upper.width, upper.height));
        const Level lower{bytes.data() + offset, at.Width * pixelBytes, at.Width, at.Height};
        switch (format) {
        case ECF_A8R8G8B8: boxFilter32(upper, lower); break;
        case ECF_R8G8B8: boxFilter24(upper, lower); break;
        case ECF_R5G6B5: boxFilter565(upper, lower); break;
        case ECF_A1R5G5B5: boxFilter1555Widened(upper, lower); break;
        default: boxFilter4444(upper, lower); break;
        }
        levels.push_back(lower);
        offset += size_t(lower.pitch) * lower.height;
        upper = lower;
    }
}

} // namespace mipmaps
} // namespace engine
