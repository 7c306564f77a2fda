#pragma once
// EventPool<E, Slots>: reusable events of one class for a sender that
// raises them on every frame (the state protocol, the animators' reports),
// so that sending allocates nothing once each slot has been made.
//
// take builds the event in a free slot and hands the caller a RefPtr, as
// `RefPtr<E>(new E(...))` would: the caller sends it and lets the RefPtr
// go. The pool keeps one reference of its own, so a slot is free when that
// is the only one left; an event grabbed by a receiver (a posting queue)
// keeps its slot until the receiver drops it, and is never rebuilt under
// it. When every slot is in use (sends nested deeper than Slots) take
// makes a plain new event.
//
// A pool is meant to be a namespace-scope or function-local static: it has
// no destructor, so that a sender that runs while statics are destroyed
// still finds it; its events stay reachable from it until the program
// ends. Counted objects live on the main thread only, and so do pools.

#include "engine/core/ReferenceCounted.h"

#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class E, u32 Slots = 8>
struct EventPool {
    static_assert(Slots > 0, "an event pool needs a slot");

    template <class... Args>
    RefPtr<E> take(Args&&... args)
    {
        for (E*& slot : slots) {
            if (!slot) {
                slot = new E(std::forward<Args>(args)...);
                slot->grab();
                return RefPtr<E>(slot);
            }
            if (slot->getReferenceCount() == 1) {
                // Rebuilt in place: a fresh count of 1 for the pool, one
                // more for the caller.
                slot->~E();
                slot = ::new (static_cast<void*>(slot)) E(std::forward<Args>(args)...);
                slot->grab();
                return RefPtr<E>(slot);
            }
        }
        return RefPtr<E>(new E(std::forward<Args>(args)...));
    }

    E* slots[Slots] = {};
};

} // namespace engine
