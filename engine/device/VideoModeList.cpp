#include "engine/device/VideoModeList.h"

namespace engine {

void VideoModeList::addMode(const core::dimension2d<s32>& size, s32 depth)
{
    VideoMode mode;
    mode.width = size.Width;
    mode.height = size.Height;
    mode.depth = depth;
    for (u32 i = 0; i < modes.size(); ++i) {
        if (modes[i] == mode)
            return;
    }
    modes.push_back(mode);
    modes.sort();
}

VideoMode VideoModeList::getMode(u32 index) const
{
    if (index >= modes.size())
        return VideoMode();
    return modes[index];
}

} // namespace engine
