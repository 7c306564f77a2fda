#pragma once
// Helpers of the scene tests: the engine's classes registered with the
// services hub's factory, a node that records the events it receives, a
// scene with its own timer manager, scene files in memory loaded through a
// real content manager with the scene processor, and XML readers over text.

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/TimerManager.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SceneNode.h"

#include "engine/resources/ContentTestSupport.h"
#include "support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

inline engine::NodeFactory& engineFactory()
{
    engine::NodeFactory* factory = engine::EngineServices::getInstance()->getNodeFactory();
    engine::registerEngineClasses(*factory);
    return *factory;
}

inline engine::ContentId noContent()
{
    return engine::ContentId();
}

// One event as a node saw it: the type id, and for the state protocol the
// node and the state.
struct SeenEvent {
    engine::u32 type;
    engine::BaseNode* node;
    std::string state;

    bool operator==(const SeenEvent& other) const
    {
        return type == other.type && node == other.node && state == other.state;
    }
};

inline std::ostream& operator<<(std::ostream& out, const SeenEvent& event)
{
    return out << "{" << event.type << ", " << event.node << ", " << event.state << "}";
}

// Records every event that reaches its onEvent, then handles it as a
// BaseNode; events named in takes are answered as handled. Hit tests use
// the node's box. Registered as "RecordingNode".
class RecordingNode : public engine::BaseNode {
public:
    RecordingNode(const engine::ContentId& id, engine::BaseNode* parent, engine::SceneManager* manager)
        : BaseNode(id, parent, manager)
    {
    }

    bool onEvent(engine::CEvent* event) override
    {
        SeenEvent seen{event->getTypeId(), nullptr, std::string()};
        if (event->isKindOf(engine::EET_NODE) && event->getTypeId() >= engine::EET_NODE_STATE_NOT_ANIMATED &&
            event->getTypeId() <= engine::EET_NODE_STATE_REACHED) {
            auto* state = static_cast<engine::CEventNodeState*>(event);
            seen.node = state->getNode();
            seen.state = state->getState().getString().c_str();
        }
        seen_.push_back(seen);
        if (std::find(takes.begin(), takes.end(), event->getTypeId()) != takes.end())
            return true;
        return BaseNode::onEvent(event);
    }

    engine::BaseNode* clone(engine::BaseNode* parent, engine::SceneManager* manager) override
    {
        return cloneAs<RecordingNode>(parent, manager);
    }
    const engine::core::stringc& getClassName() const override
    {
        static const engine::core::stringc name("RecordingNode");
        return name;
    }
    const engine::core::stringw& getClassNameW() const override
    {
        static const engine::core::stringw name(L"RecordingNode");
        return name;
    }
    bool hitTest(const engine::core::vector2df& point) override { return isPointInside(point); }

    // The events of the state protocol (76 to 82) seen so far.
    std::vector<SeenEvent> stateEvents() const
    {
        std::vector<SeenEvent> result;
        for (const SeenEvent& e : seen_) {
            if (e.type >= engine::EET_NODE_STATE_NOT_ANIMATED && e.type <= engine::EET_NODE_STATE_REACHED)
                result.push_back(e);
        }
        return result;
    }
    std::vector<engine::u32> types() const
    {
        std::vector<engine::u32> result;
        for (const SeenEvent& e : seen_)
            result.push_back(e.type);
        return result;
    }
    void forget() { seen_.clear(); }

    std::vector<SeenEvent> seen_;
    std::vector<engine::u32> takes;

    static void registerClass()
    {
        engineFactory().registerNodeClass(L"RecordingNode", [](const engine::ContentId& id) -> engine::BaseNode* {
            return new RecordingNode(id, nullptr, nullptr);
        });
    }
};

// A new recording node of that name, added to parent when one is given.
inline engine::RefPtr<RecordingNode> makeRecorder(const char* name = nullptr, engine::BaseNode* parent = nullptr)
{
    RecordingNode* node = new RecordingNode(noContent(), nullptr, nullptr);
    if (name)
        node->setName(engine::NameId(name));
    if (parent)
        parent->addChild(node);
    return engine::RefPtr<RecordingNode>(node);
}

// A scene whose nodes animate on a timer manager of its own, as a scene
// manager sets one up; advance drives it in fixed steps.
class TestScene {
public:
    TestScene() : scene(new engine::SceneNode(noContent(), nullptr, nullptr)), timers(new engine::TimerManager())
    {
        scene->setTimerManager(timers.get());
        scene->setSceneManager(nullptr, scene.get());
    }
    ~TestScene() { scene->setTimerManager(nullptr); }

    // Adds the node (the scene takes its own reference) so that it plays
    // on the scene's timer manager.
    void add(engine::BaseNode* node) { scene->addChild(node); }

    void advance(engine::u32 totalMs, engine::u32 stepMs)
    {
        for (engine::u32 t = 0; t < totalMs; t += stepMs)
            timers->update(stepMs);
    }

    engine::RefPtr<engine::SceneNode> scene;
    engine::RefPtr<engine::TimerManager> timers;
};

// An Animator read from a "State" element's text.
inline engine::Animator* readAnimator(const std::string& stateXml, engine::BaseNode* node,
                                      engine::CContentManager* contentManager = nullptr)
{
    engineFactory();
    TextReader reader(stateXml);
    engine::XmlReader* xml = reader.get();
    const engine::core::stringc name(engine::narrow(xml->getAttributeValue(L"Name")));
    engine::Animator* animator = new engine::Animator(engine::NameId(name));
    const engine::core::stringw next = xml->getAttributeValue(L"NextState");
    if (!next.empty())
        animator->setNextState(engine::NameId(engine::narrow(next)));
    animator->readXml(xml, nullptr, node, contentManager);
    animator->setNode(node);
    return animator;
}

// Gives the node an animator for its state from the "State" element text.
inline void addState(engine::BaseNode* node, const std::string& stateXml)
{
    engine::RefPtr<engine::Animator> animator(readAnimator(stateXml, node));
    node->addStateAnimator(animator->getName(), animator.get());
}

// A state whose animation takes the given time (one key frame on Position).
inline std::string timedState(const std::string& name, engine::u32 ms, const std::string& next = "")
{
    return "<State Name=\"" + name + "\"" + (next.empty() ? "" : " NextState=\"" + next + "\"") +
           "><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>"
           "<KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame t=\"" +
           std::to_string(ms) + "\" i=\"0\" Value0=\"10;0;0\" /></Animator></State>";
}

// Scene files in memory, loaded and saved through a content manager with
// the engine's processors (the scene processor among them).
class SceneFiles {
public:
    SceneFiles()
        : fileSystem(new MemoryFileSystem()),
          processors(new engine::CContentProcessorsManager(nullptr, fileSystem.get(), &engineFactory())),
          content(new engine::CContentManager(nullptr, fileSystem.get(), processors.get()))
    {
        engine::addSceneContentProcessors(*processors);
    }

    void add(const std::string& name, const std::string& text) { fileSystem->addFile(name, text); }
    const std::string& file(const std::string& name) { return fileSystem->files[name]; }

    // The root of the named file (a new reference), or null.
    engine::BaseNode* load(const std::string& name)
    {
        return content->getSceneNode(widen(name));
    }
    bool save(engine::BaseNode* node, const std::string& name)
    {
        return content->saveContent(engine::ECT_SCENE_NODE, node, widen(name), nullptr);
    }

    engine::RefPtr<MemoryFileSystem> fileSystem;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> content;
};

// The node's subtree written as a scene file (UTF-16 bytes).
inline std::string sceneText(engine::BaseNode* node)
{
    engine::RefPtr<engine::ChunkedMemoryFile> out(new engine::ChunkedMemoryFile(L"out.vscn", 4096));
    {
        engine::RefPtr<engine::XmlWriter> writer(new engine::XmlWriter(out.get()));
        writer->writeXMLHeader();
        node->writeXml(writer.get());
    }
    std::string bytes(std::size_t(out->getSize()), '\0');
    out->seek(0, false);
    out->read(&bytes[0], engine::u32(bytes.size()));
    return bytes;
}

// UTF-16 LE bytes read back as ASCII text (every other byte, after the
// byte-order mark if any), for assertions.
inline std::string asciiOf(const std::string& utf16)
{
    std::string text;
    const std::size_t start = utf16.size() >= 2 && utf16[0] == '\xff' && utf16[1] == '\xfe' ? 2 : 0;
    for (std::size_t i = start; i + 1 < utf16.size(); i += 2)
        text += utf16[i];
    return text;
}

inline engine::core::vector3df point3(engine::f32 x, engine::f32 y, engine::f32 z = 0.f)
{
    return engine::core::vector3df(x, y, z);
}

} // namespace enginetest
