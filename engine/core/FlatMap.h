#pragma once
// FlatMap: a small ordered map kept as one sorted array of entries, for
// maps that hold a few entries each and are made and freed in great
// numbers (a node's states).
//
// The interface is the part of TreeMap such maps use, with the same
// meaning: insert never replaces the value of a key that is present (it
// returns the existing position and inserted = false), find returns a
// position that is at the end when the key is absent, and iteration visits
// the keys in ascending order of their operator< (matched with operator==),
// so a FlatMap and a TreeMap of the same keys iterate alike.
//
// Unlike TreeMap's, positions are indexes into the array: any insert or
// clear invalidates every iterator of the map. A caller that holds a
// position across code that may insert finds its key again.
//
// An empty map allocates nothing. Inserting after the largest key appends
// (no entry moves); reserve makes room for a known number at once, so a
// map filled in order from another takes one allocation of the exact size.
// Keys and values must be trivially copyable (entries are moved as bytes).

#include "engine/core/Types.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace engine {

template <class Key, class Value>
class FlatMap {
    static_assert(std::is_trivially_copyable<Key>::value && std::is_trivially_copyable<Value>::value,
                  "FlatMap moves its entries as bytes");

public:
    class Entry {
    public:
        const Key& getKey() const { return key; }
        Value& getValue() { return value; }
        const Value& getValue() const { return value; }
        void setValue(const Value& newValue) { value = newValue; }

    private:
        friend class FlatMap;
        Key key;
        Value value;
    };

    template <class EntryT>
    class BasicIterator {
        using ValueRef = std::conditional_t<std::is_const<EntryT>::value, const Value&, Value&>;

    public:
        BasicIterator() = default;
        BasicIterator(EntryT* current, EntryT* last) : entry(current), end(last) {}
        template <class OtherEntry, class = std::enable_if_t<std::is_convertible<OtherEntry*, EntryT*>::value>>
        BasicIterator(const BasicIterator<OtherEntry>& other) : entry(other.getEntry()), end(other.getEnd())
        {
        }

        bool atEnd() const { return entry == end; }
        EntryT* getEntry() const { return entry; }
        EntryT* getEnd() const { return end; }
        const Key& getKey() const { return entry->getKey(); }
        ValueRef getValue() const { return entry->getValue(); }
        EntryT* operator->() const { return entry; }
        EntryT& operator*() const { return *entry; }
        BasicIterator& operator++()
        {
            if (entry != end)
                ++entry;
            return *this;
        }
        bool operator==(const BasicIterator& other) const { return entry == other.entry; }
        bool operator!=(const BasicIterator& other) const { return entry != other.entry; }

    private:
        EntryT* entry = nullptr;
        EntryT* end = nullptr;
    };

    using Iterator = BasicIterator<Entry>;
    using ConstIterator = BasicIterator<const Entry>;

    struct InsertResult {
        Iterator iterator;
        bool inserted;
    };

    FlatMap() = default;
    FlatMap(const FlatMap&) = delete;
    FlatMap& operator=(const FlatMap&) = delete;
    FlatMap(FlatMap&& other) noexcept : entries(other.entries), count(other.count), capacity(other.capacity)
    {
        other.entries = nullptr;
        other.count = other.capacity = 0;
    }
    FlatMap& operator=(FlatMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            entries = other.entries;
            count = other.count;
            capacity = other.capacity;
            other.entries = nullptr;
            other.count = other.capacity = 0;
        }
        return *this;
    }
    ~FlatMap() { clear(); }

    // Inserts (key, value) unless the key is present; never replaces.
    InsertResult insert(const Key& key, const Value& value)
    {
        u32 at = count;
        if (count != 0 && !(entries[count - 1].key < key)) {
            at = lowerBound(key);
            if (at != count && entries[at].key == key)
                return {Iterator(entries + at, entries + count), false};
        }
        if (count == capacity)
            grow(capacity == 0 ? FirstCapacity : capacity * 2);
        if (at != count)
            std::memmove(static_cast<void*>(entries + at + 1), entries + at, (count - at) * sizeof(Entry));
        new (entries + at) Entry();
        entries[at].key = key;
        entries[at].value = value;
        ++count;
        return {Iterator(entries + at, entries + count), true};
    }

    // Room for at least total entries (never shrinks).
    void reserve(u32 total)
    {
        if (total > capacity)
            grow(total);
    }

    Iterator find(const Key& key) { return Iterator(entries + findIndex(key), entries + count); }
    ConstIterator find(const Key& key) const { return ConstIterator(entries + findIndex(key), entries + count); }

    // Iterator on the smallest key (at the end when the map is empty).
    Iterator getIterator() { return Iterator(entries, entries + count); }
    ConstIterator getIterator() const { return ConstIterator(entries, entries + count); }

    u32 size() const { return count; }
    bool empty() const { return count == 0; }
    u32 getCapacity() const { return capacity; }

    // Removes every entry and frees the array.
    void clear()
    {
        ::operator delete(entries);
        entries = nullptr;
        count = capacity = 0;
    }

private:
    // Room for four at the first insert that finds none: a map that grows
    // key by key to a few (a node's pending state counts) allocates once.
    static constexpr u32 FirstCapacity = 4;

    // The first index whose key is not below key (count if none).
    u32 lowerBound(const Key& key) const
    {
        u32 low = 0;
        u32 high = count;
        while (low < high) {
            const u32 middle = low + (high - low) / 2;
            if (entries[middle].key < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    u32 findIndex(const Key& key) const
    {
        const u32 at = lowerBound(key);
        return at != count && entries[at].key == key ? at : count;
    }

    void grow(u32 newCapacity)
    {
        Entry* larger = static_cast<Entry*>(::operator new(sizeof(Entry) * newCapacity));
        if (count != 0)
            std::memcpy(static_cast<void*>(larger), entries, count * sizeof(Entry));
        ::operator delete(entries);
        entries = larger;
        capacity = newCapacity;
    }

    Entry* entries = nullptr;
    u32 count = 0;
    u32 capacity = 0;
};

} // namespace engine
