#pragma once
// Helpers the benchmark programs share.

#include "engine/core/Types.h"

#include <utility>
#include <vector>

namespace enginebench {

// Shuffles the items in place (Fisher-Yates) with the linear congruential
// generator state = state * multiplier + increment, so that every run and
// every machine sees the same order.
template <class T>
void shuffleWithLcg(std::vector<T>& items, engine::u32 seed, engine::u32 multiplier, engine::u32 increment)
{
    engine::u32 state = seed;
    for (size_t i = items.size(); i > 1; --i) {
        state = state * multiplier + increment;
        std::swap(items[i - 1], items[(state >> 8) % i]);
    }
}

} // namespace enginebench
