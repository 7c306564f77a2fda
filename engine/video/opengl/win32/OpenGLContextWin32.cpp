// OpenGLContextWin32: the WGL context of a window.
//   - pixel format tries (the shared fallbacks)
//   - multisample format through a temporary window
//   - context creation and release

#include "engine/video/opengl/OpenGLContext.h"

#include "engine/core/Logger.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

namespace engine {

namespace {

const char* const kTemporaryWindowClass = "GLCVRKDeviceWin32";

// An entry point of the current context, null when it has none.
template <class Function>
Function wglEntryPoint(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// ---- Pixel format tries ------------------------------------------------------

// Asks for the descriptor, then without stencil, with 24 and then 16 depth
// bits. 0 when nothing fits.
int choosePixelFormatWithFallbacks(HDC dc, PIXELFORMATDESCRIPTOR& descriptor, const DeviceCreationParameters& params)
{
    // The descriptor is edited in place and the edits add up, so on return it describes the
    // request that succeeded, and callers hand that same descriptor to SetPixelFormat.
    // ChoosePixelFormat returns the closest match rather than an exact one, so success does not
    // prove that the stencil bits are there; createOpenGLContext checks that afterwards.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt == 1) {
            if (!params.stencilBuffer)
                continue;
            logWarning("Cannot create a GL device with stencil buffer, disabling stencil shadows.");
            descriptor.cStencilBits = 0;
        } else if (attempt == 2) {
            descriptor.cDepthBits = 24;
        } else if (attempt == 3) {
            if (params.bits == 16)
                continue;
            descriptor.cDepthBits = 16;
        }
        if (const int format = ChoosePixelFormat(dc, &descriptor))
            return format;
    }
    return 0;
}

// ---- Multisample format -------------------------------------------------------

// Steps the sample count down from min(samples, 16) until the
// implementation lists a format. When it lists none down to 2 samples,
// pixelFormat stays the single-sample one and samples the capped count.
void chooseMultisampleFormat(HDC dc, const DeviceCreationParameters& params, int& pixelFormat, u8& samples)
{
    // The lookup needs a current context, which searchWithTemporaryWindow provides. Without the
    // extension samples becomes 0 and pixelFormat keeps the single-sample format chosen before.
    auto choose = wglEntryPoint<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
    if (!choose) {
        samples = 0;
        return;
    }
    if (samples > 16)
        samples = 16;
    // With a request for 8 on hardware that offers at most 4, the trials 8, 7, 6 and 5 list
    // nothing and 4 ends the search.
    for (int trial = samples; trial > 1; --trial) {
        // Pairs of attribute and value, ended by a zero. The colour, alpha, depth, stencil and
        // sample sizes are minimums, while the remaining entries must match exactly. WGL counts
        // colour bits without alpha, so 32-bit colour is asked for as 24 plus 8.
        const int attributes[] = {
            WGL_DRAW_TO_WINDOW_ARB, 1,
            WGL_SUPPORT_OPENGL_ARB, 1,
            WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
            WGL_COLOR_BITS_ARB, params.bits == 32 ? 24 : 15,
            WGL_ALPHA_BITS_ARB, params.bits == 32 ? 8 : 1,
            WGL_DEPTH_BITS_ARB, params.depthBits,
            WGL_STENCIL_BITS_ARB, params.stencilBuffer ? 1 : 0,
            WGL_DOUBLE_BUFFER_ARB, 1,
            WGL_SAMPLE_BUFFERS_ARB, 1,
            WGL_SAMPLES_ARB, trial,
            WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
            0, 0,
        };
        int format = 0;
        UINT count = 0;
        // The call can succeed and still list nothing, so the count is tested as well. Only the
        // first match is requested.
        if (choose(dc, attributes, nullptr, 1, &format, &count) && count > 0) {
            pixelFormat = format;
            // Records the count that was asked for in this trial; the format found may offer more.
            samples = static_cast<u8>(trial);
            return;
        }
    }
}

// The multisample formats can only be listed while a context is current,
// and a window takes one pixel format for its lifetime: a throwaway window
// carries the context of the search.
bool searchWithTemporaryWindow(const DeviceCreationParameters& params, PIXELFORMATDESCRIPTOR& descriptor,
                               int& pixelFormat, u8& samples)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kTemporaryWindowClass;
    // Already registered by an earlier search: that one serves as well.
    RegisterClassExA(&windowClass);

    const DWORD style =
        params.fullscreen ? WS_POPUP : WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
    // Grows the wanted client area by the frame that the style adds, so that the client area keeps
    // the requested size, and the result is centred on the primary screen. The style has no
    // WS_VISIBLE, so the window never appears.
    RECT rect = {0, 0, params.width, params.height};
    AdjustWindowRect(&rect, style, FALSE);
    const s32 width = rect.right - rect.left;
    const s32 height = rect.bottom - rect.top;
    const s32 left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const s32 top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND window = CreateWindowExA(0, kTemporaryWindowClass, "", style, left, top, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        logError("Cannot create a temporary window.");
        return false;
    }

    HDC dc = GetDC(window);
    // Supplies both the format that the temporary context needs and the single-sample result that
    // stands if no multisample format turns up. The number is later set on the real window, so
    // both windows have to be on a device with the same list of formats.
    pixelFormat = dc ? choosePixelFormatWithFallbacks(dc, descriptor, params) : 0;
    if (!pixelFormat) {
        logError("Cannot create a GL device context: No suitable format for temporary window.");
        if (dc)
            ReleaseDC(window, dc);
        DestroyWindow(window);
        return false;
    }
    // WGL creates a context only for a device context whose pixel format is already set.
    SetPixelFormat(dc, pixelFormat, &descriptor);
    HGLRC context = wglCreateContext(dc);
    if (!context) {
        logError("Cannot create a temporary GL rendering context.");
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return false;
    }
    if (!wglMakeCurrent(dc, context)) {
        logError("Cannot activate a temporary GL rendering context.");
        wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return false;
    }

    chooseMultisampleFormat(dc, params, pixelFormat, samples);

    // Undone in reverse order: the context is released from the thread before it is deleted, and
    // the device context goes back before its window is destroyed. Afterwards no context is
    // current on this thread.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return true;
}

// samples is the request on entry and the outcome on return. Any value above 0 takes the route
// through the temporary window; 0 asks the real window directly. Neither route sets a format on
// the real window, which can take one only once, so that step is left to createOpenGLContext.
bool choosePixelFormat(const DeviceCreationParameters& params, PIXELFORMATDESCRIPTOR& descriptor, int& pixelFormat,
                       u8& samples)
{
    if (samples > 0)
        return searchWithTemporaryWindow(params, descriptor, pixelFormat, samples);

    // Reads the window from the parameters, so the caller must have put the native handle there
    // first.
    HWND window = static_cast<HWND>(params.windowHandle);
    HDC dc = GetDC(window);
    if (!dc) {
        logError("Cannot create a GL device context.");
        return false;
    }
    pixelFormat = choosePixelFormatWithFallbacks(dc, descriptor, params);
    ReleaseDC(window, dc);
    if (!pixelFormat) {
        logError("Cannot create a GL device context: No suitable format.");
        return false;
    }
    return true;
}

// ---- Context -----------------------------------------------------------------

class OpenGLContextWin32 : public OpenGLContext {
public:
    // Takes over the rendering context and the device context, both released by the destructor.
    // The window is only borrowed and must still exist then, because ReleaseDC needs it.
    OpenGLContextWin32(HWND window, HDC dc, HGLRC context, const DeviceCreationParameters& obtained)
        : window(window), deviceContext(dc), renderingContext(context), parameters(obtained)
    {
    }

    ~OpenGLContextWin32() override
    {
        // The release is attempted only when this context is current, so another context on the
        // thread is left in place. The warning appears only when an attempted release fails.
        if (wglGetCurrentContext() == renderingContext && !wglMakeCurrent(nullptr, nullptr))
            logWarning("Release of dc and rc failed.");
        if (!wglDeleteContext(renderingContext))
            logWarning("Release of rendering context failed.");
        // Comes last, as the rendering context was made on this device context.
        ReleaseDC(window, deviceContext);
    }

    bool makeCurrent() override { return wglMakeCurrent(deviceContext, renderingContext) != FALSE; }

    void doneCurrent() override
    {
        // Does nothing when some other context is current, so a late call cannot unbind it.
        if (wglGetCurrentContext() == renderingContext)
            wglMakeCurrent(nullptr, nullptr);
    }

    bool swapBuffers() override { return SwapBuffers(deviceContext) != FALSE; }

    bool setSwapInterval(s32 interval) override
    {
        // Looked up on each call, which works only while a context is current; without the
        // extension the answer is false.
        auto swapInterval = wglEntryPoint<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
        return swapInterval && swapInterval(interval);
    }

    const DeviceCreationParameters& getParameters() const override { return parameters; }
    void* getNativeWindow() const override { return window; }
    void* getNativeDisplay() const override { return deviceContext; }
    void* getNativeContext() const override { return renderingContext; }

private:
    HWND window;
    HDC deviceContext;
    HGLRC renderingContext;
    DeviceCreationParameters parameters;
};

} // namespace

// The order is fixed by WGL: choose a format, set it on the window, create the context, make it
// current, and only then query it. Each failure releases what was acquired up to that point and
// returns null. A failure after SetPixelFormat still leaves the window with its format, which
// cannot be changed any more.
OpenGLContext* createOpenGLContext(void* nativeWindow, const DeviceCreationParameters& params)
{
    DeviceCreationParameters obtained(params);
    // choosePixelFormat takes the window from the parameters, so the copy has to carry the handle
    // given here, whatever params held.
    obtained.windowHandle = nativeWindow;
    HWND window = static_cast<HWND>(nativeWindow);

    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(params.bits);
    descriptor.cDepthBits = 24;
    descriptor.cStencilBits = params.stencilBuffer ? 1 : 0;

    int pixelFormat = 0;
    u8 samples = params.antiAlias;
    if (!choosePixelFormat(obtained, descriptor, pixelFormat, samples))
        return nullptr;
    // Holds the count the search ended with, which may be lower than the request, or 0 when the
    // multisample extension is missing.
    obtained.antiAlias = samples;

    // This device context is kept for the whole life of the context object; the failure paths
    // below release it themselves.
    HDC dc = GetDC(window);
    if (!dc) {
        logError("Cannot create a GL device context.");
        return nullptr;
    }
    if (!SetPixelFormat(dc, pixelFormat, &descriptor)) {
        logError("Cannot set the pixel format.");
        ReleaseDC(window, dc);
        return nullptr;
    }

    // Asked before any context of ours is current, the entry point is only
    // there on implementations that export it without one.
    auto createWithAttributes =
        wglEntryPoint<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    // Neither call shares objects with another context, and the null attribute list requests no
    // particular version or profile.
    HGLRC context = createWithAttributes ? createWithAttributes(dc, nullptr, nullptr) : wglCreateContext(dc);
    if (!context) {
        logError("Cannot create a GL rendering context.");
        ReleaseDC(window, dc);
        return nullptr;
    }
    if (!wglMakeCurrent(dc, context)) {
        logError("Cannot activate GL rendering context");
        wglDeleteContext(context);
        ReleaseDC(window, dc);
        return nullptr;
    }

    PIXELFORMATDESCRIPTOR actual = {};
    // Reads the format really set on the window, since the choice was only a closest match. The
    // flag follows that format alone: it becomes true when the format has stencil bits even if
    // none were asked for, and keeps the requested value if the query fails.
    if (DescribePixelFormat(dc, GetPixelFormat(dc), sizeof actual, &actual))
        obtained.stencilBuffer = actual.cStencilBits > 0;

    OpenGLContextWin32* result = new OpenGLContextWin32(window, dc, context, obtained);
    // Needs the context to be current for the entry point lookup, so it comes after
    // wglMakeCurrent. A missing extension does not fail the creation.
    result->setSwapInterval(params.vsync ? 1 : 0);
    return result;
}

} // namespace engine
