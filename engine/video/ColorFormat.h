#pragma once
// Colour formats of images and textures. The numbers are stored in engine
// image files and passed between drivers, so they never change:
//   0 A1R5G5B5  16 bits: bit 15 alpha, 10-14 red, 5-9 green, 0-4 blue
//   1 A4R4G4B4  16 bits: 12-15 alpha, 8-11 red, 4-7 green, 0-3 blue
//   2 R5G6B5    16 bits: 11-15 red, 5-10 green, 0-4 blue
//   3 R8G8B8    24 bits: the bytes red, green, blue
//   4 A8R8G8B8  32 bits: the word 0xAARRGGBB (bytes blue, green, red, alpha)
// 16- and 32-bit pixels are little-endian words in memory whatever the host.

#include "engine/core/Types.h"

namespace engine {

enum EColorFormat : s32 {
    ECF_A1R5G5B5 = 0,
    ECF_A4R4G4B4 = 1,
    ECF_R5G6B5 = 2,
    ECF_R8G8B8 = 3,
    ECF_A8R8G8B8 = 4,
};

// Bits per pixel of a format: 16, 24 or 32; 0 for a number that is no format.
inline u32 getBitsPerPixelFromFormat(s32 format)
{
    switch (format) {
    case ECF_A1R5G5B5:
    case ECF_A4R4G4B4:
    case ECF_R5G6B5:
        return 16;
    case ECF_R8G8B8:
        return 24;
    case ECF_A8R8G8B8:
        return 32;
    default:
        return 0;
    }
}

inline bool isValidColorFormat(s32 format) { return getBitsPerPixelFromFormat(format) != 0; }

// The bit masks of a format's channels; all 0 for a number that is no format.
struct ColorFormatMasks {
    u32 red = 0;
    u32 green = 0;
    u32 blue = 0;
    u32 alpha = 0;
};

inline ColorFormatMasks getColorFormatMasks(s32 format)
{
    // red, green, blue, alpha
    switch (format) {
    case ECF_A1R5G5B5:
        return {0x7C00, 0x03E0, 0x001F, 0x8000};
    case ECF_A4R4G4B4:
        return {0x0F00, 0x00F0, 0x000F, 0xF000};
    case ECF_R5G6B5:
        return {0xF800, 0x07E0, 0x001F, 0};
    case ECF_R8G8B8:
        return {0xFF0000, 0x00FF00, 0x0000FF, 0};
    case ECF_A8R8G8B8:
        return {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
    default:
        return {};
    }
}

// An A8R8G8B8 colour as an A1R5G5B5 pixel: each channel keeps its top bits.
// The drivers key textures by it; the image library converts by the same rule.
inline u16 colorToA1R5G5B5(u32 c)
{
    return u16(((c >> 16) & 0x8000) | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
}

// Little-endian pixel words, read and written byte by byte so that rows of
// any alignment (foreign buffers, odd pitches) are safe on any host.
inline u16 readPixel16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
inline void writePixel16(u8* p, u16 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
inline u32 readPixel32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline void writePixel32(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

} // namespace engine
