/*
 * Opens an unshown window, gives its device context a pixel format OpenGL can draw with, and makes
 * a WGL context current on the calling thread. On success the three handles pass to a WglContext,
 * whose destructor releases them. On failure the attempt carries the name of the failed call and
 * its error code, and whatever had been made is undone. unavailable stays false here, so a failure
 * is never reported as a missing display.
 */
#include "../TestGLContext.h"

#include <windows.h>

namespace enginetest {

namespace {

const wchar_t* const kWindowClass = L"EngineTestGLWindow";

class WglContext : public TestGLContext {
public:
    WglContext(HWND window, HDC dc, HGLRC context) : window(window), dc(dc), context(context) {}
    ~WglContext() override
    {
        // The context is let go before it is deleted, and the window goes last because the device
        // context belongs to it.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }

private:
    HWND window;
    HDC dc;
    HGLRC context;
};

std::string lastError(const char* what)
{
    // GetLastError holds the calling thread's latest code, so this has to run before another
    // Windows call can replace it.
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

} // namespace

TestGLContextAttempt makeTestGLContext(int width, int height)
{
    TestGLContextAttempt attempt;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    // CS_OWNDC gives the window a device context of its own, which keeps its pixel format for as
    // long as the window lives.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // The class stays registered after a window is destroyed, so a second call in the same process
    // finds it there and carries on.
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        attempt.failure = lastError("RegisterClassW");
        return attempt;
    }
    // Never shown: WS_VISIBLE is left out. The frame goes round the client area.
    RECT frame = {0, 0, width, height};
    // The call moves left and top below zero as well as right and bottom outwards, so the window's
    // size is the difference of the edges.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, kWindowClass, L"GL test", WS_OVERLAPPEDWINDOW, 0, 0, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        attempt.failure = lastError("CreateWindowExW");
        return attempt;
    }
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int formatIndex = dc ? ChoosePixelFormat(dc, &format) : 0;
    HGLRC context = nullptr;
    // Each step runs if the one before it succeeded, and its error is read at once, before the
    // clean-up below can change it.
    if (!dc)
        attempt.failure = lastError("GetDC");
    else if (!formatIndex)
        attempt.failure = lastError("ChoosePixelFormat");
    else if (!SetPixelFormat(dc, formatIndex, &format))
        attempt.failure = lastError("SetPixelFormat");
    else if (!(context = wglCreateContext(dc)))
        attempt.failure = lastError("wglCreateContext");
    else if (!wglMakeCurrent(dc, context))
        attempt.failure = lastError("wglMakeCurrent");
    else {
        attempt.context = std::make_unique<WglContext>(window, dc, context);
        return attempt;
    }
    // Reached on failure alone. A context exists here if wglMakeCurrent was the call that failed.
    if (context)
        wglDeleteContext(context);
    if (dc)
        ReleaseDC(window, dc);
    DestroyWindow(window);
    return attempt;
}

} // namespace enginetest
