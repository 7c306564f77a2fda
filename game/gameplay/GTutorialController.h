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
//
// The controller registers itself with the device's input through the game
// context of its screen (given, or found above the parent node) and leaves
// it again when stopped, when the skip prompt ends it, or when it dies. The
// window and the arrows are nodes of the parent that are never saved with
// it; they are removed when the tutorial ends. The level receiver is lent
// and must outlive the controller: a pause that the tutorial's current hint
// holds is lifted whenever the hint goes (left, skipped, stopped, dropped).
// Main thread only.

#include "game/ui/GameContent.h"

#include "engine/core/EventReceiver.h"
#include "engine/core/ReferenceCounted.h"

namespace engine {
class BaseNode;
class ButtonNode;
class SoundManager;
class TemplateCollectionNode;
class TextNode;
class XmlReader;
}

namespace game {

class GGameContext;
class GTutorialHint;
class GTutorialHintList;

class GTutorialController : public EventReceiver {
public:
    // Builds the window and the arrow layer under the parent; without a
    // parent or a template collection nothing is made and nothing runs.
    // The owner is kept alive as long as the controller.
    GTutorialController(BaseNode* parent, TemplateCollectionNode* templates, ReferenceCounted* owner);
    // The same with the game context given (null: found above the parent).
    GTutorialController(BaseNode* parent, TemplateCollectionNode* templates, ReferenceCounted* owner,
                        GGameContext* context);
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
    bool routeToParent(u32 phase, CEvent* event) override;
    bool routeToChildren(u32 phase, CEvent* event) override;

    s32 getCurrentHintIndex() const;
    bool isCurrentHintTip() const;
    bool isSkipPromptShown() const { return skipPromptShown; }
    // The nodes shown, lent; null once the tutorial has ended.
    BaseNode* getWindow() const { return window.get(); }
    BaseNode* getArrowLayer() const { return arrowLayer.get(); }
    GTutorialHintList* getHintList() const { return hints.get(); }

private:
    void create(TemplateCollectionNode* templates);
    GTutorialHint* currentHint() const;
    void showCurrentHint();
    void fitSkipButton();
    // Lifts the pause the current hint's generators hold.
    void releaseHeldPause();
    void registerInput();
    void unregisterInput();
    void removeNodes();
    SoundManager* soundManager() const;
    void playCue(NameId cue) const;

    RefPtr<ReferenceCounted> owner;
    EventReceiver* levelReceiver = nullptr;
    RefPtr<GTutorialHintList> hints;
    s32 currentIndex = 0;
    BaseNode* parentNode = nullptr;
    GGameContext* context = nullptr;
    RefPtr<BaseNode> arrowLayer;
    RefPtr<BaseNode> arrowTemplate;
    RefPtr<BaseNode> window;
    TextNode* textNode = nullptr;
    ButtonNode* skipButton = nullptr;
    BaseNode* skipHighlight = nullptr;
    BaseNode* skipHitArea = nullptr;
    bool messageAcknowledged = false;
    bool currentHintTip = false;
    bool tipsOnly = false;
    bool noTips = false;
    bool skipPromptShown = false;
    bool registered = false;
};

} // namespace game
