#pragma once
// CursorControl: the mouse cursor of the device's window: whether it is
// shown, where it is in client-area pixels, and which image it has. The
// platform device creates it with its window and tells it when the window
// changes between full screen and windowed; the frame step refreshes the
// position once per frame, and getPosition returns that refreshed value
// without asking the system again. Each platform implements the operations
// in its own folder.
//
// Defaults: position (0, 0), visible, full screen (borders 0) until
// setFullscreen says otherwise. A custom cursor image stays alive while it
// is the window's cursor; the control releases it when it is replaced,
// cleared, or when the control is destroyed.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class CImage;

class CursorControl : public virtual ReferenceCounted {
public:
    // window: the platform's window handle (not owned).
    explicit CursorControl(void* window);
    ~CursorControl() override;

    // Shows or hides the system cursor; nothing when unchanged. Keeps the
    // cursor where it was.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return visible; }
    // Moves the system cursor to client-area coordinates; the position is
    // stored even when the window cannot be asked where it is.
    virtual void setPosition(const core::vector2d<s32>& position);
    // The position as last refreshed.
    virtual const core::vector2d<s32>& getPosition() const { return position; }
    // Reads the system cursor; (-1, -1) when the window cannot be asked.
    virtual void updatePosition();
    // A list of integer pairs kept for the game (cursor sizes it knows of);
    // the engine itself does not read it.
    virtual const core::array<core::vector2d<s32>>& getSizes() const { return sizes; }
    // The image's pixels become the window's cursor with the hot spot in
    // image pixels; a null image (or one without pixels) brings back the
    // standard arrow.
    virtual void setCursorImage(CImage* image, s32 hotSpotX, s32 hotSpotY);
    virtual void setSizes(const core::array<core::vector2d<s32>>& list) { sizes = list; }

    // In full screen the client area starts at the window's corner; in a
    // window it is offset by the frame and the caption.
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const { return fullscreen; }
    s32 getBorderX() const { return borderX; }
    s32 getBorderY() const { return borderY; }

protected:
    core::vector2d<s32> position{0, 0};
    core::array<core::vector2d<s32>> sizes;
    bool visible = true;
    bool fullscreen = true;
    void* window = nullptr;
    s32 borderX = 0;
    s32 borderY = 0;
    // The platform's handle of the custom cursor in use, or null.
    void* customCursor = nullptr;
};

} // namespace engine
