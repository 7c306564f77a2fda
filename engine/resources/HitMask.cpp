#include "engine/resources/HitMask.h"

#include "engine/video/IImage.h"

namespace engine {

HitMask::HitMask(const IImage& image)
    : width(image.getDimension().Width), height(image.getDimension().Height), rowBytes((width + 7) / 8)
{
    const s32 format = image.getColorFormat();
    if (format == ECF_R8G8B8 || format == ECF_R5G6B5) {
        opaque = true;
        return;
    }
    bits.assign(size_t(rowBytes) * height, 0);
    const u8* data = image.getData();
    const bool direct = format == ECF_A8R8G8B8 && data && image.getPitch() >= width * 4;
    for (u32 y = 0; y < height; ++y) {
        u8* row = bits.data() + size_t(y) * rowBytes;
        // A8R8G8B8 pixels are 32-bit words with alpha in the top byte.
        const u32* pixels = direct ? reinterpret_cast<const u32*>(data + size_t(y) * image.getPitch()) : nullptr;
        for (u32 x = 0; x < width; ++x) {
            const u32 alpha = pixels ? pixels[x] >> 24 : image.getPixel(x, y).getAlpha();
            if (alpha > AlphaThreshold)
                row[x / 8] = u8(row[x / 8] | 1u << (x % 8));
        }
    }
}

} // namespace engine
