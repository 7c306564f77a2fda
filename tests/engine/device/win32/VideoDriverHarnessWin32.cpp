#include "../VideoDriverHarness.h"

#include "D3DReadBack.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/resources/Image.h"
#include "engine/video/opengl/OpenGLContext.h"

#include <windows.h>


namespace enginetest {

using namespace engine;

namespace {

const wchar_t* const kHarnessClass = L"EngineDriverCheckWindow";

class Win32Harness : public VideoDriverHarness {
public:
    Win32Harness(HWND window, IVideoDriver* driver, s32 width, s32 height)
        : VideoDriverHarness(driver, width, height), window(window)
    {
    }
    ~Win32Harness() override
    {
        videoDriver->drop();
        DestroyWindow(window);
    }

    std::vector<u32> readBackBuffer() override
    {
        void* device = videoDriver->getExposedVideoData().direct3D.device;
        switch (type()) {
        case EDT_DIRECT3D9:
            return readDirect3D9BackBuffer(device, u32(screenWidth), u32(screenHeight));
        case EDT_DIRECT3D8:
            return readDirect3D8BackBuffer(device, u32(screenWidth), u32(screenHeight));
        default:
            break;
        }
        return readOpenGLBackBuffer(screenWidth, screenHeight);
    }

private:
    HWND window;
};

} // namespace

VideoDriverHarnessAttempt makeVideoDriverHarness(EDriverType type, s32 side)
{
    VideoDriverHarnessAttempt attempt;
    // The drivers make their screenshots through the engine's images, as in
    // a device.
    installImageFactory();
    const VideoDriverEntry* entry = findVideoDriver(type);
    if (!entry || !entry->isBuilt() || type == EDT_NULL) {
        attempt.failure = "not a drawing driver of this build";
        return attempt;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kHarnessClass;
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        attempt.failure = "RegisterClassW failed";
        return attempt;
    }
    // A bare popup: the client area is the whole window.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kHarnessClass, L"driver check", WS_POPUP | WS_VISIBLE, 0, 0,
                                  side, side, nullptr, nullptr, instance, nullptr);
    if (!window) {
        attempt.failure = "CreateWindowExW failed";
        return attempt;
    }
    DeviceCreationParameters params = harnessParameters(type, side);
    params.windowHandle = window;
    VideoDriverTarget target;
    target.params = params;
    if (type == EDT_OPENGL) {
        target.context = createOpenGLContext(window, params);
        if (!target.context) {
            DestroyWindow(window);
            attempt.failure = "no OpenGL context";
            return attempt;
        }
        target.params = target.context->getParameters();
    }
    IVideoDriver* driver = entry->create(target, nullptr);
    if (!driver) {
        DestroyWindow(window);
        attempt.failure = std::string("the driver did not start: ") + entry->failure;
        return attempt;
    }
    attempt.harness = std::make_unique<Win32Harness>(window, driver, side, side);
    return attempt;
}

} // namespace enginetest
