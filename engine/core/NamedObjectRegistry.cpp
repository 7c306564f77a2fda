#include "engine/core/NamedObjectRegistry.h"

namespace engine {

NamedObjectRegistry::~NamedObjectRegistry()
{
    for (TreeMap<core::stringc, ReferenceCounted*>::Iterator it = objects.getIterator(); !it.atEnd(); ++it) {
        if (it.getValue())
            it.getValue()->drop();
    }
    objects.clear();
}

} // namespace engine
