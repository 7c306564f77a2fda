#include "engine/device/CursorControl.h"

#include "Win32TestSupport.h"
#include "engine/resources/Image.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace engine;

namespace {

// The style of the device's own window in windowed mode.
const DWORD kWindowedStyle = WS_POPUPWINDOW | WS_VISIBLE | WS_DLGFRAME | WS_MINIMIZEBOX;

// The system's cursor display counter (0 and above: shown).
int cursorCounter()
{
    const int counter = ShowCursor(FALSE);
    ShowCursor(TRUE);
    return counter + 1;
}

POINT clientOrigin(HWND window)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

TEST(CursorControl, PositionsAreClientAreaPixelsOfACaptionedWindow)
{
    const enginetest::TestProgramsLock cursorLock(L"EngineTestSystemCursor");
    enginetest::TestWindow window(kWindowedStyle, 400, 300);
    RefPtr<CursorControl> cursor(new CursorControl(window.handle));
    cursor->setFullscreen(false);
    EXPECT_EQ(cursor->getBorderX(), GetSystemMetrics(SM_CXDLGFRAME)) << "windowed: a dialog frame";
    EXPECT_EQ(cursor->getBorderY(), GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION))
        << "and a caption above the client area";

    const POINT origin = clientOrigin(window.handle);
    SetCursorPos(origin.x, origin.y);
    cursor->updatePosition();
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(0, 0)) << "the client area's corner is (0, 0)";

    cursor->setPosition(core::vector2d<s32>(25, 35));
    POINT screen = {};
    GetCursorPos(&screen);
    EXPECT_EQ(screen.x, origin.x + 25) << "setPosition moves the system cursor in client pixels";
    EXPECT_EQ(screen.y, origin.y + 35);

    SetCursorPos(origin.x + 3, origin.y + 4);
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(25, 35)) << "getPosition answers the last refresh";
    cursor->updatePosition();
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(3, 4)) << "until the next refresh";

    cursor->setFullscreen(true);
    EXPECT_EQ(cursor->getBorderX(), 0) << "full screen has no borders";
    EXPECT_EQ(cursor->getBorderY(), 0);
}

TEST(CursorControl, WithoutAWindowThePositionIsUnknown)
{
    const enginetest::TestProgramsLock cursorLock(L"EngineTestSystemCursor");
    HWND gone;
    {
        enginetest::TestWindow window;
        gone = window.handle;
    }
    RefPtr<CursorControl> cursor(new CursorControl(gone));
    cursor->updatePosition();
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(-1, -1)) << "no window rectangle, no position";
    cursor->setPosition(core::vector2d<s32>(7, 8));
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(7, 8)) << "the position is stored all the same";
}

TEST(CursorControl, SetVisibleShowsOrHidesOnlyOnAChange)
{
    const enginetest::TestProgramsLock cursorLock(L"EngineTestSystemCursor");
    enginetest::TestWindow window(kWindowedStyle);
    RefPtr<CursorControl> cursor(new CursorControl(window.handle));
    cursor->setFullscreen(false);
    const int shown = cursorCounter();
    cursor->setVisible(true);
    cursor->setVisible(true);
    EXPECT_EQ(cursorCounter(), shown) << "showing a shown cursor calls nothing";
    cursor->setVisible(false);
    cursor->setVisible(false);
    EXPECT_EQ(cursorCounter(), shown - 1) << "hiding twice hides once";
    EXPECT_FALSE(cursor->isVisible());
    cursor->setVisible(true);
    EXPECT_EQ(cursorCounter(), shown) << "one show undoes the hide";
}

TEST(CursorControl, CustomImageBecomesTheClassCursorAndNullBringsBackTheArrow)
{
    const enginetest::TestProgramsLock cursorLock(L"EngineTestSystemCursor");
    enginetest::TestWindow window(kWindowedStyle);
    RefPtr<CursorControl> cursor(new CursorControl(window.handle));
    cursor->setFullscreen(false);
    const POINT origin = clientOrigin(window.handle);
    SetCursorPos(origin.x + 10, origin.y + 10);

    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(32, 32)));
    image->fill(video::SColor(255, 200, 40, 40));
    cursor->setCursorImage(image.get(), 3, 4);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR custom = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window.handle, GCLP_HCURSOR));
    EXPECT_NE(custom, nullptr) << "the image is the window class's cursor";
    EXPECT_NE(custom, arrow);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(custom, &info));
    EXPECT_FALSE(info.fIcon) << "a cursor, not an icon";
    EXPECT_EQ(info.xHotspot, 3u) << "with the hot spot";
    EXPECT_EQ(info.yHotspot, 4u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_EQ(cursor->getPosition(), core::vector2d<s32>(10, 10)) << "the cursor is back where it was";

    cursor->setCursorImage(nullptr, 0, 0);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window.handle, GCLP_HCURSOR)), arrow)
        << "no image: the standard arrow";
}

} // namespace
