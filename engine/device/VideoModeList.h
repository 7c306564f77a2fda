#pragma once
// VideoModeList: the display modes the screen offers, the desktop's current
// mode and the screen metrics. The device fills it at start-up and owns it.
// Modes hold no duplicates and stay sorted ascending by width, then height,
// then depth. Sizes in pixels, depths in bits per pixel.

#include "engine/core/ReferenceCounted.h"

namespace engine {

struct VideoMode {
    s32 width = 0;
    s32 height = 0;
    s32 depth = 0;

    bool operator==(const VideoMode& other) const
    {
        return width == other.width && height == other.height && depth == other.depth;
    }
    bool operator<(const VideoMode& other) const
    {
        if (width != other.width)
            return width < other.width;
        if (height != other.height)
            return height < other.height;
        return depth < other.depth;
    }
};

class VideoModeList : public ReferenceCounted {
public:
    // Appends the mode unless an equal one is present, and re-sorts.
    void addMode(const core::dimension2d<s32>& size, s32 depth);

    u32 getModeCount() const { return modes.size(); }
    // A mode of all zeros for an index not below the count.
    VideoMode getMode(u32 index) const;

    void setDesktopMode(const VideoMode& mode) { desktopMode = mode; }
    const VideoMode& getDesktopMode() const { return desktopMode; }

    // Width, height and bits per pixel as the display device reports them.
    void setScreenMetrics(const VideoMode& metrics) { screenMetrics = metrics; }
    const VideoMode& getScreenMetrics() const { return screenMetrics; }

private:
    core::array<VideoMode> modes;
    VideoMode desktopMode;
    VideoMode screenMetrics;
};

} // namespace engine
