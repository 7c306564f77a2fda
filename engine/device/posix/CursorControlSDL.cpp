// CursorControl over SDL. The window is an SDL_Window. SDL places windows
// by their client area, so positions are taken against the client area's
// screen position directly; the borders are kept for what they tell (the
// window manager's frame), and are 0 where no window manager draws one.

#include "engine/device/CursorControl.h"

#include "engine/video/ColorFormat.h"
#include "engine/resources/Image.h"

#include <SDL.h>

#include <vector>

namespace engine {

namespace {

SDL_Window* sdlWindow(void* window)
{
    return static_cast<SDL_Window*>(window);
}

} // namespace

CursorControl::CursorControl(void* windowHandle) : window(windowHandle) {}

CursorControl::~CursorControl()
{
    if (customCursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(static_cast<SDL_Cursor*>(customCursor));
        customCursor = nullptr;
    }
}

void CursorControl::setFullscreen(bool isFullscreen)
{
    fullscreen = isFullscreen;
    borderX = 0;
    borderY = 0;
    int top = 0;
    int left = 0;
    if (!fullscreen && window && SDL_GetWindowBordersSize(sdlWindow(window), &top, &left, nullptr, nullptr) == 0) {
        borderX = left;
        borderY = top;
    }
}

void CursorControl::setVisible(bool show)
{
    if (show == visible)
        return;
    visible = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    updatePosition();
    setPosition(position);
}

void CursorControl::setPosition(const core::vector2d<s32>& newPosition)
{
    if (window)
        SDL_WarpMouseInWindow(sdlWindow(window), newPosition.X, newPosition.Y);
    position = newPosition;
}

void CursorControl::updatePosition()
{
    if (!window) {
        position = core::vector2d<s32>(-1, -1);
        return;
    }
    int cursorX = 0;
    int cursorY = 0;
    int clientX = 0;
    int clientY = 0;
    SDL_GetGlobalMouseState(&cursorX, &cursorY);
    SDL_GetWindowPosition(sdlWindow(window), &clientX, &clientY);
    position = core::vector2d<s32>(cursorX - clientX, cursorY - clientY);
}

void CursorControl::setCursorImage(CImage* image, s32 hotSpotX, s32 hotSpotY)
{
    SDL_Cursor* cursor = nullptr;
    if (image && image->getData() && image->getDimension().Width > 0 && image->getDimension().Height > 0) {
        const core::dimension2d<u32>& size = image->getDimension();
        std::vector<u32> pixels(size_t(size.Width) * size.Height);
        image->copyToNoScaling(pixels.data(), size.Width, size.Height, ECF_A8R8G8B8);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(size.Width), int(size.Height),
                                                                  32, int(size.Width * 4), SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            cursor = SDL_CreateColorCursor(surface, hotSpotX, hotSpotY);
            SDL_FreeSurface(surface);
        }
    }
    // SDL shows a cursor the moment it is set, so no nudge of the pointer is
    // needed to bring the new image up.
    SDL_SetCursor(cursor ? cursor : SDL_GetDefaultCursor());
    if (customCursor)
        SDL_FreeCursor(static_cast<SDL_Cursor*>(customCursor));
    customCursor = cursor;
    updatePosition();
}

} // namespace engine
