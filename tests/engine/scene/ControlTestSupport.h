#pragma once
// Helpers of the control, scene and scene-manager tests: controls and
// scenes that record the events reaching them, a device whose cursor the
// test places and whose receivers get update and input events as the frame
// step sends them, and a stage: that device with a scene manager driven
// the way the game drives its main one (ticked by a timer manager of the
// device at priority 2 and taking the device's input at priority 2).

#include "engine/core/DeviceEvents.h"
#include "engine/device/CursorControl.h"
#include "engine/audio/SoundManager.h"
#include "engine/device/EngineDevice.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "engine/scene/SceneTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace enginetest {

// Records the type id of every event that reaches its onEvent; hit where
// its box is. Node is ControlNode or one of its subclasses.
template <class Node>
class Recording : public Node {
public:
    explicit Recording(const char* name = nullptr, engine::BaseNode* parent = nullptr)
        : Node(noContent(), nullptr, nullptr)
    {
        if (name)
            this->setName(engine::NameId(name));
        if (parent)
            parent->addChild(this);
    }

    bool onEvent(engine::CEvent* event) override
    {
        seen.push_back(event->getTypeId());
        if (event->getTypeId() == engine::EET_INPUT_MOUSE_MOVE) {
            auto* move = static_cast<engine::CEventInputMouse*>(event);
            moves.push_back(std::to_string(move->getX()) + "," + std::to_string(move->getY()));
        }
        return Node::onEvent(event);
    }
    bool hitTest(const engine::core::vector2df& point) override
    {
        return Node::hitTest(point) || (boxHit && this->isPointInside(point));
    }

    engine::u32 count(engine::u32 type) const { return engine::u32(std::count(seen.begin(), seen.end(), type)); }
    void forget()
    {
        seen.clear();
        moves.clear();
    }

    std::vector<engine::u32> seen;
    std::vector<std::string> moves;
    // Whether the node's own box counts for hit tests.
    bool boxHit = true;
};

using RecordingControl = Recording<engine::ControlNode>;
using RecordingScene = Recording<engine::SceneNode>;

// A new recording node (count 1 for the caller, one more for the parent).
template <class Node = engine::ControlNode>
engine::RefPtr<Recording<Node>> makeRecording(const char* name = nullptr, engine::BaseNode* parent = nullptr)
{
    return engine::RefPtr<Recording<Node>>(new Recording<Node>(name, parent));
}

// A cursor that stays where the test puts it.
class PlacedCursor : public engine::CursorControl {
public:
    PlacedCursor() : CursorControl(nullptr) {}
    void setPosition(const engine::core::vector2d<engine::s32>& at) override { position = at; }
    void updatePosition() override {}
};

class StageDevice : public engine::EngineDevice {
public:
    StageDevice() : EngineDevice(engine::DeviceCreationParameters()) { cursorControl = new PlacedCursor(); }

    void placeCursor(engine::s32 x, engine::s32 y) { cursorControl->setPosition(engine::core::vector2d<engine::s32>(x, y)); }
    // Offers the event to the receivers in phase 1; whether one took it.
    bool send(engine::CEvent* event)
    {
        engine::RefPtr<engine::CEvent> held(event);
        return dispatchEvent(engine::EEP_SELF_THEN_DOWN, event);
    }
    void update(engine::u32 ms) { send(new engine::CEventSystemFlowUpdate(ms)); }
    // The device's sound manager from now on (held).
    void useSoundManager(engine::SoundManager* manager)
    {
        if (manager)
            manager->grab();
        if (soundManager)
            soundManager->drop();
        soundManager = manager;
    }
};

// The device with a scene manager as the game runs its main one.
class Stage {
public:
    Stage()
        : device(new StageDevice()), manager(device->createSceneManager()), ticks(device->createTimerManager())
    {
        device->addEventReceiver(ticks.get(), 2);
        device->addEventReceiver(manager.get(), 2);
        manager->setTimerManager(ticks.get());
    }
    ~Stage()
    {
        manager->setScene(nullptr);
        device->update(1);
        manager->setTimerManager(nullptr);
        device->removeEventReceiver(manager.get());
        device->removeEventReceiver(ticks.get());
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Update events of stepMs until totalMs have passed (at least one).
    void advance(engine::u32 totalMs, engine::u32 stepMs = 10)
    {
        engine::u32 t = 0;
        do {
            device->update(stepMs);
            t += stepMs;
        } while (t < totalMs);
    }
    // One update: the manager's tick delivers what was posted.
    void tick() { device->update(1); }
    // A new recording scene named "Scene", shown and ticked in.
    engine::RefPtr<RecordingScene> showScene()
    {
        engine::RefPtr<RecordingScene> scene = makeRecording<engine::SceneNode>("Scene");
        EXPECT_TRUE(manager->setScene(scene.get())) << "the scene is shown";
        tick();
        return scene;
    }

    bool mouse(engine::u32 type, engine::s32 x, engine::s32 y)
    {
        using namespace engine;
        switch (type) {
        case EET_INPUT_MOUSE_MOVE:
            return device->send(new CEventInputMouseMove(x, y));
        case EET_INPUT_MOUSE_LEFT_BUTTON_DOWN:
            return device->send(new CEventInputMouseLeftButtonDown(x, y));
        default:
            return device->send(new CEventInputMouseLeftButtonUp(x, y));
        }
    }
    bool key(engine::s32 virtualKey) { return device->send(new engine::CEventInputKeyDown(0, virtualKey, false, false, false)); }
    // A press and release of the left button at the point.
    void click(engine::s32 x, engine::s32 y)
    {
        mouse(engine::EET_INPUT_MOUSE_LEFT_BUTTON_DOWN, x, y);
        mouse(engine::EET_INPUT_MOUSE_LEFT_BUTTON_UP, x, y);
    }

    // Sets a template collection read from the scene file text.
    void useTemplates(const std::string& collectionText)
    {
        files.add("templates.vscn", collectionText);
        engine::RefPtr<engine::TemplateCollectionNode> templates(
            files.content->getSceneNode<engine::TemplateCollectionNode>(L"templates.vscn"));
        ASSERT_TRUE(templates) << "the template collection loads";
        manager->setTemplateCollection(templates.get());
    }

    engine::RefPtr<StageDevice> device;
    engine::RefPtr<engine::SceneManager> manager;
    engine::RefPtr<engine::TimerManager> ticks;
    SceneFiles files;
};

// A state element of the given name that takes ms (see timedState) for a
// node that the test adds it to.
inline void addTimedState(engine::BaseNode* node, const std::string& name, engine::u32 ms)
{
    addState(node, timedState(name, ms));
}

} // namespace enginetest
