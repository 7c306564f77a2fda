/*
 * Registers the content property types with the hub's property data factory, which must already
 * exist, then hands the hub a new particle emitter factory.
 */
#include "engine/resources/ResourceServices.h"

#include "engine/core/EngineServices.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ParticleEmitterFactory.h"

namespace engine {

void registerResourceServices(EngineServices& hub)
{
    registerContentPropertyTypes(*hub.getPropertyDataFactory());
    hub.adoptParticleEmitterFactory(new ParticleEmitterFactory);
}

} // namespace engine
