// OpenGL over SDL
//   - window formats and the format tries
//   - the context

#include "engine/video/opengl/posix/OpenGLContextSDL.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/OpenGLContext.h"

#include <SDL.h>

#include <cstdint>

namespace engine {

namespace {

// The window's format travels with the window as two packed numbers (bit 0
// marks a stored value), so that nothing has to be freed when the window
// goes.
const char* const ColourKey = "engine.glColour";
const char* const BuffersKey = "engine.glBuffers";

// Bit 0 keeps a stored value non-null even when all three numbers are 0, as for a window without
// depth, stencil and samples. Each number gets eight bits and loses whatever lies above 255. A
// 5-6-5 colour becomes 0x05060501: the marker in the lowest byte, then 5, 6 and 5 going up.
void* pack(s32 a, s32 b, s32 c)
{
    const u32 value = 1u | (u32(a) & 0xFFu) << 8 | (u32(b) & 0xFFu) << 16 | (u32(c) & 0xFFu) << 24;
    return reinterpret_cast<void*>(std::uintptr_t(value));
}

bool unpack(void* packed, s32& a, s32& b, s32& c)
{
    // A key that was never set on the window comes back as null, so its marker bit is clear and a,
    // b and c stay untouched.
    const auto value = u32(reinterpret_cast<std::uintptr_t>(packed));
    if (!(value & 1u))
        return false;
    a = s32((value >> 8) & 0xFFu);
    b = s32((value >> 16) & 0xFFu);
    c = s32((value >> 24) & 0xFFu);
    return true;
}

// SDL keeps these attributes globally and reads them when a window or a context is created, so
// this has to run just before either. It sets every attribute each time; otherwise the sample
// count of a failed multisample try would leak into the next creation.
void applyFormat(const OpenGLWindowFormat& format)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    // SDL asks for 16 depth bits unless told otherwise; no depth buffer at
    // all is what the 2D game wants.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples);
}

// Each try is made hidden, since a window may be thrown away again for a multisampled one;
// createOpenGLWindow shows the one it keeps.
SDL_Window* tryWindow(const OpenGLWindowFormat& format, const char* title, s32 x, s32 y, s32 width, s32 height,
                      u32 flags)
{
    applyFormat(format);
    return SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

// Owns the GL context but only borrows the window. The window must outlive this object, because
// the destructor may still pass it to SDL.
class OpenGLContextSDL final : public OpenGLContext {
public:
    OpenGLContextSDL(SDL_Window* sdlWindow, SDL_GLContext glContext, const DeviceCreationParameters& obtained)
        : window(sdlWindow), context(glContext), parameters(obtained)
    {
    }

    ~OpenGLContextSDL() override
    {
        // Unbinds only when this context is the current one, so deleting it leaves another current
        // context alone.
        if (SDL_GL_GetCurrentContext() == context)
            SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(window, context) == 0; }
    void doneCurrent() override { SDL_GL_MakeCurrent(window, nullptr); }
    bool swapBuffers() override
    {
        // SDL reports no result for a swap, so there is no refusal to pass on.
        SDL_GL_SwapWindow(window);
        return true;
    }
    bool setSwapInterval(s32 interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    const DeviceCreationParameters& getParameters() const override { return parameters; }
    void* getNativeWindow() const override { return window; }
    void* getNativeDisplay() const override { return nullptr; }
    void* getNativeContext() const override { return context; }

private:
    SDL_Window* window;
    SDL_GLContext context;
    DeviceCreationParameters parameters;
};

} // namespace

// ---- Window formats and the format tries -----------------------------------

OpenGLWindowFormat requestedOpenGLFormat(const DeviceCreationParameters& params)
{
    OpenGLWindowFormat format;
    if (params.bits < 24) {
        format.red = 5;
        format.green = 6;
        format.blue = 5;
    }
    format.depth = params.depthBits;
    // SDL takes the size as a minimum: 1 asks for any stencil buffer at all, and a format with 8
    // bits satisfies it.
    format.stencil = params.stencilBuffer ? 1 : 0;
    return format;
}

SDL_Window* createOpenGLWindow(const char* title, s32 x, s32 y, s32 width, s32 height, u32 flags,
                               const DeviceCreationParameters& params)
{
    // Every failed try would otherwise load and unload the GL library anew.
    const bool libraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;

    OpenGLWindowFormat format = requestedOpenGLFormat(params);
    SDL_Window* window = nullptr;
    // Changes to format carry over from one try to the next, so once the stencil is dropped it
    // stays dropped. With 32-bit colour, depth 16 and a stencil, the tries are depth 16 with
    // stencil, 16 without, 24 without and 16 without. The continue statements belong to the loop
    // and move on to the next attempt without creating a window.
    for (u32 attempt = 0; attempt < 4 && !window; ++attempt) {
        switch (attempt) {
        case 1:
            if (!format.stencil)
                continue;
            logWarning("Cannot create a GL device with stencil buffer, disabling stencil shadows.");
            format.stencil = 0;
            break;
        case 2:
            format.depth = 24;
            break;
        case 3:
            if (params.bits == 16)
                continue;
            format.depth = 16;
            break;
        default:
            break;
        }
        window = tryWindow(format, title, x, y, width, height, flags);
    }

    // The search starts from the format that has just worked and changes only the sample count. A
    // request for 20 starts at 16; a request for 1 never enters the loop and keeps the
    // single-sample window.
    if (window && params.antiAlias > 0) {
        OpenGLWindowFormat multisampled = format;
        for (s32 samples = params.antiAlias > 16 ? 16 : params.antiAlias; samples > 1; --samples) {
            multisampled.samples = samples;
            if (SDL_Window* better = tryWindow(multisampled, title, x, y, width, height, flags)) {
                // The plain window is destroyed only once its replacement exists, so a search that
                // finds nothing still ends with a usable window.
                SDL_DestroyWindow(window);
                window = better;
                format = multisampled;
                break;
            }
        }
    }

    // Gives back only the reference taken above. A window that was created holds its own, so the
    // library stays loaded for it.
    if (libraryHeld)
        SDL_GL_UnloadLibrary();
    if (!window) {
        logError("Cannot create a GL device context: No suitable format.");
        return nullptr;
    }
    // Stores the sizes asked for in the successful try, not those the window system granted;
    // createOpenGLContext sets the same attributes again from them.
    SDL_SetWindowData(window, ColourKey, pack(format.red, format.green, format.blue));
    SDL_SetWindowData(window, BuffersKey, pack(format.depth, format.stencil, format.samples));
    // tryWindow hides every window, so the caller's own wish is applied here.
    if (!(flags & SDL_WINDOW_HIDDEN))
        SDL_ShowWindow(window);
    return window;
}

bool getOpenGLWindowFormat(SDL_Window* window, OpenGLWindowFormat& format)
{
    // Unpacked into a local first, so the caller's format is left unchanged unless both stored
    // numbers are present.
    OpenGLWindowFormat found;
    if (!unpack(SDL_GetWindowData(window, ColourKey), found.red, found.green, found.blue)
        || !unpack(SDL_GetWindowData(window, BuffersKey), found.depth, found.stencil, found.samples))
        return false;
    format = found;
    return true;
}

// ---- The context --------------------------------------------------------------

OpenGLContext* createOpenGLContext(void* nativeWindow, const DeviceCreationParameters& params)
{
    SDL_Window* window = static_cast<SDL_Window*>(nativeWindow);
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        logError("Cannot create a GL device context.");
        return nullptr;
    }
    OpenGLWindowFormat format;
    // A window made elsewhere carries no stored format; the first requested one is then the best
    // available description.
    if (!getOpenGLWindowFormat(window, format))
        format = requestedOpenGLFormat(params);
    // Other window creations may have changed the global attributes since this window was made, so
    // they are set again before the context is created.
    applyFormat(format);

    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        logError("Cannot create a GL rendering context.");
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        logError("Cannot activate GL rendering context");
        // Only the context is undone on failure; the window remains the caller's to destroy.
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // A refused interval does not fail the creation; the context then works with whatever interval
    // it has.
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);

    DeviceCreationParameters obtained(params);
    int stencilBits = 0;
    int sampleBuffers = 0;
    int samples = 0;
    // These queries answer for the current context, so they must come after SDL_GL_MakeCurrent.
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencilBits);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &sampleBuffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    // Reported only when it was both asked for and obtained: a format that happens to have stencil
    // bits still counts as having none if the caller did not want them.
    obtained.stencilBuffer = params.stencilBuffer && stencilBits > 0;
    obtained.antiAlias = u8(sampleBuffers > 0 && samples > 1 ? samples : 0);
    return new OpenGLContextSDL(window, context, obtained);
}

} // namespace engine
