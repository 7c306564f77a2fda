#include "engine/scene/RenderListSorter.h"

#include <cstring>

namespace engine {

bool RenderListSorter::sameKeys(const RenderList& list) const
{
    if (lastKeys.size() != list.size())
        return false;
    for (u32 i = 0; i < list.size(); ++i) {
        // Depths compare by their bits: equal bits give equal comparisons,
        // whatever the values (negative zero, NaN).
        if (lastKeys[i].texture != list[i].texture ||
            std::memcmp(&lastKeys[i].depth, &list[i].depth, sizeof(f32)) != 0)
            return false;
    }
    return true;
}

void RenderListSorter::sort(RenderList& list)
{
    const u32 size = list.size();
    if (size < 2)
        return;
    if (!sameKeys(list)) {
        lastKeys.set_used(size);
        for (u32 i = 0; i < size; ++i)
            lastKeys[i] = Key{list[i].texture, list[i].depth, i};
        // The same comparisons on the same keys move the items the same way
        // as sorting the list itself would.
        sorted = lastKeys;
        heapSortItems(sorted.pointer(), s32(size));
        order.set_used(size);
        for (u32 i = 0; i < size; ++i)
            order[i] = sorted[i].index;
    }
    scratch.set_used(size);
    for (u32 i = 0; i < size; ++i)
        scratch[i] = list[order[i]];
    for (u32 i = 0; i < size; ++i)
        list[i] = scratch[i];
}

} // namespace engine
