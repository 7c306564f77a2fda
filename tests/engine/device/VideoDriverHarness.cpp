#include "VideoDriverHarness.h"

#include "engine/device/VideoDriverTable.h"

#include <GL/gl.h>

namespace enginetest {

using namespace engine;

DeviceCreationParameters harnessParameters(EDriverType type, s32 side)
{
    DeviceCreationParameters params;
    params.driverType = type;
    params.width = side;
    params.height = side;
    params.bits = 32;
    params.stencilBuffer = true;
    return params;
}

std::vector<u32> readOpenGLBackBuffer(s32 width, s32 height)
{
    std::vector<u8> rgba(size_t(width) * size_t(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<u32> pixels(size_t(width) * size_t(height));
    for (s32 y = 0; y < height; ++y) {
        // OpenGL counts rows from the bottom.
        const u8* row = rgba.data() + size_t(height - 1 - y) * size_t(width) * 4;
        for (s32 x = 0; x < width; ++x) {
            const u8* p = row + x * 4;
            pixels[size_t(y) * size_t(width) + size_t(x)] = (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
        }
    }
    return pixels;
}

std::vector<EDriverType> builtDrawingDrivers()
{
    std::vector<EDriverType> types;
    u32 count = 0;
    const VideoDriverEntry* table = getVideoDriverTable(count);
    for (u32 i = 0; i < count; ++i) {
        if (table[i].isBuilt() && table[i].type != EDT_NULL)
            types.push_back(table[i].type);
    }
    return types;
}

} // namespace enginetest
