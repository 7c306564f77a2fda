#pragma once
// Name ids: names that are compared often (property, state and child names,
// sound cues, building kinds) are interned once into 32-bit ids, so that
// comparing two names compares two integers.
//
// NameIdTable interns 8-bit names, ContentNameTable the wide names of content
// items; their id spaces are separate. In both, ids count from 1 in the order
// in which names are first seen in the run (so they differ between runs that
// intern in another order), the empty name is -1, and a name is never
// forgotten. Case and blanks count: "Name", "name" and "Name " are three
// names. Each table is built on first use (in practice during static
// initialisation, by the headers of name constants) and destroyed at process
// exit; no name id may be made or resolved after that. The tables are not
// locked: names are interned on the main thread.
//
// A table finds a name through a hash index (open addressing over the
// names' hashes) whose slots lead to a list of what each id's name is
// compared by; the names themselves sit in an ordered map from id to name,
// whose nodes never move, so the name a lookup lends stays where it is for
// the whole run.

#include "engine/core/TreeMap.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class CContentManager;

// The shared empty strings that lookups of unknown ids return.
const core::stringc& getEmptyStringc();
const core::stringw& getEmptyStringw();

template <class String>
class InternTable {
public:
    using Char = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const String&>().c_str())>>;

    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;

    // The id of the name, a new one (lastId + 1) when the name is new.
    s32 intern(const String& name) { return intern(name.c_str(), name.size()); }
    // The same for length characters of text (no terminator needed); a
    // known name costs no allocation.
    s32 intern(const Char* text, u32 length) { return internName(text, length).id; }
    // The name as stored in the table (lent for the whole run) and its id,
    // interned first when new.
    struct Interned {
        const String* name;
        s32 id;
    };
    Interned internName(const Char* text, u32 length);
    // The id of a name interned before; 0 when it never was (nothing is
    // added).
    s32 find(const Char* text, u32 length) const;
    // The name of an id, or the empty string for an id never handed out.
    const String& getName(s32 id) const;
    s32 getLastId() const { return lastId; }

protected:
    InternTable();
    ~InternTable();

private:
    // What a lookup compares, one cache line per id, in id order: a known
    // name of up to kHeadBytes bytes is found in its slot and its entry
    // alone, and names interned one after another (a scene's node names)
    // are compared in memory order.
    static constexpr u32 kHeadBytes = 44;
    struct alignas(64) Entry {
        const String* name; // in byId
        const Char* text;   // name's characters
        u32 length;
        unsigned char head[kHeadBytes]; // the first bytes of the characters
    };
    static_assert(sizeof(Entry) == 64, "an entry fills one cache line");
    // A slot of the hash index; id 0 marks a free slot.
    struct Slot {
        u32 hash;
        s32 id;
    };

    static u32 hashOf(const Char* text, u32 length);
    static Entry entryFor(const String* name);
    const Entry& entryOf(s32 id) const { return id < 0 ? emptyEntry : entries[static_cast<u32>(id) - 1]; }
    // The id of the name, or 0.
    s32 findId(const Char* text, u32 length, u32 hash) const;
    void addToIndex(u32 hash, s32 id);
    void growIndex();

    TreeMap<s32, String> byId; // the names themselves, never moved
    std::vector<Entry> entries; // index id - 1
    Entry emptyEntry;
    Slot* slots = nullptr;
    u32 slotMask = 0; // slot count - 1 (a power of two)
    u32 usedSlots = 0;
    s32 lastId = 0;
};

class NameIdTable : public InternTable<core::stringc> {
public:
    static NameIdTable& get();

private:
    NameIdTable() = default;
};

class ContentNameTable : public InternTable<core::stringw> {
public:
    static ContentNameTable& get();

private:
    ContentNameTable() = default;
};

// An interned 8-bit name. The default value is the empty name (-1).
class NameId {
public:
    NameId() = default;
    NameId(const core::stringc& name) : id(NameIdTable::get().intern(name)) {}
    NameId(const char* name);
    // A name id from a stored id; the table is not consulted.
    static NameId fromId(s32 id)
    {
        NameId result;
        result.id = id;
        return result;
    }

    s32 getId() const { return id; }
    // The name as stored in the table; "" for an id the table does not know.
    const core::stringc& getString() const { return NameIdTable::get().getName(id); }

    bool operator==(const NameId& other) const { return id == other.id; }
    bool operator!=(const NameId& other) const { return id != other.id; }
    bool operator<(const NameId& other) const { return id < other.id; }

private:
    s32 id = -1;
};

// The content manager that owns a content item and the id of the item's wide
// name in the ContentNameTable. Every node creator and content item gets one.
struct ContentId {
    CContentManager* manager = nullptr;
    s32 nameId = -1;

    void set(CContentManager* owner, const core::stringw& name)
    {
        manager = owner;
        nameId = ContentNameTable::get().intern(name);
    }
    // The wide name; "" for an id the table does not know.
    const core::stringw& getName() const { return ContentNameTable::get().getName(nameId); }
};

} // namespace engine
