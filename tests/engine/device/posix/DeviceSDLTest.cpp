/*
 * Runs the SDL device against a live display and compares what comes out of it with fixed
 * expectations: events, log lines, window state and pixels. WindowDevice owns a device and a
 * Transcript; a test starts listening once the start-up events are used up, pushes SDL events into
 * the queue or lets xdotool produce real input, runs the device and compares the recorded lines.
 * Tests that must see the construction or change the driver handle a DeviceSDL by hand. Tests that
 * open a window are skipped without a display, and a few also when the window gets no focus or
 * cannot be minimised.
 */
#include "engine/device/posix/DeviceSDL.h"

#include "../DeviceTestSupport.h"
#include "PosixTestSupport.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/SystemServices.h"
#include "engine/device/VideoModeList.h"
#include "engine/device/posix/WindowRaiseRequest.h"
#include "engine/video/ColorFormat.h"
#include "engine/resources/Image.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "support/LogCapture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using enginetest::LogCapture;
using enginetest::ManualClock;

namespace {

// Writes what reaches it as text: key events as "down|up <character>
// <virtual key> <shift><ctrl><alt>", mouse events as "<name> x,y", the
// others as their type id.
class Transcript : public EventReceiver {
public:
    explicit Transcript(u32 mask = EEC_ALL) { eventMask = mask; }
    void setMask(u32 mask) { eventMask = mask; }

    // Records the event before answering it. The answer is true for a close request while
    // keepWindowOpen is set and false for everything else, so listening does not change how other
    // events are handled.
    bool onEvent(CEvent* event) override
    {
        lines.push_back(describe(event));
        // Characters below 32, such as 8 for Backspace, 13 for Enter and 3 for Ctrl+C, appear in
        // lines but stay out of typed. A character beyond 16 bits arrives as two key-downs with
        // one UTF-16 unit each, which is why units are appended rather than whole characters.
        if (event->getTypeId() == EET_INPUT_KEY_DOWN && static_cast<CEventInputKey*>(event)->getCharacter() >= 32)
            appendUtf16Unit(typed, static_cast<CEventInputKey*>(event)->getCharacter());
        return event->getTypeId() == EET_SYSTEM_FLOW_CLOSE_REQUEST && keepWindowOpen;
    }

    static std::string describe(CEvent* event)
    {
        const u32 type = event->getTypeId();
        // Pressing a without modifiers gives "down 97 65 000": the character 97, the virtual key
        // 65 and three flags for Shift, Ctrl and Alt, in that order. A key that types nothing has
        // character 0.
        if (type == EET_INPUT_KEY_DOWN || type == EET_INPUT_KEY_UP) {
            auto* key = static_cast<CEventInputKey*>(event);
            return std::string(type == EET_INPUT_KEY_DOWN ? "down " : "up ") + std::to_string(key->getCharacter())
                   + " " + std::to_string(key->getVirtualKey()) + " " + (key->isShiftDown() ? "1" : "0")
                   + (key->isCtrlDown() ? "1" : "0") + (key->isAltDown() ? "1" : "0");
        }
        // Relies on the mouse ids being consecutive from move to wheel, in the order of the names
        // table; reordering them would still compile but label events wrongly. The table has no
        // entry for the wheel, so that case must return before the lookup.
        if (type >= EET_INPUT_MOUSE_MOVE && type <= EET_INPUT_MOUSE_WHEEL) {
            static const char* const names[] = {"move", "left down", "right down", "middle down",
                                                "left up", "right up", "middle up"};
            auto* mouse = static_cast<CEventInputMouse*>(event);
            const std::string at = std::to_string(mouse->getX()) + "," + std::to_string(mouse->getY());
            if (type == EET_INPUT_MOUSE_WHEEL) {
                char delta[16];
                // The format forces a sign and drops decimals, so one notch reads "+1" or "-1".
                std::snprintf(delta, sizeof delta, "%+.0f", static_cast<CEventInputMouseWheel*>(event)->getDelta());
                return "wheel " + at + " " + delta;
            }
            return std::string(names[type - EET_INPUT_MOUSE_MOVE]) + " " + at;
        }
        // Activation events share one id for both directions, so the state is added as text: "20
        // off" is the window losing its activation, "21 on" the application gaining it.
        if (type == EET_SYSTEM_FLOW_WINDOW_ACTIVATED || type == EET_SYSTEM_FLOW_APPLICATION_ACTIVATED) {
            const bool active = type == EET_SYSTEM_FLOW_WINDOW_ACTIVATED
                                    ? static_cast<CEventSystemFlowWindowActivated*>(event)->isActive()
                                    : static_cast<CEventSystemFlowApplicationActivated*>(event)->isActive();
            return std::to_string(type) + (active ? " on" : " off");
        }
        // Adds the elapsed time, so that tests can check the step length: an update of 200 ms
        // reads "17 200".
        if (type == EET_SYSTEM_FLOW_UPDATE)
            return "17 " + std::to_string(static_cast<CEventSystemFlowUpdate*>(event)->getElapsed());
        return std::to_string(type);
    }

    // The lines that are not mouse moves.
    std::vector<std::string> withoutMoves() const
    {
        // Compares five characters, the space included. Moves can turn up between the events under
        // test whenever the pointer travels, so an exact comparison of clicks and wheel notches
        // has to leave them out.
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.compare(0, 5, "move ") != 0)
                kept.push_back(line);
        return kept;
    }

    core::stringw typed; // the characters of key-downs, as a text field builds them
    std::vector<std::string> lines;
    bool keepWindowOpen = false;
};

// Choosing OpenGL is what makes the device open a window; default parameters give a device without
// one. The first test reads the zero depth bits back from the context.
DeviceCreationParameters windowParameters(s32 width = 320, s32 height = 240)
{
    DeviceCreationParameters params;
    params.driverType = EDT_OPENGL;
    params.width = width;
    params.height = height;
    params.bits = 32;
    params.depthBits = 0;
    return params;
}

// Without a window and without any focused window both sides are null and compare equal, so
// callers check getWindow() before asking.
bool hasFocus(DeviceSDL* device)
{
    return SDL_GetKeyboardFocus() == device->getWindow();
}

// A device with an OpenGL window that has come up and, where a window
// manager hands it out, taken the keyboard focus.
class WindowDevice {
public:
    // The wait for the focus may run out, as a display without a window manager may never give it.
    // That is no failure here: tests that depend on the focus ask hasFocus themselves and skip.
    // The clock can be replaced so that a test decides how much time passes.
    explicit WindowDevice(const DeviceCreationParameters& params = windowParameters(),
                          const TimerClockFunctions& clock = getPlatformTimerClock())
    {
        LogCapture quiet;
        device = new DeviceSDL(params, clock);
        // Leaves the device without a window for the test to report through its own assertion; the
        // destructor still drops it.
        if (!device->getWindow())
            return;
        enginetest::waitFor([this] { return hasFocus(device); }, [this] { device->run(); });
        // Uses up the events of the window's creation before a test calls listen, as they would
        // otherwise end up in its transcript.
        settle();
    }
    // The transcript is a member of this object while the device is reference counted, so the
    // receiver is taken off the device before the reference is given up. This also runs in tests
    // that never called listen.
    ~WindowDevice()
    {
        device->removeEventReceiver(&transcript);
        LogCapture quiet;
        device->drop();
    }

    // Takes the events the window system still has for the window.
    void settle()
    {
        // A fixed number of passes instead of a check for an empty queue: the window system
        // answers with a delay, so an empty queue does not mean that nothing more is coming.
        for (int pass = 0; pass < 20; ++pass)
            device->run();
    }
    void listen(u32 mask)
    {
        // The mask is set before the device gets to know the receiver. It narrows the transcript
        // to the kind of events a test compares, so that updates and renders do not mix with keys.
        transcript.setMask(mask);
        device->addEventReceiver(&transcript, 0);
    }
    // Runs until SDL's queue is empty, at least once.
    void drain()
    {
        // With a null array and SDL_PEEKEVENT, SDL_PeepEvents counts the queued events and removes
        // none. It does not collect new ones from the window system either, so the first pass runs
        // before the queue is looked at.
        do
            device->run();
        while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0);
    }

    // Puts the event in SDL's queue without touching the real window: after a pushed
    // SDL_WINDOWEVENT_MINIMIZED the window is still open on the display. Tests using it therefore
    // check how the device follows its events, not what a window manager does.
    void pushWindowEvent(u8 kind)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(device->getWindow());
        event.window.event = kind;
        SDL_PushEvent(&event);
    }
    // The modifiers travel inside the event, as pushing it does not change SDL's own keyboard
    // state. Text is not part of a key event; a key that types something needs a pushText after
    // it.
    void pushKey(bool down, SDL_Keycode sym, SDL_Scancode scancode, u16 mod, u8 repeat = 0)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(device->getWindow());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
    // SDL's text event has a small fixed buffer and snprintf cuts off what does not fit, possibly
    // in the middle of a UTF-8 sequence, so the strings must stay short. The longest one here
    // takes 9 bytes.
    void pushText(const char* utf8)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(device->getWindow());
        std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
        SDL_PushEvent(&event);
    }
    // The position is relative to the window's client area, as in SDL's own button events. SDL's
    // record of held buttons does not change, so a press and its release must both be pushed.
    void pushButton(bool down, u8 button, s32 x, s32 y)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(device->getWindow());
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }

    // Declared first and so destroyed last: the destructor body has dropped the device by the time
    // the display lock is released.
    enginetest::DisplayLock displayLock;
    DeviceSDL* device = nullptr;
    Transcript transcript;
};

// Asks SDL for the window's capture flag, so the tests see whether the capture is really in force
// and not just what the device believes.
bool captured(DeviceSDL* device)
{
    return (SDL_GetWindowFlags(device->getWindow()) & SDL_WINDOW_MOUSE_CAPTURE) != 0;
}

// The arguments go to the program as a list, with the xdotool command first; the failure message
// reads args[0], so the list must not be empty. A failing ASSERT_EQ leaves just this helper: the
// calling test goes on and its comparisons report too.
void xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(enginetest::runProgram(command), 0) << "xdotool runs: " << args[0];
}

} // namespace

// Builds the device by hand because the renderer line is logged during construction, so the
// capture has to be in place around the constructor. The display lock that WindowDevice would hold
// is taken here directly.
TEST(DeviceSDL, MakesACentredOpenGLWindowWhoseContextDraws)
{
    SKIP_WITHOUT_DISPLAY();
    enginetest::DisplayLock display;
    DeviceCreationParameters params = windowParameters();
    DeviceSDL* device;
    {
        LogCapture capture;
        device = new DeviceSDL(params);
        EXPECT_TRUE(capture.contains("INF: Using renderer: OpenGL "))
            << "the OpenGL driver is announced";
    }
    SDL_Window* window = device->getWindow();
    ASSERT_NE(window, nullptr) << "driver type 3 makes a window";
    EXPECT_EQ(device->getCreationParameters().windowHandle, window) << "the window is the parameters' handle";
    ASSERT_NE(device->getVideoDriver(), nullptr) << "a video driver draws over the window";
    EXPECT_EQ(device->getVideoDriver()->getScreenSize(), core::dimension2d<u32>(320, 240))
        << "the driver draws at the client size";
    EXPECT_STREQ(SDL_GetWindowTitle(window), "VRK Title") << "the first caption is the setting TitleCaption";

    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 320) << "the client area has the asked width";
    EXPECT_EQ(height, 240) << "and height";
    const VideoMode& desktop = device->getVideoModeList()->getDesktopMode();
    EXPECT_GT(desktop.width, 0) << "the desktop mode is known";
    EXPECT_EQ(desktop.depth, 32) << "24-bit X visuals count as 32 bits per pixel";
    EXPECT_GE(device->getVideoModeList()->getModeCount(), 1u) << "the display's modes are listed";
    // The position can still read 0 until the window system has reported where the window went, so
    // the device is run until x is positive. On a 1920x1080 desktop the expected corner is (1920 -
    // 320) / 2 = 800 and (1080 - 240) / 2 = 420.
    enginetest::waitFor([&] { SDL_GetWindowPosition(window, &x, &y); return x > 0; }, [&] { device->run(); });
    // A window manager may shift the client area by its frame.
    EXPECT_NEAR(x, (desktop.width - 320) / 2, 32) << "the window is centred horizontally";
    EXPECT_NEAR(y, (desktop.height - 240) / 2, 48) << "and vertically";

    OpenGLContext* context = device->getOpenGLContext();
    ASSERT_NE(context, nullptr) << "the window has its OpenGL context";
    // The attribute query and the GL calls below work on the thread's current context, so this has
    // to come first.
    ASSERT_TRUE(context->makeCurrent()) << "the context can be made current";
    int depthBits = -1;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    EXPECT_EQ(depthBits, 0) << "depth bits 0 give no depth buffer";
    // The colour parts are chosen to fall on whole bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6
    // * 255 = 153, so the comparison needs no tolerance. The pixel is read before swapBuffers, as
    // the back buffer's content is undefined after a swap.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 51) << "red of the cleared frame reads back";
    EXPECT_EQ(pixel[1], 102) << "green";
    EXPECT_EQ(pixel[2], 153) << "blue";
    EXPECT_TRUE(context->swapBuffers()) << "the frame is shown";

    LogCapture quiet;
    device->drop();
}

// Asks for 20 samples, which is above the cap of 16. The count that the display really offers
// varies, so the test accepts 2 to 16 and then demands that the context's parameters agree with
// the frame buffer.
TEST(DeviceSDL, StepsTheMultisampleCountDownUntilTheDisplayHasIt)
{
    SKIP_WITHOUT_DISPLAY();
    DeviceCreationParameters params = windowParameters(64, 64);
    params.antiAlias = 20;
    WindowDevice t(params);
    ASSERT_NE(t.device->getOpenGLContext(), nullptr) << "the multisampled window has its context";
    const u8 samples = t.device->getOpenGLContext()->getParameters().antiAlias;
    EXPECT_GE(samples, 2) << "a multisample format was found below the cap";
    EXPECT_LE(samples, 16) << "the request is capped at 16";
    GLint realSamples = 0;
    // Queries the thread's current context; the test does not make one current itself and relies
    // on the device's context still being so.
    glGetIntegerv(GL_SAMPLES, &realSamples);
    EXPECT_EQ(realSamples, samples) << "the reported count is the frame buffer's";
}

// Sends input through the X server with xdotool, so SDL's own translation of keys and buttons is
// covered as well, which pushed events bypass. Typed keys go to the focused window, hence the skip
// when there is no focus.
TEST(DeviceSDL, RealKeysAndMouseInputBecomeInputEvents)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    SDL_Window* window = t.device->getWindow();
    ASSERT_NE(window, nullptr) << "driver type 3 makes a window";
    if (!hasFocus(t.device))
        GTEST_SKIP() << "the window did not get the keyboard focus (no window manager on the display)";
    const std::string id = enginetest::x11WindowId(window);
    ASSERT_FALSE(id.empty()) << "the window is an X11 window";
    t.listen(EEC_KEYBOARD | EEC_MOUSE);

    xdotool({"key", "--window", id, "a", "F5", "alt+Return", "BackSpace"});
    xdotool({"key", "--window", id, "shift+b"});
    // The order is part of the check. Pressing Alt has no line of its own while releasing it does;
    // Shift has both.
    const std::vector<std::string> keys = {
        "down 97 65 000", "up 97 65 000",       // a: the typed character rides with the key
        "down 0 116 000", "up 0 116 000",       // F5 types nothing
        "down 13 13 001", "up 0 18 000",        // Alt+Enter; Alt goes up first, an ordinary key up
        "up 0 13 000",                          // and then Enter, no longer a system key
        "down 8 8 000",   "up 8 8 000",         // Backspace
        "down 0 16 100",  "down 66 66 100",     // Shift, then B
        "up 0 16 100",    "up 66 66 100",       // key ups report the state of the last key down
    };
    // Waits for the number of lines and ignores the result: if too few arrive, the comparison
    // below prints those that did, and extra lines fail it too.
    enginetest::waitFor([&] { return t.transcript.withoutMoves().size() >= keys.size(); }, [&] { t.device->run(); });
    EXPECT_EQ(t.transcript.withoutMoves(), keys) << "each key press and release, with its character";

    t.transcript.lines.clear();
    int left = 0;
    int top = 0;
    // Gives the client area's corner on the screen, needed to aim at a point outside the window.
    SDL_GetWindowPosition(window, &left, &top);
    xdotool({"mousemove", "--window", id, "10", "20"});
    // X numbers the buttons 1 for left and 3 for right, and reports wheel notches as clicks of 4
    // for up and 5 for down. The last two therefore appear as "+1" and "-1".
    xdotool({"click", "1"});
    xdotool({"click", "3"});
    xdotool({"click", "4"});
    xdotool({"click", "5"});
    xdotool({"mousemove", "--window", id, "30", "40"});
    xdotool({"mousedown", "1"});
    // Without --window xdotool takes screen coordinates. With the client area at 800,420 the
    // pointer goes to 780,390, which the device must report as -20,-30 while the left button is
    // held.
    xdotool({"mousemove", std::to_string(left - 20), std::to_string(top - 30)});
    xdotool({"mouseup", "1"});
    const std::vector<std::string> mouse = {
        "left down 10,20", "left up 10,20", "right down 10,20", "right up 10,20",
        "wheel 10,20 +1",  "wheel 10,20 -1", "left down 30,40", "left up -20,-30",
    };
    enginetest::waitFor([&] { return t.transcript.withoutMoves().size() >= mouse.size(); }, [&] { t.device->run(); });
    EXPECT_EQ(t.transcript.withoutMoves(), mouse) << "buttons and wheel notches at client positions";
    // Searches the full transcript, as withoutMoves drops exactly these lines. Other moves may
    // come before this one, so it is looked for and not expected at a fixed place.
    bool movedOutside = false;
    for (const std::string& line : t.transcript.lines)
        movedOutside = movedOutside || line == "move -20,-30";
    EXPECT_TRUE(movedOutside) << "while a button is held, moves above and left of the window come negative";
}

TEST(DeviceSDL, TurnsKeyEventsIntoKeyEventsWithTheirCharacters)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.listen(EEC_KEYBOARD);

    // One step of a case: a key event, a text event or both. A sym of 0 pushes no key and a null
    // text pushes no text, so input method text is a step with sym 0.
    struct Press {
        bool down;
        SDL_Keycode sym;
        SDL_Scancode scancode;
        u16 mod;
        const char* text;
        u8 repeat;
    };
    // Worked values: Ctrl+C types 3, as C is the third letter and 67 - 64 = 3, while the virtual
    // key stays 67. The emoji U+1F600 exceeds 0xFFFF by 0xF600 + 1; taking off 0x10000 leaves
    // 0xF600, which splits into 0xD800 + 0x3D = 55357 and 0xDC00 + 0x200 = 56832. The second half
    // comes as a key-down with virtual key 0. The bytes C3 A9 are U+00E9, so 233.
    const struct {
        const char* what;
        std::vector<Press> presses;
        // An empty list means that no keyboard event may reach the receiver, as for system keys
        // with Alt.
        std::vector<std::string> events;
    } cases[] = {
        {"Ctrl+C types its control character",
         {{true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, nullptr, 0}},
         {"down 3 67 010"}},
        {"a key without text types nothing",
         {{true, SDLK_HOME, SDL_SCANCODE_HOME, 0, nullptr, 0}},
         {"down 0 36 000"}},
        {"the key up of a letter carries its character",
         {{true, SDLK_q, SDL_SCANCODE_Q, 0, "q", 0}, {false, SDLK_q, SDL_SCANCODE_Q, 0, nullptr, 0}},
         {"down 113 81 000", "up 113 81 000"}},
        {"a held Alt+Enter does not repeat",
         {{true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, nullptr, 1}},
         {}},
        {"Alt+Enter on the number pad is not the toggle",
         {{true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT | KMOD_NUM, nullptr, 0}},
         {}},
        {"other keys with Alt and F10 belong to the system, with their text",
         {{true, SDLK_a, SDL_SCANCODE_A, KMOD_LALT, "a", 0}, {true, SDLK_F10, SDL_SCANCODE_F10, 0, nullptr, 0}},
         {}},
        {"AltGr (Ctrl+Alt) types as usual",
         {{true, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, "@", 0}},
         {"down 64 81 011"}},
        {"a character beyond 16 bits comes as a surrogate pair",
         {{true, SDLK_e, SDL_SCANCODE_E, 0, "\xF0\x9F\x98\x80", 0}},
         {"down 55357 69 000", "down 56832 0 000"}},
        {"text of an input method comes without a key",
         {{false, 0, SDL_SCANCODE_UNKNOWN, 0, "\xC3\xA9", 0}},
         {"down 233 0 000"}},
    };
    // One device serves the whole table, so whatever it remembers of earlier keys carries over
    // into the next case; just the transcript starts afresh.
    for (const auto& c : cases) {
        t.transcript.lines.clear();
        for (const Press& press : c.presses) {
            // The key goes in before its text, the order in which SDL reports typing. Both are
            // queued before the device runs, so it can find the text that belongs to a key-down.
            if (press.sym != 0)
                t.pushKey(press.down, press.sym, press.scancode, press.mod, press.repeat);
            if (press.text)
                t.pushText(press.text);
        }
        t.drain();
        EXPECT_EQ(t.transcript.lines, c.events) << c.what;
    }
}

// Follows typed text from SDL's event to the saved profile. The nine UTF-8 bytes make six UTF-16
// units, Z, o, ë, a space and two surrogates, and the receiver must end up with five characters
// because the pair is joined.
TEST(DeviceSDL, TypedCharactersBeyond16BitsBecomeOneCharacterOfTheProfile)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.listen(EEC_KEYBOARD);
    t.pushText("Zo\xC3\xAB \xF0\x9F\x98\x80");
    t.drain();
    core::stringw expected(L"Zo\u00eb ");
    appendCodePoint(expected, 0x1F600);
    EXPECT_TRUE(t.transcript.typed == expected) << "the surrogate pair joins into one character";
    EXPECT_EQ(t.transcript.typed.size(), 5u) << "five characters";

    // Saved as a player's name, it gives the bytes the Windows build writes.
    enginetest::ScratchFolder folder;
    // Declared before the store, which is handed the plain pointer, so the file system is
    // destroyed after it.
    RefPtr<VirtualFileSystem> files(new VirtualFileSystem);
    // Directs profile.dat into the scratch folder, which keeps the test away from the profiles of
    // whoever runs it.
    files->setUserFolder(core::stringw(std::filesystem::path(folder.path).wstring().c_str()));
    RefPtr<ProfileStore> store(new ProfileStore(files.get(), nullptr));
    ASSERT_TRUE(store->addProfile(t.transcript.typed));
    ASSERT_TRUE(store->saveUserProfiles());
    std::ifstream saved(folder.path + "/profile.dat", std::ios::binary);
    std::ifstream fixture(std::string(ENGINE_TEST_DATA_DIR) + "/profiles/user_astral_name.dat", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string savedBytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    const std::string fixtureBytes((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    // A fixture that cannot be opened reads as an empty string, and would equal the saved bytes if
    // those were missing too.
    ASSERT_FALSE(fixtureBytes.empty()) << "the fixture is there";
    EXPECT_EQ(savedBytes, fixtureBytes) << "the profile holds the character as one surrogate pair";
}

TEST(DeviceSDL, HoldsTheMouseCaptureWhileAnyButtonIsDown)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    if (!hasFocus(t.device))
        GTEST_SKIP() << "mouse capture needs the keyboard focus (no window manager on the display)";
    t.listen(EEC_MOUSE);

    // Two buttons overlap here: left goes down, right goes down, left comes up and right comes up.
    // The capture must last until the fourth event, so ending it at the first release would fail
    // the second check.
    t.pushButton(true, SDL_BUTTON_LEFT, 5, 6);
    t.drain();
    EXPECT_TRUE(captured(t.device)) << "a button press captures the mouse";
    t.pushButton(true, SDL_BUTTON_RIGHT, 7, 8);
    t.pushButton(false, SDL_BUTTON_LEFT, 9, 10);
    t.drain();
    EXPECT_TRUE(captured(t.device)) << "releasing one of two buttons keeps the capture";
    t.pushButton(false, SDL_BUTTON_RIGHT, 11, 12);
    t.drain();
    EXPECT_FALSE(captured(t.device)) << "releasing the last button releases it";
    EXPECT_EQ(t.transcript.withoutMoves(),
              (std::vector<std::string>{"left down 5,6", "right down 7,8", "left up 9,10", "right up 11,12"}));
}

TEST(DeviceSDL, WaitsWhileMinimisedAndResizesOnRestore)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.listen(EEC_SYSTEM_FLOW);

    t.pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    t.device->run();
    EXPECT_FALSE(t.device->isWindowVisible()) << "a minimised window is not visible";
    EXPECT_FALSE(t.device->isWindowActive()) << "nor active";

    // Nothing is queued: each pass waits for an event instead of stepping.
    std::atomic<bool> pushed{false};
    // Supplies the one event that ends the wait. It comes 150 ms later, which gives the main
    // thread time to enter run and block there.
    std::thread later([&] {
        SDL_Delay(150);
        SDL_Event wake;
        SDL_zero(wake);
        wake.type = SDL_USEREVENT;
        // Announced before the push: the waiting pass can take the event and
        // return before this thread runs again, and must then see it pushed.
        pushed = true;
        SDL_PushEvent(&wake);
    });
    int passes = 0;
    // Goes on until the event has been announced and none of its type is left in the queue. A
    // device that did not wait would make far more passes than three in 150 ms; the allowance
    // covers other events that wake it early.
    while (!pushed || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) > 0) {
        t.device->run();
        ++passes;
    }
    // The thread uses the local flag by reference, so it has to end before the test does.
    later.join();
    EXPECT_LE(passes, 3) << "run waited for the event rather than looping";
    EXPECT_TRUE(t.transcript.lines.empty()) << "a minimised window neither updates nor renders";

    // Restoring takes two passes: the first takes the event and marks the resize as pending, the
    // second carries it out. The capture starts between them, which ties the log line to the
    // second pass.
    t.pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    t.device->run();
    EXPECT_TRUE(t.device->isWindowVisible()) << "restoring shows the window again";
    EXPECT_TRUE(t.device->isResizePending()) << "and asks for a resize check";
    LogCapture capture;
    t.device->run();
    EXPECT_TRUE(capture.contains("INF: Resizing window (320 240)")) << "the next pass resizes the driver";
    EXPECT_FALSE(t.device->isResizePending()) << "the resize was handled";
}

// A minimised device waits for events, so the quit itself has to wake it and end the loop. The
// single "23" also shows that no update or render was sent on the way.
TEST(DeviceSDL, AQuitWhileMinimisedEndsTheLoop)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.listen(EEC_SYSTEM_FLOW);
    t.pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    t.device->run();
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    LogCapture capture;
    bool running = true;
    for (int pass = 0; pass < 10 && running; ++pass)
        running = t.device->run();
    EXPECT_FALSE(running) << "the quit event ends the loop";
    EXPECT_TRUE(capture.contains("INF: The window was closed")) << "the window is destroyed on the way out";
    EXPECT_EQ(t.transcript.lines, std::vector<std::string>{"23"}) << "receivers hear of the window's end first";
    EXPECT_FALSE(t.device->run()) << "and it stays ended";
}

TEST(DeviceSDL, ActivationFollowsTheFocusAndInactiveWindowsRunOnlyWhenAsked)
{
    SKIP_WITHOUT_DISPLAY();
    // The clock's time is a static value, so it is set before the constructor, which may already
    // read it.
    ManualClock::now = 1000;
    WindowDevice t(windowParameters(), ManualClock::functions());
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.device->setMinUpdateInterval(10);
    t.device->setUpdateStep(200);
    t.listen(EEC_SYSTEM_FLOW);

    {
        LogCapture capture;
        t.pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        t.drain();
        EXPECT_TRUE(capture.contains("INF: Application deactivated.")) << "losing the focus deactivates it";
    }
    EXPECT_FALSE(t.device->isWindowActive()) << "the window is inactive";
    EXPECT_EQ(t.transcript.lines, (std::vector<std::string>{"20 off", "21 off"})) << "window, then application";

    t.transcript.lines.clear();
    ManualClock::now += 450;
    t.device->run();
    EXPECT_TRUE(t.transcript.lines.empty()) << "an inactive window stands still";

    // The clock has moved by 450 ms, yet one update of 200 ms is expected from the first pass,
    // followed by a render. The second pass comes 50 ms later and renders without an update.
    t.device->runWhileInactive = true;
    ManualClock::now += 450;
    t.device->run();
    ManualClock::now += 50;
    t.device->run();
    EXPECT_EQ(t.transcript.lines, (std::vector<std::string>{"17 200", "18", "18"}))
        << "while loading it updates in 200 ms steps and renders every pass";

    t.device->runWhileInactive = false;
    t.transcript.lines.clear();
    {
        LogCapture capture;
        t.pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        t.drain();
        EXPECT_TRUE(capture.contains("INF: Application activated.")) << "gaining the focus activates it";
    }
    // Once active, the device may update and render during the same drain, so the list can be
    // longer and just its start is compared. The order is the reverse of deactivation, where the
    // window came first.
    ASSERT_GE(t.transcript.lines.size(), 2u) << "both activation events came";
    EXPECT_EQ(t.transcript.lines[0], "21 on") << "application first";
    EXPECT_EQ(t.transcript.lines[1], "20 on") << "then the window";
    EXPECT_TRUE(t.device->isWindowActive()) << "the window is active again";
}

TEST(DeviceSDL, AHandledCloseRequestKeepsTheWindowOpen)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.listen(EEC_SYSTEM_FLOW);
    // Makes the transcript answer the close request with true, which the device takes as handled.
    t.transcript.keepWindowOpen = true;
    {
        LogCapture capture;
        t.pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        t.drain();
        EXPECT_TRUE(capture.contains("INF: The window is asked to close")) << "the close request is logged";
    }
    EXPECT_TRUE(t.device->run()) << "the loop goes on";
    EXPECT_TRUE(t.device->isWindowVisible()) << "the window stays";

    t.transcript.keepWindowOpen = false;
    t.transcript.lines.clear();
    t.pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    LogCapture capture;
    bool running = true;
    // The limit of ten passes turns a loop that does not end into a failed check.
    for (int pass = 0; pass < 10 && running; ++pass)
        running = t.device->run();
    EXPECT_FALSE(running) << "an unanswered close request ends the loop";
    EXPECT_TRUE(capture.contains("INF: The window was closed")) << "the window is destroyed";
    // The open window can still update and render before it goes, so those lines are filtered out
    // and the order of the two closing events remains.
    std::vector<std::string> flow;
    for (const std::string& line : t.transcript.lines)
        if (line == "22" || line == "23")
            flow.push_back(line);
    EXPECT_EQ(flow, (std::vector<std::string>{"22", "23"})) << "the request, then the window's destruction";
}

TEST(DeviceSDL, SwitchesDriversAndWindowModes)
{
    SKIP_WITHOUT_DISPLAY();
    enginetest::DisplayLock display;
    DeviceSDL* device;
    {
        LogCapture quiet;
        device = new DeviceSDL(DeviceCreationParameters());
    }
    EXPECT_EQ(device->getWindow(), nullptr) << "the Null driver needs no window";
    Transcript watcher(EEC_DEVICE);
    device->addEventReceiver(&watcher, 0);

    // The rows depend on their order, as the events tell what happens to the driver of the row
    // before: "10" for its removal, "11" for a new one. The first row removes the Null driver, the
    // second finds none to remove, the third just adds one, and the last two replace one.
    const struct {
        const char* what;
        EDriverType type;
        bool fullscreen;
        bool created;
        std::vector<std::string> events;
        const char* line;
    } steps[] = {
        {"Direct3D 9", EDT_DIRECT3D9, false, false, {"10"}, "ERR: Could not create DIRECT3D9 Driver."},
        {"Direct3D 8", EDT_DIRECT3D8, false, false, {}, "ERR: Could not create DIRECT3D8 Driver."},
        {"OpenGL in a window", EDT_OPENGL, false, true, {"11"}, "INF: Using renderer: OpenGL "},
        {"OpenGL full screen", EDT_OPENGL, true, true, {"10", "11"}, "INF: Using renderer: OpenGL "},
        {"back to a window", EDT_OPENGL, false, true, {"10", "11"}, "INF: Using renderer: OpenGL "},
    };
    SDL_Window* firstWindow = nullptr;
    for (const auto& step : steps) {
        DeviceCreationParameters params = windowParameters(400, 300);
        params.driverType = step.type;
        params.fullscreen = step.fullscreen;
        // Set for all rows but expected to matter for the full-screen one alone; the windowed rows
        // must keep 400x300.
        params.useDesktopSizeInFullscreen = true;
        watcher.lines.clear();
        LogCapture capture;
        EXPECT_EQ(device->setCreationParameters(params), step.created) << step.what;
        EXPECT_TRUE(capture.contains(step.line)) << step.what << " logs " << step.line;
        EXPECT_EQ(watcher.lines, step.events) << step.what << ": the old driver goes, the new one is announced";
        EXPECT_EQ(device->getVideoDriver() != nullptr, step.created) << step.what;
        // A failed switch leaves the device without a video driver, so there is no new window
        // state to look at.
        if (!step.created)
            continue;
        SDL_Window* window = device->getWindow();
        ASSERT_NE(window, nullptr) << step.what;
        if (!firstWindow)
            firstWindow = window;
        EXPECT_EQ(window, firstWindow) << step.what << ": the same format keeps the window";
        // SDL's desktop full-screen flag contains the plain full-screen bit, so this test is true
        // for either kind.
        const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        EXPECT_EQ(fullscreen, step.fullscreen) << step.what;
        const VideoMode& desktop = device->getVideoModeList()->getDesktopMode();
        EXPECT_EQ(device->getCreationParameters().width, step.fullscreen ? desktop.width : 400)
            << step.what << ": full screen takes the desktop's size";
        EXPECT_EQ(device->getCreationParameters().height, step.fullscreen ? desktop.height : 300) << step.what;
    }

    // A window's pixel format is settled when it is created, so a stencil buffer calls for a new
    // window. Comparing with firstWindow would prove little, as a new window can get the old one's
    // address; the format is read instead.
    DeviceCreationParameters stencil = windowParameters(400, 300);
    stencil.stencilBuffer = true;
    {
        LogCapture quiet;
        EXPECT_TRUE(device->setCreationParameters(stencil)) << "a stencil buffer can be asked for";
    }
    OpenGLWindowFormat format;
    ASSERT_TRUE(getOpenGLWindowFormat(device->getWindow(), format)) << "another format makes another window";
    EXPECT_GT(format.stencil, 0) << "which has the stencil buffer";

    // The watcher is a local object, so it is taken off before the device's reference is dropped.
    device->removeEventReceiver(&watcher);
    LogCapture quiet;
    device->drop();
}

TEST(DeviceSDL, SetsCaptionGammaAndClipboardThroughTheWindowSystem)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    t.device->setWindowCaption(L"Tavorin \u00dcber");
    // The literal is split because a hex escape takes in all hex digits that follow, and the b and
    // e of "ber" would count as such.
    EXPECT_STREQ(SDL_GetWindowTitle(t.device->getWindow()), "Tavorin \xC3\x9C" "ber") << "captions go as UTF-8";

    // Displays may refuse gamma ramps, so both outcomes pass: 2.0 must read back if the ramp was
    // set; otherwise a warning is due and about 1.0 is expected.
    bool set;
    {
        LogCapture capture;
        set = t.device->setGammaRamp(2.0f, 2.0f, 2.0f, 0.0f, 0.0f);
        if (!set) {
            EXPECT_TRUE(capture.contains("WRN: Unable to set the gamma ramp: "))
                << "a display that refuses gamma ramps is reported";
        }
    }
    f32 red = 0;
    f32 green = 0;
    f32 blue = 0;
    // Start at 5 so that a 0 afterwards shows that the call wrote them.
    f32 brightness = 5;
    f32 contrast = 5;
    ASSERT_TRUE(t.device->getGammaRamp(red, green, blue, brightness, contrast)) << "the window's ramp can be read";
    EXPECT_NEAR(red, set ? 2.0f : 1.0f, 0.05f) << "the gamma read back is the one in force";
    EXPECT_EQ(brightness, 0.0f) << "brightness always comes back as 0";
    EXPECT_EQ(contrast, 0.0f) << "contrast always comes back as 0";

    t.device->getSystemServices()->copyToClipboard(L"Grand H\u00f4tel");
    // SDL hands out a copy that the caller must release with SDL_free.
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "Grand H\xC3\xB4tel") << "the system services copy to the window system's clipboard";
    SDL_free(text);
    SDL_SetClipboardText("from outside");
    EXPECT_EQ(t.device->getSystemServices()->getTextFromClipboard(), core::stringw(L"from outside"))
        << "and read from it";
}

TEST(DeviceSDL, PresentsASoftwareFrameStretchedOverTheWindow)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    ASSERT_NE(t.device->getWindow(), nullptr) << "driver type 3 makes a window";
    // Two pixels, red and blue, are stretched over 320x240, so the seam lies at x = 160. The
    // samples at 10 and 310 stay far from it, where blending could change the colours.
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(2, 1));
    image->setPixel(0, 0, video::SColor(255, 255, 0, 0));
    image->setPixel(1, 0, video::SColor(255, 0, 0, 255));
    ASSERT_TRUE(t.device->present(image)) << "the frame is shown in the device's window";
    // The surface belongs to SDL and goes with the window, so the test does not free it.
    SDL_Surface* screen = SDL_GetWindowSurface(t.device->getWindow());
    ASSERT_NE(screen, nullptr) << "the window has a frame buffer";
    auto pixelAt = [screen](int x, int y) {
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        // The pitch is the length of a row in bytes and may include padding, so the row is found
        // by bytes first. Reading a Uint32 assumes four bytes per pixel.
        const Uint8* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + x * screen->format->BytesPerPixel), screen->format, &r, &g,
                   &b);
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    };
    EXPECT_EQ(pixelAt(10, 200), "255,0,0") << "the left pixel covers the left half";
    EXPECT_EQ(pixelAt(310, 10), "0,0,255") << "the right pixel covers the right half";
    image->drop();
    EXPECT_FALSE(t.device->present(nullptr)) << "no image, no frame";
}

TEST(DeviceSDL, RaisesItsWindowWhenAnotherCopyAsks)
{
    SKIP_WITHOUT_DISPLAY();
    WindowDevice t;
    SDL_Window* window = t.device->getWindow();
    ASSERT_NE(window, nullptr) << "driver type 3 makes a window";
    // Unlike the pushed events elsewhere, this really minimises the window and so needs a window
    // manager. If the state does not arrive in time, the test is skipped, as there would be
    // nothing to restore.
    SDL_MinimizeWindow(window);
    if (!enginetest::waitFor([&] { return t.device->isWindowMinimized(); }, [&] { t.device->run(); }, 2000))
        GTEST_SKIP() << "windows cannot be minimised here (no window manager on the display)";
    ASSERT_TRUE(postWindowRaiseRequest(window)) << "the request can be posted";
    EXPECT_TRUE(enginetest::waitFor([&] { return !t.device->isWindowMinimized(); }, [&] { t.device->run(); }))
        << "the request restores the minimised window";
}

// Puts a small script named xdg-open in a scratch folder and makes that folder the whole PATH, so
// the device starts the script instead of a browser. The script writes its first argument to a
// file, which shows how the address was passed on. No display is needed, as default parameters
// open no window.
TEST(DeviceSDL, OpensOnlyWebAddressesWithXdgOpenAndNoShell)
{
    enginetest::ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty()) << "a scratch folder is made";
    const std::string received = folder.path + "/received";
    {
        std::ofstream script(folder.path + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << received << "'\n";
    }
    chmod((folder.path + "/xdg-open").c_str(), 0755);
    // PATH may be unset, and a string must not be built from null. The value is copied because
    // setenv can invalidate the pointer that getenv returned.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.path.c_str(), 1);

    DeviceSDL* device;
    {
        LogCapture quiet;
        device = new DeviceSDL(DeviceCreationParameters());
    }
    // The first address carries a space, a semicolon, a command substitution and both quotes,
    // which a shell would take apart. The second shows that the scheme is accepted in capitals.
    // The rest, the empty one included, must be refused with a warning.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/a b;$(touch pwned)'\"", true},
        {"HTTP://EXAMPLE.ORG/", true},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Removes the previous case's output, which would otherwise end the wait below at once.
        std::remove(received.c_str());
        LogCapture capture;
        EXPECT_EQ(device->openURL(c.url), c.opened) << c.url;
        if (!c.opened) {
            EXPECT_TRUE(capture.contains(std::string("WRN: Unable to open URL: ") + c.url)) << c.url;
            continue;
        }
        enginetest::waitFor([&] { return std::ifstream(received).good(); }, [] { SDL_Delay(10); });
        // The file exists as soon as the script's redirection opens it, slightly before the text
        // is in it, so finding it is not enough.
        SDL_Delay(50);
        std::ostringstream whole;
        whole << std::ifstream(received).rdbuf();
        EXPECT_EQ(whole.str(), c.url) << "xdg-open gets the address as one untouched argument";
    }
    EXPECT_FALSE(std::ifstream(folder.path + "/pwned").good()) << "no shell ever read the address";

    // Points PATH at a folder that does not exist, so starting the program fails and even an
    // accepted address must return false.
    setenv("PATH", (folder.path + "/nothing-here").c_str(), 1);
    {
        LogCapture capture;
        EXPECT_FALSE(device->openURL("https://example.org/")) << "without xdg-open nothing opens";
        EXPECT_TRUE(capture.contains("WRN: Unable to open URL: https://example.org/")) << "and says so";
    }
    // The environment belongs to the whole process, so later tests would inherit the changed PATH.
    setenv("PATH", savedPath.c_str(), 1);
    LogCapture quiet;
    device->drop();
}
