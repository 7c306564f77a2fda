#pragma once
// Conversions between the engine's 8-bit and wide strings and the byte
// encodings of files and the console.
//
// Wide strings hold UTF-16 code units where wchar_t has 16 bits (Windows) and
// code points where it has 32 bits (Linux); the functions here hide that, so
// that files come out byte for byte the same on both platforms.
// 8-bit engine text widens as Latin-1: a byte 0x80..0xFF becomes U+0080..U+00FF,
// never a sign-extended value.

#include "engine/core/Types.h"

#include <string>

namespace engine {

// One wide character per byte, bytes taken unsigned (Latin-1).
core::stringw widen(const char* text);
core::stringw widen(const char* text, u32 length);
core::stringw widen(const core::stringc& text);

// One byte per wide character: the low 8 bits (the inverse of widen for
// Latin-1 text; other characters are cut, as the engine's 8-bit names are).
// Linear in the length.
core::stringc narrow(const wchar_t* text);
core::stringc narrow(const wchar_t* text, u32 length);
core::stringc narrow(const core::stringw& text);
// The same byte for one character.
inline char narrowUnit(wchar_t c) { return static_cast<char>(static_cast<u32>(c) & 0xFFu); }
// narrow into an existing string, reusing its buffer when it is large
// enough; returns out.
core::stringc& narrowInto(core::stringc& out, const wchar_t* text, u32 length);

// UTF-8 <-> wide. Invalid UTF-8 sequences decode as U+FFFD. A surrogate pair
// in wide text is one character also where wchar_t has 32 bits.
std::string toUtf8(const wchar_t* text, u32 length);
std::string toUtf8(const core::stringw& text);
core::stringw fromUtf8(const char* bytes, size_t length);

// One UTF-8 sequence as decodeUtf8Sequence reads it.
struct Utf8Sequence {
    u32 codePoint; // U+FFFD unless valid
    u32 length;    // bytes the sequence takes, 1 to 4
    bool valid;
};

// Decodes the UTF-8 sequence at the start of s, of which size (at least 1)
// bytes may be read. A byte that starts no sequence takes 1 byte; a
// sequence cut short takes the bytes up to the first that does not continue
// it; an overlong form, a surrogate or a value above U+10FFFF takes the
// whole sequence. All three are not valid and give U+FFFD.
inline Utf8Sequence decodeUtf8Sequence(const unsigned char* s, size_t size)
{
    const u32 lead = s[0];
    u32 c;
    u32 extra;
    u32 minimum;
    if (lead < 0x80)
        return Utf8Sequence{lead, 1, true};
    if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        extra = 1;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        extra = 2;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
        extra = 3;
        minimum = 0x10000;
    } else {
        return Utf8Sequence{0xFFFD, 1, false};
    }
    for (u32 k = 1; k <= extra; ++k) {
        if (k >= size || (s[k] & 0xC0) != 0x80)
            return Utf8Sequence{0xFFFD, k, false};
        c = (c << 6) | (s[k] & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return Utf8Sequence{0xFFFD, extra + 1, false};
    return Utf8Sequence{c, extra + 1, true};
}

// Appends the text as UTF-16 little-endian code units (surrogate pairs for
// characters above U+FFFF where wchar_t holds code points).
void appendUtf16LE(std::string& out, const wchar_t* text, u32 length);

// Appends one UTF-16 code unit (a typed character from a key event) to wide
// text. Where wchar_t has 32 bits, a low surrogate that follows a high one
// at the end of the text joins it into one code point, so text typed on
// every platform holds the same characters.
void appendUtf16Unit(core::stringw& out, u16 unit);

// Appends one code point to a wide string (a surrogate pair where wchar_t has
// 16 bits and the code point is above U+FFFF).
void appendCodePoint(core::stringw& out, u32 codePoint);

} // namespace engine
