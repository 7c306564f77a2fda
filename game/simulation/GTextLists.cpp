/*
 * Scans configuration text one character at a time and collects whole numbers, without any failure
 * result. The pair and integer readers share readDigits, while the number list goes through the
 * engine's float parser; all of them clamp through truncateToS32. The list reader therefore takes
 * 2.9 as the single number 2, where parseIntegers finds 2 and 9. joinIntList writes text that the
 * list readers can take apart again.
 */
#include "game/simulation/GTextLists.h"

#include "game/simulation/GNumberFormat.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"

#include <cmath>
#include <string>

namespace game {

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digits from text[i] as a number (large values only need to stay
// large enough to clamp); i moves past them.
f64 readDigits(const wchar_t* text, u32& i)
{
    f64 value = 0.0;
    while (isDigit(text[i])) {
        // From 1e12 on, further digits are passed over but not added. The value is already far
        // beyond s32, so it still clamps correctly, and a long run of digits cannot grow it to
        // infinity.
        if (value < 1e12)
            value = value * 10.0 + static_cast<f64>(text[i] - L'0');
        ++i;
    }
    return value;
}

// An optional '-', digits and an optional fraction from text[i], truncated
// toward zero; i moves past what was read.
s32 readTruncatedDecimal(const wchar_t* text, u32& i)
{
    bool negative = false;
    if (text[i] == L'-') {
        negative = true;
        ++i;
    }
    const f64 value = readDigits(text, i);
    if (text[i] == L'.') {
        ++i;
        while (isDigit(text[i]))
            ++i;
    }
    return truncateToS32(negative ? -value : value);
}

} // namespace

core::vector2d<s32> parseIntPair(const core::stringw& text)
{
    s32 values[2] = {0, 0};
    const wchar_t* chars = text.c_str();
    u32 i = 0;
    for (s32& value : values) {
        // Reaching the end leaves the remaining values at 0. A lone '-' is consumed as 0, so
        // "1,-,5" gives (1, 0).
        while (chars[i] != 0 && chars[i] != L'-' && !isDigit(chars[i]))
            ++i;
        if (chars[i] == 0)
            break;
        value = readTruncatedDecimal(chars, i);
    }
    return core::vector2d<s32>(values[0], values[1]);
}

core::array<s32> parseNumberListW(const core::stringw& text)
{
    core::array<s32> numbers;
    const wchar_t* p = text.c_str();
    while (*p != 0) {
        if (*p != L'-' && !isDigit(*p)) {
            ++p;
            continue;
        }
        // A '-' without digits reads as 0, as in the engine's number lists.
        f32 value = 0.f;
        // The value passes through f32, so whole numbers above 16777216 may come back rounded.
        p = fast_atof_moveW(p, value);
        numbers.push_back(truncateToS32(std::trunc(static_cast<f64>(value))));
    }
    return numbers;
}

core::array<s32> parseNumberList(const core::stringc& text) { return parseNumberListW(widen(text)); }

core::stringc joinIntList(const core::array<s32>& numbers)
{
    core::stringc text;
    for (u32 i = 0; i < numbers.size(); ++i) {
        if (i)
            text += ';';
        text += std::to_string(numbers[i]).c_str();
    }
    return text;
}

core::array<s32> parseIntegers(const core::stringw& text)
{
    core::array<s32> numbers;
    const wchar_t* chars = text.c_str();
    u32 i = 0;
    while (chars[i] != 0) {
        // A '-' is a sign only directly before a digit: "3-4" gives 3 and -4, "3 - 4" gives 3 and
        // 4.
        const bool negative = chars[i] == L'-' && isDigit(chars[i + 1]);
        if (!negative && !isDigit(chars[i])) {
            ++i;
            continue;
        }
        if (negative)
            ++i;
        const f64 value = readDigits(chars, i);
        numbers.push_back(truncateToS32(negative ? -value : value));
    }
    return numbers;
}

core::array<core::stringc> splitKeepingEmpty(const core::stringc& text)
{
    core::array<core::stringc> pieces;
    u32 position = 0;
    for (;;) {
        const s32 separator = text.findNext(';', position);
        const u32 end = separator < 0 ? text.size() : static_cast<u32>(separator);
        pieces.push_back(core::stringc(text.c_str() + position, end - position));
        // The last piece is added before leaving, so a text ending in ';' yields a final empty
        // piece.
        if (separator < 0)
            break;
        position = end + 1;
    }
    return pieces;
}

} // namespace game
