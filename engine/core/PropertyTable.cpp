/*
 * Sets properties by name and copies stored ones between objects through the function pointers in
 * the table entries. The virtual getPropertyTable supplies the table of the object's own class.
 */
#include "engine/core/PropertyTable.h"

namespace engine {

const PropertyTable& PropertyObject::getClassPropertyTable()
{
    static const PropertyTable table;
    return table;
}

const PropertyTable& PropertyObject::getPropertyTable() const { return getClassPropertyTable(); }

void PropertyObject::setProperty(const core::stringc& name, const RefPtr<CPropertyData>& value)
{
    const PropertyTable& table = getPropertyTable();
    // An unknown name gives -1, which setAt rejects without calling a setter.
    table.setAt(this, table.find(name), value);
}

void PropertyTable::copyStored(PropertyObject* target, PropertyObject* source) const
{
    if (!target || !source || target == source)
        return;
    const PropertyTable& from = source->getPropertyTable();
    // Objects of one class (what cloning copies) share the table whole.
    const u32 shared = &from == this ? entries.size() : sharedEntries(from);
    const PropertyEntry* entry = entries.const_pointer();
    for (u32 i = 0; i < shared; ++i, ++entry) {
        if (entry->copier && !entry->copiedByClass)
            entry->copier(target, source);
    }
}

u32 PropertyTable::sharedEntries(const PropertyTable& other) const
{
    u32 i = 0;
    // Entries match by accessors, not names: A, B, C against A, B, D shares 2. Copiers beyond that
    // may belong to a class the source is not.
    while (i < entries.size() && i < other.entries.size() && entries[i].setter == other.entries[i].setter &&
           entries[i].getter == other.entries[i].getter)
        ++i;
    return i;
}

} // namespace engine
