#pragma once
// The software blitter: copies, converts, blends or fills a rectangle of one
// image into another. Operations:
//   EBO_COLOR                      fill with a colour
//   EBO_COLOR_ALPHA                blend a colour over the target by its alpha
//   EBO_TEXTURE                    copy, converting between formats
//   EBO_TEXTURE_ALPHA_BLEND        blend the source over the target by the source's alpha
//   EBO_TEXTURE_ALPHA_COLOR_BLEND  as above with the source tinted by a colour
// Not every format pair is served (see the table in Blitter.cpp); a pair
// without a blit function draws nothing.

#include "engine/core/Types.h"

namespace engine {

class IImage;

enum EBlitOperation : s32 {
    EBO_COLOR = 1,
    EBO_COLOR_ALPHA = 2,
    EBO_TEXTURE = 3,
    EBO_TEXTURE_ALPHA_BLEND = 4,
    EBO_TEXTURE_ALPHA_COLOR_BLEND = 5,
};

// Draws the source rectangle (sourceClip, else the whole source; the fills
// need no source and take their size from sourceClip) into target at
// targetPosition (0, 0 when null), cut to targetClip (else the whole target).
// Both clips are first cut to their own images, so no position, size or clip
// reaches outside either image. colour is A8R8G8B8 (fills and tinting).
// Returns 1 when something was drawn, 0 otherwise.
s32 blit(s32 operation, IImage* target, const core::rect<s32>* targetClip,
         const core::vector2d<s32>* targetPosition, const IImage* source, const core::rect<s32>* sourceClip,
         u32 colour);

} // namespace engine
