#include "engine/core/Unicode.h"

#include <cwchar>

namespace engine {

namespace {

constexpr bool kWide16 = sizeof(wchar_t) == 2;

// Reads one code point from a wide text at i, advancing i. A surrogate pair
// is one code point on every platform: where wchar_t has 32 bits such a pair
// comes from text built unit by unit from UTF-16 (typed characters).
u32 nextCodePoint(const wchar_t* text, u32 length, u32& i)
{
    u32 c = static_cast<u32>(text[i++]);
    if (kWide16)
        c &= 0xFFFFu;
    if (c >= 0xD800 && c < 0xDC00 && i < length) {
        const u32 lo = kWide16 ? static_cast<u32>(text[i]) & 0xFFFFu : static_cast<u32>(text[i]);
        if (lo >= 0xDC00 && lo < 0xE000) {
            ++i;
            return 0x10000u + ((c - 0xD800u) << 10) + (lo - 0xDC00u);
        }
    }
    return c;
}

} // namespace

core::stringw widen(const char* text)
{
    if (!text)
        return core::stringw();
    u32 length = 0;
    while (text[length])
        ++length;
    return widen(text, length);
}

core::stringw widen(const char* text, u32 length)
{
    core::stringw result;
    result.reserve(length + 1);
    for (u32 i = 0; i < length; ++i)
        result.append(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
    return result;
}

core::stringw widen(const core::stringc& text) { return widen(text.c_str(), text.size()); }

core::stringc narrow(const wchar_t* text)
{
    if (!text)
        return core::stringc();
    return narrow(text, static_cast<u32>(std::wcslen(text)));
}

core::stringc narrow(const wchar_t* text, u32 length)
{
    core::stringc result;
    narrowInto(result, text, length);
    return result;
}

core::stringc& narrowInto(core::stringc& out, const wchar_t* text, u32 length)
{
    // Room for all of it first: the string grows by exactly what is
    // appended, so appending without it is quadratic.
    out = "";
    out.reserve(length + 1);
    for (u32 i = 0; i < length; ++i)
        out.append(narrowUnit(text[i]));
    return out;
}

core::stringc narrow(const core::stringw& text) { return narrow(text.c_str(), text.size()); }

std::string toUtf8(const wchar_t* text, u32 length)
{
    std::string out;
    out.reserve(length);
    for (u32 i = 0; i < length;) {
        u32 c = nextCodePoint(text, length, i);
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string toUtf8(const core::stringw& text) { return toUtf8(text.c_str(), text.size()); }

void appendCodePoint(core::stringw& out, u32 c)
{
    if (kWide16 && c >= 0x10000 && c <= 0x10FFFF) {
        c -= 0x10000;
        out.append(static_cast<wchar_t>(0xD800 + (c >> 10)));
        out.append(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.append(static_cast<wchar_t>(c));
    }
}

void appendUtf16Unit(core::stringw& out, u16 unit)
{
    const u32 count = out.size();
    if (!kWide16 && unit >= 0xDC00 && unit < 0xE000 && count > 0) {
        const u32 high = static_cast<u32>(out[count - 1]);
        if (high >= 0xD800 && high < 0xDC00) {
            out[count - 1] = static_cast<wchar_t>(0x10000u + ((high - 0xD800u) << 10) + (unit - 0xDC00u));
            return;
        }
    }
    out.append(static_cast<wchar_t>(unit));
}

core::stringw fromUtf8(const char* bytes, size_t length)
{
    core::stringw out;
    out.reserve(static_cast<u32>(length) + 1);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const u32 b = s[i];
        if (b < 0x80) {
            out.append(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        const Utf8Sequence sequence = decodeUtf8Sequence(s + i, length - i);
        appendCodePoint(out, sequence.codePoint);
        i += sequence.length;
    }
    return out;
}

void appendUtf16LE(std::string& out, const wchar_t* text, u32 length)
{
    auto unit = [&out](u32 u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (u32 i = 0; i < length; ++i) {
        u32 c = static_cast<u32>(text[i]);
        if (kWide16 || c < 0x10000) {
            // Surrogates pass through as units: a pair stays a pair.
            unit(c & 0xFFFF);
        } else if (c <= 0x10FFFF) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(0xFFFD);
        }
    }
}

} // namespace engine
