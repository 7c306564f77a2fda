#include "engine/core/NumberParsing.h"

#include "engine/core/Unicode.h"

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Digit values of one character, whatever its width; -1 for a non-digit.
template <class Char>
s32 decimalDigit(Char c)
{
    return (c >= Char('0') && c <= Char('9')) ? static_cast<s32>(c - Char('0')) : -1;
}

template <class Char>
s32 hexDigit(Char c)
{
    if (c >= Char('0') && c <= Char('9'))
        return static_cast<s32>(c - Char('0'));
    if (c >= Char('a') && c <= Char('f'))
        return static_cast<s32>(c - Char('a')) + 10;
    if (c >= Char('A') && c <= Char('F'))
        return static_cast<s32>(c - Char('A')) + 10;
    return -1;
}

template <class Char>
u32 readHex(const Char* in, const Char** out)
{
    if (!in)
        return 0;
    u32 value = 0;
    for (;;) {
        const s32 digit = hexDigit(*in);
        if (digit < 0)
            break;
        if (value > 0x0FFFFFFFu) {
            value = 0xFFFFFFFFu;
            break;
        }
        value = (value << 4) + static_cast<u32>(digit);
        ++in;
    }
    if (out)
        *out = in;
    return value;
}

template <class Char>
s32 readDecimal(const Char* in, const Char** out)
{
    if (!in)
        return 0;
    const bool negative = *in == Char('-');
    if (negative || *in == Char('+'))
        ++in;
    s64 value = 0;
    for (s32 digit = decimalDigit(*in); digit >= 0; digit = decimalDigit(*in)) {
        value = value * 10 + digit;
        ++in;
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    if (out)
        *out = in;
    return static_cast<s32>(negative ? -value : value);
}

template <class Char>
f32 readWholeFloat(const Char* in, const Char** out)
{
    if (!in)
        return 0.f;
    // Exact integer arithmetic for as long as the next digit cannot overflow.
    const u32 kLastSafeValue = UINT_MAX / 10 - 10;
    u32 intValue = 0;
    for (s32 digit = decimalDigit(*in); digit >= 0; digit = decimalDigit(*in)) {
        if (intValue >= kLastSafeValue)
            break;
        intValue = intValue * 10 + static_cast<u32>(digit);
        ++in;
    }
    f32 value = static_cast<f32>(intValue);
    for (s32 digit = decimalDigit(*in); digit >= 0; digit = decimalDigit(*in)) {
        value = value * 10.f + static_cast<f32>(digit);
        ++in;
        if (value > FLT_MAX)
            break;
    }
    if (out)
        *out = in;
    return value;
}

template <class Char>
const Char* readFloat(const Char* in, f32& result)
{
    static const f32 kFractionWeights[17] = {0.f,   0.1f,   0.01f,  0.001f, 1e-4f,  1e-5f,  1e-6f,  1e-7f, 1e-8f,
                                             1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f, 1e-16f};
    result = 0.f;
    if (!in)
        return nullptr;
    const bool negative = *in == Char('-');
    if (negative)
        ++in;
    f32 value = readWholeFloat(in, &in);
    if (*in == Char('.')) {
        const Char* fraction = ++in;
        const Char* end = fraction;
        while (decimalDigit(*end) >= 0)
            ++end;
        const ptrdiff_t count = end - fraction;
        if (count <= 16) {
            value += readWholeFloat(fraction, static_cast<const Char**>(nullptr)) * kFractionWeights[count];
        } else {
            // Beyond the table every digit still gets its weight; digits past
            // the first 18 are below single precision anyway.
            double digits = 0.0;
            s32 used = 0;
            for (const Char* p = fraction; p != end && used < 18; ++p, ++used)
                digits = digits * 10.0 + decimalDigit(*p);
            value += static_cast<f32>(digits * std::pow(10.0, -static_cast<double>(used)));
        }
        in = end;
    }
    if (*in == Char('e') || *in == Char('E')) {
        ++in;
        const s32 exponent = readDecimal(in, &in);
        // 0 and infinity stay as they are rather than becoming NaN when the
        // power overflows or underflows.
        if (value != 0.f && std::isfinite(value)) {
            const f32 power = static_cast<f32>(std::pow(10.0, static_cast<double>(exponent)));
            value *= power;
        }
    }
    result = negative ? -value : value;
    return in;
}

template <class Char>
void readNumberList(const Char* text, f32* numbers, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        numbers[i] = 0.f;
    if (!text)
        return;
    u32 read = 0;
    while (*text) {
        while (*text && *text != Char('-') && decimalDigit(*text) < 0)
            ++text;
        if (*text)
            text = readFloat(text, numbers[read]);
        if (++read == count)
            break;
    }
}

void appendNumber(core::stringc& out, f32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    out += buffer;
}

core::stringc joinNumbers(const f32* numbers, u32 count)
{
    core::stringc out;
    for (u32 i = 0; i < count; ++i) {
        if (i)
            out += ';';
        appendNumber(out, numbers[i]);
    }
    return out;
}

} // namespace

u32 strtoul16(const char* in, const char** out) { return readHex(in, out); }
u32 strtoul16W(const wchar_t* in, const wchar_t** out) { return readHex(in, out); }
s32 strtol10(const char* in, const char** out) { return readDecimal(in, out); }
s32 strtol10W(const wchar_t* in, const wchar_t** out) { return readDecimal(in, out); }
f32 strtof10(const char* in, const char** out) { return readWholeFloat(in, out); }
f32 strtof10W(const wchar_t* in, const wchar_t** out) { return readWholeFloat(in, out); }
const char* fast_atof_move(const char* in, f32& result) { return readFloat(in, result); }
const wchar_t* fast_atof_moveW(const wchar_t* in, f32& result) { return readFloat(in, result); }

core::vector2df parseVector2d(const char* text)
{
    f32 n[2];
    readNumberList(text, n, 2);
    return core::vector2df(n[0], n[1]);
}

core::vector2df parseVector2dW(const wchar_t* text)
{
    f32 n[2];
    readNumberList(text, n, 2);
    return core::vector2df(n[0], n[1]);
}

core::vector3df parseVector3d(const char* text)
{
    f32 n[3];
    readNumberList(text, n, 3);
    return core::vector3df(n[0], n[1], n[2]);
}

core::vector3df parseVector3dW(const wchar_t* text)
{
    f32 n[3];
    readNumberList(text, n, 3);
    return core::vector3df(n[0], n[1], n[2]);
}

void parseFloats4(const char* text, f32 (&numbers)[4]) { readNumberList(text, numbers, 4); }
void parseFloats4W(const wchar_t* text, f32 (&numbers)[4]) { readNumberList(text, numbers, 4); }

core::stringc vector2dToString(const core::vector2df& vector)
{
    const f32 n[2] = {vector.X, vector.Y};
    return joinNumbers(n, 2);
}

core::stringw vector2dToStringW(const core::vector2df& vector) { return widen(vector2dToString(vector)); }

core::stringc vector3dToString(const core::vector3df& vector)
{
    const f32 n[3] = {vector.X, vector.Y, vector.Z};
    return joinNumbers(n, 3);
}

core::stringw vector3dToStringW(const core::vector3df& vector) { return widen(vector3dToString(vector)); }

core::stringc floats4ToString(f32 a, f32 b, f32 c, f32 d)
{
    const f32 n[4] = {a, b, c, d};
    return joinNumbers(n, 4);
}

core::stringw floats4ToStringW(f32 a, f32 b, f32 c, f32 d) { return widen(floats4ToString(a, b, c, d)); }

core::stringc colorToHexString(u32 color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(color));
    return core::stringc(buffer);
}

core::stringw colorToHexStringW(u32 color) { return widen(colorToHexString(color)); }

s32 truncateToS32(f32 value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.f)
        return INT_MAX;
    if (value <= -2147483648.f)
        return INT_MIN;
    return static_cast<s32>(value);
}

} // namespace engine
