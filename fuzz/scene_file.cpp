// Loads arbitrary bytes as a scene file through the content manager and the
// scene processor. The file system holds the input under two names, so
// that "File" children can include it again (and refer back to themselves).
// A tree that loads is then cloned, placed in a scene whose timer manager
// plays its states for a while, collected into a sorted render list, hit
// tested, written as a scene file and loaded back: the written file must
// load, and give as many nodes.

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The input under "scene.vscn" and "part.vscn"; written files are kept.
class InputFileSystem : public VirtualFileSystem {
public:
    explicit InputFileSystem(const std::string& input) : bytes(input) {}

    IReadFile* createAndOpenFile(const core::stringw& name) override
    {
        const std::string* source = nullptr;
        if (name == L"scene.vscn" || name == L"part.vscn")
            source = &bytes;
        else if (name == L"written.vscn")
            source = &written;
        if (!source)
            return nullptr;
        char* copy = new char[source->size() + 1];
        std::memcpy(copy, source->data(), source->size());
        return new MemoryFile(copy, s32(source->size()), name, true);
    }

    IWriteFile* createWriteFile(const core::stringw& name, bool append) override
    {
        written.clear();
        return new Writer(written, name);
    }

    std::string bytes;
    std::string written;

private:
    class Writer : public IWriteFile {
    public:
        Writer(std::string& target, const core::stringw& name) : out(target), fileName(name) {}
        s32 write(const void* buffer, u32 count) override
        {
            out.append(static_cast<const char*>(buffer), count);
            return s32(count);
        }
        bool seek(s32, bool) override { return false; }
        s32 getPos() const override { return s32(out.size()); }
        const core::stringw& getFileName() const override { return fileName; }

    private:
        std::string& out;
        core::stringw fileName;
    };
};

u32 countNodes(BaseNode* node)
{
    u32 count = 1;
    for (u32 i = 0; i < node->getChildCount(); ++i)
        count += countNodes(node->getChild(i));
    return count;
}

void playStates(BaseNode* node, u32 depth)
{
    const BaseNode::StateMap& states = node->getStateAnimators();
    // A play may change the node's states: the names are taken first.
    std::vector<NameId> names;
    for (BaseNode::StateMap::ConstIterator it = states.getIterator(); !it.atEnd(); ++it)
        names.push_back(it.getKey());
    for (const NameId& name : names)
        node->playStateAnimator(name);
    if (!states.empty())
        node->setState(states.getIterator().getKey());
    if (depth == 0)
        return;
    for (u32 i = 0; i < node->getChildCount() && i < 8; ++i)
        playStates(node->getChild(i), depth - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static NodeFactory* factory = [] {
        NodeFactory* f = EngineServices::getInstance()->getNodeFactory();
        registerEngineClasses(*f);
        return f;
    }();

    RefPtr<InputFileSystem> files(new InputFileSystem(std::string(reinterpret_cast<const char*>(data), size)));
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(nullptr, files.get(), factory));
    addSceneContentProcessors(*processors);
    RefPtr<CContentManager> content(new CContentManager(nullptr, files.get(), processors.get()));

    RefPtr<BaseNode> root(content->getSceneNode(L"scene.vscn"));
    if (!root)
        return 0;
    const u32 nodes = countNodes(root.get());

    RefPtr<BaseNode> copy(root->clone(nullptr, nullptr));
    if (countNodes(copy.get()) != nodes)
        __builtin_trap();

    RefPtr<SceneNode> scene(new SceneNode(ContentId(), nullptr, nullptr));
    RefPtr<TimerManager> timers(new TimerManager());
    scene->setTimerManager(timers.get());
    scene->setSceneManager(nullptr, scene.get());
    scene->addChild(copy.get());
    playStates(copy.get(), 2);
    RenderList items;
    for (u32 step = 0; step < 12; ++step) {
        timers->update(step < 6 ? 17 : 200);
        items.set_used(0);
        scene->render(items);
        sortRenderList(items);
        scene->getHitNode(core::vector2df(f32(step * 37 % 300), f32(step * 53 % 300)));
    }
    copy->stopChildrenAnimators(true);
    scene->removeChild(copy.get());
    scene->setTimerManager(nullptr);

    if (!content->saveContent(ECT_SCENE_NODE, root.get(), L"written.vscn", nullptr))
        __builtin_trap();
    RefPtr<BaseNode> reloaded(content->getSceneNode(L"written.vscn"));
    if (!reloaded || countNodes(reloaded.get()) != nodes)
        __builtin_trap();
    return 0;
}
