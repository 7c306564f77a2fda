#pragma once
// The engine's content manager over the built content folder, with a driver
// that makes textures of the images it is given, and the atlas collections
// loaded the way the loading screen loads them, so that scenes find their
// pictures by name.

#include "tests/assets/ContentFolder.h"

#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/resources/TextureTestSupport.h"

namespace enginetest {

struct ContentOnDisk {
    explicit ContentOnDisk(engine::NodeFactory* nodes = nullptr)
        : files(new engine::VirtualFileSystem()), driver(new TextureMakingDriver()),
          processors(new engine::CContentProcessorsManager(driver.get(), files.get(), nodes)),
          content(new engine::CContentManager(driver.get(), files.get(), processors.get()))
    {
        engine::addSceneContentProcessors(*processors);
        EXPECT_TRUE(files->addFileArchive(engine::fromUtf8(contentFolder().data(), contentFolder().size()), nullptr));
    }
    ~ContentOnDisk()
    {
        collections.clear();
        atlases.clear();
        content->clearCache();
    }

    // The template collection of the scene file, kept while this lives;
    // null when the file holds none.
    engine::TemplateCollectionNode* loadTemplates(const wchar_t* file)
    {
        engine::RefPtr<engine::BaseNode> loaded(content->getSceneNode(file));
        if (!loaded || !loaded->isKindOf(engine::ENT_TEMPLATE_COLLECTION_NODE))
            return nullptr;
        collections.push_back(loaded);
        return static_cast<engine::TemplateCollectionNode*>(loaded.get());
    }

    engine::RefPtr<engine::CAtlasTextureCollection> loadAtlas(const std::string& name)
    {
        return engine::RefPtr<engine::CAtlasTextureCollection>(static_cast<engine::CAtlasTextureCollection*>(
            content->getContent(engine::ECT_ATLAS_TEXTURE_COLLECTION, engine::fromUtf8(name.data(), name.size()), true)));
    }
    // Every collection of atlases/, kept loaded while this lives.
    void loadAllAtlases()
    {
        for (const std::string& name : contentFiles(".xml"))
            if (name.compare(0, 8, "atlases/") == 0)
                atlases.push_back(loadAtlas(name));
    }

    engine::RefPtr<engine::VirtualFileSystem> files;
    engine::RefPtr<TextureMakingDriver> driver;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> content;
    std::vector<engine::RefPtr<engine::CAtlasTextureCollection>> atlases;
    std::vector<engine::RefPtr<engine::BaseNode>> collections;
};

} // namespace enginetest
