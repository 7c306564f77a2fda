#include "game/app/ScreenFit.h"

#include "game/app/GameSettings.h"

#include "engine/core/NameId.h"

#include <cmath>

namespace game {

GScreenFit fitScreen(s32 width, s32 height)
{
    GScreenFit fit;
    const f32 w = static_cast<f32>(width);
    const f32 h = height > 0 ? static_cast<f32>(height) : 1.f;
    const f32 r = w / h;
    const f32 u = static_cast<f32>(UIWidth) / static_cast<f32>(UIHeight);
    fit.screenRatio = r;
    fit.uiRatio = u;
    fit.difference = std::fabs(r - u) / u;
    // The spans are measured in double precision: a 1024-pixel width holds
    // 767 whole interface rows (1024 / 1.3333334 = 767.99998), which single
    // precision would round up to 768.
    const s32 uiWidthAtFullHeight = static_cast<s32>(static_cast<f64>(h) * u);

    if (fit.difference < 0.1f) {
        fit.mode = GScreenFit::STRETCHED;
        fit.scale = core::vector2df(w / UIWidth, h / UIHeight);
        fit.bars[0] = core::rect<s32>(0, 0, 0, height);
        fit.bars[1] = core::rect<s32>(width, 0, width, height);
    } else if (width < uiWidthAtFullHeight) {
        fit.mode = GScreenFit::LETTERBOXED;
        const s32 shown = static_cast<s32>(static_cast<f64>(w) / u);
        const s32 top = (height - shown) / 2;
        fit.position = core::vector2d<s32>(0, top);
        fit.scale = core::vector2df(w / UIWidth, w / UIWidth);
        fit.bars[0] = core::rect<s32>(0, 0, width, top);
        fit.bars[1] = core::rect<s32>(0, top + shown, width, height);
    } else {
        fit.mode = GScreenFit::PILLARBOXED;
        fit.position = core::vector2d<s32>((width - uiWidthAtFullHeight) / 2, 0);
        fit.scale = core::vector2df(h / UIHeight, h / UIHeight);
        // What lies beyond 1.6 times the height is hidden. The sums are
        // rounded to single precision step by step, so that a screen of
        // exactly 1.6 still gets its thin bars.
        const f32 q = static_cast<f32>((static_cast<f64>(r) - 1.6) / r);
        const f32 half = static_cast<f32>(static_cast<f64>(w) * q * 0.5);
        // Below 1.6 the bars would be turned inside out: they stay empty.
        const s32 bar = core::max_(static_cast<s32>(std::ceil(half)) + 1, 0);
        fit.bars[0] = core::rect<s32>(0, 0, bar, height);
        fit.bars[1] = core::rect<s32>(width - bar, 0, width, height);
    }
    return fit;
}

NameId getAspectRatioStateName(bool windowed, s32 desktopWidth, s32 desktopHeight)
{
    static const NameId ratio43("Ratio_4/3");
    static const NameId ratio32("Ratio_3/2");
    static const NameId ratio1610("Ratio_16/10");
    static const NameId ratio169("Ratio_16/9");
    if (windowed || desktopHeight <= 0)
        return ratio43;
    const f32 r = static_cast<f32>(desktopWidth) / static_cast<f32>(desktopHeight);
    const f32 ratios[4] = {4.f / 3.f, 3.f / 2.f, 16.f / 10.f, 16.f / 9.f};
    const NameId states[4] = {ratio43, ratio32, ratio1610, ratio169};
    if (r < ratios[0])
        return ratio43;
    if (r > ratios[3])
        return ratio169;
    u32 nearest = 0;
    for (u32 i = 1; i < 4; ++i) {
        if (std::fabs(r - ratios[i]) < std::fabs(r - ratios[nearest]))
            nearest = i;
    }
    return states[nearest];
}

} // namespace game
