#pragma once
// IFramePresenter: shows a finished software frame (an image) in a window,
// without a video driver's help.

#include "engine/core/Types.h"

namespace engine {

class CImage;

class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;

    // Stretches the image (or its sourceRect part) over the whole client
    // area of the window, the device's own when window is null. False when
    // the window cannot be drawn into.
    virtual bool present(CImage* image, void* window = nullptr, const core::rect<s32>* sourceRect = nullptr) = 0;
};

} // namespace engine
