#pragma once
// Helpers the archive readers share: exact name order and lookup over an
// entry array sorted by name, and the case-blind comparison of extensions.
// Names compare code unit by code unit as unsigned values, zero characters
// included; a name that is a prefix of another sorts first. Sorting is
// stable, so of two entries with the same name the first stored is found.

#include "engine/core/Types.h"

#include <algorithm>
#include <vector>

namespace engine {

inline bool nameLess(const core::stringw& a, const core::stringw& b)
{
    const u32 common = core::min_(a.size(), b.size());
    for (u32 i = 0; i < common; ++i) {
        const u32 x = static_cast<u32>(a[i]);
        const u32 y = static_cast<u32>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

inline bool nameEqual(const core::stringw& a, const core::stringw& b)
{
    if (a.size() != b.size())
        return false;
    for (u32 i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// ASCII letters compared without regard to case, everything else exactly.
inline bool equalsIgnoringAsciiCase(const core::stringw& a, const wchar_t* b)
{
    u32 i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// Sorts entries by the name that member points to.
template <class Entry>
void sortByName(std::vector<Entry>& entries, core::stringw Entry::*name)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [name](const Entry& a, const Entry& b) { return nameLess(a.*name, b.*name); });
}

// Binary search of entries sorted by sortByName; the index or -1.
template <class Entry>
s32 findByName(const std::vector<Entry>& entries, core::stringw Entry::*name, const core::stringw& wanted)
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), wanted,
                                        [name](const Entry& e, const core::stringw& w) { return nameLess(e.*name, w); });
    if (found == entries.end() || !nameEqual((*found).*name, wanted))
        return -1;
    return static_cast<s32>(found - entries.begin());
}

} // namespace engine
