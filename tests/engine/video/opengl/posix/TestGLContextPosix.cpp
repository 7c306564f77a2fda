#include "../TestGLContext.h"

#include <SDL.h>

#include <cstdlib>

namespace enginetest {

namespace {

class SdlGLContext : public TestGLContext {
public:
    SdlGLContext(SDL_Window* window, SDL_GLContext context) : window(window), context(context) {}
    ~SdlGLContext() override
    {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }

private:
    SDL_Window* window;
    SDL_GLContext context;
};

// A hidden window with a current 2.1 compatibility context on the video
// driver SDL has been initialised with; null with the reason in failure.
std::unique_ptr<TestGLContext> makeOnCurrentDriver(int width, int height, std::string& failure)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("GL test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        failure = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        failure = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        failure = std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError();
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    return std::make_unique<SdlGLContext>(window, context);
}

// The video subsystem and the GL library, once up, stay up until the test
// program ends: closing the display or unloading the library would unload
// Mesa's driver, and LeakSanitizer could then no longer tell the driver's
// one-time allocations from ours.
std::unique_ptr<TestGLContext> makeWithDriver(const char* driver, int width, int height, std::string& failure)
{
    if (driver)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (driver)
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!initialised) {
        failure = std::string("SDL video (") + (driver ? driver : "default") + ") failed: " + SDL_GetError();
        return nullptr;
    }
    // Destroying the last GL window would unload the GL library otherwise.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        failure = std::string("SDL_GL_LoadLibrary failed: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    std::unique_ptr<TestGLContext> context = makeOnCurrentDriver(width, height, failure);
    if (!context) {
        SDL_GL_UnloadLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return context;
}

} // namespace

TestGLContextAttempt makeTestGLContext(int width, int height)
{
    TestGLContextAttempt attempt;
    const char* display = std::getenv("DISPLAY");
    const bool haveDisplay = display && *display;
    std::string firstFailure;
    if (haveDisplay) {
        attempt.context = makeWithDriver(nullptr, width, height, firstFailure);
        if (attempt.context)
            return attempt;
    }
    // Without an X server Mesa still makes contexts through EGL.
    std::string offscreenFailure;
    attempt.context = makeWithDriver("offscreen", width, height, offscreenFailure);
    if (attempt.context)
        return attempt;
    attempt.unavailable = !haveDisplay;
    attempt.failure = haveDisplay ? firstFailure + "; " + offscreenFailure
                                  : "no OpenGL context: DISPLAY is not set and " + offscreenFailure;
    return attempt;
}

} // namespace enginetest
