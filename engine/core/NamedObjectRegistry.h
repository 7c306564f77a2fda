#pragma once
// NamedObjectRegistry: the services hub's registry of shared objects by
// name. It holds one counted reference per entry and drops them all when it
// is destroyed. It takes no events (event mask 0). Nothing fills it yet, so
// it stays empty for the whole run.

#include "engine/core/EventReceiver.h"
#include "engine/core/TreeMap.h"

namespace engine {

class NamedObjectRegistry : public EventReceiver {
public:
    NamedObjectRegistry() = default;
    ~NamedObjectRegistry() override;
    NamedObjectRegistry(const NamedObjectRegistry&) = delete;
    NamedObjectRegistry& operator=(const NamedObjectRegistry&) = delete;

private:
    TreeMap<core::stringc, ReferenceCounted*> objects;
};

} // namespace engine
