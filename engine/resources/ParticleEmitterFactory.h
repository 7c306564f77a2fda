#pragma once
// ParticleEmitterFactory: creates particle emitters by class name, as
// particle collection files name them ("Type"). A table of wide class name
// to creator; names are compared exactly, and registering a name that is
// there already keeps the first creator. The constructor registers
// "PointEmitter" and "RectangleEmitter".
//
// The services hub owns the one factory: the library's registration list
// hands it to the hub (ResourceServices.h), and getParticleEmitterFactory
// makes it for a hub that has none. create hands the caller a new
// emitter (count 1) or null, without a log line, for an unknown name.

#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/TreeMap.h"

namespace engine {

class BaseEmitter;

// Makes an emitter belonging to the given content key.
using EmitterCreator = BaseEmitter* (*)(const ContentId& key);

class ParticleEmitterFactory : public ReferenceCounted {
public:
    ParticleEmitterFactory();
    ~ParticleEmitterFactory() override = default;
    ParticleEmitterFactory(const ParticleEmitterFactory&) = delete;
    ParticleEmitterFactory& operator=(const ParticleEmitterFactory&) = delete;

    void registerEmitterClass(const core::stringw& className, EmitterCreator creator);
    BaseEmitter* create(const core::stringw& className, const ContentId& key) const;

private:
    TreeMap<core::stringw, EmitterCreator> creators;
};

// The services hub's factory, made on first use; lent.
ParticleEmitterFactory* getParticleEmitterFactory();

} // namespace engine
