// The content processors of the resources library, one per content type,
// in their fixed order: image textures, atlas textures, atlas collections,
// images, fonts, particle collections, particle emitters. Each is made over
// the services of the manager, handed to addProcessor and released here, so
// that the manager holds the only reference. The scene node processor and
// the sound processors are added by the scene and audio libraries' own
// lists, which the device calls right after this one.

#include "engine/resources/ContentProcessorsManager.h"

#include "engine/resources/ContentProcessors.h"
#include "engine/resources/IContentProcessor.h"
#include "engine/resources/ParticleContentProcessors.h"

namespace engine {

namespace {

void add(CContentProcessorsManager& manager, IContentProcessor* processor)
{
    manager.addProcessor(processor);
    if (processor)
        processor->drop();
}

} // namespace

void addStandardContentProcessors(CContentProcessorsManager& manager)
{
    add(manager, new CImageTextureProcessor(manager.getVideoDriver()));
    add(manager, new CAtlasTextureProcessor(manager.getVideoDriver()));
    add(manager, new CAtlasTextureCollectionProcessor(manager.getFileSystem()));
    add(manager, new CImageProcessor);
    add(manager, new CFontProcessor(manager.getFileSystem(), manager.getVideoDriver()));
    add(manager, new CParticleCollectionProcessor(manager.getFileSystem()));
    add(manager, new CParticleEmitterProcessor(manager.getFileSystem()));
}

} // namespace engine
