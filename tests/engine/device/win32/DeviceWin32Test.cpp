/*
 * Drives a real DeviceWin32 on the desktop and checks its window, drivers, input events, timing
 * and shutdown. Tests go through the fixture's create, which builds the device on a manual clock,
 * hooks in the event recorder and drains the first messages. They then send or post window
 * messages, move the clock by hand and step the device's loop with the pass helpers, and judge the
 * outcome by recorded events, captured log text and Win32 queries. The thread's message queue and
 * keyboard state outlive a device, so TearDown has to empty the one and reset the other before the
 * next test.
 */
#include "engine/device/win32/DeviceWin32.h"

#include "D3DReadBack.h"
#include "Win32TestSupport.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Properties.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/CursorControl.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/device/VideoModeList.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/video/ITexture.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;
using enginetest::ManualClock;
using enginetest::RecordingReceiver;

namespace {

// The starting point of the tests, which change single fields afterwards. The size matters to
// later numbers: the Direct3D resize test takes 224 and 168 off the outer window to get from 1024
// x 768 to 800 x 600.
DeviceCreationParameters windowedParameters(EDriverType driverType)
{
    DeviceCreationParameters params;
    params.driverType = driverType;
    params.width = 1024;
    params.height = 768;
    params.bits = 32;
    params.fullscreen = false;
    return params;
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code in bits 16 to
// 23 and topByte in bits 24 to 31. Enter has scan code 0x1C, so with topByte 0x20 the result is
// 0x201C0001.
LPARAM keyParameter(UINT virtualKey, UINT topByte = 0)
{
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    return static_cast<LPARAM>(1 | (scanCode << 16) | (topByte << 24));
}

// Real time, unlike ManualClock, which a sleeping thread does not move. Only differences of two
// results mean anything, as the counter's starting point is arbitrary.
double milliseconds()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Replaces the whole keyboard table of the calling thread, so a key that is not listed counts as
// up. The high bit, 0x80, marks a key as held. The physical keyboard and other threads are not
// affected.
void setKeyState(std::initializer_list<int> keysDown)
{
    BYTE state[256] = {};
    for (int key : keysDown)
        state[key] = 0x80;
    SetKeyboardState(state);
}

// Windows of the test programs running side by side overlap and expose
// each other, and an inactive window renders on every paint. The spy in
// front of the device's window procedure tells those renders apart from
// the frame step's.
WNDPROC deviceProcedure = nullptr;
// Above zero while the device's procedure is working on a WM_PAINT. As a counter it stays right
// when one paint is handled inside another: the inner return brings it from 2 to 1, not to 0.
int paintDepth = 0;

LRESULT CALLBACK paintSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return CallWindowProcW(deviceProcedure, window, message, wParam, lParam);
    // The render event of a paint is posted inside the forwarded call, so the recorder's action
    // sees a raised depth exactly then. The device's result is passed on unchanged.
    ++paintDepth;
    const LRESULT result = CallWindowProcW(deviceProcedure, window, message, wParam, lParam);
    --paintDepth;
    return result;
}

// Holds one device per test together with the recorder listening to it. The helpers expect create
// to have run, and those that send messages also need a device with a window.
class DeviceWin32Test : public testing::Test {
protected:
    // The recorder is added after the constructor has finished, so events posted during
    // construction are not in it. What the first messages bring is drained and cleared at the end,
    // and a test starts with no recorded events. The constructor's log text stays available in
    // creationLog.
    void create(const DeviceCreationParameters& params)
    {
        // Device windows of test programs running side by side would take
        // the focus from each other.
        focusLock = std::make_unique<enginetest::TestProgramsLock>(L"EngineTestWindowFocus");
        {
            LogCapture capture;
            device = new DeviceWin32(params, ManualClock::functions());
            creationLog = capture.text();
        }
        device->addEventReceiver(&recorder, 0);
        // Counts the renders that came from a paint while they are also recorded as ordinary
        // events. That makes paintRenders a part of the recorded render count, which frameRenders
        // relies on when it subtracts.
        recorder.action = [this](CEvent* event) {
            if (event->getTypeId() == EET_SYSTEM_FLOW_RENDER && paintDepth > 0)
                ++paintRenders;
        };
        // A Null device has no window to hook, and an adopted window keeps the procedure it has.
        // SetWindowLongPtrW returns the procedure it replaces, which paintSpy needs for every
        // forward.
        if (window() && !params.windowHandle) {
            deviceProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&paintSpy)));
        }
        settle();
        clear();
    }

    // Runs after failed tests too, so it makes no assumption about how far the test came. The
    // keyboard table is reset first, even without a device, because it belongs to the thread.
    void TearDown() override
    {
        SetKeyboardState(std::vector<BYTE>(256, 0).data());
        // No device is left when the test dropped it itself, as the adopted-window test does.
        if (!device)
            return;
        // Removed before the shutdown, so that the recorder cannot handle any closing event; the
        // close-request test leaves its handles flag set to true.
        device->removeEventReceiver(&recorder);
        LogCapture quiet;
        // Tests that already closed their device come through here a second time. The loop after
        // it stops at the first false from run, or after 1000 passes if run keeps returning true.
        device->closeDevice();
        // Take the loop down, so that no quit message is left for the next
        // test's device.
        for (int pass = 0; pass < 1000 && device->run(); ++pass) {
        }
        // Gives back the reference that came from new in create.
        device->drop();
    }

    // Asks the device each time instead of keeping a copy. Tests that destroy the window therefore
    // save the handle in a local first and query that one afterwards.
    HWND window() const { return static_cast<HWND>(device->getWindowHandle()); }

    // Lets run take every message waiting; false when one was the quit
    // message.
    bool settle()
    {
        MSG message;
        // PM_NOREMOVE only looks, so it is run that takes the message. The cap is needed because
        // some messages stay queued whatever run does, such as those of an adopted window.
        // Reaching it returns true, the same as an empty queue.
        for (int pass = 0; pass < 500 && PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); ++pass) {
            if (!device->run())
                return false;
        }
        return true;
    }

    // One frame pass: the waiting messages first, then a pass that has none.
    void framePass()
    {
        // With the queue emptied first, the single run that follows is a frame step and not a pass
        // spent on a message.
        settle();
        device->run();
    }

    // Passes until the pending resize was checked.
    void resizePass()
    {
        // Stops after 200 passes even if the resize is still pending, so callers look at the
        // pending flag, the log or the driver's size afterwards.
        for (int pass = 0; pass < 200 && device->isResizePending(); ++pass)
            device->run();
    }

    // Focus moves between the windows of all test programs on the display:
    // tests that need the application active say so first.
    void activate()
    {
        // SendMessageW calls the window procedure directly, so the device has taken in the change
        // when this returns. The real focus on the desktop is not moved.
        LogCapture quiet;
        SendMessageW(window(), WM_ACTIVATEAPP, TRUE, 0);
    }

    // A frame pass of an application in the background. Windows of other
    // test programs on the same display may move the focus meanwhile, so
    // the deactivation is told again right before the pass.
    void inactivePass()
    {
        // Drained before the deactivation is sent: a waiting message would use up the pass, and
        // one that activates the application would undo the state wanted here.
        settle();
        {
            LogCapture quiet;
            SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
        }
        device->run();
    }

    // Inactive passes until one was a frame step, which renders while the
    // device runs while inactive (a message may take a pass first).
    void renderingInactivePass()
    {
        // Stops at the first pass that renders, so a caller can expect exactly one frame render
        // afterwards. The manual clock does not move between attempts, so extra attempts add no
        // time for updates. Without runWhileInactive nothing renders and all 20 attempts are used.
        const size_t renders = frameRenders();
        for (int attempt = 0; attempt < 20 && frameRenders() == renders; ++attempt)
            inactivePass();
    }

    // Events and paintRenders must be reset together. With the events gone but paintRenders still
    // at 2, frameRenders would compute 0 - 2 in size_t and return a huge number.
    void clear()
    {
        log.clear();
        recorder.events.clear();
        paintRenders = 0;
    }

    // Renders of the frame step, without those of paint messages.
    size_t frameRenders() { return count(EET_SYSTEM_FLOW_RENDER) - paintRenders; }

    // The events received of one type, in order.
    template <class Event>
    std::vector<Event*> received(u32 typeId)
    {
        // The pointers are borrowed from the recorder's references and must not be used after
        // clear. The cast is unchecked, so the template argument has to be the class that belongs
        // to typeId.
        std::vector<Event*> found;
        for (const RefPtr<CEvent>& event : recorder.events) {
            if (event->getTypeId() == typeId)
                found.push_back(static_cast<Event*>(event.get()));
        }
        return found;
    }

    // Uses the base class as the template argument, so it works for any type id without a
    // downcast.
    size_t count(u32 typeId) { return received<CEvent>(typeId).size(); }
    // Recorded renders that happened inside a WM_PAINT. Other windows on the desktop can cause
    // them at any moment, so exact render counts go through frameRenders.
    size_t paintRenders = 0;

    // The client area's top-left corner in screen coordinates, the system in which wheel messages
    // give their position.
    POINT clientOrigin()
    {
        POINT origin = {0, 0};
        ClientToScreen(window(), &origin);
        return origin;
    }

    // Declared first, so that it is released after the device is gone.
    std::unique_ptr<enginetest::TestProgramsLock> focusLock;
    // Owns one reference, released by drop. A test that drops the device itself must set this back
    // to null, or TearDown would use it again.
    DeviceWin32* device = nullptr;
    std::string creationLog;
    std::vector<std::string> log;
    RecordingReceiver recorder{"recorder", &log};
};

// ---- Creation, window and driver chain ----------------------------------------

TEST_F(DeviceWin32Test, OpenGLDeviceMakesACentredWindowWithAWorkingContext)
{
    create(windowedParameters(EDT_OPENGL));
    ASSERT_NE(window(), nullptr) << "driver type 3 needs a window";
    ASSERT_NE(device->getVideoDriver(), nullptr) << "the chain ends in a working driver";
    EXPECT_NE(creationLog.find("INF: Using renderer: OpenGL "), std::string::npos)
        << "the OpenGL driver is announced: " << creationLog;
    EXPECT_EQ(device->getCreationParameters().windowHandle, window()) << "the parameters record the window";

    RECT client = {};
    GetClientRect(window(), &client);
    EXPECT_EQ(client.right, 1024) << "the client area has the requested width";
    EXPECT_EQ(client.bottom, 768) << "and height";
    RECT outer = {};
    GetWindowRect(window(), &outer);
    // The position follows from the outer size, frame included, with the division rounding down.
    // On a screen 1920 wide, an outer width of 1040 gives a left edge at 440.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2)
        << "the window is centred horizontally";
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2) << "and vertically";
    const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
    // WS_CAPTION consists of two style bits, so the masked value is compared with the whole
    // constant. A plain non-zero test would also accept a window that has just a border.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << "a windowed device has a caption";
    EXPECT_TRUE(style & WS_MINIMIZEBOX) << "and a minimise box";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "but no maximise box";

    wchar_t text[64] = {};
    GetClassNameW(window(), text, 64);
    EXPECT_STREQ(text, L"VRK Title") << "the class is named after the caption setting";
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(window(), GCLP_HBRBACKGROUND)), GetStockObject(BLACK_BRUSH))
        << "the window is black until the first frame is drawn";
    GetWindowTextW(window(), text, 64);
    EXPECT_STREQ(text, L"VRK Title") << "which is also the first caption";
    EXPECT_TRUE(device->isWindowActive() && device->isWindowVisible()) << "a new window is visible and active";

    const VideoModeList* modes = device->getVideoModeList();
    EXPECT_GT(modes->getModeCount(), 0u) << "the display's modes are listed";
    EXPECT_EQ(modes->getDesktopMode().width, GetSystemMetrics(SM_CXSCREEN)) << "the desktop mode is the current one";
    EXPECT_EQ(modes->getScreenMetrics().height, GetSystemMetrics(SM_CYSCREEN)) << "so are the screen metrics";

    OpenGLContext* context = device->getOpenGLContext();
    ASSERT_NE(context, nullptr) << "the device keeps the window's OpenGL context";
    EXPECT_EQ(context->getNativeWindow(), window()) << "the context draws into the device's window";
    EXPECT_EQ(context->getParameters().antiAlias, 0) << "no multisampling was asked for";
    ASSERT_TRUE(context->makeCurrent());
    glViewport(0, 0, 1024, 768);
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The pixel is read before swapBuffers, since the back buffer's content is undefined after a
    // swap. The clear fills the whole buffer, so any position inside the window would serve as
    // well as (17, 23).
    glReadBuffer(GL_BACK);
    GLubyte pixel[4] = {};
    glReadPixels(17, 23, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0) << "the cleared back buffer holds the clear colour (red)";
    EXPECT_EQ(pixel[1], 255) << "(green)";
    EXPECT_EQ(pixel[2], 0) << "(blue)";
    EXPECT_TRUE(context->swapBuffers()) << "the window shows the frame";
    EXPECT_TRUE(context->setSwapInterval(1)) << "vertical sync can be switched";
}

TEST_F(DeviceWin32Test, MultisamplingIsCappedAndSteppedDownToWhatTheImplementationLists)
{
    DeviceCreationParameters params = windowedParameters(EDT_OPENGL);
    // Lies above the cap of 16, so both steps are exercised: the request is cut to 16 and then
    // lowered until a pixel format is found. The exact result depends on the display driver, hence
    // the range from 2 to 16.
    params.antiAlias = 20;
    create(params);
    OpenGLContext* context = device->getOpenGLContext();
    ASSERT_NE(context, nullptr) << "a multisampled request still gives a context";
    const u8 samples = context->getParameters().antiAlias;
    EXPECT_GE(samples, 2) << "the request was not given up";
    EXPECT_LE(samples, 16) << "the request is capped to 16 samples";
    ASSERT_TRUE(context->makeCurrent());
    GLint buffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    // GL_SAMPLE_BUFFERS is 0 when the current framebuffer is not multisampled, and then there is
    // no sample count to compare with.
    if (buffers > 0) {
        GLint obtained = 0;
        glGetIntegerv(GL_SAMPLES, &obtained);
        EXPECT_EQ(obtained, samples) << "the reported count is the one the format has";
    }
}

TEST_F(DeviceWin32Test, NullDriverNeedsNoWindowAndCloseEndsItsLoop)
{
    create(windowedParameters(EDT_NULL));
    EXPECT_EQ(window(), nullptr) << "the Null driver draws nowhere";
    ASSERT_NE(device->getVideoDriver(), nullptr);
    EXPECT_EQ(device->getVideoDriver()->getDriverType(), EDT_NULL);
    EXPECT_EQ(device->getCursorControl(), nullptr) << "no window, no cursor control";
    // The clock is moved by hand, so these 20 ms are the elapsed time from which the update events
    // checked below arise.
    ManualClock::now += 20;
    EXPECT_TRUE(device->run()) << "the loop runs without a window";
    EXPECT_GT(count(EET_SYSTEM_FLOW_UPDATE), 0u) << "and updates";
    {
        LogCapture capture;
        device->closeDevice();
        EXPECT_TRUE(capture.contains("INF: closeDevice() was called"));
    }
    // settle runs a pass only while a message is waiting. A false result therefore shows two
    // things: closeDevice left something in the queue, and run took it as the end.
    EXPECT_FALSE(settle()) << "closing a device without a window still ends its loop";
}

TEST_F(DeviceWin32Test, NamesItsUserAndAllUsersFoldersAfterItsSettings)
{
    create(windowedParameters(EDT_NULL));
    // Set after the device was created, so the folder names have to come from the settings at the
    // time of the call and not from values kept at creation.
    device->getSettings()->setStringW("PublisherName", L"Device Tests");
    device->getSettings()->setStringW("TitleName", L"Folder Names");
    VirtualFileSystem* files = device->getFileSystem();
    const core::stringw user = files->getUserFolder();
    const core::stringw common = files->getCommonFolder();
    const core::stringw tail(L"\\Device Tests\\Folder Names");
    // Only the last 26 characters are compared, the length of tail, because what stands before
    // them depends on the machine and the user.
    EXPECT_EQ(user.subString(user.size() - tail.size(), tail.size()), tail) << "the user folder is the title's own";
    EXPECT_EQ(common.subString(common.size() - tail.size(), tail.size()), tail) << "and so is the all-users folder";
    EXPECT_NE(user, common);
}

TEST_F(DeviceWin32Test, DriverTableMakesEveryDriverOfTheBuildOnOneWindow)
{
    create(windowedParameters(EDT_DIRECT3D9));
    ASSERT_NE(device->getVideoDriver(), nullptr) << "Direct3D 9 draws into the window: " << creationLog;
    EXPECT_EQ(device->getVideoDriver()->getDriverType(), EDT_DIRECT3D9);
    EXPECT_NE(creationLog.find("INF: Using renderer: Direct3D 9.0"), std::string::npos) << creationLog;
    ASSERT_NE(window(), nullptr) << "the window exists for the next driver type";

    struct Case {
        EDriverType type;
        const char* message;
    };
    const Case refused[] = {
        {EDT_OGLES1, "ERR: OpenGLES1 driver was not compiled in."},
        {EDT_OGLES2, "ERR: OpenGLES2 driver was not compiled in."},
        {EDriverType(42), "ERR: Unable to create video driver of unknown type."},
    };
    // Each round has a LogCapture of its own, so a message logged for one driver type cannot
    // satisfy the check of the next. The value 42 stands for a type outside the device's table.
    for (const Case& item : refused) {
        LogCapture capture;
        EXPECT_FALSE(device->setCreationParameters(windowedParameters(item.type))) << "type " << item.type;
        EXPECT_TRUE(capture.contains(item.message)) << "type " << item.type << " logs: " << item.message;
    }

    const struct {
        EDriverType type;
        const char* renderer;
    } made[] = {{EDT_DIRECT3D8, "INF: Using renderer: Direct3D 8.1"},
                {EDT_OPENGL, "INF: Using renderer: OpenGL "},
                {EDT_DIRECT3D9, "INF: Using renderer: Direct3D 9.0"}};
    // The order makes each step change the API, from Direct3D 8 to OpenGL and back to Direct3D 9.
    // The last step also shows that a window which had an OpenGL context can serve Direct3D again.
    for (const auto& item : made) {
        clear();
        LogCapture capture;
        EXPECT_TRUE(device->setCreationParameters(windowedParameters(item.type))) << "type " << item.type;
        EXPECT_TRUE(capture.contains(item.renderer)) << "type " << item.type << " logs " << item.renderer;
        const auto created = received<CEventDeviceVideoDriverCreated>(EET_DEVICE_VIDEO_DRIVER_CREATED);
        ASSERT_EQ(created.size(), 1u) << "the new driver is announced";
        EXPECT_EQ(created[0]->getDriver(), device->getVideoDriver()) << "with the driver as payload";
        // Checked in both directions: the context must exist after the change to OpenGL and must
        // be gone again after the change to Direct3D 9.
        EXPECT_EQ(device->getOpenGLContext() != nullptr, item.type == EDT_OPENGL)
            << "only OpenGL takes a context of the window";
        EXPECT_EQ(device->getCreationParameters().windowHandle, window()) << "the window is kept";
        ASSERT_TRUE(device->getVideoDriver()->beginScene(true, true, video::SColor(0xFF203040), SExposedVideoData(),
                                                         nullptr))
            << "type " << item.type << " draws a frame";
        EXPECT_TRUE(device->getVideoDriver()->endScene()) << "type " << item.type << " presents it";
    }
    // Because clear starts each round, the recorder holds just the last change here, from OpenGL
    // to Direct3D 9. That is why one release is expected and not three.
    EXPECT_EQ(count(EET_DEVICE_VIDEO_DRIVER_RELEASING), 1u) << "replacing a driver announces the release first";
}

// Draws red into the render target, shows the target in the top-left
// corner of a frame cleared to blue, and reads the frame back before it is
// presented: the pixels at (50, 50) and (x, y) as 0x00RRGGBB.
std::vector<u32> drawTargetFrame(IVideoDriver* driver, ITexture* target, s32 x, s32 y)
{
    SMaterial plain;
    plain.lighting = false;
    plain.zBuffer = ECFN_NEVER;
    plain.backfaceCulling = false;
    std::vector<u32> found;
    // A failure returns an empty vector, which differs from the two colours the callers expect, so
    // their comparison fails without a separate check.
    if (!driver->beginScene(true, true, video::SColor(0xFF0000FF), SExposedVideoData(), nullptr))
        return found;
    // The first call switches to the target and clears it to red. The second returns to the back
    // buffer with both clear flags off, so the blue from beginScene stays.
    driver->setRenderTarget(target, true, true, video::SColor(0xFFFF0000));
    driver->setRenderTarget(nullptr, false, false, video::SColor(0));
    CImageTexture* item = new CImageTexture(ContentId(), target, L"target", true);
    SMaterial shown = plain;
    shown.layers[0].texture = item;
    shown.layerCount = 1;
    driver->setMaterial(shown);
    driver->setRenderMode2D();
    const video::SColor white(0xFFFFFFFF);
    // The quad covers the pixels from 0 to 100 in both directions, with the whole texture
    // stretched over it. (50, 50) is its centre and must be red; the caller's (x, y) has to lie
    // beyond 100 to show the blue background.
    const S2DVertex quad[4] = {S2DVertex(0, 0, 0, white, 0, 0), S2DVertex(100, 0, 0, white, 1, 0),
                               S2DVertex(100, 100, 0, white, 1, 1), S2DVertex(0, 100, 0, white, 0, 1)};
    const u16 indices[6] = {0, 1, 2, 0, 2, 3};
    driver->drawVertexPrimitiveList(quad, 4, indices, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLES);
    // The plain material replaces the textured one before the wrapper is dropped, so the driver's
    // current material no longer names the texture when this reference goes.
    driver->setMaterial(plain);
    item->drop();
    const core::dimension2d<u32>& screen = driver->getScreenSize();
    void* d3dDevice = driver->getExposedVideoData().direct3D.device;
    // Every type other than Direct3D 9 goes to the Direct3D 8 reader, which casts the raw pointer
    // accordingly. The function may therefore be called only with drivers of these two types.
    const std::vector<u32> pixels = driver->getDriverType() == EDT_DIRECT3D9
                                        ? enginetest::readDirect3D9BackBuffer(d3dDevice, screen.Width, screen.Height)
                                        : enginetest::readDirect3D8BackBuffer(d3dDevice, screen.Width, screen.Height);
    driver->endScene();
    // A failed read-back gives an empty vector, and this check keeps the indexing inside the
    // buffer. In a 1024 wide frame, (50, 50) is word 50 * 1024 + 50 = 51250.
    if (pixels.size() == size_t(screen.Width) * screen.Height) {
        found.push_back(pixels[50 * screen.Width + 50]);
        found.push_back(pixels[size_t(y) * screen.Width + size_t(x)]);
    }
    return found;
}

TEST_F(DeviceWin32Test, Direct3DSurvivesResizesAndFullScreenRoundTripsWithARenderTargetAlive)
{
    const std::vector<u32> expected = {0xFF0000, 0x0000FF};
    for (EDriverType type : {EDT_DIRECT3D9, EDT_DIRECT3D8}) {
        SCOPED_TRACE(type == EDT_DIRECT3D9 ? "Direct3D 9" : "Direct3D 8");
        // Both rounds share one device: the first creates it with Direct3D 9, the second switches
        // the same device and window to Direct3D 8.
        if (!device)
            create(windowedParameters(type));
        else
            ASSERT_TRUE(device->setCreationParameters(windowedParameters(type)));
        IVideoDriver* driver = device->getVideoDriver();
        ASSERT_NE(driver, nullptr) << creationLog;
        ITexture* target = driver->addRenderTargetTexture(core::dimension2d<u32>(64, 64), ECF_A8R8G8B8);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(drawTargetFrame(driver, target, 900, 700), expected) << "the first frame";

        // A smaller window: the device is reset under the live target.
        {
            LogCapture capture;
            RECT outer = {};
            GetWindowRect(window(), &outer);
            // The frame keeps its thickness, so taking 224 and 168 off the outer size takes the
            // same off the client area: 1024 - 224 = 800 and 768 - 168 = 600.
            SetWindowPos(window(), nullptr, 0, 0, outer.right - outer.left - 224, outer.bottom - outer.top - 168,
                         SWP_NOMOVE | SWP_NOZORDER);
            framePass();
            resizePass();
            const std::string text = capture.text();
            EXPECT_NE(text.find("INF: Resetting D3D"), std::string::npos) << text;
            EXPECT_EQ(text.find("Resetting failed"), std::string::npos) << text;
        }
        EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(800, 600)) << "the screen is the new client area";
        EXPECT_EQ(drawTargetFrame(driver, target, 700, 500), expected) << "the frame after the reset";

        // Full screen and back make new drivers; the old driver's target
        // lives on without its Direct3D objects.
        for (const bool fullscreen : {true, false}) {
            SCOPED_TRACE(fullscreen ? "full screen" : "windowed again");
            DeviceCreationParameters params = windowedParameters(type);
            params.fullscreen = fullscreen;
            params.useDesktopSizeInFullscreen = true;
            {
                LogCapture quiet;
                ASSERT_TRUE(device->setCreationParameters(params)) << "the mode change makes a driver";
            }
            framePass();
            resizePass();
            // Fetched again because setCreationParameters has put a new driver in place. The outer
            // driver variable still names the old one and must not be used from here on.
            IVideoDriver* current = device->getVideoDriver();
            ITexture* newTarget = current->addRenderTargetTexture(core::dimension2d<u32>(64, 64), ECF_A8R8G8B8);
            const core::dimension2d<u32>& screen = current->getScreenSize();
            // In full screen the size is whatever the desktop has, so the background sample is
            // taken 10 pixels in from the far corner instead of at a fixed position.
            EXPECT_EQ(drawTargetFrame(current, newTarget, s32(screen.Width) - 10, s32(screen.Height) - 10), expected);
            EXPECT_EQ(target->lock(true), nullptr) << "the first driver's target holds no Direct3D texture now";
            // The new target lives for one mode change only, while the first one is held through
            // both and dropped after the loop.
            newTarget->drop();
        }
        target->drop();
    }
}

TEST_F(DeviceWin32Test, AdoptedWindowKeepsItsSizeAndItsMessages)
{
    enginetest::TestWindow adopted(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300);
    DeviceCreationParameters params = windowedParameters(EDT_OPENGL);
    params.windowHandle = adopted.handle;
    // With -1 the device takes the size from the window. The values expected below are the 400 x
    // 300 with which the window was made.
    params.width = -1;
    params.height = -1;
    create(params);
    EXPECT_EQ(window(), adopted.handle) << "the device works in the given window";
    EXPECT_EQ(device->getCreationParameters().width, 400) << "-1 takes the window's outer width";
    EXPECT_EQ(device->getCreationParameters().height, 300) << "and height";
    EXPECT_NE(device->getOpenGLContext(), nullptr) << "the context is made on the adopted window";
    EXPECT_EQ(GetWindowLongPtrW(adopted.handle, GWL_STYLE) & WS_THICKFRAME, WS_THICKFRAME)
        << "the style of an adopted window is left alone";

    PostMessageW(adopted.handle, WM_NULL, 0, 0);
    EXPECT_TRUE(device->run());
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, adopted.handle, WM_NULL, WM_NULL, PM_REMOVE))
        << "the device leaves an adopted window's messages to its owner";

    // The adopted window is a local and is destroyed before TearDown runs, so the device has to be
    // dropped here while the window still exists. The recorder is taken off first, as in TearDown.
    device->removeEventReceiver(&recorder);
    {
        LogCapture quiet;
        device->drop();
    }
    // Tells TearDown that there is nothing left to close.
    device = nullptr;
    EXPECT_TRUE(IsWindow(adopted.handle)) << "dropping the device leaves the adopted window";
}

TEST_F(DeviceWin32Test, FullScreenWindowCoversTheScreenAndSwallowsFrameCommands)
{
    DeviceCreationParameters params = windowedParameters(EDT_OPENGL);
    params.fullscreen = true;
    // Asks for the size the screen already has, so the window can be compared with the current
    // metrics whether or not the mode switch succeeds.
    params.width = GetSystemMetrics(SM_CXSCREEN);
    params.height = GetSystemMetrics(SM_CYSCREEN);
    create(params);
    ASSERT_NE(device->getVideoDriver(), nullptr) << "the driver is made whatever the mode switch says";
    EXPECT_TRUE(device->isFullscreen());
    RECT outer = {};
    GetWindowRect(window(), &outer);
    EXPECT_EQ(outer.left, 0) << "the window starts at the screen's corner";
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, params.width) << "and covers the screen";
    EXPECT_FALSE(GetWindowLongPtrW(window(), GWL_STYLE) & WS_CAPTION) << "without a caption";
    EXPECT_EQ(device->getCursorControl()->getBorderY(), 0) << "the client area starts at the window's corner";

    EXPECT_EQ(SendMessageW(window(), WM_NCHITTEST, 0, MAKELPARAM(1, 1)), HTCLIENT) << "all of it is client area";
    LogCapture capture;
    // Windows uses the low four bits of a system command for itself, so a real move may arrive as
    // 0xF012. The device has to mask with 0xFFF0 to recognise SC_MOVE, 0xF010, in it.
    for (WPARAM command : {SC_SIZE, SC_MAXIMIZE, SC_KEYMENU, SC_MOVE + 2})
        EXPECT_EQ(SendMessageW(window(), WM_SYSCOMMAND, command, 0), 1) << "command " << command << " is swallowed";
    EXPECT_TRUE(capture.contains("INF: SC_MOVE command received"));
}

// ---- Keyboard --------------------------------------------------------------------

TEST_F(DeviceWin32Test, KeyMessagesCarryTheTypedCharacterAndTheVirtualKey)
{
    create(windowedParameters(EDT_OPENGL));
    struct Case {
        UINT key;
        std::initializer_list<int> held;
        u16 character;
        bool shift, ctrl;
    };
    // Held modifiers are listed with the general and the left-hand code, as a real keyboard table
    // has both set. Ctrl+C types the control character 3, which is 'C' (67) minus 64, and F1 types
    // nothing and reports 0.
    const Case cases[] = {
        {'A', {}, u16('a'), false, false},
        {'A', {VK_SHIFT, VK_LSHIFT}, u16('A'), true, false},
        {'7', {}, u16('7'), false, false},
        {VK_RETURN, {}, 13, false, false},
        {VK_F1, {}, 0, false, false},
        {'C', {VK_CONTROL, VK_LCONTROL}, 3, false, true},
    };
    for (const Case& item : cases) {
        clear();
        // Posted key messages do not change the thread's key table, so the modifiers have to be
        // put there by hand before the message is handled.
        setKeyState(item.held);
        PostMessageW(window(), WM_KEYDOWN, item.key, keyParameter(item.key));
        // The key down must be handled before the table is cleared. Otherwise the device would
        // translate Shift+A without its shift and report 'a'.
        settle();
        // The key up is translated with the state of the key down.
        setKeyState({});
        // 0xC0 sets bits 30 and 31, the key was down before and is now being released, as in a
        // genuine key up.
        PostMessageW(window(), WM_KEYUP, item.key, keyParameter(item.key, 0xC0));
        settle();
        const auto downs = received<CEventInputKeyDown>(EET_INPUT_KEY_DOWN);
        const auto ups = received<CEventInputKeyUp>(EET_INPUT_KEY_UP);
        ASSERT_EQ(downs.size(), 1u) << "one key down for key " << item.key << " (typed characters add none)";
        ASSERT_EQ(ups.size(), 1u) << "one key up for key " << item.key;
        for (CEventInputKey* event : {static_cast<CEventInputKey*>(downs[0]), static_cast<CEventInputKey*>(ups[0])}) {
            EXPECT_EQ(event->getCharacter(), item.character) << "character of key " << item.key;
            EXPECT_EQ(event->getVirtualKey(), static_cast<s32>(item.key)) << "virtual key";
            EXPECT_EQ(event->isShiftDown(), item.shift) << "shift of key " << item.key;
            EXPECT_EQ(event->isCtrlDown(), item.ctrl) << "ctrl of key " << item.key;
            EXPECT_FALSE(event->isAltDown()) << "alt of key " << item.key;
        }
    }
}

TEST_F(DeviceWin32Test, AltEnterGivesOneKeyDownWithAltOnlyOnItsFirstPress)
{
    create(windowedParameters(EDT_OPENGL));
    struct Case {
        UINT key;
        UINT topByte;
        bool expected;
        const char* what;
    };
    // The top byte decides the case: 0x20 is bit 29, Alt held; 0x40 is bit 30, the key was already
    // down; 0x01 is bit 24, an extended key, which is how the number pad's Enter differs. So 0x60
    // is a repeat with Alt, and 0x21 is the number pad with Alt.
    const Case cases[] = {
        {VK_RETURN, 0x20, true, "Alt+Enter"},
        {VK_RETURN, 0x60, false, "a held Alt+Enter repeating"},
        {VK_RETURN, 0x21, false, "Alt+Enter on the number pad"},
        {VK_RETURN, 0x00, false, "Enter without Alt"},
        {'X', 0x20, false, "Alt+X"},
    };
    for (const Case& item : cases) {
        clear();
        SendMessageW(window(), WM_SYSKEYDOWN, item.key, keyParameter(item.key, item.topByte));
        const auto downs = received<CEventInputKeyDown>(EET_INPUT_KEY_DOWN);
        ASSERT_EQ(downs.size(), item.expected ? 1u : 0u) << item.what;
        if (item.expected) {
            EXPECT_EQ(downs[0]->getCharacter(), 13) << "Alt+Enter types a carriage return";
            EXPECT_EQ(downs[0]->getVirtualKey(), 13);
            EXPECT_TRUE(downs[0]->isAltDown()) << "with alt";
            EXPECT_FALSE(downs[0]->isShiftDown() || downs[0]->isCtrlDown()) << "and nothing else";
        }
    }
}

// ---- Mouse -------------------------------------------------------------------------

TEST_F(DeviceWin32Test, MouseButtonsHoldTheCaptureUntilTheLastIsReleased)
{
    create(windowedParameters(EDT_OPENGL));
    SendMessageW(window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_EQ(GetCapture(), window()) << "a pressed button captures the mouse";
    // The wParam lists the buttons down after the change. When the left one is released it still
    // contains MK_RBUTTON, and so the capture has to stay.
    SendMessageW(window(), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(11, 21));
    SendMessageW(window(), WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(12, 22));
    EXPECT_EQ(GetCapture(), window()) << "the right button still holds the capture";
    // Dragged out of the window to the left and above.
    SendMessageW(window(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(-30, -40));
    SendMessageW(window(), WM_RBUTTONUP, 0, MAKELPARAM(-5, -7));
    EXPECT_NE(GetCapture(), window()) << "releasing the last button releases the capture";
    // A second press and release after the capture was given up shows that the cycle starts
    // afresh, this time with the middle button.
    SendMessageW(window(), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 2));
    SendMessageW(window(), WM_MBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_NE(GetCapture(), window());

    struct Expected {
        u32 type;
        s32 x, y;
    };
    // The coordinates travel as 16-bit halves and have to be read as signed. Read as unsigned, -30
    // would come out as 65506 and -40 as 65496.
    const Expected expected[] = {
        {EET_INPUT_MOUSE_LEFT_BUTTON_DOWN, 10, 20}, {EET_INPUT_MOUSE_RIGHT_BUTTON_DOWN, 11, 21},
        {EET_INPUT_MOUSE_LEFT_BUTTON_UP, 12, 22},   {EET_INPUT_MOUSE_MOVE, -30, -40},
        {EET_INPUT_MOUSE_RIGHT_BUTTON_UP, -5, -7},  {EET_INPUT_MOUSE_MIDDLE_BUTTON_DOWN, 1, 2},
        {EET_INPUT_MOUSE_MIDDLE_BUTTON_UP, 3, 4},
    };
    std::vector<CEventInputMouse*> mouse;
    // Filtering by category keeps activation, paint and other window events out of the count,
    // while the order of the mouse events is preserved for the comparison by index.
    for (const RefPtr<CEvent>& event : recorder.events) {
        if (event->getCategory() == EEC_MOUSE)
            mouse.push_back(static_cast<CEventInputMouse*>(event.get()));
    }
    ASSERT_EQ(mouse.size(), sizeof expected / sizeof expected[0]) << "one mouse event per message";
    for (size_t i = 0; i < mouse.size(); ++i) {
        EXPECT_EQ(mouse[i]->getTypeId(), expected[i].type) << "event " << i;
        EXPECT_EQ(mouse[i]->getX(), expected[i].x) << "signed x of event " << i;
        EXPECT_EQ(mouse[i]->getY(), expected[i].y) << "signed y of event " << i;
    }
}

TEST_F(DeviceWin32Test, WheelIsMeasuredInNotchesFromTheClientArea)
{
    create(windowedParameters(EDT_OPENGL));
    // An inactive application ignores the wheel, and another program may hold the focus, so the
    // active state is set up first. The clear then removes the event this may have posted.
    activate();
    clear();
    const POINT origin = clientOrigin();
    // The high word holds the signed rotation, 120 per notch, so -120 becomes -1 and 240 becomes
    // 2. The position is in screen coordinates, and the device has to subtract the client origin
    // to get back to (30, 40).
    SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(origin.x + 30, origin.y + 40));
    SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), MAKELPARAM(origin.x, origin.y));
    const auto wheels = received<CEventInputMouseWheel>(EET_INPUT_MOUSE_WHEEL);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0]->getX(), 30) << "client-area x";
    EXPECT_EQ(wheels[0]->getY(), 40) << "client-area y";
    EXPECT_FLOAT_EQ(wheels[0]->getDelta(), -1.f) << "one notch towards the user";
    EXPECT_FLOAT_EQ(wheels[1]->getDelta(), 2.f) << "two notches away from the user";

    clear();
    {
        LogCapture quiet;
        SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
    }
    SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(origin.x, origin.y));
    EXPECT_EQ(count(EET_INPUT_MOUSE_WHEEL), 0u) << "an inactive application hears no wheel";
}

// ---- Window messages ------------------------------------------------------------

TEST_F(DeviceWin32Test, ActivationMessagesPostTheirEvents)
{
    create(windowedParameters(EDT_OPENGL));
    struct Case {
        WPARAM wParam;
        bool active;
    };
    // The low word tells how the window is activated and a non-zero high word tells that it is
    // minimised. The last case combines WA_ACTIVE with a minimised window, so looking at the low
    // word alone would report it as active.
    for (const Case& item : {Case{WA_ACTIVE, true}, Case{WA_CLICKACTIVE, true}, Case{WA_INACTIVE, false},
                             Case{MAKEWPARAM(WA_ACTIVE, 1), false}}) {
        clear();
        SendMessageW(window(), WM_ACTIVATE, item.wParam, 0);
        // The default procedure may activate the window for real after the
        // message's own event, when another program had the focus.
        const auto events = received<CEventSystemFlowWindowActivated>(EET_SYSTEM_FLOW_WINDOW_ACTIVATED);
        ASSERT_GE(events.size(), 1u) << "activate " << item.wParam;
        EXPECT_EQ(events[0]->isActive(), item.active) << "activate " << item.wParam << " (minimised is inactive)";
    }

    // Makes certain that the first deactivation below is a change. Of the three messages that
    // follow, false, false and true, the middle one repeats the state and adds no event.
    activate();
    clear();
    LogCapture capture;
    SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(device->isWindowActive()) << "the application went to the background";
    SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
    SendMessageW(window(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(device->isWindowActive()) << "and came back";
    const auto events = received<CEventSystemFlowApplicationActivated>(EET_SYSTEM_FLOW_APPLICATION_ACTIVATED);
    ASSERT_EQ(events.size(), 2u) << "a second deactivation of an inactive application posts nothing";
    EXPECT_FALSE(events[0]->isActive());
    EXPECT_TRUE(events[1]->isActive());
    EXPECT_TRUE(capture.contains("INF: Application deactivated."));
    EXPECT_TRUE(capture.contains("INF: Application activated."));

    // Only the message is sent and the display keeps its mode, so the numbers in the event must
    // come from the parameters: the depth from wParam, the size from the two halves of lParam.
    SendMessageW(window(), WM_DISPLAYCHANGE, 16, MAKELPARAM(800, 600));
    const auto modes = received<CEventDeviceDisplayModeChanged>(EET_DEVICE_DISPLAY_MODE_CHANGED);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0]->getDepth(), 16u) << "display change: depth";
    EXPECT_EQ(modes[0]->getWidth(), 800u) << "width";
    EXPECT_EQ(modes[0]->getHeight(), 600u) << "height";
}

TEST_F(DeviceWin32Test, InactiveWindowIsRedrawnOnPaintOnly)
{
    create(windowedParameters(EDT_OPENGL));
    inactivePass();
    // A pass that took a message returns at once; the frame step's pass of
    // an inactive application pauses 20 ms.
    bool paused = false;
    // Passes that were spent on a message are repeated. Each attempt starts with clear, so the
    // counts checked after the loop belong to the last attempt alone.
    for (int attempt = 0; attempt < 20 && !paused; ++attempt) {
        clear();
        // Gives the pass plenty of time to catch up on. An active application would update after
        // 500 ms, so a count of zero comes from the inactivity and not from a clock standing
        // still.
        ManualClock::now += 500;
        settle();
        {
            LogCapture quiet;
            SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
        }
        const double start = milliseconds();
        device->run();
        // The limit is 1 ms below the pause to allow for timer rounding.
        paused = milliseconds() - start >= 19.0;
    }
    EXPECT_TRUE(paused) << "an inactive pass pauses 20 ms";
    EXPECT_EQ(count(EET_SYSTEM_FLOW_UPDATE), 0u) << "an inactive application does not update";
    EXPECT_EQ(frameRenders(), 0u) << "nor render";

    clear();
    {
        LogCapture quiet;
        SendMessageW(window(), WM_ACTIVATEAPP, FALSE, 0);
    }
    // InvalidateRect makes sure there is something to paint, since UpdateWindow does nothing for a
    // window without an update region. UpdateWindow then sends WM_PAINT directly, past the queue,
    // so the render is counted before it returns. Paints caused by other windows may add more.
    InvalidateRect(window(), nullptr, FALSE);
    UpdateWindow(window());
    EXPECT_GE(paintRenders, 1u) << "a paint of the inactive window renders it";
}

TEST_F(DeviceWin32Test, RunWhileInactiveUpdatesInStepsOf200Ms)
{
    create(windowedParameters(EDT_OPENGL));
    device->runWhileInactive = true;
    // A first rendering pass takes up whatever was left over from creation, so the steps measured
    // below start from a known point.
    renderingInactivePass();
    clear();
    ManualClock::now += 100;
    renderingInactivePass();
    EXPECT_EQ(count(EET_SYSTEM_FLOW_UPDATE), 0u) << "less than 200 ms give no update";
    EXPECT_EQ(frameRenders(), 1u) << "but every pass renders";
    clear();
    // The clock has now moved 100 + 350 = 450 ms since the first rendering pass, enough for two
    // steps of 200. One update is expected all the same, because the surplus is thrown away
    // instead of being made up.
    ManualClock::now += 350;
    renderingInactivePass();
    const auto updates = received<CEventSystemFlowUpdate>(EET_SYSTEM_FLOW_UPDATE);
    ASSERT_EQ(updates.size(), 1u) << "lag beyond 200 ms is dropped";
    EXPECT_EQ(updates[0]->getElapsed(), 200u) << "updates come in steps of 200 ms";
    EXPECT_EQ(frameRenders(), 1u);

    clear();
    device->runWhileInactive = false;
    // Plain inactive passes are used here, as renderingInactivePass would go on trying for a
    // render that must not come. The 300 ms are more than a step, so the time alone would allow an
    // update.
    ManualClock::now += 300;
    for (int pass = 0; pass < 3; ++pass)
        inactivePass();
    EXPECT_EQ(count(EET_SYSTEM_FLOW_UPDATE), 0u) << "without the flag an inactive application stands still";
    EXPECT_EQ(frameRenders(), 0u);
}

TEST_F(DeviceWin32Test, MinimisedWindowWaitsForMessagesAndRestoringResizes)
{
    create(windowedParameters(EDT_OPENGL));
    // Sent by hand, so the device believes the window is minimised while the real one keeps its
    // size. That lets the SetWindowPos further down act on a normal window.
    SendMessageW(window(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(device->isWindowVisible()) << "a minimised window is hidden";
    EXPECT_FALSE(device->isWindowActive()) << "and inactive";
    SendMessageW(window(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(count(EET_INPUT_MOUSE_MOVE), 0u) << "a hidden window reports no mouse moves";

    ManualClock::now += 300;
    // The pass blocks until a message arrives, so one has to be in the queue beforehand or the
    // test could wait without end.
    PostMessageW(window(), WM_NULL, 0, 0);
    EXPECT_TRUE(device->run()) << "the pass waits for a message and takes it";
    EXPECT_EQ(count(EET_SYSTEM_FLOW_UPDATE) + count(EET_SYSTEM_FLOW_RENDER), 0u)
        << "a minimised window neither updates nor renders";

    // Restored at another size: the next pass resizes the driver.
    LogCapture capture;
    // The window procedure gets the size change inside this call, so both flags can be checked
    // before any pass runs. 800 x 600 is the outer size; the driver is compared with the smaller
    // client area read below.
    SetWindowPos(window(), nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(device->isWindowVisible()) << "a size change shows the window";
    EXPECT_TRUE(device->isResizePending());
    RECT client = {};
    GetClientRect(window(), &client);
    resizePass();
    EXPECT_FALSE(device->isResizePending());
    const core::dimension2d<u32> size = device->getVideoDriver()->getScreenSize();
    EXPECT_EQ(size.Width, static_cast<u32>(client.right)) << "the driver takes the new client width";
    EXPECT_EQ(size.Height, static_cast<u32>(client.bottom)) << "and height";
    const std::string line = "INF: Resizing window (" + std::to_string(client.right) + " " +
                             std::to_string(client.bottom) + ")";
    EXPECT_TRUE(capture.contains(line)) << line;
}

TEST_F(DeviceWin32Test, TinyClientAreaIsNotPassedToTheDriver)
{
    create(windowedParameters(EDT_OPENGL));
    LogCapture capture;
    SetWindowPos(window(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client = {};
    GetClientRect(window(), &client);
    // Windows does not let a captioned window shrink to any width, so the outer size may end up
    // larger than 1 x 1. It is enough for one side of the client area to be below 2 pixels.
    ASSERT_TRUE(client.right < 2 || client.bottom < 2) << "the client area is below 2 pixels";
    resizePass();
    // The window manager may still nudge the size, so the numbers logged
    // are the ones of the moment of the check.
    EXPECT_TRUE(capture.contains("INF: Ignoring resize operation to (")) << capture.text();
    EXPECT_FALSE(capture.contains("Resizing window")) << "nothing reaches the driver";
    EXPECT_EQ(device->getVideoDriver()->getScreenSize().Width, 1024u) << "the driver keeps its size";
}

TEST_F(DeviceWin32Test, QuitWhileMinimisedEndsTheLoop)
{
    create(windowedParameters(EDT_OPENGL));
    SendMessageW(window(), WM_SIZE, SIZE_MINIMIZED, 0);
    // Posted before the pass, so that the blocking wait of a minimised window has a message to
    // wake up on, and that message is the quit.
    PostQuitMessage(0);
    EXPECT_FALSE(device->run()) << "the waiting pass returns false for the quit message";
}

TEST_F(DeviceWin32Test, CloseRequestHandledByAReceiverKeepsTheWindow)
{
    create(windowedParameters(EDT_OPENGL));
    // From here on the recorder reports events as handled, which for a close request means that
    // the application objects.
    recorder.handles = true;
    {
        LogCapture capture;
        EXPECT_EQ(SendMessageW(window(), WM_SYSCOMMAND, SC_CLOSE, 0), 0);
        EXPECT_TRUE(capture.contains("INF: The window is asked to close"));
    }
    EXPECT_EQ(count(EET_SYSTEM_FLOW_CLOSE_REQUEST), 1u) << "the close request is posted";
    EXPECT_TRUE(IsWindow(window())) << "a handled request cancels the closing";
    {
        LogCapture capture;
        EXPECT_EQ(SendMessageW(window(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0) << "no screen saver while playing";
        // As with other system commands, the low four bits are not part of the command:
        // SC_MONITORPOWER + 3 must be recognised as SC_MONITORPOWER. The lParam 2 asks for the
        // display to be switched off.
        EXPECT_EQ(SendMessageW(window(), WM_SYSCOMMAND, SC_MONITORPOWER + 3, 2), 0) << "nor monitor power-off";
        EXPECT_TRUE(capture.contains("INF: SC_SCREENSAVE or SC_MONITORPOWER command received"));
    }
    // True means that no quit message was found, so neither the refused closing nor the two
    // swallowed commands ended the loop.
    EXPECT_TRUE(settle()) << "the loop goes on";
}

TEST_F(DeviceWin32Test, UnhandledCloseRequestDestroysTheWindowAndEndsTheLoop)
{
    create(windowedParameters(EDT_OPENGL));
    // Saved beforehand, since the device has to be asked for its handle while the window exists.
    HWND closed = window();
    LogCapture capture;
    // The request, the destruction and their events all happen inside this call, which is why they
    // can be checked without running a pass.
    SendMessageW(closed, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(count(EET_SYSTEM_FLOW_CLOSE_REQUEST), 1u);
    EXPECT_EQ(count(EET_SYSTEM_FLOW_DESTROYED), 1u) << "the window's destruction is posted";
    EXPECT_FALSE(IsWindow(closed)) << "nobody objected: the window is gone";
    EXPECT_TRUE(capture.contains("INF: The window was closed"));
    EXPECT_FALSE(settle()) << "the next pass returns false";
}

TEST_F(DeviceWin32Test, CloseDeviceDestroysTheWindow)
{
    create(windowedParameters(EDT_OPENGL));
    HWND closed = window();
    LogCapture capture;
    // The window is destroyed before the call returns, but the loop learns of the end only from
    // its next pass, so the two are checked separately.
    device->closeDevice();
    EXPECT_FALSE(IsWindow(closed));
    EXPECT_EQ(count(EET_SYSTEM_FLOW_DESTROYED), 1u);
    EXPECT_TRUE(capture.contains("INF: closeDevice() was called"));
    EXPECT_FALSE(settle()) << "the loop ends";
}

// ---- Other operations -----------------------------------------------------------

TEST_F(DeviceWin32Test, CaptionAndMinimisedStateComeFromTheWindow)
{
    create(windowedParameters(EDT_OPENGL));
    // The umlaut and the dash are written as escapes, so the test does not depend on the encoding
    // of the source. Neither is ASCII, so a caption narrowed to plain characters on its way would
    // not compare equal.
    device->setWindowCaption(L"D\u00fcnen \u2013 1");
    wchar_t text[64] = {};
    GetWindowTextW(window(), text, 64);
    EXPECT_STREQ(text, L"D\u00fcnen \u2013 1") << "the caption is wide text";

    EXPECT_FALSE(device->isWindowMinimized());
    // Minimises the real window, unlike the tests that only send WM_SIZE, because the answer is
    // expected to come from the window's actual placement.
    ShowWindow(window(), SW_MINIMIZE);
    EXPECT_TRUE(device->isWindowMinimized()) << "the placement says minimised";
    ShowWindow(window(), SW_RESTORE);
    EXPECT_FALSE(device->isWindowMinimized()) << "and restored";
}

TEST_F(DeviceWin32Test, OpenURLRefusesEverythingButWebAddresses)
{
    create(windowedParameters(EDT_NULL));
    // The list covers a bare program name, schemes other than the web's, an empty address and a
    // near miss. The last one begins with the letters http, so a check of those four letters alone
    // would let it pass.
    for (const char* url : {"notepad.exe", "file:///C:/windows/system32/cmd.exe", "javascript:alert(1)", "",
                            "httpx://example.com"}) {
        LogCapture capture;
        EXPECT_FALSE(device->openURL(url)) << url;
        EXPECT_TRUE(capture.contains(std::string("WRN: Unable to open URL: ") + url)) << url;
    }
}

TEST_F(DeviceWin32Test, GammaRampReadsBackWhatWasSet)
{
    create(windowedParameters(EDT_NULL));
    // Brightness and contrast start at 5 so that the zeros expected later prove that the call
    // wrote them, in the failing case as well.
    f32 red = 0.f, green = 0.f, blue = 0.f, brightness = 5.f, contrast = 5.f;
    if (!device->getGammaRamp(red, green, blue, brightness, contrast)) {
        EXPECT_EQ(brightness, 0.f) << "brightness is 0 even when the ramp cannot be read";
        EXPECT_EQ(contrast, 0.f);
        GTEST_SKIP() << "this display has no gamma ramp";
    }
    // Three different values, so that mixed-up channels would show.
    ASSERT_TRUE(device->setGammaRamp(1.5f, 1.f, 0.8f, 0.f, 0.f));
    ASSERT_TRUE(device->getGammaRamp(red, green, blue, brightness, contrast));
    // The ramp belongs to the whole display and outlasts the device, so a gamma of 1 is set as
    // soon as the values are read and before they are judged.
    device->setGammaRamp(1.f, 1.f, 1.f, 0.f, 0.f);
    // A ramp is a table of rounded intensities and holds no gamma number. The value has to be
    // worked out from the entries, hence the tolerance.
    EXPECT_NEAR(red, 1.5f, 0.05f) << "each channel keeps its own gamma";
    EXPECT_NEAR(green, 1.f, 0.05f);
    EXPECT_NEAR(blue, 0.8f, 0.05f);
    EXPECT_EQ(brightness, 0.f) << "brightness and contrast are not read back";
    EXPECT_EQ(contrast, 0.f);
}

TEST_F(DeviceWin32Test, PresentStretchesTheImageOverTheClientArea)
{
    create(windowedParameters(EDT_OPENGL));
    // Drawing with GDI needs a window without the GL context in the way.
    enginetest::TestWindow target(WS_POPUP | WS_VISIBLE, 64, 64);
    // Stretched to 64 x 64, each of the four pixels fills a block of 32 x 32. The samples at 5 and
    // 60 lie well inside those blocks, away from any blending at the seams.
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(2, 2)));
    image->setPixel(0, 0, video::SColor(255, 255, 0, 0));
    image->setPixel(1, 0, video::SColor(255, 0, 255, 0));
    image->setPixel(0, 1, video::SColor(255, 0, 0, 255));
    image->setPixel(1, 1, video::SColor(255, 255, 255, 255));

    ASSERT_TRUE(device->present(image.get(), target.handle));
    HDC dc = GetDC(target.handle);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0)) << "top-left pixel fills the top-left quarter";
    EXPECT_EQ(GetPixel(dc, 60, 5), RGB(0, 255, 0)) << "top-right";
    // Windows bitmaps run bottom up unless told otherwise. If the rows were handed over the wrong
    // way round, red and blue would change places here.
    EXPECT_EQ(GetPixel(dc, 5, 60), RGB(0, 0, 255)) << "bottom-left: the image's rows run top down";
    // The right and bottom edges are exclusive, so this rectangle holds the single white pixel at
    // (1, 1). The top-left sample, red before, must therefore turn white.
    const core::rect<s32> source(1, 1, 2, 2);
    ASSERT_TRUE(device->present(image.get(), target.handle, &source));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255)) << "the source rectangle alone fills the window";
    ReleaseDC(target.handle, dc);
}

} // namespace
