#include "engine/core/EngineServices.h"

#include "engine/core/Dictionary.h"
#include "engine/core/NamedObjectRegistry.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/Types.h"

#include <cassert>
#include <cstdlib>

namespace engine {

EngineServices* EngineServices::instance = nullptr;

namespace {

bool exitHandlerRegistered = false;

// The libraries' registration lists. Plain zero-initialised storage, so that
// lists added during static initialisation are safe whatever the order.
constexpr u32 kMaxLibraryLists = 16;
LibraryServicesList libraryLists[kMaxLibraryLists] = {};
u32 libraryListCount = 0;

template <class T>
void dropMember(T*& member)
{
    if (member) {
        member->drop();
        member = nullptr;
    }
}

} // namespace

EngineServices* EngineServices::getInstance()
{
    if (!instance) {
        EngineServices* hub = new EngineServices;
        instance = hub;
        if (!exitHandlerRegistered) {
            exitHandlerRegistered = true;
            std::atexit(&EngineServices::destroyInstance);
        }
    }
    return instance;
}

void EngineServices::destroyInstance()
{
    if (instance)
        delete instance;
}

void EngineServices::addLibraryServices(LibraryServicesList list)
{
    if (!list)
        return;
    for (u32 i = 0; i < libraryListCount; ++i) {
        if (libraryLists[i] == list)
            return;
    }
    assert(libraryListCount < kMaxLibraryLists && "more engine libraries than registration slots");
    if (libraryListCount == kMaxLibraryLists)
        return;
    libraryLists[libraryListCount++] = list;
    if (instance)
        list(*instance);
}

// The members are made in this order; each constructor fills its own table
// of built-in entries: the property-data factory first, then the sound
// decoder registry, the dictionary, the named-object registry and the image
// loader registry, all before the node factory; the particle emitter
// factory between the node factory and the random generator. The members
// of the libraries above the core are adopted from them (their
// registration lists, or their first use) and dropped in their places of
// the order. Then the libraries' registration lists run, in the order they
// were added.
EngineServices::EngineServices()
{
    propertyDataFactory = new PropertyDataFactory;
    // The sound decoder registry comes from the decoders' library (adoptSoundDecoderRegistry).
    dictionary = new Dictionary;
    namedObjects = new NamedObjectRegistry;
    // The image loader registry comes from the resources library (adoptImageLoaderRegistry).
    nodeFactory = new NodeFactory;
    // The particle emitter factory comes from the resources library (adoptParticleEmitterFactory).
    randomGenerator = new RandomGenerator;

    for (u32 i = 0; i < libraryListCount; ++i)
        libraryLists[i](*this);
}

// Drops the members in the order they were made.
EngineServices::~EngineServices()
{
    if (instance == this)
        instance = nullptr;
    dropMember(propertyDataFactory);
    soundDecoders = nullptr;
    dropMember(soundDecodersHeld);
    dropMember(dictionary);
    dropMember(namedObjects);
    imageLoaders = nullptr;
    dropMember(imageLoadersHeld);
    dropMember(nodeFactory);
    particleEmitterFactory = nullptr;
    dropMember(particleEmitterFactoryHeld);
    dropMember(randomGenerator);
}

} // namespace engine
