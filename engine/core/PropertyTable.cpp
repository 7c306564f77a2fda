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
    table.setAt(this, table.find(name), value);
}

void PropertyTable::copyStored(PropertyObject* target, PropertyObject* source) const
{
    if (!target || !source || target == source)
        return;
    const PropertyTable& from = source->getPropertyTable();
    for (u32 i = 0; i < entries.size() && i < from.entries.size(); ++i) {
        const PropertyEntry& entry = entries[i];
        if (entry.setter != from.entries[i].setter || entry.getter != from.entries[i].getter)
            return;
        if (entry.isStored() && !entry.copiedByClass)
            entry.copier(target, source);
    }
}

} // namespace engine
