#pragma once
// The number readers and writers behind the text forms of property values
// and of every vector written in the engine's and the game's XML files.
//
// Readers take a pointer to text and an optional out pointer that receives
// the position of the first character not read. A null text reads as 0 and
// leaves the out pointer unset. Readers never fail: what they cannot read is
// 0 (or the limit stated with the reader), and the out pointer tells where
// reading stopped. The 8-bit and wide forms follow the same rules; wide
// characters outside 0-9, A-F and a-f are never digits.
//
// These are the engine's own readers, not those of Irrlicht's fast_atof.h
// (whose rules differ on signs and overflow): call them unqualified from
// engine code.
//
// Number lists ("10.000000;-2.500000") hold up to 2, 3 or 4 numbers: a
// number starts at "-" or a decimal digit, every other character separates
// (so "+5" and ".5" both read 5), missing numbers are 0 and surplus numbers
// are ignored. Writers join numbers formatted with "%f" by ";".

#include "engine/core/Types.h"

namespace engine {

// Hexadecimal digits from the first character, no sign, no prefix. Before
// each further digit, a value already above 0x0FFFFFFF makes the result
// 0xFFFFFFFF and reading stops at that digit.
u32 strtoul16(const char* in, const char** out = nullptr);
u32 strtoul16W(const wchar_t* in, const wchar_t** out = nullptr);

// An optional "-" or "+", then decimal digits. A value that would pass
// 2147483647 becomes 2147483647 and reading stops after that digit; the
// result is negated when the text began with "-".
s32 strtol10(const char* in, const char** out = nullptr);
s32 strtol10W(const wchar_t* in, const wchar_t** out = nullptr);

// Unsigned decimal digits (no sign, no point) as a float: exact in integer
// arithmetic while the value is below 429496719, then in single precision;
// reading stops after the digit that takes the value past the float range.
f32 strtof10(const char* in, const char** out = nullptr);
f32 strtof10W(const wchar_t* in, const wchar_t** out = nullptr);

// An optional "-" (a "+" is not a number: reading stops before it with 0),
// the integer digits, optionally "." and fraction digits, optionally "e" or
// "E" and a signed exponent. Returns the position after the number (null
// for a null text).
const char* fast_atof_move(const char* in, f32& result);
const wchar_t* fast_atof_moveW(const wchar_t* in, f32& result);

// Truncates toward zero; NaN gives 0 and values beyond the s32 range its
// limits.
s32 truncateToS32(f32 value);

// Number lists; a null text gives zeros.
core::vector2df parseVector2d(const char* text);
core::vector2df parseVector2dW(const wchar_t* text);
core::vector3df parseVector3d(const char* text);
core::vector3df parseVector3dW(const wchar_t* text);
void parseFloats4(const char* text, f32 (&numbers)[4]);
void parseFloats4W(const wchar_t* text, f32 (&numbers)[4]);

// "X;Y", "X;Y;Z" and "A;B;C;D", each number as "%f".
core::stringc vector2dToString(const core::vector2df& vector);
core::stringw vector2dToStringW(const core::vector2df& vector);
core::stringc vector3dToString(const core::vector3df& vector);
core::stringw vector3dToStringW(const core::vector3df& vector);
core::stringc floats4ToString(f32 a, f32 b, f32 c, f32 d);
core::stringw floats4ToStringW(f32 a, f32 b, f32 c, f32 d);

// Eight lowercase hexadecimal digits, alpha first ("ff80ff00").
core::stringc colorToHexString(u32 color);
core::stringw colorToHexStringW(u32 color);

} // namespace engine
