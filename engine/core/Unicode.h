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
core::stringc narrow(const wchar_t* text);
core::stringc narrow(const core::stringw& text);

// UTF-8 <-> wide. Invalid UTF-8 sequences decode as U+FFFD.
std::string toUtf8(const wchar_t* text, u32 length);
std::string toUtf8(const core::stringw& text);
core::stringw fromUtf8(const char* bytes, size_t length);

// Appends the text as UTF-16 little-endian code units (surrogate pairs for
// characters above U+FFFF where wchar_t holds code points).
void appendUtf16LE(std::string& out, const wchar_t* text, u32 length);

// Appends one code point to a wide string (a surrogate pair where wchar_t has
// 16 bits and the code point is above U+FFFF).
void appendCodePoint(core::stringw& out, u32 codePoint);

} // namespace engine
