#include "engine/device/VideoDriverTable.h"

#include "engine/video/NullVideoDriver.h"
#include "engine/video/opengl/OpenGLDriverFactory.h"
#include "engine/video/d3d/D3DDriverFactory.h"

namespace engine {

namespace {

IVideoDriver* makeNull(const VideoDriverTarget& target, VirtualFileSystem* fileSystem)
{
    return createNullDriver(target.params, fileSystem, !target.standIn);
}

IVideoDriver* makeOpenGL(const VideoDriverTarget& target, VirtualFileSystem* fileSystem)
{
    if (!target.context)
        return nullptr;
    return createOpenGLDriver(target.params, fileSystem, target.context);
}

IVideoDriver* makeDirectX9(const VideoDriverTarget& target, VirtualFileSystem* fileSystem)
{
    return getDirect3DDrivers().createDirectX9Driver(target.params, fileSystem);
}

IVideoDriver* makeDirectX8(const VideoDriverTarget& target, VirtualFileSystem* fileSystem)
{
    return getDirect3DDrivers().createDirectX8Driver(target.params, fileSystem);
}

} // namespace

const VideoDriverEntry* getVideoDriverTable(u32& count)
{
    static const VideoDriverEntry table[] = {
        {EDT_DIRECT3D9, "Direct3D 9", "Could not create DIRECT3D9 Driver.",
         getDirect3DDrivers().createDirectX9Driver ? &makeDirectX9 : nullptr},
        {EDT_DIRECT3D8, "Direct3D 8", "Could not create DIRECT3D8 Driver.",
         getDirect3DDrivers().createDirectX8Driver ? &makeDirectX8 : nullptr},
        {EDT_OPENGL, "OpenGL", "Could not create OpenGL driver.", &makeOpenGL},
        {EDT_NULL, "Null", "Could not create the Null driver.", &makeNull},
        {EDT_OGLES1, "OpenGL ES 1", "OpenGLES1 driver was not compiled in.", nullptr},
        {EDT_OGLES2, "OpenGL ES 2", "OpenGLES2 driver was not compiled in.", nullptr},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

const VideoDriverEntry* findVideoDriver(u32 type)
{
    u32 count = 0;
    const VideoDriverEntry* table = getVideoDriverTable(count);
    for (u32 i = 0; i < count; ++i) {
        if (u32(table[i].type) == type)
            return &table[i];
    }
    return nullptr;
}

} // namespace engine
