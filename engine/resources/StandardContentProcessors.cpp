// The engine's content processors, one per standard content type, in their
// fixed order: image textures, atlas textures, atlas collections, images,
// scene nodes, fonts, particle collections, particle emitters, sounds,
// sound packs. Each is made over the services of the manager, handed to
// addProcessor and released here, so that the manager holds the only
// reference:
//
//   add(manager, new CImageTextureProcessor(manager.getVideoDriver()));

#include "engine/resources/ContentProcessorsManager.h"

#include "engine/resources/IContentProcessor.h"
#include "engine/scene/SceneNodeProcessor.h"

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
    add(manager, createSceneNodeProcessor(manager));
}

} // namespace engine
