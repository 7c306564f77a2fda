#include "engine/core/NameId.h"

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

template <class String>
InternTable<String>::InternTable()
{
    byName.insert(String(), -1);
    byId.insert(-1, String());
}

template <class String>
s32 InternTable<String>::intern(const String& name)
{
    // Insert never replaces, so a known name hands back its stored id.
    const typename TreeMap<String, s32>::InsertResult result = byName.insert(name, lastId + 1);
    if (!result.inserted)
        return result.iterator.getValue();
    ++lastId;
    byId.insert(lastId, name);
    return lastId;
}

template <class String>
const String& InternTable<String>::getName(s32 id) const
{
    typename TreeMap<s32, String>::ConstIterator it = byId.find(id);
    return it.atEnd() ? emptyString<String>() : it.getValue();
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
    id = name ? NameIdTable::get().intern(core::stringc(name)) : -1;
}

} // namespace engine
