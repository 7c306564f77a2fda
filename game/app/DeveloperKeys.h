#pragma once
// What the developer keys of a developer build rest on: the code word that
// switches developer mode on, and the transparent screenshot made from two
// screenshots of one frame.
//
// GCodeWordMatcher keeps the last 8 characters typed (lower-cased, one byte
// each; a key without a character counts as a zero character, which breaks
// a match in progress) and reports when they equal its word. A word that is
// not 8 characters long never matches.

#include "game/simulation/GameTypes.h"

namespace engine {
class CImage;
class IImage;
}

namespace game {

class GCodeWordMatcher {
public:
    static const u32 Length = 8;

    explicit GCodeWordMatcher(const char* word);

    // One key typed; true when it completed the word (the characters kept
    // are then forgotten).
    bool type(u16 character);

private:
    char word[Length] = {};
    bool usable = false;
    char typed[Length] = {};
    u32 typedCount = 0;
};

// A new A8R8G8B8 image (the caller drops it) of the frame drawn over black
// (onBlack) whose pixels take their opacity from the frame drawn over white:
// alpha = 255 + red over black - red over white, within 0 to 255, over the
// smaller of the two sizes. Null when either image is missing.
CImage* combineScreenshots(IImage* onBlack, IImage* onWhite);

} // namespace game
