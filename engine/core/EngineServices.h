#pragma once
// EngineServices: the process-wide hub of the engine's shared services: the
// factories that create objects by name (property values, nodes, particle
// emitters), the localisation dictionary, the registries of image loaders
// and sound decoders, and the random generator.
//
// The hub is built on the first getInstance call and destroyed at process
// exit. It creates every member itself (count 1) and holds that reference;
// the getters lend the pointer without grabbing. At destruction it drops
// the members in the order it created them; whoever still holds a member
// keeps it alive. The image loader registry and the particle emitter
// factory come from the resources library, which hands them over through
// its registration list or on their first use (see
// adoptImageLoaderRegistry), and the sound decoder registry from the sound
// decoders' library through its registration list; until then their
// getters give null, and a program that links no decoders has none. Main
// thread only, without a lock: the device asks for the hub first, during
// start-up. Member constructors must not ask for the hub.
//
// Libraries above the core add to the hub what they bring (their property
// value kinds, for one) through one registration list each. Every program
// that links such a library hands its list to addLibraryServices at
// start-up (CMake links a small object doing that into the program, see
// engine_library_services), and the hub runs every list it was given once
// its own members are made. So a program gets the kinds of every library
// it links wherever the hub is made, with or without a device. A list
// works on the hub it is given and must not ask for getInstance.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class PropertyDataFactory;
class Dictionary;
class NamedObjectRegistry;
class ImageLoaderRegistry;
class NodeFactory;
class ParticleEmitterFactory;
class RandomGenerator;
class SoundDecoderRegistry;

class EngineServices;

// A library's registration list: adds what the library brings to the hub.
using LibraryServicesList = void (*)(EngineServices& hub);

class EngineServices {
public:
    // Builds the hub on the first call and registers its destruction at exit.
    static EngineServices* getInstance();
    // The hub once it is fully built; null before that and after it was
    // destroyed. Never builds it.
    static EngineServices* getExistingInstance() { return instance; }
    // Destroys the hub; getInstance registers it to run at exit. Safe to
    // call more than once; a later getInstance builds a new hub.
    static void destroyInstance();
    // Adds a library's registration list: every hub made from now on runs
    // it, and a hub that exists already runs it at once. A list added
    // twice is kept once. Safe during static initialisation.
    static void addLibraryServices(LibraryServicesList list);

    PropertyDataFactory* getPropertyDataFactory() const { return propertyDataFactory; }
    Dictionary* getDictionary() const { return dictionary; }
    NamedObjectRegistry* getNamedObjectRegistry() const { return namedObjects; }
    ImageLoaderRegistry* getImageLoaderRegistry() const { return imageLoaders; }
    NodeFactory* getNodeFactory() const { return nodeFactory; }
    ParticleEmitterFactory* getParticleEmitterFactory() const { return particleEmitterFactory; }
    RandomGenerator* getRandomGenerator() const { return randomGenerator; }
    SoundDecoderRegistry* getSoundDecoderRegistry() const { return soundDecoders; }

    // The image loader registry and the particle emitter factory are made
    // by the resources library, which links core (getImageLoaderRegistry
    // and getParticleEmitterFactory there make them on first use), the
    // sound decoder registry by the decoders' registration list: the hub
    // takes over the caller's reference and drops it with the others. A
    // member that is in place already stays (the one handed over is
    // dropped).
    template <class Registry>
    void adoptImageLoaderRegistry(Registry* registry)
    {
        adopt(imageLoaders, imageLoadersHeld, registry);
    }
    template <class Factory>
    void adoptParticleEmitterFactory(Factory* factory)
    {
        adopt(particleEmitterFactory, particleEmitterFactoryHeld, factory);
    }
    template <class Registry>
    void adoptSoundDecoderRegistry(Registry* registry)
    {
        adopt(soundDecoders, soundDecodersHeld, registry);
    }

private:
    EngineServices();
    ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    template <class Member>
    static void adopt(Member*& member, ReferenceCounted*& held, Member* made)
    {
        if (!made)
            return;
        if (member) {
            made->drop();
            return;
        }
        member = made;
        held = made;
    }

    PropertyDataFactory* propertyDataFactory = nullptr;
    Dictionary* dictionary = nullptr;
    NamedObjectRegistry* namedObjects = nullptr;
    ImageLoaderRegistry* imageLoaders = nullptr;
    ReferenceCounted* imageLoadersHeld = nullptr;
    NodeFactory* nodeFactory = nullptr;
    ParticleEmitterFactory* particleEmitterFactory = nullptr;
    ReferenceCounted* particleEmitterFactoryHeld = nullptr;
    RandomGenerator* randomGenerator = nullptr;
    SoundDecoderRegistry* soundDecoders = nullptr;
    ReferenceCounted* soundDecodersHeld = nullptr;

    static EngineServices* instance;
};

} // namespace engine
