#pragma once
// Helpers of the tutorial tests: a game context that keeps the receivers
// put on the device's input and plays cues on a sound manager without a
// driver, counting them; a level stand-in that keeps the game events it is
// sent (offering them to its pre-handlers first, as a level does); a small
// template collection with the tutorial's window and arrow; and presses of
// named controls.

#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GTutorialHints.h"
#include "game/ui/GGameContext.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "engine/audio/AudioTestSupport.h"
#include "game/level/BuildingTestLevel.h"
#include "support/GameDataFiles.h"
#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gametest {

using namespace engine;
using namespace game;

// The game of the tutorial tests: no player, a sound manager of its own.
class TutorialContext : public TestGameContext {
public:
    TutorialContext()
    {
        sound = RefPtr<SoundManager>(new SoundManager(nullptr));
        for (const char* name : {"ButtonMissed", "TutorialWindow"}) {
            RefPtr<SoundCue> cue(new SoundCue(NameId(name)));
            cue->setGroup(0);
            RefPtr<enginetest::ScriptedSound> source(new enginetest::ScriptedSound(&played, name));
            cue->addSound(source.get());
            sound->addCue(cue.get());
        }
        sound->getGroup(0).maxInstances = 1000;
        loadingScreenOpens = false;
    }
    // The cues write to played until the sound goes.
    ~TutorialContext() override { sound = RefPtr<SoundManager>(); }

    s32 plays(const std::string& cue) const
    {
        s32 n = 0;
        for (const std::string& line : played)
            n += line == "play " + cue;
        return n;
    }

    bool addInputReceiver(EventReceiver* receiver, s32 priority) override
    {
        if (!receiver || receivers.count(receiver))
            return false;
        receivers[receiver] = priority;
        return true;
    }
    void removeInputReceiver(EventReceiver* receiver) override { receivers.erase(receiver); }

    std::vector<std::string> played;
    std::map<EventReceiver*, s32> receivers;
};

// The level's side: its pre-handlers see each event first, as on a level;
// what they pass is kept and taken. Answers the building query with the
// answer set.
class LevelStandIn : public EventReceiver {
public:
    LevelStandIn() { eventMask |= EEC_GAME; }
    bool onEvent(CEvent* event) override
    {
        if (dispatchToPreHandlers(event))
            return true;
        types.push_back(event->getTypeId());
        if (event->getTypeId() == EGET_PAUSE_REQUEST)
            pauses.push_back(static_cast<GPauseRequestEvent*>(event)->pause != 0);
        if (event->getTypeId() == EGET_BUILDING_EXISTS_QUERY) {
            auto* query = static_cast<GBuildingExistsQueryEvent*>(event);
            for (u32 i = 0; i < query->buildingTypes.size(); ++i)
                if (owns.linear_search(query->buildingTypes[i]) >= 0)
                    query->answer = 1;
        }
        if (event->getTypeId() >= EGET_SELL_BUILDING_REQUEST && event->getTypeId() <= EGET_MONEY_LETTER_REQUEST)
            requests.push_back(RefPtr<CEvent>::share(event));
        return true;
    }
    s32 count(u32 type) const
    {
        s32 n = 0;
        for (u32 t : types)
            n += t == type;
        return n;
    }
    // Paused by the pause requests received last.
    bool paused() const { return !pauses.empty() && pauses.back(); }

    std::vector<u32> types;
    std::vector<bool> pauses;
    std::vector<RefPtr<CEvent>> requests;
    core::array<NameId> owns;
};

// A node that takes hits inside its box, placed in absolute pixels.
class HitBox : public BaseNode {
public:
    HitBox(const ContentId& id, BaseNode* parent, SceneManager* manager) : BaseNode(id, parent, manager) {}
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<HitBox>(parent, manager); }
    bool hitTest(const core::vector2df& point) override
    {
        core::vector3df at;
        for (const BaseNode* node = this; node; node = node->getParent())
            at += node->getPosition();
        return point.X >= at.X && point.Y >= at.Y && point.X < at.X + getBounds().X && point.Y < at.Y + getBounds().Y;
    }
};

// "TutorialWindow" with "Text", "SkipTutorialButton" (its "bg" and a
// "HitArea" of 100 x 20 at its origin) and "TutorialArrow"; either may be
// left out.
inline RefPtr<TemplateCollectionNode> tutorialTemplates(SceneManager* manager, bool withWindow = true,
                                                        bool withArrow = true)
{
    RefPtr<TemplateCollectionNode> templates(new TemplateCollectionNode(ContentId(), nullptr, manager));
    if (withWindow) {
        BaseNode* window = addNode<BaseNode>(templates.get(), "TutorialWindow", manager);
        addNode<TextNode>(window, "Text", manager);
        ButtonNode* skip = addNode<ButtonNode>(window, "SkipTutorialButton", manager);
        skip->setPosition(core::vector3df(10.f, 0.f, 2.f));
        addNode<BaseNode>(skip, "bg", manager)->setVisible(false);
        addNode<HitBox>(skip, "HitArea", manager)->setBounds(core::vector3df(100.f, 20.f, 0.f));
    }
    if (withArrow)
        addNode<BaseNode>(templates.get(), "TutorialArrow", manager);
    templates->onLoaded();
    return templates;
}

// A tutorial over a parent node, read from the text, with the context and
// level above.
struct TutorialRig {
    explicit TutorialRig(const std::string& tutorial, bool withLevel = true, bool withWindow = true)
        : manager(new SceneManager(ContentId(), nullptr, nullptr)),
          parent(new BaseNode(ContentId(), nullptr, manager.get())), level(new LevelStandIn),
          templates(tutorialTemplates(manager.get(), withWindow))
    {
        controller = RefPtr<GTutorialController>(
            new GTutorialController(parent.get(), templates.get(), nullptr, &context));
        controller->loadTutorial(enginetest::xmlReaderOn(tutorial).get(), withLevel ? level.get() : nullptr);
        level->addPreHandler(controller.get());
    }
    ~TutorialRig()
    {
        if (controller) {
            level->removePreHandler(controller.get());
            controller->stop();
        }
    }

    GTutorialAction* action(u32 hint, u32 index = 0) const
    {
        return controller->getHintList()->getHints()[hint]->getActions()[index].get();
    }
    TextNode* text() const { return nodeCast<TextNode>(controller->getWindow()->findChild(NameId("Text"), 1)); }
    ButtonNode* skipButton() const
    {
        return nodeCast<ButtonNode>(controller->getWindow()->findChild(NameId("SkipTutorialButton"), 1));
    }

    TutorialContext context;
    RefPtr<SceneManager> manager;
    RefPtr<BaseNode> parent;
    RefPtr<LevelStandIn> level;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<GTutorialController> controller;
};

// A control of the name (buildings: BuildingTestLevel::addPlace).
inline RefPtr<ControlNode> control(const char* name)
{
    RefPtr<ControlNode> node(new ControlNode(ContentId(), nullptr, nullptr));
    node->setName(NameId(name));
    return node;
}

// Offers a press of the control to the receiver; whether it was taken.
inline bool press(EventReceiver* receiver, ControlNode* node)
{
    RefPtr<CEventNodePressed> event(new CEventNodePressed(node));
    return receiver->onEvent(event.get());
}

inline bool pressItem(EventReceiver* receiver, ControlNode* list, s32 index)
{
    RefPtr<CEventListItemPressed> event(new CEventListItemPressed(list, index));
    return receiver->onEvent(event.get());
}

inline bool hoverItem(EventReceiver* receiver, ControlNode* list, s32 index)
{
    RefPtr<CEventListItemHovered> event(new CEventListItemHovered(list, index));
    return receiver->onEvent(event.get());
}

inline std::string hint(const std::string& attributes, const std::string& content)
{
    return "<Hint " + attributes + ">" + content + "</Hint>";
}

inline std::string tutorialOf(const std::string& hints) { return "<Tutorial>" + hints + "</Tutorial>"; }

} // namespace gametest
