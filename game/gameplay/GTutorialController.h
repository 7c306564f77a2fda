#pragma once
// GTutorialController: runs one tutorial (a GTutorialHintList) over a
// screen. It shows the current hint in a window cloned from the template
// "TutorialWindow", points with arrows cloned from "TutorialArrow", refuses
// the player's wrong presses while a hint is current, moves from hint to
// hint when the hint's actions say so, and lets the player skip the tips or
// the whole tutorial. The owning screen opens the file, hooks the
// controller in front of the receivers whose events it must see, starts
// it, updates it on its timed updates and, once update answers false,
// unhooks, stops and drops it.

#include "game/ui/GameContent.h"

#include "engine/core/EventReceiver.h"
#include "engine/core/ReferenceCounted.h"

namespace engine {
class BaseNode;
class TemplateCollectionNode;
class XmlReader;
}

namespace game {

class GTutorialController : public EventReceiver {
public:
    // Builds the window and the arrow layer under the parent; without a
    // parent or a template collection nothing is made and nothing runs.
    // The owner is kept alive as long as the controller.
    GTutorialController(BaseNode* parent, TemplateCollectionNode* templates, ReferenceCounted* owner);
    ~GTutorialController() override;

    // Reads the hints (when the window exists) and keeps the level's
    // receiver (null on screens without a level) for the actions' requests.
    void loadTutorial(XmlReader* reader, EventReceiver* levelReceiver);
    void setTipsOnly();
    void setNoTips();

    // Registers with the device's input and shows the hint at the index.
    void start(s32 firstIndex);
    // True while the tutorial runs; false once it has ended.
    bool update(s32 elapsedMs);
    bool stop();
    bool toggleSkipPrompt();

    bool onEvent(CEvent* event) override;

    s32 getCurrentHintIndex() const;
    bool isCurrentHintTip() const;
};

} // namespace game
