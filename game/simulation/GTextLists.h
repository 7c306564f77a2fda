#pragma once
// Readers of the number lists and ranges written in the game's
// configuration files and profile values. None of them fails: what cannot
// be read is 0, and every character that cannot start a number separates.

#include "game/simulation/GameTypes.h"

namespace game {

// Two integers written a,b (1000,5000 or 1000;5000 or 1000 5000): twice,
// the characters that are neither '-' nor a digit are skipped and a decimal
// number (optional '-', digits, optional fraction) is read and truncated
// toward zero; missing numbers are 0. So 7 gives (7, 0), 2.9,3.9 gives
// (2, 3) and 100-200 gives (100, -200). Values beyond the s32 range are
// clamped to it.
core::vector2d<s32> parseIntPair(const core::stringw& text);

// Every number of the text in order: a number starts at '-' or a digit, is
// read as a floating-point number and truncated toward zero (clamped to the
// s32 range); every other character separates. "-5;x7" gives -5 and 7.
core::array<s32> parseNumberList(const core::stringc& text);
core::array<s32> parseNumberListW(const core::stringw& text);
// The decimal numbers joined by ';' with nothing else: 1200;0;350. An
// empty list gives an empty text.
core::stringc joinIntList(const core::array<s32>& numbers);

// Every integer of the text in order: a run of digits with an optional
// leading '-' (clamped to the s32 range); every other character, a '.'
// included, separates. "1, 3" gives 1 and 3.
core::array<s32> parseIntegers(const core::stringw& text);

// The text split at every ';', empty pieces and blanks kept: "a;;b" gives
// a, an empty string and b; an empty text gives one empty string.
core::array<core::stringc> splitKeepingEmpty(const core::stringc& text);

} // namespace game
