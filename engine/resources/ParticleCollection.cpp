/*
 * Turns an XML document of emitter elements into live emitters that the collection and the content
 * cache share by reference count. Loading first empties the name map, then walks the reader
 * forward and passes each emitter element to a helper that creates, fills, publishes and stores
 * one emitter. The map owns one reference per entry, taken on insertion and given back when the
 * map is cleared, which the destructor also does.
 */
#include "engine/resources/ParticleCollection.h"

#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ParticleEmitterFactory.h"
#include "engine/resources/ParticleEmitters.h"

namespace engine {

namespace {

const core::stringw& collectionElement()
{
    static const core::stringw name(L"ParticleCollection");
    return name;
}

const core::stringw& emitterElement()
{
    static const core::stringw name(L"ParticleEmitter");
    return name;
}

} // namespace

ParticleCollection::ParticleCollection(const ContentId& key) : IContent(key, ECFL_NEVER_CACHED) {}

ParticleCollection::~ParticleCollection() { clear(); }

void ParticleCollection::clear()
{
    // The map is emptied before the first drop, so code that runs from an emitter's destructor
    // finds no pointer here to an emitter already gone.
    TreeMap<core::stringc, BaseEmitter*> released(std::move(emitters));
    emitters.clear();
    for (TreeMap<core::stringc, BaseEmitter*>::Iterator it = released.getIterator(); !it.atEnd(); ++it)
        it.getValue()->drop();
}

bool ParticleCollection::addEmitter(BaseEmitter* emitter)
{
    // The reference is taken only after the insert succeeds, so a refused duplicate leaves the
    // caller's count unchanged.
    if (!emitter || !emitters.insert(emitter->getName(), emitter).inserted)
        return false;
    emitter->grab();
    return true;
}

BaseEmitter* ParticleCollection::findEmitter(const core::stringc& name) const
{
    TreeMap<core::stringc, BaseEmitter*>::ConstIterator it = emitters.find(name);
    return it.atEnd() ? nullptr : it.getValue();
}

void ParticleCollection::loadXml(XmlReader* reader)
{
    clear();
    if (!reader || !contentId.manager)
        return;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == collectionElement())
            return;
        if (type == XmlNodeType::Element && reader->getNodeName() == emitterElement())
            readEmitter(reader);
    }
}

void ParticleCollection::readEmitter(XmlReader* reader)
{
    CContentManager* manager = contentId.manager;
    // The name is known only after loadXml, so the emitter starts with a key that carries just the
    // manager, which its loadXml needs to build Properties.
    ContentId unnamed;
    unnamed.manager = manager;
    BaseEmitter* emitter = getParticleEmitterFactory()->create(reader->getAttributeValue(L"Type"), unnamed);
    if (!emitter) {
        // Skipping the whole element keeps the reader in step for the loop in loadXml.
        skipXmlElement(reader);
        return;
    }
    emitter->loadXml(reader);
    if (!emitter->getName().empty()) {
        ContentId key;
        key.set(manager, widen(emitter->getName()));
        manager->addToCache(key, emitter);
        addEmitter(emitter);
    }
    // Gives up the creation reference; a stored emitter lives on through the one addEmitter took.
    emitter->drop();
}

} // namespace engine
