#pragma once
// Helpers of the particle tests: the services hub's random generator put
// back to its starting words (and a copy of it that replays the same
// draws), emitters read from the text of their properties, and particle
// files in memory loaded through the engine's processors.

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/resources/ParticleCollection.h"
#include "engine/resources/ParticleEmitters.h"

#include "tests/engine/resources/TextureTestSupport.h"
#include "tests/support/XmlText.h"

#include <string>

namespace enginetest {

// The hub's generator restarted as constructed; the emitters draw from it.
inline engine::RandomGenerator& restartRandomGenerator()
{
    engine::RandomGenerator* generator = engine::EngineServices::getInstance()->getRandomGenerator();
    *generator = engine::RandomGenerator();
    return *generator;
}

// A "ParticleEmitter" element holding the given property elements.
inline std::string emitterXml(const std::string& type, const std::string& properties)
{
    return "<ParticleEmitter Type=\"" + type + "\"><Properties>" + properties + "</Properties></ParticleEmitter>";
}

inline std::string range(const char* name, engine::f32 min, engine::f32 max)
{
    return std::string("<vector2d Name=\"") + name + "\" Value=\"" + std::to_string(min) + ";" + std::to_string(max) +
           "\" />";
}

// A new emitter of the class with the properties read from their elements.
template <class Emitter>
engine::RefPtr<Emitter> makeEmitter(const std::string& properties, const engine::ContentId& key = engine::ContentId())
{
    engine::RefPtr<Emitter> emitter(new Emitter(key));
    TextReader reader(emitterXml("", properties));
    emitter->loadXml(reader.get());
    return emitter;
}

// A particle collection file or an emitter file loaded through the content
// manager of a ContentSetup.
inline engine::RefPtr<engine::ParticleCollection> loadCollection(ContentSetup& setup, const std::string& name,
                                                                 const std::string& text)
{
    setup.files->addFile(name, text);
    return engine::RefPtr<engine::ParticleCollection>(dynamic_cast<engine::ParticleCollection*>(
        setup.manager->getContent(engine::ECT_PARTICLE_COLLECTION, widen(name), false)));
}

inline std::string collectionXml(const std::string& emitters)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ParticleCollection>" + emitters + "</ParticleCollection>";
}

} // namespace enginetest
