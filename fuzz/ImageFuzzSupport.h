#pragma once
// What the image fuzz targets share: the game's size limit, so that the
// pictures the game would accept are what is tested, and a check that what
// comes back is a whole image within it.

#include "game/app/GameSettings.h"

#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

namespace enginefuzz {

constexpr engine::u32 FuzzImageSide = game::LargestPictureSide;

inline void limitImageSize() { engine::ImageLoaderRegistry::setMaxImageSide(FuzzImageSide); }

// Traps unless the image (when there is one) is within the limit and its
// rows are all there to read.
inline void checkImage(engine::CImage* image)
{
    if (!image)
        return;
    const engine::core::dimension2d<engine::u32>& size = image->getDimension();
    if (size.Width > FuzzImageSide || size.Height > FuzzImageSide)
        __builtin_trap();
    if (image->getImageDataSizeInBytes() != size.Width * size.Height * image->getBytesPerPixel())
        __builtin_trap();
    volatile engine::u32 sink = 0;
    if (size.Width && size.Height)
        sink = sink + image->getPixel(size.Width - 1, size.Height - 1).color;
    image->drop();
}

} // namespace enginefuzz
