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

} // namespace engine
