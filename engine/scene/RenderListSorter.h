#pragma once
// RenderListSorter: sorts a scene manager's render list every frame in the
// order of sortRenderList (equal items come out exactly as that heap sort
// leaves them), and remembers the order it found. A frame whose items carry
// the keys of the last sorted list, in the same order (the usual case: nodes
// move in the plane, their depths and textures stay), gets the remembered
// order at once instead of a new sort. The sorter keeps its own copies of
// the keys; it holds no node.

#include "engine/scene/BaseNode.h"

namespace engine {

class RenderListSorter {
public:
    void sort(RenderList& list);

private:
    // The sort key of one item and the item's place before sorting.
    struct Key {
        CImageTexture* texture;
        f32 depth;
        u32 index;

        bool operator<(const Key& other) const
        {
            if (depth != other.depth)
                return depth < other.depth;
            return reinterpret_cast<std::uintptr_t>(texture) < reinterpret_cast<std::uintptr_t>(other.texture);
        }
    };

    bool sameKeys(const RenderList& list) const;

    // The keys of the last list sorted, in its order before sorting.
    core::array<Key> lastKeys;
    // Item i of the sorted list was item order[i] before sorting.
    core::array<u32> order;
    core::array<Key> sorted;
    RenderList scratch;
};

// The heap sort of render lists, for any item type ordered like RenderItem.
// It moves an item once per level instead of swapping it there.
template <class Item>
void heapSortItems(Item* items, s32 size)
{
    const auto sink = [items](s32 element, s32 max) {
        // element counts from 1.
        const Item sinking = items[element - 1];
        while ((element << 1) < max) {
            s32 child = element << 1;
            if (child + 1 < max && items[child - 1] < items[child])
                ++child;
            if (!(sinking < items[child - 1]))
                break;
            items[element - 1] = items[child - 1];
            element = child;
        }
        items[element - 1] = sinking;
    };
    if (size < 2)
        return;
    for (s32 i = (size - 1) / 2; i >= 0; --i)
        sink(i + 1, size + 1);
    for (s32 i = size - 1; i > 0; --i) {
        const Item top = items[0];
        items[0] = items[i];
        items[i] = top;
        sink(1, i + 1);
    }
}

} // namespace engine
