#pragma once
// The game's built content on a video driver, for the benchmarks that run
// the game's scenes: the engine's, the start-up and the game's node classes
// registered, the built content folder as the file system, a content
// manager over it, and every atlas of the content loaded.

#include "game/app/GameClasses.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneNodeProcessor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace enginebench {

// The built content folder (the build's assets).
inline std::string builtContentFolder() { return std::string(ENGINE_CONTENT_DIR) + "/assets"; }

// Fills the four with the built content on the driver; false, with the
// reason in error, without the content folder.
inline bool loadBuiltContent(engine::IVideoDriver* driver, engine::RefPtr<engine::VirtualFileSystem>& files,
                             engine::RefPtr<engine::CContentProcessorsManager>& processors,
                             engine::RefPtr<engine::CContentManager>& content,
                             std::vector<engine::RefPtr<engine::CAtlasTextureCollection>>& atlases,
                             std::string& error)
{
    using namespace engine;
    NodeFactory& nodes = *EngineServices::getInstance()->getNodeFactory();
    registerEngineClasses(nodes);
    game::registerStartUpClasses(nodes);
    game::registerGameClasses(nodes);
    files.reset(new VirtualFileSystem());
    const std::string folder = builtContentFolder();
    if (!files->addFileArchive(fromUtf8(folder.data(), folder.size()), nullptr)) {
        error = "no content folder " + folder;
        return false;
    }
    processors.reset(new CContentProcessorsManager(driver, files.get(), &nodes));
    addSceneContentProcessors(*processors);
    content.reset(new CContentManager(driver, files.get(), processors.get()));
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/atlases"))
        if (entry.path().extension() == ".xml") {
            const std::string name = "atlases/" + entry.path().filename().string();
            atlases.emplace_back(static_cast<CAtlasTextureCollection*>(
                content->getContent(ECT_ATLAS_TEXTURE_COLLECTION, fromUtf8(name.data(), name.size()), true)));
        }
    return true;
}

// Lets the four go again, the atlases first and the content manager's
// cache emptied before it goes.
inline void releaseBuiltContent(engine::RefPtr<engine::VirtualFileSystem>& files,
                                engine::RefPtr<engine::CContentProcessorsManager>& processors,
                                engine::RefPtr<engine::CContentManager>& content,
                                std::vector<engine::RefPtr<engine::CAtlasTextureCollection>>& atlases)
{
    atlases.clear();
    if (content)
        content->clearCache();
    content.reset();
    processors.reset();
    files.reset();
}

} // namespace enginebench
