#include "../VideoDriverHarness.h"

#include "PosixTestSupport.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/resources/Image.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/opengl/posix/OpenGLContextSDL.h"


namespace enginetest {

using namespace engine;

namespace {

// An OpenGL driver on a hidden SDL window; the driver owns the context.
class SDLHarness : public VideoDriverHarness {
public:
    SDLHarness(SDL_Window* window, IVideoDriver* driver, s32 width, s32 height)
        : VideoDriverHarness(driver, width, height), window(window)
    {
    }
    ~SDLHarness() override
    {
        videoDriver->drop();
        SDL_DestroyWindow(window);
    }

    std::vector<u32> readBackBuffer() override
    {
        return readOpenGLBackBuffer(screenWidth, screenHeight);
    }

private:
    SDL_Window* window;
};

} // namespace

VideoDriverHarnessAttempt makeVideoDriverHarness(EDriverType type, s32 side)
{
    VideoDriverHarnessAttempt attempt;
    // The drivers make their screenshots through the engine's images, as in
    // a device.
    installImageFactory();
    if (!haveDisplay()) {
        attempt.unavailable = true;
        attempt.failure = "needs an X display: DISPLAY is not set";
        return attempt;
    }
    if (!keepSDLVideoUp()) {
        attempt.failure = std::string("SDL video: ") + SDL_GetError();
        return attempt;
    }
    const VideoDriverEntry* entry = findVideoDriver(type);
    if (type != EDT_OPENGL || !entry || !entry->isBuilt()) {
        attempt.failure = "only OpenGL draws into SDL windows";
        return attempt;
    }
    DeviceCreationParameters params = harnessParameters(type, side);
    SDL_Window* window =
        createOpenGLWindow("driver check", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, side, side,
                           SDL_WINDOW_HIDDEN, params);
    OpenGLContext* context = window ? createOpenGLContext(window, params) : nullptr;
    if (!context) {
        if (window)
            SDL_DestroyWindow(window);
        attempt.failure = "no OpenGL window or context";
        return attempt;
    }
    VideoDriverTarget target;
    target.params = context->getParameters();
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    target.params.width = width;
    target.params.height = height;
    target.context = context;
    IVideoDriver* driver = entry->create(target, nullptr);
    if (!driver) {
        SDL_DestroyWindow(window);
        attempt.failure = "the OpenGL driver did not start";
        return attempt;
    }
    attempt.harness = std::make_unique<SDLHarness>(window, driver, width, height);
    return attempt;
}

} // namespace enginetest
