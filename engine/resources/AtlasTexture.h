#pragma once
// CAtlasTexture: one frame of a texture atlas, the picture that sprites,
// buttons, lists and fonts draw. It is a rectangle of an image texture
// ("itex") with the transparent borders that were trimmed off the full
// frame: the margin before (left, top) and the margin after (right,
// bottom), in pixels. The texture rectangle is normalised (0 to 1) inside
// the image texture; a frame made from a whole image has zero margins.
//
// Frames of an animation are numbered in their content names:
// "scenes/images/Walk0012.png" is frame 12 of the series with the prefix
// "scenes/images/Walk" and the suffix ".png". The parts are taken from the
// name once, when the frame is made: the suffix runs from the last "." to
// the end (empty when the name has no "." after its first character), the
// frame number is the run of decimal digits just before that "." (-1 when
// there is none), and the prefix is the name up to those digits (empty when
// there is no suffix). getFrameName gives the name of another frame of the
// same series.
//
// Content type "atex", shared: the content manager hands out the cached
// frame itself. The image texture is grabbed and may be null.

#include "engine/resources/IContent.h"

namespace engine {

class CImageTexture;

class CAtlasTexture : public IContent {
public:
    // Grabs imageTexture (an "itex" item; may be null).
    explicit CAtlasTexture(const ContentId& id, IContent* imageTexture = nullptr,
                           const core::rectf& textureRect = core::rectf(0.f, 0.f, 0.f, 0.f),
                           const core::vector2df& marginBefore = core::vector2df(0.f, 0.f),
                           const core::vector2df& marginAfter = core::vector2df(0.f, 0.f));
    ~CAtlasTexture() override;
    CAtlasTexture(const CAtlasTexture&) = delete;
    CAtlasTexture& operator=(const CAtlasTexture&) = delete;

    u32 getContentType() const override { return ECT_ATLAS_TEXTURE; }

    // The image texture item, lent; null when there is none.
    IContent* getImageTextureContent() const { return imageTexture; }
    // The image texture as its class; null when there is none or it is of
    // another class.
    template <class Texture = CImageTexture>
    Texture* getImageTexture() const
    {
        return dynamic_cast<Texture*>(imageTexture);
    }

    // uLeft, vTop (UpperLeftCorner), uRight, vBottom (LowerRightCorner).
    const core::rectf& getTextureRect() const { return textureRect; }
    const core::vector2df& getMarginBefore() const { return marginBefore; }
    const core::vector2df& getMarginAfter() const { return marginAfter; }

    const core::stringw& getNamePrefix() const { return namePrefix; }
    const core::stringw& getNameSuffix() const { return nameSuffix; }
    s32 getFrameNumber() const { return frameNumber; }

    // The content name of frame number frame of this frame's series: the
    // prefix, the number with at least four digits, the suffix.
    core::stringw getFrameName(s32 frame) const;

private:
    IContent* imageTexture;
    core::rectf textureRect;
    core::vector2df marginBefore;
    core::vector2df marginAfter;
    core::stringw nameSuffix;
    s32 frameNumber;
    core::stringw namePrefix;
};

} // namespace engine
