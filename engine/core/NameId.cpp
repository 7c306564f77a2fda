#include "engine/core/NameId.h"

#include <cstring>

namespace engine {

const core::stringc& getEmptyStringc()
{
    static const core::stringc empty;
    return empty;
}

const core::stringw& getEmptyStringw()
{
    static const core::stringw empty;
    return empty;
}

namespace {

template <class String>
const String& emptyString();
template <>
const core::stringc& emptyString<core::stringc>()
{
    return getEmptyStringc();
}
template <>
const core::stringw& emptyString<core::stringw>()
{
    return getEmptyStringw();
}

} // namespace

// The index starts with room for this many names (half its slots).
constexpr u32 kFirstIndexSlots = 256;

template <class String>
InternTable<String>::InternTable()
{
    slots = new Slot[kFirstIndexSlots]();
    slotMask = kFirstIndexSlots - 1;
    const typename TreeMap<s32, String>::InsertResult empty = byId.insert(-1, String());
    const String& name = empty.iterator.getValue();
    emptyEntry = entryFor(&name);
    addToIndex(hashOf(name.c_str(), 0), -1);
}

template <class String>
InternTable<String>::~InternTable()
{
    delete[] slots;
}

// FNV-1a over the code units, folded so that the low bits (the slot) depend
// on every unit.
template <class String>
u32 InternTable<String>::hashOf(const Char* text, u32 length)
{
    u64 hash = 14695981039346656037ull;
    for (u32 i = 0; i < length; ++i) {
        hash ^= static_cast<u64>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        hash *= 1099511628211ull;
    }
    return static_cast<u32>(hash ^ (hash >> 32));
}

template <class String>
typename InternTable<String>::Entry InternTable<String>::entryFor(const String* name)
{
    Entry entry = {};
    entry.name = name;
    entry.text = name->c_str();
    entry.length = name->size();
    const size_t bytes = static_cast<size_t>(entry.length) * sizeof(Char);
    std::memcpy(entry.head, entry.text, bytes < kHeadBytes ? bytes : kHeadBytes);
    return entry;
}

template <class String>
void InternTable<String>::addToIndex(u32 hash, s32 id)
{
    u32 i = hash & slotMask;
    while (slots[i].id != 0)
        i = (i + 1) & slotMask;
    slots[i] = Slot{hash, id};
    ++usedSlots;
}

template <class String>
void InternTable<String>::growIndex()
{
    Slot* old = slots;
    const u32 oldCount = slotMask + 1;
    slots = new Slot[oldCount * 2]();
    slotMask = oldCount * 2 - 1;
    usedSlots = 0;
    for (u32 i = 0; i < oldCount; ++i) {
        if (old[i].id != 0)
            addToIndex(old[i].hash, old[i].id);
    }
    delete[] old;
}

template <class String>
s32 InternTable<String>::findId(const Char* text, u32 length, u32 hash) const
{
    const size_t bytes = static_cast<size_t>(length) * sizeof(Char);
    const size_t headBytes = bytes < kHeadBytes ? bytes : kHeadBytes;
    for (u32 i = hash & slotMask; slots[i].id != 0; i = (i + 1) & slotMask) {
        if (slots[i].hash != hash)
            continue;
        const Entry& entry = entryOf(slots[i].id);
        if (entry.length != length || std::memcmp(entry.head, text, headBytes) != 0)
            continue;
        if (bytes == headBytes ||
            std::memcmp(reinterpret_cast<const unsigned char*>(entry.text) + kHeadBytes,
                        reinterpret_cast<const unsigned char*>(text) + kHeadBytes, bytes - kHeadBytes) == 0)
            return slots[i].id;
    }
    return 0;
}

template <class String>
typename InternTable<String>::Interned InternTable<String>::internName(const Char* text, u32 length)
{
    const u32 hash = hashOf(text, length);
    if (const s32 known = findId(text, length, hash))
        return Interned{entryOf(known).name, known};
    // A new name: the next id, and at most half the slots in use.
    const s32 id = lastId + 1;
    const typename TreeMap<s32, String>::InsertResult stored = byId.insert(id, String(text, length));
    const String* name = &stored.iterator.getValue();
    entries.push_back(entryFor(name));
    lastId = id;
    if ((usedSlots + 1) * 2 > slotMask + 1)
        growIndex();
    addToIndex(hash, id);
    return Interned{name, id};
}

template <class String>
s32 InternTable<String>::find(const Char* text, u32 length) const
{
    return findId(text, length, hashOf(text, length));
}

template <class String>
const String& InternTable<String>::getName(s32 id) const
{
    if (id == -1 || (id > 0 && id <= lastId))
        return *entryOf(id).name;
    return emptyString<String>();
}

template class InternTable<core::stringc>;
template class InternTable<core::stringw>;

NameIdTable& NameIdTable::get()
{
    static NameIdTable table;
    return table;
}

ContentNameTable& ContentNameTable::get()
{
    static ContentNameTable table;
    return table;
}

NameId::NameId(const char* name)
{
    id = name ? NameIdTable::get().intern(name, static_cast<u32>(std::strlen(name))) : -1;
}

} // namespace engine
