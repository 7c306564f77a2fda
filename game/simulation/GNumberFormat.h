#pragma once
// Numbers as the game shows them: whole numbers with the game's thousands
// delimiter between groups of three digits, and money amounts inside the
// dictionary text "MoneyDollar". The delimiter is one process-wide wide
// character, "," until the application sets the one its dictionary names.
// Main thread only.

#include "game/simulation/GameTypes.h"

namespace game {

wchar_t getThousandsDelimiter();
void setThousandsDelimiter(wchar_t delimiter);

// The value truncated toward zero (clamped to the s32 range), grouped.
core::stringw formatGrouped(f32 value);
// The dictionary text "MoneyDollar" with the grouped value as its argument.
core::stringw formatMoney(f32 value);

// floor(x + 0.5).
f32 roundHalfUp(f32 x);
// Truncated toward zero and clamped to the s32 range; NaN gives 0.
s32 truncateToS32(f64 value);

} // namespace game
