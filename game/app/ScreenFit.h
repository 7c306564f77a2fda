#pragma once
// How the game's 1024 x 768 interface fills a screen of another size, and
// which aspect-ratio layout its scenes take.
//
// A screen whose aspect ratio is within a tenth of the interface's is
// stretched over it. A narrower one shows the interface at full width
// between black bars above and below (letterbox). A wider one shows it at
// full height, centred (pillarbox); scenes are laid out to 1.6 times the
// height, and black bars at the sides hide what lies beyond that. Bars are
// rectangles in screen pixels (x1, y1, x2, y2); an empty one hides nothing.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"

namespace game {

struct GScreenFit {
    enum EMode : u32 { STRETCHED, LETTERBOXED, PILLARBOXED };

    EMode mode = STRETCHED;
    // The interface's placement: its top-left corner in screen pixels and
    // its scale along x and y.
    core::vector2d<s32> position;
    core::vector2df scale{1.f, 1.f};
    core::rect<s32> bars[2];
    // The screen's and the interface's width over height, and how far
    // apart they are (relative to the interface's).
    f32 screenRatio = 0.f;
    f32 uiRatio = 0.f;
    f32 difference = 0.f;
};

// The fit of a 1024 x 768 interface to a screen of width x height pixels.
GScreenFit fitScreen(s32 width, s32 height);

// The layout state of a scene: "Ratio_4/3" in a window and for desktops
// narrower than 4:3, "Ratio_16/9" for those wider than 16:9, otherwise the
// nearest of 4:3, 3:2, 16:10 and 16:9 (the narrower on a tie).
NameId getAspectRatioStateName(bool windowed, s32 desktopWidth, s32 desktopHeight);

} // namespace game
