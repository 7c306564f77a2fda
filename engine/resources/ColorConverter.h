#pragma once
// ColorConverter: the pixel conversions between the colour formats of
// ColorFormat.h. The single-pixel rules are shared by CImage (getPixel,
// setPixel), the converter's row copies and the blitter, so that an image
// converts the same way whichever path it takes.
//
// The row converter supports these pairs (from -> to); any other pair leaves
// the target untouched:
//   A1R5G5B5 -> R5G6B5, R8G8B8, A8R8G8B8
//   R5G6B5   -> A1R5G5B5, R8G8B8, A8R8G8B8
//   R8G8B8   -> A1R5G5B5, R5G6B5, A8R8G8B8
//   A8R8G8B8 -> A1R5G5B5, A4R4G4B4, R5G6B5, R8G8B8
//   and every format to itself (a plain copy).

#include "engine/video/ColorFormat.h"

namespace engine {

class ColorConverter {
public:
    // From A8R8G8B8: each channel keeps its top bits.
    static u16 A8R8G8B8toA1R5G5B5(u32 c) { return colorToA1R5G5B5(c); }
    static u16 A8R8G8B8toA4R4G4B4(u32 c)
    {
        return u16(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
    }
    static u16 A8R8G8B8toR5G6B5(u32 c)
    {
        return u16(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    }
    // Writes the bytes red, green, blue.
    static void A8R8G8B8toR8G8B8(u32 c, u8* out)
    {
        out[0] = u8(c >> 16);
        out[1] = u8(c >> 8);
        out[2] = u8(c);
    }

    // To A8R8G8B8.
    // 5-bit channels repeat their top bits below (31 becomes 255).
    static u32 A1R5G5B5toA8R8G8B8(u16 c)
    {
        const u32 r = (c >> 10) & 0x1F;
        const u32 g = (c >> 5) & 0x1F;
        const u32 b = c & 0x1F;
        return ((c & 0x8000) ? 0xFF000000u : 0u) | (expand5(r) << 16) | (expand5(g) << 8) | expand5(b);
    }
    // 4-bit channels are only shifted up (15 becomes 240).
    static u32 A4R4G4B4toA8R8G8B8(u16 c)
    {
        const u32 v = c;
        return ((v & 0xF000) << 16) | ((v & 0x0F00) << 12) | ((v & 0x00F0) << 8) | ((v & 0x000F) << 4);
    }
    // Opaque; channels shifted up without repeating low bits.
    static u32 R5G6B5toA8R8G8B8(u16 c)
    {
        return 0xFF000000u | ((u32(c) & 0xF800) << 8) | ((u32(c) & 0x07E0) << 5) | ((u32(c) & 0x001F) << 3);
    }
    // Reads the bytes red, green, blue; opaque.
    static u32 R8G8B8toA8R8G8B8(const u8* in)
    {
        return 0xFF000000u | (u32(in[0]) << 16) | (u32(in[1]) << 8) | u32(in[2]);
    }

    // Between the 16- and 24-bit formats.
    // Red and green move up a bit; the alpha bit is lost, green's lowest bit is 0.
    static u16 A1R5G5B5toR5G6B5(u16 c) { return u16(((c >> 5) << 6) | (c & 0x1F)); }
    static void A1R5G5B5toR8G8B8(u16 c, u8* out)
    {
        out[0] = u8((c >> 7) & 0xF8);
        out[1] = u8((c >> 2) & 0xF8);
        out[2] = u8((c << 3) & 0xF8);
    }
    // Red and green move down a bit; the result is opaque.
    static u16 R5G6B5toA1R5G5B5(u16 c) { return u16(((c >> 1) & 0xFFE0) | (c & 0x1F) | 0x8000); }
    static void R5G6B5toR8G8B8(u16 c, u8* out)
    {
        out[0] = u8((c & 0xF800) >> 8);
        out[1] = u8((c & 0x07E0) >> 3);
        out[2] = u8((c & 0x001F) << 3);
    }
    static u16 R8G8B8toA1R5G5B5(const u8* in)
    {
        return u16(0x8000 | ((in[0] >> 3) << 10) | ((in[1] >> 3) << 5) | (in[2] >> 3));
    }
    static u16 R8G8B8toR5G6B5(const u8* in) { return u16(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[2] >> 3)); }

    // The 5-bit channel widened to 8 bits by repeating its top bits.
    static u32 expand5(u32 v) { return (v << 3) | (v >> 2); }

    // Converts count pixels from source (in sourceFormat) to target (in
    // targetFormat). Unsupported pairs and counts below 1 change nothing.
    static void convertViaFormat(const void* source, s32 sourceFormat, s32 count, void* target, s32 targetFormat);

    // Whether convertViaFormat handles the pair.
    static bool canConvert(s32 sourceFormat, s32 targetFormat);
};

} // namespace engine
