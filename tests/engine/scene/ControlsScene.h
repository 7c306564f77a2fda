#pragma once
// The controls scene of tests/data/scene/controls (a button, a check box, a
// text and a sprite, 320 x 240 pixels, styled by its template collection):
// its folder mounted in a file system and its files loaded through a
// content manager on a video driver, as the game loads its scenes; and a
// listener that notes the presses and value changes reaching the scene.
//
// The Null driver makes no textures, so that sprites would have nothing to
// draw or to be hit on; the headless tests use it with textures that keep
// their pictures in memory.

#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/NullVideoDriver.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/MemoryTexture.h"

#include <string>
#include <vector>

namespace enginetest {

class TextureKeepingNullDriver : public engine::NullVideoDriver {
public:
    TextureKeepingNullDriver() : NullVideoDriver(engine::DeviceCreationParameters(), nullptr) {}
    engine::ITexture* createDeviceDependentTexture(engine::IImage* image) override
    {
        return image ? new MemoryTexture(image) : nullptr;
    }
};

// Names the controls whose presses (65) and value changes (66) reach the
// scene, as "press Ok" and "change Sound".
class ControlsListener : public engine::EventReceiver {
public:
    bool onEvent(engine::CEvent* event) override
    {
        const engine::u32 type = event->getTypeId();
        if (type != engine::EET_NODE_PRESSED && type != engine::EET_NODE_VALUE_CHANGED)
            return false;
        engine::ControlNode* control = static_cast<engine::CEventControl*>(event)->getControl();
        heard.push_back(std::string(type == engine::EET_NODE_PRESSED ? "press " : "change ") +
                        (control ? control->getName().getString().c_str() : "?"));
        return false;
    }
    bool has(const std::string& line) const { return std::find(heard.begin(), heard.end(), line) != heard.end(); }
    std::vector<std::string> heard;
};

class ControlsScene {
public:
    // fileSystem: the one to mount the folder in (a new one when null);
    // folder and sceneFile: another scene of tests/data/scene styled by
    // its own TemplateCollection.vscn.
    ControlsScene(engine::IVideoDriver* driver, engine::VirtualFileSystem* fileSystem = nullptr,
                  const char* folderName = "controls", const wchar_t* sceneFile = L"ControlsScene.vscn")
        : files(engine::RefPtr<engine::VirtualFileSystem>::share(fileSystem)),
          processors(nullptr), content(nullptr)
    {
        if (!files)
            files.reset(new engine::VirtualFileSystem());
        processors.reset(new engine::CContentProcessorsManager(driver, files.get(), &engineFactory()));
        engine::addSceneContentProcessors(*processors);
        content.reset(new engine::CContentManager(driver, files.get(), processors.get()));
        folder = files->addFileArchive(
            engine::core::stringw(ENGINE_TEST_DATA_DIR "/scene/") + engine::core::stringw(folderName), nullptr);
        if (!folder)
            return;
        templates.reset(content->getSceneNode<engine::TemplateCollectionNode>(L"TemplateCollection.vscn"));
        scene.reset(content->getSceneNode<engine::SceneNode>(sceneFile));
        if (scene)
            scene->addPostHandler(&listener);
    }
    ~ControlsScene()
    {
        if (scene)
            scene->removePostHandler(&listener);
        scene.reset();
        templates.reset();
        content->clearCache();
        if (folder) {
            files->removeFileArchive(folder);
            folder->drop();
        }
    }
    ControlsScene(const ControlsScene&) = delete;
    ControlsScene& operator=(const ControlsScene&) = delete;

    bool loaded() const { return scene && templates; }
    template <class Node = engine::BaseNode>
    Node* find(const char* name) const
    {
        return engine::nodeCast<Node>(scene->findChild(engine::NameId(name), 1));
    }

    engine::RefPtr<engine::VirtualFileSystem> files;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> content;
    engine::IFileArchive* folder = nullptr;
    engine::RefPtr<engine::TemplateCollectionNode> templates;
    engine::RefPtr<engine::SceneNode> scene;
    ControlsListener listener;
};

} // namespace enginetest
