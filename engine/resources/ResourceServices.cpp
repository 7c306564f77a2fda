#include "engine/resources/ResourceServices.h"

#include "engine/core/EngineServices.h"
#include "engine/resources/ContentPropertyData.h"

namespace engine {

void registerResourceServices(EngineServices& hub)
{
    registerContentPropertyTypes(*hub.getPropertyDataFactory());
}

} // namespace engine
