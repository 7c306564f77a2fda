/*
 * Turns amounts into display text by truncating them to s32, grouping the digits with one shared
 * delimiter and, for money, placing the result in a dictionary text; a changed delimiter affects
 * later calls only.
 */
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"

#include <cmath>

namespace game {

namespace {

wchar_t thousandsDelimiter = L',';

} // namespace

wchar_t getThousandsDelimiter() { return thousandsDelimiter; }

void setThousandsDelimiter(wchar_t delimiter) { thousandsDelimiter = delimiter; }

s32 truncateToS32(f64 value)
{
    // Only NaN differs from itself. It and out-of-range values must be caught before the cast,
    // whose result would be undefined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<s32>(value);
}

f32 roundHalfUp(f32 x) { return std::floor(x + 0.5f); }

core::stringw formatGrouped(f32 value) { return formatNumberGrouped(truncateToS32(value), thousandsDelimiter); }

core::stringw formatMoney(f32 value)
{
    return EngineServices::getInstance()->getDictionary()->format("MoneyDollar", formatGrouped(value), L"", L"", L"");
}

} // namespace game
