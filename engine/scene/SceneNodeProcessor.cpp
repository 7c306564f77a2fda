/*
 * Turns scene files into node trees and back. A load may start further loads while the root node
 * reads itself, so the processor is re-entered: the loading list and the node budget are shared by
 * the nested calls, and the content manager's directory stack is pushed and popped around each
 * read. A node is handed out only after its whole element was read within the budget and
 * undamaged; otherwise it is dropped and the caller gets null.
 */
#include "engine/scene/SceneNodeProcessor.h"

#include "engine/core/EngineServices.h"
#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneXml.h"

namespace engine {

namespace {

// Keeps a content name on the list of files being loaded while it is read.
class LoadingEntry {
public:
    // Nested loads finish in reverse order, so removing the last entry in the destructor takes off
    // the one pushed here. It also covers every early return of load. Copying is barred because a
    // copy would remove a second entry.
    LoadingEntry(core::array<s32>& list, s32 nameId) : loading(list) { loading.push_back(nameId); }
    ~LoadingEntry() { loading.erase(loading.size() - 1); }
    LoadingEntry(const LoadingEntry&) = delete;
    LoadingEntry& operator=(const LoadingEntry&) = delete;

private:
    core::array<s32>& loading;
};

// The name of the file as the content manager knows it.
core::stringw nameOf(IReadFile* file, const ContentId& id)
{
    // Content without a name of its own goes by the name of the opened file.
    const core::stringw& name = id.getName();
    return name.empty() ? file->getFileName() : name;
}

} // namespace

CSceneNodeProcessor::CSceneNodeProcessor(VirtualFileSystem* files, NodeFactory* factory)
    : fileSystem(files), nodeFactory(factory)
{
    if (fileSystem)
        fileSystem->grab();
    if (nodeFactory)
        nodeFactory->grab();
}

CSceneNodeProcessor::~CSceneNodeProcessor()
{
    if (nodeFactory)
        nodeFactory->drop();
    if (fileSystem)
        fileSystem->drop();
}

IContent* CSceneNodeProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    if (!file)
        return nullptr;
    const core::stringw fileName = nameOf(file, id);
    // Content with nameId -1 has no name to compare, so it skips this test. It is still pushed
    // below, which keeps pushes and removals in pairs.
    if (id.nameId != -1 && loading.linear_search(id.nameId) >= 0) {
        logError(core::stringw(L"Scene file includes itself: ") + fileName);
        return nullptr;
    }
    RefPtr<XmlReader> reader(fileSystem ? fileSystem->createXMLReader(file) : new XmlReader(file));
    if (!reader)
        return nullptr;
    NodeFactory* factory = nodeFactory ? nodeFactory : EngineServices::getInstance()->getNodeFactory();
    // The entry must come after the test above, or each named file would find itself on the list
    // and be refused.
    LoadingEntry entry(loading, id.nameId);
    SceneLoadBudget budget;

    while (reader->read()) {
        if (isElementEnd(reader.get(), L"SceneNode"))
            break;
        if (!isElementStart(reader.get(), L"SceneNode"))
            continue;
        const core::stringw& classOverride = reader->getAttributeValue(sceneXmlNames().classOverride);
        const core::stringw& type = reader->getAttributeValue(sceneXmlNames().type);
        BaseNode* root = nullptr;
        if (factory && !classOverride.empty())
            root = factory->createNode(classOverride, id);
        // Reached when no override is given and also when the factory could not make the
        // override's class, so a file still loads as its plain type.
        if (factory && !root)
            root = factory->createNode(type, id);
        if (!root) {
            logError(core::stringw(L"Scene file ") + fileName + L": the root node class \"" + type +
                     L"\" is not registered");
            return nullptr;
        }
        // The directory has to be in place before readXml, since the node resolves relative names
        // while it reads. It is popped before the checks below, so the failing returns leave the
        // stack balanced too.
        if (manager)
            manager->pushDirectory(fileName);
        root->readXml(reader.get(), factory);
        if (manager)
            manager->popDirectory();
        // The check is static and so needs no access to the budget object. An outer load sees the
        // excess as well when its own readXml returns, and fails in turn; takeReport decides which
        // of them writes the message.
        if (SceneLoadBudget::isExceeded()) {
            if (SceneLoadBudget::takeReport()) {
                core::stringw message(L"Scene file ");
                message += fileName;
                message += L" makes more than ";
                message += static_cast<s32>(SceneLoadBudget::MaxNodes);
                message += L" nodes with its included files; it is not loaded, nor what includes it";
                logError(message);
            }
            // The new node's reference belongs to this method until it is returned, so a refused
            // tree is freed here.
            root->drop();
            return nullptr;
        }
        if (reader->isDamaged()) {
            // A scene read only in part (a menu without its buttons) is no
            // way on for the player: the screen's fallback takes over.
            logError(core::stringw(L"Scene file ") + fileName + L" is damaged; it is not loaded");
            root->drop();
            return nullptr;
        }
        // The reference passes to the caller. Reading stops at the first root, and later elements
        // of the file are not looked at.
        return root;
    }
    logError(core::stringw(L"Scene file ") + fileName + L" has no SceneNode element");
    return nullptr;
}

bool CSceneNodeProcessor::save(CContentManager* manager, IContent* item, IWriteFile* file, void* option)
{
    BaseNode* node = dynamic_cast<BaseNode*>(item);
    if (!node || !file)
        return false;
    RefPtr<XmlWriter> writer(fileSystem ? fileSystem->createXMLWriter(file) : new XmlWriter(file));
    if (!writer)
        return false;
    writer->writeXMLHeader();
    // Pushed for writing as for reading, so that names are handled relative to the folder of the
    // file being written.
    if (manager)
        manager->pushDirectory(file->getFileName());
    node->writeXml(writer.get());
    if (manager)
        manager->popDirectory();
    return true;
}

void addSceneContentProcessors(CContentProcessorsManager& manager)
{
    IContentProcessor* processor = new CSceneNodeProcessor(manager.getFileSystem(), manager.getNodeFactory());
    manager.addProcessor(processor);
    // Gives up the creating reference; from here on the processor lives by the manager's own.
    processor->drop();
}

} // namespace engine
