/*
 * Steps through a list of hints by a single index, currentIndex: while it points into the list a
 * hint is current, and once it is past the end the tutorial is over. start registers for input and
 * shows a hint; each update then runs the hint's actions and, when one is done, finishes them all
 * and shows the next hint. onEvent offers events to the same actions, which can take them away
 * from the screen. Skipping and stopping push the index past the end, so a held pause must be
 * released before that, while the hint can still be found.
 */
#include "game/gameplay/GTutorialController.h"

// Sections: creation and end, the file and the filters, running the hints,
// showing a hint, the input filter, skipping and stopping.

#include "game/gameplay/GTutorialGameActions.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GTutorialHints.h"
#include "game/ui/GBaseSceneNode.h"
#include "game/ui/GGameContext.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/DeviceEvents.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

// Node and state names looked up by the controller, made once on the first call of names() and
// shared by all controllers.
struct TutorialNames {
    NameId window{"TutorialWindow"};
    NameId arrow{"TutorialArrow"};
    NameId text{"Text"};
    NameId skipButton{"SkipTutorialButton"};
    NameId highlight{"bg"};
    NameId hitArea{"HitArea"};
    NameId button{"Button"};
    NameId menuButton{"MenuButton"};
    NameId helpButton{"HelpButton"};
    NameId navTo{"NavTo"};
    NameId type1{"Type1"};
    NameId type2{"Type2"};
};

const TutorialNames& names()
{
    static const TutorialNames n;
    return n;
}

// The direct child of that name when it is of class Node.
template <class Node>
Node* directChild(BaseNode* parent, NameId name)
{
    return parent ? nodeCast<Node>(parent->findChild(name, 1)) : nullptr;
}

// The game context of the first game scene at or above the node.
GGameContext* contextAbove(BaseNode* node)
{
    // The nearest scene decides: its context is returned even when null, and scenes further up are
    // not asked.
    for (BaseNode* at = node; at; at = at->getParent())
        if (const GBaseSceneNode* scene = dynamic_cast<const GBaseSceneNode*>(at))
            return scene->getGameContext();
    return nullptr;
}

// A null node or one already out of the tree is left alone, which lets removeNodes run more than
// once.
void removeFromParent(BaseNode* node)
{
    if (node && node->getParent())
        node->getParent()->removeChild(node);
}

} // namespace

// ---- creation and end ------------------------------------------------------------------

GTutorialController::GTutorialController(BaseNode* parent, TemplateCollectionNode* templates, ReferenceCounted* owner)
    : GTutorialController(parent, templates, owner, nullptr)
{
}

GTutorialController::GTutorialController(BaseNode* parent, TemplateCollectionNode* templates, ReferenceCounted* owner,
                                         GGameContext* gameContext)
    : owner(RefPtr<ReferenceCounted>::share(owner)), parentNode(parent), context(gameContext)
{
    // Added to the mask the base class set up, so its own bits stay. onEvent reads both node
    // presses and mouse moves.
    eventMask |= EEC_KEYBOARD | EEC_MOUSE | EEC_NODE;
    if (!context)
        context = contextAbove(parent);
    if (parent && templates)
        create(templates);
}

// Needs a parent, since both clones and the layer use its scene manager. Every step may find its
// template or child absent, so the pointers set here can stay null and are tested wherever they
// are used.
void GTutorialController::create(TemplateCollectionNode* templates)
{
    const TutorialNames& n = names();
    // The arrows get a layer of their own so that showCurrentHint can clear them all at once
    // without touching the parent's other children.
    arrowLayer = RefPtr<BaseNode>(new BaseNode(ContentId(), nullptr, parentNode->getSceneManager()));
    arrowLayer->setPosition(core::vector3df(0.f, 0.f, 2000.f));
    parentNode->addChild(arrowLayer.get());
    arrowTemplate = RefPtr<BaseNode>::share(templates->getTemplate(n.arrow));

    BaseNode* windowTemplate = templates->getTemplate(n.window);
    // Without a window there is no hint list either, so loadTutorial reads nothing and the first
    // update reports the end.
    if (!windowTemplate)
        return;
    window = RefPtr<BaseNode>::share(windowTemplate->clone(parentNode, parentNode->getSceneManager()));
    if (!window)
        return;
    // The controls of the window take their templates on attachment.
    RefPtr<CEventNodeAttached> attached(new CEventNodeAttached(parentNode->getSceneManager()));
    // Must come before the child lookups below, which search the finished window.
    window->deliver(EEP_SELF_THEN_DOWN, attached.get());
    window->setVisible(false);
    textNode = directChild<TextNode>(window.get(), n.text);
    skipButton = directChild<ButtonNode>(window.get(), n.skipButton);
    if (skipButton) {
        skipHighlight = skipButton->findChild(n.highlight, 1);
        skipHitArea = skipButton->findChild(n.hitArea, 1);
    }
    hints = RefPtr<GTutorialHintList>(new GTutorialHintList);
}

GTutorialController::~GTutorialController()
{
    // Dropped while a hint holds the level paused: the level goes on.
    releaseHeldPause();
    unregisterInput();
    removeNodes();
}

// The plain pointers lead into the window, so they are cleared together with it; left set, they
// would dangle once the window is freed. The hint list stays, as update may still ask for the
// current hint.
void GTutorialController::removeNodes()
{
    removeFromParent(arrowLayer.get());
    arrowLayer = nullptr;
    removeFromParent(window.get());
    window = nullptr;
    textNode = nullptr;
    skipButton = nullptr;
    skipHighlight = nullptr;
    skipHitArea = nullptr;
}

void GTutorialController::registerInput()
{
    // Calling this twice registers once. The flag takes the context's answer, so a registration
    // that failed is tried again at the next start.
    if (registered || !context)
        return;
    registered = context->addInputReceiver(this, 0);
}

void GTutorialController::unregisterInput()
{
    if (!registered)
        return;
    registered = false;
    if (context)
        context->removeInputReceiver(this);
}

SoundManager* GTutorialController::soundManager() const { return context ? context->getSoundManager() : nullptr; }

void GTutorialController::playCue(NameId cue) const
{
    if (SoundManager* sound = soundManager())
        sound->playCue(cue, false, 0);
}

// ---- the file and the filters ------------------------------------------------------------

void GTutorialController::loadTutorial(XmlReader* reader, EventReceiver* level)
{
    if (hints && reader) {
        // The factory passed here makes the reader build this game's action classes, which react
        // to events and to the level, in place of bare records.
        hints->readXml(reader, &createGameplayTutorialAction);
        // Taken from the context known at this moment, and handed on even when null: refusals then
        // work without a sound.
        SoundManager* sound = soundManager();
        for (u32 h = 0; h < hints->size(); ++h) {
            const core::array<RefPtr<GTutorialAction>>& actions = hints->getHints()[h]->getActions();
            for (u32 a = 0; a < actions.size(); ++a)
                setTutorialActionSound(actions[a].get(), sound);
        }
    }
    // Kept even when no hints were read. showCurrentHint hands it to the actions, so it has to be
    // set before start.
    levelReceiver = level;
}

// With both this and setNoTips in force each hint is passed over, tip or not, and the tutorial
// ends without showing one. Set during a hint, either flag makes the next update leave it if it is
// of the excluded kind.
void GTutorialController::setTipsOnly() { tipsOnly = true; }

void GTutorialController::setNoTips() { noTips = true; }

// ---- running the hints -------------------------------------------------------------------

GTutorialHint* GTutorialController::currentHint() const
{
    // An index outside the list is the normal sign that the tutorial is over, not an error; stop
    // and toggleSkipPrompt set it to the list's size on purpose.
    if (!hints || currentIndex < 0 || currentIndex >= static_cast<s32>(hints->size()))
        return nullptr;
    return hints->getHints()[static_cast<u32>(currentIndex)].get();
}

void GTutorialController::start(s32 firstIndex)
{
    if (!hints || !parentNode) {
        currentIndex = 0;
        return;
    }
    // Tried again because the parent may have been put under a scene since construction.
    if (!context)
        context = contextAbove(parentNode);
    registerInput();
    currentIndex = firstIndex;
    showCurrentHint();
}

// The call that leaves the last hint still answers true; the one after it finds no current hint,
// removes the nodes and answers false.
bool GTutorialController::update(s32 elapsedMs)
{
    if (GTutorialHint* hint = currentHint()) {
        const core::array<RefPtr<GTutorialAction>>& actions = hint->getActions();
        bool done = false;
        // No early exit: each action gets the elapsed time even when an earlier one is already
        // done.
        for (u32 i = 0; i < actions.size(); ++i) {
            actions[i]->update(elapsedMs);
            if (actions[i]->isDone())
                done = true;
        }
        // Three reasons to leave a hint although none of its actions is done: its message box was
        // confirmed, or it is of a kind the tips flags exclude.
        if ((hint->isMessageBox() && messageAcknowledged) || (tipsOnly && !hint->isTip()) ||
            (noTips && hint->isTip()))
            done = true;
        if (done) {
            // The actions may send the level events that end up here; the
            // hint stays alive for the whole step.
            RefPtr<GTutorialHint> held = RefPtr<GTutorialHint>::share(hint);
            // One done action ends the hint for all, so the others are finished too, done or not.
            for (u32 i = 0; i < actions.size(); ++i)
                actions[i]->finish();
            ++currentIndex;
            showCurrentHint();
        }
        return true;
    }
    // The hint list is already past its end here, but the window must stay up to show the skip
    // question.
    if (skipPromptShown)
        return true;
    removeNodes();
    return false;
}

// ---- showing a hint ------------------------------------------------------------------------

void GTutorialController::showCurrentHint()
{
    if (!currentHint())
        return;
    const s32 count = static_cast<s32>(hints->size());
    // Excluded hints are passed without starting or finishing their actions. With tipsOnly set and
    // the hints task, tip, task, index 0 moves on to 1 and stops there; from index 2 it moves to
    // 3, the count, and nothing is shown. The next update then ends the tutorial.
    while (currentIndex < count) {
        const GTutorialHint* passed = hints->getHints()[static_cast<u32>(currentIndex)].get();
        if (!((passed->isTip() && noTips) || (!passed->isTip() && tipsOnly)))
            break;
        ++currentIndex;
    }
    if (currentIndex >= count)
        return;

    // Fetched only now, because the loop above may have moved the index.
    GTutorialHint* hint = currentHint();
    // Each message box waits for a press of its own.
    messageAcknowledged = false;
    currentHintTip = hint->isTip();
    // Runs before the window changes, so a pause generator asks for its pause here. The level may
    // be null; the actions have to cope with that.
    hint->startActions(levelReceiver);

    const TutorialNames& n = names();
    if (window) {
        // A hint may consist of arrows and actions alone; the window is hidden for it and opens
        // afresh for a later hint that needs it.
        if (hint->getText().empty() && !hint->isLinnet()) {
            window->setVisible(false);
        } else {
            window->setPosition(hint->getPosition());
            // Read before setVisible, so that the sound and the opening animation play only when
            // the window appears, not between two hints that both show it.
            const bool wasHidden = !window->isVisible();
            window->setVisible(true);
            if (wasHidden) {
                playCue(SoundCues::TutorialWindow);
                window->playStateAnimator(n.navTo);
            }
            if (textNode) {
                // Reached only by a hint with isLinnet set: the window stays, without its text and
                // skip button.
                if (hint->getText().empty()) {
                    textNode->setVisible(false);
                    if (skipButton)
                        skipButton->setVisible(false);
                } else {
                    const core::vector3df& at = hint->getTextPosition();
                    textNode->setVisible(true);
                    textNode->setPosition(core::vector3df(at.X, at.Y, 1.f));
                    textNode->setState(hint->getTextBgType() == 0 ? n.type1 : n.type2);
                    textNode->setText(hint->getText());
                    if (skipButton) {
                        const core::vector3df& own = skipButton->getPosition();
                        // Only the height follows the text: a text at Y 100 puts the button at Y
                        // 185, with its X and Z kept.
                        skipButton->setPosition(core::vector3df(own.X, at.Y + 85.f, own.Z));
                        skipButton->setVisible(true);
                        skipButton->setText(hint->isTip() ? L"%GamePlay_SkipTipsBtn%" : L"%GamePlay_SkipTutorialBtn%");
                        // Has to follow setText, since it measures the new label.
                        fitSkipButton();
                    }
                }
            }
        }
    }

    if (arrowLayer) {
        // Arrows are never carried over: each hint starts from an empty layer and clones one per
        // entry.
        arrowLayer->removeAllChildren();
        if (arrowTemplate) {
            const core::array<GTutorialArrow>& arrows = hint->getArrows();
            for (u32 i = 0; i < arrows.size(); ++i) {
                BaseNode* arrow = arrowTemplate->clone(arrowLayer.get(), arrowLayer->getSceneManager());
                if (!arrow)
                    continue;
                arrow->setVisible(true);
                arrow->setPosition(arrows[i].position);
                arrow->setRotation(arrows[i].rotation);
            }
        }
    }
}

// Fits the highlight and the hit area to the current label, so they must be refitted after each
// change of its text. A label with line offset 20 and width 120 puts both parts at X 20 with
// bounds X 120; their other coordinates stay.
void GTutorialController::fitSkipButton()
{
    if (!skipButton || !skipButton->getTemplateRoot())
        return;
    const TextNode* label = directChild<TextNode>(skipButton->getTemplateRoot(), names().text);
    if (!label)
        return;
    const f32 x = label->getLineOffsetX(0);
    const f32 width = label->getTextWidth();
    for (BaseNode* part : {skipHighlight, skipHitArea}) {
        if (!part)
            continue;
        const core::vector3df& at = part->getPosition();
        part->setPosition(core::vector3df(x, at.Y, at.Z));
        const core::vector3df& bounds = part->getBounds();
        part->setBounds(core::vector3df(width, bounds.Y, bounds.Z));
    }
}

// ---- the input filter ------------------------------------------------------------------------

bool GTutorialController::onEvent(CEvent* event)
{
    if (!event)
        return false;
    // Answering true keeps the event from the screen, false lets it go on. Presses of the skip,
    // menu and help buttons are settled before the hint's actions can refuse them.
    const TutorialNames& n = names();
    const u32 type = event->getTypeId();
    NameId pressed;
    if (type == EET_NODE_PRESSED) {
        const ControlNode* control = static_cast<const CEventNodePressed*>(event)->getControl();
        pressed = control ? control->getName() : NameId();
        // Taken only while the window exists but is hidden; with the window showing, the press
        // goes on to whoever handles skipping.
        if (pressed == n.skipButton)
            return window && !window->isVisible();
        if (pressed == n.menuButton || pressed == n.helpButton)
            return false;
    } else if (type == EET_INPUT_MOUSE_MOVE && skipButton && skipHighlight) {
        const CEventInputMouse* mouse = static_cast<const CEventInputMouse*>(event);
        const core::vector2df at(static_cast<f32>(mouse->getX()), static_cast<f32>(mouse->getY()));
        // Follows the pointer on every move, whether a hint is current or not. The move is passed
        // on to the others but not to the hint's actions.
        skipHighlight->setVisible(skipButton->getHitNode(at) != nullptr);
        return false;
    }

    GTutorialHint* hint = currentHint();
    if (!hint)
        return false;
    // Handled ahead of the actions, so a refusing one cannot block the confirmation. The level is
    // told to go on at once, while the hint itself is left at the next update.
    if (hint->isMessageBox() && type == EET_NODE_PRESSED && pressed == n.button) {
        messageAcknowledged = true;
        RefPtr<GPauseRequestEvent> resume(new GPauseRequestEvent(false));
        sendTutorialRequest(levelReceiver, resume.get());
        return false;
    }
    // The actions may end the tutorial's hint list (a press that leaves the
    // screen); the hint stays alive while it is offered the event.
    RefPtr<GTutorialHint> held = RefPtr<GTutorialHint>::share(hint);
    const core::array<RefPtr<GTutorialAction>>& actions = hint->getActions();
    bool taken = false;
    // Each action sees the event even if an earlier one took it, because several may be waiting
    // for the same press. One taker is enough to withhold it.
    for (u32 i = 0; i < actions.size(); ++i)
        if (actions[i]->onEvent(event))
            taken = true;
    return taken;
}

bool GTutorialController::routeToParent(u32, CEvent*) { return false; }

bool GTutorialController::routeToChildren(u32, CEvent*) { return false; }

s32 GTutorialController::getCurrentHintIndex() const { return currentIndex; }

bool GTutorialController::isCurrentHintTip() const { return currentHintTip; }

// ---- skipping and stopping ---------------------------------------------------------------------

void GTutorialController::releaseHeldPause()
{
    // Looks only at the current hint, so callers must run it before they move the index. Calling
    // it again does no harm: a generator that holds no pause sends nothing.
    GTutorialHint* hint = currentHint();
    if (!hint)
        return;
    const core::array<RefPtr<GTutorialAction>>& actions = hint->getActions();
    for (u32 i = 0; i < actions.size(); ++i)
        if (GTutorialPauseGenerator* pause = dynamic_cast<GTutorialPauseGenerator*>(actions[i].get()))
            pause->resume();
}

// The first call turns the window into the skip question and answers true; the second closes it,
// leaves the input and answers false. Both put the index past the end, so the hints do not resume
// by themselves.
bool GTutorialController::toggleSkipPrompt()
{
    if (skipPromptShown) {
        skipPromptShown = false;
        unregisterInput();
    } else {
        if (textNode)
            textNode->setText(L"%GamePlay_SkipTutorialMsg%");
        if (skipButton)
            skipButton->setText(L"%GamePlay_TutorialContinue%");
        if (arrowLayer)
            arrowLayer->setVisible(false);
        fitSkipButton();
        skipPromptShown = true;
    }
    // The hint goes without being left: its actions are not finished, but
    // a pause it holds is lifted.
    releaseHeldPause();
    messageAcknowledged = false;
    if (hints)
        currentIndex = static_cast<s32>(hints->size());
    return update(0);
}

// Clearing skipPromptShown first is what lets update(0) get as far as removing the nodes and
// answering false. With the index past the end, no action is updated or finished.
bool GTutorialController::stop()
{
    releaseHeldPause();
    skipPromptShown = false;
    messageAcknowledged = false;
    unregisterInput();
    if (hints)
        currentIndex = static_cast<s32>(hints->size());
    return update(0);
}

} // namespace game
