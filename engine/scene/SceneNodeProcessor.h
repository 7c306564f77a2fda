#pragma once
// CSceneNodeProcessor: the content processor of scene files (".vscn",
// content type "snod"). Loading reads the file with an XML reader, creates
// the root node of its first "SceneNode" element through the node factory
// (by "ClassOverride" when that names a registered class, else by "Type")
// and lets the node read itself while the file's name is the content
// manager's current directory, so that names inside the file ("File"
// children, "Uses" collections, content values) are resolved against its
// folder. Saving writes the XML header and the node's element.
//
// A file that includes itself, directly or through other files, is refused
// when it comes round again (logged), so that its load ends; a root whose
// class is not registered gives no content (logged), and neither does a
// file whose XML is damaged (cut short, broken markup) before its root
// element ends: the reader's error and the refusal are logged.
//
// The file system and the node factory are grabbed (either may be null:
// files are then read and written directly, and nodes made by the services
// hub's factory).

#include "engine/resources/IContentProcessor.h"

namespace engine {

class CContentProcessorsManager;
class NodeFactory;
class VirtualFileSystem;

class CSceneNodeProcessor : public IContentProcessor {
public:
    CSceneNodeProcessor(VirtualFileSystem* fileSystem, NodeFactory* nodeFactory);
    ~CSceneNodeProcessor() override;
    CSceneNodeProcessor(const CSceneNodeProcessor&) = delete;
    CSceneNodeProcessor& operator=(const CSceneNodeProcessor&) = delete;

    u32 getContentType() const override { return ECT_SCENE_NODE; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
    // False for an item that is no node or when no writer could be made.
    bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option) override;

private:
    VirtualFileSystem* fileSystem;
    NodeFactory* nodeFactory;
    // The content names of the files being loaded, outermost first.
    core::array<s32> loading;
};

// The scene library's registration list: adds the scene node processor,
// over the manager's file system and node factory, to the manager. The
// processors manager of the resources library knows nothing of scenes, so
// whoever makes a manager and links the scene library (the device) calls
// it after the standard list.
void addSceneContentProcessors(CContentProcessorsManager& manager);

} // namespace engine
