#include "engine/resources/AtlasTexture.h"

#include "engine/core/Unicode.h"

#include <climits>
#include <cstdio>

namespace engine {

CAtlasTexture::CAtlasTexture(const ContentId& id, IContent* texture, const core::rectf& rect,
                             const core::vector2df& before, const core::vector2df& after)
    : IContent(id, ECFL_SHARED), imageTexture(texture), textureRect(rect), marginBefore(before),
      marginAfter(after), frameNumber(-1)
{
    if (imageTexture)
        imageTexture->grab();

    const core::stringw& name = id.getName();
    const s32 dot = name.findLast(L'.');
    if (dot <= 0)
        return;
    nameSuffix = name.subString(u32(dot), name.size() - u32(dot));

    u32 digitsStart = u32(dot);
    while (digitsStart > 0 && name[digitsStart - 1] >= L'0' && name[digitsStart - 1] <= L'9')
        --digitsStart;
    namePrefix = name.subString(0, digitsStart);
    if (digitsStart == u32(dot))
        return;
    // A run too long for an s32 names no frame of a series.
    s64 number = 0;
    for (u32 i = digitsStart; i < u32(dot); ++i) {
        number = number * 10 + (name[i] - L'0');
        if (number > INT_MAX)
            return;
    }
    frameNumber = s32(number);
}

CAtlasTexture::~CAtlasTexture()
{
    if (imageTexture)
        imageTexture->drop();
}

core::stringw CAtlasTexture::getFrameName(s32 frame) const
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", frame);
    core::stringw name = namePrefix;
    name += widen(digits);
    name += nameSuffix;
    return name;
}

} // namespace engine
