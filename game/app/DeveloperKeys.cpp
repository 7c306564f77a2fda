#include "game/app/DeveloperKeys.h"

#include "engine/resources/Image.h"

#include <cctype>
#include <cstring>

namespace game {

GCodeWordMatcher::GCodeWordMatcher(const char* codeWord)
{
    if (codeWord && std::strlen(codeWord) == Length) {
        std::memcpy(word, codeWord, Length);
        usable = true;
    }
}

bool GCodeWordMatcher::type(u16 character)
{
    const char typedChar = character < 128 ? static_cast<char>(std::tolower(character)) : '\0';
    if (typedCount == Length) {
        std::memmove(typed, typed + 1, Length - 1);
        --typedCount;
    }
    typed[typedCount++] = typedChar;
    if (!usable || typedCount < Length || std::memcmp(typed, word, Length) != 0)
        return false;
    typedCount = 0;
    return true;
}

CImage* combineScreenshots(IImage* onBlack, IImage* onWhite)
{
    if (!onBlack || !onWhite)
        return nullptr;
    const core::dimension2d<u32> size(core::min_(onBlack->getDimension().Width, onWhite->getDimension().Width),
                                      core::min_(onBlack->getDimension().Height, onWhite->getDimension().Height));
    CImage* result = new CImage(ContentId(), ECF_A8R8G8B8, size);
    for (u32 y = 0; y < size.Height; ++y) {
        for (u32 x = 0; x < size.Width; ++x) {
            video::SColor colour = onBlack->getPixel(x, y);
            const s32 alpha = 255 + s32(colour.getRed()) - s32(onWhite->getPixel(x, y).getRed());
            colour.setAlpha(static_cast<u32>(core::clamp(alpha, 0, 255)));
            result->setPixel(x, y, colour);
        }
    }
    return result;
}

} // namespace game
