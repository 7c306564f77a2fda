#pragma once
// ITexture: a picture held by a video driver. Textures are made by the
// driver's createDeviceDependentTexture and addTexture, whose caller owns the
// new texture. Pixels are stored row by row, getPitch bytes apart.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/VideoTypes.h"

namespace engine {

class IImage;

class ITexture : public virtual ReferenceCounted {
public:
    ~ITexture() override = default;

    // The pixels for reading (readOnly) or writing until unlock; null when
    // the texture cannot be locked.
    virtual void* lock(bool readOnly = false) = 0;
    virtual void unlock() = 0;
    // Size of the source image.
    virtual const core::dimension2d<u32>& getOriginalSize() const = 0;
    // Size of the texture in the driver (it may be padded).
    virtual const core::dimension2d<u32>& getSize() const = 0;
    virtual EDriverType getDriverType() const = 0;
    virtual EColorFormat getColorFormat() const = 0;
    // Bytes per row.
    virtual u32 getPitch() const = 0;
    virtual bool hasMipMaps() const = 0;
    virtual void regenerateMipMapLevels() = 0;
    virtual bool isRenderTarget() const = 0;
    // The image the texture was made from while the texture keeps it, else
    // null. Lent, not handed over.
    virtual IImage* getImage() const = 0;
    // Drops the kept image; getImage answers null afterwards.
    virtual void releaseImage() = 0;
};

} // namespace engine
