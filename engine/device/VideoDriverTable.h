#pragma once
// The table of video drivers: every driver type the engine knows, in the
// order of the driver chain (Direct3D 9, the game's default, then
// Direct3D 8 and OpenGL), then the Null driver and the OpenGL ES types that
// no build has. Each entry gives the driver type, its name, the error
// logged when it cannot be made, and how this build makes it (none where
// the build does not have it). Every device makes its video driver from
// here (EngineDevice::createVideoDriver); a device only prepares what the
// driver draws into: its window, and for OpenGL the window's context.
//
// A create function takes what the device prepared and hands the caller
// the new driver (count 1), or null. An OpenGL driver takes the context
// over, also when it fails.

#include "engine/video/DeviceCreationParameters.h"

namespace engine {

class IVideoDriver;
class OpenGLContext;
class VirtualFileSystem;

// What a driver is made over: the creation parameters with the device's
// window handle (for OpenGL, what the context obtained) and the OpenGL
// context the device made (OpenGL only).
struct VideoDriverTarget {
    DeviceCreationParameters params;
    OpenGLContext* context = nullptr;
    // A Null driver that holds the place of the one the program starts next
    // (made with a window device for the Null type): not announced as the
    // renderer in use.
    bool standIn = false;
};

using VideoDriverCreateFunction = IVideoDriver* (*)(const VideoDriverTarget& target, VirtualFileSystem* fileSystem);

struct VideoDriverEntry {
    EDriverType type;
    // As the fallbacks name it: "Direct3D 9", "OpenGL", ...
    const char* name;
    const char* failure;
    VideoDriverCreateFunction create;

    bool isBuilt() const { return create != nullptr; }
};

// The driver the game asks for first.
constexpr EDriverType DefaultVideoDriver = EDT_DIRECT3D9;

// The entries in chain order; count receives their number.
const VideoDriverEntry* getVideoDriverTable(u32& count);
// The entry of a driver type, null for a number the engine does not know.
const VideoDriverEntry* findVideoDriver(u32 type);

} // namespace engine
