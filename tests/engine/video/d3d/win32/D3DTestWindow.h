#pragma once
// A bare popup window of the given client size for the Direct3D driver
// tests, and the creation parameters of a windowed driver on it; the
// engine's image factory is installed on the way.

#include "engine/resources/Image.h"
#include "engine/video/DeviceCreationParameters.h"

#include <windows.h>

namespace enginetest {

class D3DTestWindow {
public:
    explicit D3DTestWindow(engine::s32 side = 64)
    {
        // The drivers make their own images through the engine's, as in a device.
        engine::installImageFactory();
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"EngineD3DTestWindow";
        RegisterClassW(&windowClass);
        handle = CreateWindowExW(WS_EX_TOOLWINDOW, L"EngineD3DTestWindow", L"d3d test", WS_POPUP | WS_VISIBLE, 0, 0,
                                 side, side, nullptr, nullptr, instance, nullptr);
        params.width = side;
        params.height = side;
        params.bits = 32;
        params.stencilBuffer = true;
        params.windowHandle = handle;
    }
    ~D3DTestWindow()
    {
        if (handle)
            DestroyWindow(handle);
    }
    D3DTestWindow(const D3DTestWindow&) = delete;
    D3DTestWindow& operator=(const D3DTestWindow&) = delete;

    HWND handle;
    engine::DeviceCreationParameters params;
};

} // namespace enginetest
