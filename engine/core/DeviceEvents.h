#pragma once
// The events of the device, the frame step and the window: driver changes,
// update and render, window and application state, mouse and keyboard
// input. The device and the window procedure create one event object per
// post and drop their reference afterwards.
//
// Mouse coordinates are client-area pixels of the window; the wheel delta
// counts notches, positive away from the user. Key events carry the UTF-16
// character that the key gives (0 when it gives none) and the virtual key.

#include "engine/core/Event.h"

namespace engine {

class IVideoDriver;
class IAudioDriver;

enum EDeviceEventType : u32 {
    EET_DEVICE_VIDEO_DRIVER_RELEASING = 10,
    EET_DEVICE_VIDEO_DRIVER_CREATED = 11,
    EET_DEVICE_AUDIO_DRIVER_RELEASING = 12,
    EET_DEVICE_AUDIO_DRIVER_CREATED = 13,
    EET_DEVICE_DISPLAY_MODE_CHANGED = 14,
    EET_SYSTEM_FLOW_UPDATE = 17,
    EET_SYSTEM_FLOW_RENDER = 18,
    EET_SYSTEM_FLOW_WINDOW_ACTIVATED = 20,
    EET_SYSTEM_FLOW_APPLICATION_ACTIVATED = 21,
    EET_SYSTEM_FLOW_CLOSE_REQUEST = 22,
    EET_SYSTEM_FLOW_DESTROYED = 23,
    EET_INPUT_MOUSE_MOVE = 24,
    EET_INPUT_MOUSE_LEFT_BUTTON_DOWN = 25,
    EET_INPUT_MOUSE_RIGHT_BUTTON_DOWN = 26,
    EET_INPUT_MOUSE_MIDDLE_BUTTON_DOWN = 27,
    EET_INPUT_MOUSE_LEFT_BUTTON_UP = 28,
    EET_INPUT_MOUSE_RIGHT_BUTTON_UP = 29,
    EET_INPUT_MOUSE_MIDDLE_BUTTON_UP = 30,
    EET_INPUT_MOUSE_WHEEL = 34,
    EET_INPUT_KEY_DOWN = 35,
    EET_INPUT_KEY_UP = 36,
};

// ---- Device (EEC_DEVICE, EET_DEVICE) -----------------------------------------

class CEventDeviceVideoDriverReleasing
    : public EventType<CEvent, EET_DEVICE_VIDEO_DRIVER_RELEASING, EET_DEVICE> {
public:
    CEventDeviceVideoDriverReleasing() : EventType(EEC_DEVICE) {}
};

// The driver is not a counted reference of the event.
class CEventDeviceVideoDriverCreated : public EventType<CEvent, EET_DEVICE_VIDEO_DRIVER_CREATED, EET_DEVICE> {
public:
    explicit CEventDeviceVideoDriverCreated(IVideoDriver* videoDriver) : EventType(EEC_DEVICE), driver(videoDriver) {}
    IVideoDriver* getDriver() const { return driver; }

private:
    IVideoDriver* driver;
};

class CEventDeviceAudioDriverReleasing
    : public EventType<CEvent, EET_DEVICE_AUDIO_DRIVER_RELEASING, EET_DEVICE> {
public:
    CEventDeviceAudioDriverReleasing() : EventType(EEC_DEVICE) {}
};

// The driver is not a counted reference of the event.
class CEventDeviceAudioDriverCreated : public EventType<CEvent, EET_DEVICE_AUDIO_DRIVER_CREATED, EET_DEVICE> {
public:
    explicit CEventDeviceAudioDriverCreated(IAudioDriver* audioDriver) : EventType(EEC_DEVICE), driver(audioDriver) {}
    IAudioDriver* getDriver() const { return driver; }

private:
    IAudioDriver* driver;
};

class CEventDeviceDisplayModeChanged : public EventType<CEvent, EET_DEVICE_DISPLAY_MODE_CHANGED, EET_DEVICE> {
public:
    CEventDeviceDisplayModeChanged(u32 bitsPerPixel, u32 screenWidth, u32 screenHeight)
        : EventType(EEC_DEVICE), depth(bitsPerPixel), width(screenWidth), height(screenHeight)
    {
    }
    u32 getDepth() const { return depth; }
    u32 getWidth() const { return width; }
    u32 getHeight() const { return height; }

private:
    u32 depth;
    u32 width;
    u32 height;
};

// ---- System flow (EEC_SYSTEM_FLOW, EET_SYSTEM_FLOW) ------------------------------------

class CEventSystemFlowUpdate : public EventType<CEvent, EET_SYSTEM_FLOW_UPDATE, EET_SYSTEM_FLOW> {
public:
    explicit CEventSystemFlowUpdate(u32 elapsedMs) : EventType(EEC_SYSTEM_FLOW), elapsed(elapsedMs) {}
    // Milliseconds since the previous update.
    u32 getElapsed() const { return elapsed; }

private:
    u32 elapsed;
};

class CEventSystemFlowRender : public EventType<CEvent, EET_SYSTEM_FLOW_RENDER, EET_SYSTEM_FLOW> {
public:
    CEventSystemFlowRender() : EventType(EEC_SYSTEM_FLOW) {}
};

class CEventSystemFlowWindowActivated : public EventType<CEvent, EET_SYSTEM_FLOW_WINDOW_ACTIVATED, EET_SYSTEM_FLOW> {
public:
    explicit CEventSystemFlowWindowActivated(bool isActive) : EventType(EEC_SYSTEM_FLOW), active(isActive) {}
    bool isActive() const { return active; }

private:
    bool active;
};

class CEventSystemFlowApplicationActivated
    : public EventType<CEvent, EET_SYSTEM_FLOW_APPLICATION_ACTIVATED, EET_SYSTEM_FLOW> {
public:
    explicit CEventSystemFlowApplicationActivated(bool isActive) : EventType(EEC_SYSTEM_FLOW), active(isActive) {}
    bool isActive() const { return active; }

private:
    bool active;
};

// A receiver that handles it cancels the close.
class CEventSystemFlowCloseRequest : public EventType<CEvent, EET_SYSTEM_FLOW_CLOSE_REQUEST, EET_SYSTEM_FLOW> {
public:
    CEventSystemFlowCloseRequest() : EventType(EEC_SYSTEM_FLOW) {}
};

class CEventSystemFlowDestroyed : public EventType<CEvent, EET_SYSTEM_FLOW_DESTROYED, EET_SYSTEM_FLOW> {
public:
    CEventSystemFlowDestroyed() : EventType(EEC_SYSTEM_FLOW) {}
};

// ---- Mouse (EEC_MOUSE; EET_MOUSE and EET_INPUT) -----------------------------------

// The position that every mouse event carries.
class CEventInputMouse : public CEvent {
public:
    CEventInputMouse(s32 mouseX, s32 mouseY) : CEvent(EEC_MOUSE), x(mouseX), y(mouseY) {}
    s32 getX() const { return x; }
    s32 getY() const { return y; }

private:
    s32 x;
    s32 y;
};

class CEventInputMouseMove : public EventType<CEventInputMouse, EET_INPUT_MOUSE_MOVE, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

// The three button-down events (one class per button) share this base.
class CEventInputMouseButtonDown : public CEventInputMouse {
public:
    using CEventInputMouse::CEventInputMouse;
};

class CEventInputMouseLeftButtonDown
    : public EventType<CEventInputMouseButtonDown, EET_INPUT_MOUSE_LEFT_BUTTON_DOWN, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputMouseRightButtonDown
    : public EventType<CEventInputMouseButtonDown, EET_INPUT_MOUSE_RIGHT_BUTTON_DOWN, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputMouseMiddleButtonDown
    : public EventType<CEventInputMouseButtonDown, EET_INPUT_MOUSE_MIDDLE_BUTTON_DOWN, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

// The three button-up events (one class per button) share this base.
class CEventInputMouseButtonUp : public CEventInputMouse {
public:
    using CEventInputMouse::CEventInputMouse;
};

class CEventInputMouseLeftButtonUp
    : public EventType<CEventInputMouseButtonUp, EET_INPUT_MOUSE_LEFT_BUTTON_UP, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputMouseRightButtonUp
    : public EventType<CEventInputMouseButtonUp, EET_INPUT_MOUSE_RIGHT_BUTTON_UP, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputMouseMiddleButtonUp
    : public EventType<CEventInputMouseButtonUp, EET_INPUT_MOUSE_MIDDLE_BUTTON_UP, EET_MOUSE, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputMouseWheel : public EventType<CEventInputMouse, EET_INPUT_MOUSE_WHEEL, EET_MOUSE, EET_INPUT> {
public:
    CEventInputMouseWheel(s32 mouseX, s32 mouseY, f32 wheelDelta) : EventType(mouseX, mouseY), delta(wheelDelta) {}
    // Notches; positive away from the user.
    f32 getDelta() const { return delta; }

private:
    f32 delta;
};

// ---- Keyboard (EEC_KEYBOARD; EET_KEYBOARD and EET_INPUT) --------------------------------

// The payload of key-down and key-up.
class CEventInputKey : public CEvent {
public:
    CEventInputKey(u16 keyCharacter, s32 keyCode, bool shiftDown, bool ctrlDown, bool altDown)
        : CEvent(EEC_KEYBOARD), character(keyCharacter), virtualKey(keyCode), shift(shiftDown), ctrl(ctrlDown),
          alt(altDown)
    {
    }
    // The UTF-16 unit the key gives, 0 when it gives none.
    u16 getCharacter() const { return character; }
    // One of the engine's key codes (KeyCodes.h).
    s32 getVirtualKey() const { return virtualKey; }
    bool isShiftDown() const { return shift; }
    bool isCtrlDown() const { return ctrl; }
    bool isAltDown() const { return alt; }

private:
    u16 character;
    s32 virtualKey;
    bool shift;
    bool ctrl;
    bool alt;
};

class CEventInputKeyDown : public EventType<CEventInputKey, EET_INPUT_KEY_DOWN, EET_KEYBOARD, EET_INPUT> {
public:
    using EventType::EventType;
};

class CEventInputKeyUp : public EventType<CEventInputKey, EET_INPUT_KEY_UP, EET_KEYBOARD, EET_INPUT> {
public:
    using EventType::EventType;
};

} // namespace engine
