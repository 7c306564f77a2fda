#pragma once
// Small text and math helpers shared by the engine and the game: trimming,
// ";" lists of name ids, time and number texts, string concatenation, a
// 2-D transform, an unordered array erase and rotation by whole degrees.

#include "engine/core/NameId.h"

namespace engine {

// Removes leading and trailing blanks, tabs, line feeds and carriage returns.
void trim(core::stringc& text);

// Splits a ";" list into name ids, each part trimmed first. Without skipEmpty
// every part counts, so "" gives one empty name and "a;;b" three names.
core::array<NameId> splitNameIds(const core::stringc& text, bool skipEmpty);

// The names in order, widened as Latin-1, separated by ";".
core::stringw joinNameIds(const core::array<NameId>& names);

// "MM:SS" of a time in milliseconds; whole hours are dropped.
core::stringw formatTimeMinSec(u32 milliseconds);

// The decimal text with the delimiter between groups of three digits counted
// from the right ("-1,234,567"); a delimiter of 0 inserts nothing.
core::stringw formatNumberGrouped(s32 value, wchar_t delimiter);

// Removes count characters from start, or up to the end of the text.
void eraseChars(core::stringw& text, u32 start, u32 count);

// The C string followed by the string; for the wide result the C string is
// widened as Latin-1, one wide character per byte.
core::stringc operator+(const char* prefix, const core::stringc& text);
core::stringw operator+(const char* prefix, const core::stringw& text);

inline s32 s32_min(s32 a, s32 b) { return a < b ? a : b; }

// Applies the matrix to a 2-D point (z ignored; translation in M[12], M[13]).
void transformVect2d(const core::matrix4& matrix, core::vector2df& point);

// Rotates a vector by whole degrees with a table of sines of whole degrees
// (positive angles turn +x towards +y).
void rotateByDegrees(core::vector2df& vector, s32 degrees);

void reportEraseFastIndex(u32 index, u32 size);

// Moves the last element into the index and shortens the array by one; the
// order is lost and the array is marked unsorted.
template <class T>
void eraseFast(core::array<T*>& array, u32 index)
{
    const u32 size = array.size();
    if (index >= size) {
        reportEraseFastIndex(index, size);
        return;
    }
    array[index] = array[size - 1];
    array.erase(size - 1);
    array.set_sorted(false);
}

} // namespace engine
