/*
 * Maps class names to plain functions that construct emitters, and gives access to the one table
 * held by the services hub. New classes have to be registered before a file that names them is
 * read, since an unknown name simply yields null.
 */
#include "engine/resources/ParticleEmitterFactory.h"

#include "engine/core/EngineServices.h"
#include "engine/resources/ParticleEmitters.h"

namespace engine {

namespace {

template <class Emitter>
BaseEmitter* createEmitterOf(const ContentId& key)
{
    return new Emitter(key);
}

} // namespace

ParticleEmitterFactory::ParticleEmitterFactory()
{
    registerEmitterClass(L"PointEmitter", &createEmitterOf<PointEmitter>);
    registerEmitterClass(L"RectangleEmitter", &createEmitterOf<RectangleEmitter>);
}

void ParticleEmitterFactory::registerEmitterClass(const core::stringw& className, EmitterCreator creator)
{
    // A null creator is ignored, so create can call what it finds without a test.
    if (creator)
        creators.insert(className, creator);
}

BaseEmitter* ParticleEmitterFactory::create(const core::stringw& className, const ContentId& key) const
{
    TreeMap<core::stringw, EmitterCreator>::ConstIterator it = creators.find(className);
    return it.atEnd() ? nullptr : it.getValue()(key);
}

ParticleEmitterFactory* getParticleEmitterFactory()
{
    EngineServices* hub = EngineServices::getInstance();
    // The hub adopts the new factory, so nothing is dropped here.
    if (!hub->getParticleEmitterFactory())
        hub->adoptParticleEmitterFactory(new ParticleEmitterFactory);
    return hub->getParticleEmitterFactory();
}

} // namespace engine
