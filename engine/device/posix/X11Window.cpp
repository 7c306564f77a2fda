#include "engine/device/posix/X11Window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The X11 windows watched and those found gone. Xlib calls the handler on
// the thread that made the request: the device's, which also reads these.
std::vector<unsigned long>& watched()
{
    static std::vector<unsigned long> windows;
    return windows;
}

std::vector<unsigned long>& lost()
{
    static std::vector<unsigned long> windows;
    return windows;
}

XErrorHandler previousHandler = nullptr;
// The GLX extension's request number and first error number (0 without it).
int glxRequest = 0;
int glxFirstError = 0;
// GLX's errors on a drawable that is not there (its protocol's numbers).
const int GlxBadContextState = 1;
const int GlxBadDrawable = 2;
const int GlxBadCurrentWindow = 8;
const int GlxBadWindow = 12;

bool isGoneWindowError(const XErrorEvent& error)
{
    if (error.error_code == BadWindow || error.error_code == BadDrawable)
        return true;
    if (glxRequest == 0 || error.request_code != glxRequest)
        return false;
    const int glxError = int(error.error_code) - glxFirstError;
    return glxError == GlxBadContextState || glxError == GlxBadDrawable || glxError == GlxBadCurrentWindow ||
           glxError == GlxBadWindow;
}

bool contains(const std::vector<unsigned long>& list, unsigned long id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

int onXError(Display* display, XErrorEvent* error)
{
    if (isGoneWindowError(*error) && contains(watched(), error->resourceid)) {
        if (!contains(lost(), error->resourceid))
            lost().push_back(error->resourceid);
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

bool x11WindowOf(SDL_Window* window, unsigned long& id, Display** display = nullptr)
{
    if (!window)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    id = info.info.x11.window;
    if (display)
        *display = info.info.x11.display;
    return true;
}

} // namespace

void watchX11Window(SDL_Window* window)
{
    unsigned long id = 0;
    Display* display = nullptr;
    if (!x11WindowOf(window, id, &display))
        return;
    static bool installed = false;
    if (!installed) {
        int firstEvent = 0;
        if (!display || !XQueryExtension(display, "GLX", &glxRequest, &firstEvent, &glxFirstError))
            glxRequest = glxFirstError = 0;
        previousHandler = XSetErrorHandler(&onXError);
        installed = true;
    }
    // The server may give a new window the number of one that is gone.
    lost().erase(std::remove(lost().begin(), lost().end(), id), lost().end());
    if (!contains(watched(), id))
        watched().push_back(id);
}

bool isX11WindowLost(SDL_Window* window)
{
    unsigned long id = 0;
    return !lost().empty() && x11WindowOf(window, id) && contains(lost(), id);
}

void destroyWatchedWindow(SDL_Window* window)
{
    unsigned long id = 0;
    Display* display = nullptr;
    const bool x11 = x11WindowOf(window, id, &display) && display;
    SDL_DestroyWindow(window);
    if (!x11)
        return;
    XSync(display, False);
    watched().erase(std::remove(watched().begin(), watched().end(), id), watched().end());
    lost().erase(std::remove(lost().begin(), lost().end(), id), lost().end());
}

namespace {

// A window manager that follows the common conventions names its check
// window on the root window.
bool hasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace

void coverDisplayWithoutWindowManager(SDL_Window* window, const SDL_Rect& area)
{
    unsigned long id = 0;
    Display* display = nullptr;
    if (!x11WindowOf(window, id, &display) || !display || hasWindowManager(display))
        return;
    XMoveResizeWindow(display, id, area.x, area.y, unsigned(area.w), unsigned(area.h));
    XRaiseWindow(display, id);
    XFlush(display);
}

} // namespace engine
