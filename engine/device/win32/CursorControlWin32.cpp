#include "engine/device/CursorControl.h"

#include "engine/resources/Image.h"

#include <windows.h>

namespace engine {

namespace {

HCURSOR standardArrow()
{
    return LoadCursorW(nullptr, IDC_ARROW);
}

} // namespace

CursorControl::CursorControl(void* windowHandle) : window(windowHandle) {}

CursorControl::~CursorControl()
{
    if (customCursor) {
        HWND handle = static_cast<HWND>(window);
        if (IsWindow(handle) && reinterpret_cast<HCURSOR>(GetClassLongPtrW(handle, GCLP_HCURSOR)) == customCursor)
            SetClassLongPtrW(handle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(standardArrow()));
        DestroyCursor(static_cast<HCURSOR>(customCursor));
    }
}

void CursorControl::setFullscreen(bool isFullscreen)
{
    fullscreen = isFullscreen;
    if (fullscreen) {
        borderX = 0;
        borderY = 0;
    } else {
        borderX = GetSystemMetrics(SM_CXDLGFRAME);
        borderY = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    }
}

void CursorControl::setVisible(bool show)
{
    if (show == visible)
        return;
    visible = show;
    ShowCursor(show ? TRUE : FALSE);
    updatePosition();
    setPosition(position);
}

void CursorControl::updatePosition()
{
    POINT cursor = {};
    RECT rect = {};
    if (GetCursorPos(&cursor) && GetWindowRect(static_cast<HWND>(window), &rect)) {
        position.X = cursor.x - borderX - rect.left;
        position.Y = cursor.y - borderY - rect.top;
    } else {
        position.X = -1;
        position.Y = -1;
    }
}

void CursorControl::setPosition(const core::vector2d<s32>& where)
{
    RECT rect = {};
    if (GetWindowRect(static_cast<HWND>(window), &rect))
        SetCursorPos(rect.left + borderX + where.X, rect.top + borderY + where.Y);
    position = where;
}

void CursorControl::setCursorImage(CImage* image, s32 hotSpotX, s32 hotSpotY)
{
    HWND handle = static_cast<HWND>(window);
    HCURSOR cursor = nullptr;
    if (image && image->getData()) {
        const core::dimension2d<u32>& size = image->getDimension();
        HBITMAP bitmap = CreateBitmap(static_cast<int>(size.Width), static_cast<int>(size.Height), 1,
                                      image->getBitsPerPixel(), image->getData());
        if (bitmap) {
            ICONINFO info = {};
            info.fIcon = FALSE;
            info.xHotspot = static_cast<DWORD>(hotSpotX);
            info.yHotspot = static_cast<DWORD>(hotSpotY);
            info.hbmMask = bitmap;
            info.hbmColor = bitmap;
            cursor = CreateIconIndirect(&info);
            DeleteObject(bitmap);
        }
    }

    if (cursor) {
        SetClassLongPtrW(handle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
        SetCursor(cursor);
    } else {
        // Back to the class's own arrow, so that the window keeps showing it.
        SetClassLongPtrW(handle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(standardArrow()));
        SetCursor(standardArrow());
    }
    // The previous image is no longer the class cursor.
    if (customCursor)
        DestroyCursor(static_cast<HCURSOR>(customCursor));
    customCursor = cursor;

    // A move makes the system draw the new image at once.
    updatePosition();
    const core::vector2d<s32> here = position;
    setPosition(core::vector2d<s32>(here.X + 1, here.Y + 1));
    setPosition(here);
}

} // namespace engine
