#include "engine/device/CursorControl.h"

#include "PosixTestSupport.h"
#include "engine/video/ColorFormat.h"
#include "engine/resources/Image.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A shown window that the pointer can be moved over.
struct CursorWindow {
    CursorWindow()
    {
        window = SDL_CreateWindow("cursor", 100, 100, 200, 150, SDL_WINDOW_SHOWN);
        control = new CursorControl(window);
        control->setFullscreen(false);
        // The window manager may still be placing it.
        for (int pass = 0; pass < 20; ++pass) {
            SDL_PumpEvents();
            SDL_Delay(5);
        }
    }
    ~CursorWindow()
    {
        control->drop();
        SDL_DestroyWindow(window);
    }
    enginetest::DisplayLock displayLock;
    SDL_Window* window = nullptr;
    CursorControl* control = nullptr;
};

} // namespace

TEST(CursorControl, ReportsPositionsInClientAreaPixels)
{
    SKIP_WITHOUT_DISPLAY();
    CursorWindow t;
    ASSERT_NE(t.window, nullptr) << "the test window opens";

    const core::vector2d<s32> corners[] = {{0, 0}, {37, 21}};
    for (const core::vector2d<s32>& corner : corners) {
        t.control->setPosition(corner);
        t.control->updatePosition();
        EXPECT_EQ(t.control->getPosition(), corner)
            << "a cursor put at " << corner.X << "," << corner.Y << " of the client area is read back there";
    }

    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(t.window, &left, &top);
    SDL_WarpMouseGlobal(left + 5, top + 6);
    EXPECT_EQ(t.control->getPosition(), core::vector2d<s32>(37, 21)) << "without a refresh the last position stands";
    t.control->updatePosition();
    EXPECT_EQ(t.control->getPosition(), core::vector2d<s32>(5, 6)) << "a refresh reads the system cursor";

    CursorControl detached(nullptr);
    detached.updatePosition();
    EXPECT_EQ(detached.getPosition(), core::vector2d<s32>(-1, -1)) << "without a window the position is unknown";
    detached.setPosition(core::vector2d<s32>(3, 4));
    EXPECT_EQ(detached.getPosition(), core::vector2d<s32>(3, 4)) << "a position is stored even without a window";
}

TEST(CursorControl, ShowsHidesAndReplacesTheSystemCursor)
{
    SKIP_WITHOUT_DISPLAY();
    CursorWindow t;
    ASSERT_NE(t.window, nullptr) << "the test window opens";
    EXPECT_TRUE(t.control->isVisible()) << "visible at first";
    t.control->setVisible(false);
    EXPECT_FALSE(t.control->isVisible()) << "hidden after setVisible(false)";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "hiding hides the system cursor";
    t.control->setVisible(true);
    t.control->setVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "showing shows it again";

    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(16, 16));
    image->fill(video::SColor(255, 200, 30, 30));
    t.control->setCursorImage(image, 3, 4);
    image->drop();
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor()) << "the image becomes the cursor";
    t.control->setCursorImage(nullptr, 0, 0);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor()) << "no image brings back the arrow";

    t.control->setFullscreen(true);
    EXPECT_EQ(t.control->getBorderX(), 0) << "full screen has no frame";
    EXPECT_EQ(t.control->getBorderY(), 0) << "nor a caption";
}
