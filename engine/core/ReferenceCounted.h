#pragma once
// ReferenceCounted: the base of every shared engine and game object.
// The count starts at 1 with the creator, which must drop it (or hand it to a
// RefPtr or a container that takes it over). Counts are plain integers: all
// counted objects live on the main thread. Classes with several bases hold
// ReferenceCounted as a virtual base so that one count serves the object.
//
// RefPtr<T>: a counted pointer. Built from a raw pointer it takes over the
// creator's reference without grabbing; copies grab, destruction drops.

#include "engine/core/Types.h"

#include <cassert>

namespace engine {

class ReferenceCounted {
public:
    ReferenceCounted() = default;
    ReferenceCounted(const ReferenceCounted&) : referenceCount(1) {}
    ReferenceCounted& operator=(const ReferenceCounted&) { return *this; }
    virtual ~ReferenceCounted() = default;

    void grab() const { ++referenceCount; }

    // Returns true when this drop destroyed the object. A drop without a
    // reference to give back (one drop too many) asserts in debug builds;
    // release builds never destroy an object twice for it.
    bool drop() const
    {
        assert(referenceCount > 0 && "ReferenceCounted::drop without a reference to drop");
        if (--referenceCount == 0) {
            delete this;
            return true;
        }
        return false;
    }

    s32 getReferenceCount() const { return referenceCount; }

private:
    mutable s32 referenceCount = 1;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes over the reference the caller holds (no grab).
    explicit RefPtr(T* object) : target(object) {}
    RefPtr(const RefPtr& other) : target(other.target)
    {
        if (target)
            target->grab();
    }
    RefPtr(RefPtr&& other) noexcept : target(other.target) { other.target = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& other) : target(other.get())
    {
        if (target)
            target->grab();
    }
    ~RefPtr()
    {
        if (target)
            target->drop();
    }

    RefPtr& operator=(const RefPtr& other)
    {
        if (target == other.target)
            return *this;
        T* old = target;
        target = other.target;
        if (target)
            target->grab();
        if (old)
            old->drop();
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = target;
            target = other.target;
            other.target = nullptr;
            if (old)
                old->drop();
        }
        return *this;
    }

    // Shares an object someone else holds: grabs it.
    static RefPtr share(T* object)
    {
        if (object)
            object->grab();
        return RefPtr(object);
    }

    // Replaces the target, taking over the caller's reference to object.
    void reset(T* object = nullptr)
    {
        T* old = target;
        target = object;
        if (old)
            old->drop();
    }

    // Gives up the reference without dropping it.
    T* release()
    {
        T* t = target;
        target = nullptr;
        return t;
    }

    T* get() const { return target; }
    T* operator->() const { return target; }
    T& operator*() const { return *target; }
    explicit operator bool() const { return target != nullptr; }
    bool operator==(const RefPtr& o) const { return target == o.target; }
    bool operator!=(const RefPtr& o) const { return target != o.target; }
    bool operator==(const T* p) const { return target == p; }
    bool operator!=(const T* p) const { return target != p; }

private:
    T* target = nullptr;
};

} // namespace engine
