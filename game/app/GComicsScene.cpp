// GComicsScene
//   - identity, the avatar and the skip button
//   - entering and the comic's animation
//   - skipping: keys, the button, the mouse and the button's timers
//   - going on

#include "game/app/GComicsScene.h"

#include "game/app/LoadingSteps.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/ProfileStore.h"
#include "engine/device/CursorControl.h"
#include "engine/device/EngineDevice.h"
#include "engine/scene/ButtonNode.h"

namespace game {

namespace {

// Names used by event handlers and update(), kept together so that they are made once rather than
// on each call.
struct ComicsNames {
    const NameId skipButton{"SkipButton"};
    const NameId anim{"Anim"};
    const NameId hide{"Hide"};
    const NameId appear{"Appear"};
    const NameId disappear{"Disappear"};
};

const ComicsNames& names()
{
    static const ComicsNames table;
    return table;
}

const s32 AvatarCount = 6;

// Shows the kept avatar and removes the dropped ones wherever they stand
// below node.
void sortAvatars(BaseNode* node, NameId kept, const NameId (&avatars)[AvatarCount])
{
    // The index moves on only when a child stays, because a removal shifts the next child into the
    // same slot. With User1, User2, User3 and User2 kept, User1 goes at index 0, User2 is then
    // found at 0 and shown, and User3 goes at 1.
    for (u32 i = 0; i < node->getChildCount();) {
        BaseNode* child = node->getChild(i);
        const NameId name = child->getName();
        bool dropped = false;
        for (const NameId& avatar : avatars)
            dropped |= avatar == name && name != kept;
        if (dropped) {
            // The removed branch is not searched any further, and child must not be used after
            // this, as the removal may have destroyed it.
            node->removeChild(child);
            continue;
        }
        if (name == kept)
            child->setVisible(true);
        sortAvatars(child, kept, avatars);
        ++i;
    }
}

core::vector2d<s32> cursorPosition(EngineDevice* device)
{
    CursorControl* cursor = device ? device->getCursorControl() : nullptr;
    // Without a cursor control the origin stands in, so the first later move away from it counts
    // as movement.
    return cursor ? cursor->getPosition() : core::vector2d<s32>(0, 0);
}

} // namespace

// ---- Identity, the avatar and the skip button ---------------------------------------

GComicsScene::GComicsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // A loaded comic can be used once only: keepAvatar() removes nodes for good, and continued is
    // never reset. A cached copy would show the avatar of an earlier picture and could not go on
    // again.
    setContentFlags(ECFL_NEVER_CACHED);
}

void GComicsScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    keepAvatar();
    // Null when the child is missing or is no button. The comic then still runs, and the code
    // below tests for it.
    skipButton = nodeCast<ButtonNode>(findChild(names().skipButton, 1));
}

void GComicsScene::keepAvatar()
{
    BaseNode* scene = findInnerScene();
    Parameters* player = activePlayer();
    // Without the inner scene or a player, the avatars stay as the file has them.
    if (!scene || !player)
        return;
    const s32 picture = player->getInt("PlayerPicture");
    NameId avatars[AvatarCount];
    NameId kept;
    for (s32 k = 1; k <= AvatarCount; ++k) {
        const core::stringc name = core::stringc("User") + core::stringc(k);
        avatars[k - 1] = NameId(name.c_str());
        // Pictures count from 0 and the node names from 1: picture 0 keeps User1, picture 5 keeps
        // User6.
        if (k == picture + 1)
            kept = avatars[k - 1];
    }
    sortAvatars(scene, kept, avatars);
}

// ---- Entering and the comic's animation ------------------------------------------------

bool GComicsScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    if (skipButton) {
        skipButton->setVisible(false);
        // Sets skipButtonState to Hide as well, so the first showSkipButton() sees a state other
        // than Appear and plays it.
        playOnSkipButton(names().hide);
        startDelay = START_DELAY_MS;
        lastMouse = cursorPosition(gameDevice());
    }
    if (SoundManager* sound = gameSound())
        sound->playCue(SoundCues::ComicsMusic, true, 0);
    return true;
}

bool GComicsScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event))
        return false;
    // The animation waits for the end of the transition, so its beginning is not lost. Reaching
    // this state is what calls goOn() through onStateReached().
    if (BaseNode* scene = findInnerScene())
        scene->setState(names().anim);
    return true;
}

bool GComicsScene::onStateReached(CEventStateReached* event)
{
    if (event->getState() == names().anim)
        goOn();
    return GBaseSceneNode::onStateReached(event);
}

// ---- Skipping ------------------------------------------------------------------------------

bool GComicsScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const s32 key = event->getVirtualKey();
    // Escape leaves at once, while Enter only brings up the button. Both count as handled.
    if (key == KEY_ESCAPE)
        goOn();
    else if (key == KEY_RETURN)
        showSkipButton();
    else
        return false;
    return true;
}

bool GComicsScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    if (pressedName(event) != names().skipButton)
        return false;
    goOn();
    return true;
}

bool GComicsScene::routeToChildren(u32 phase, CEvent* event)
{
    if (dispatchToPreHandlers(event))
        return true;
    if (event->isKindOf(EET_INPUT_MOUSE_MOVE)) {
        const auto* move = static_cast<CEventInputMouse*>(event);
        const core::vector2d<s32> at(move->getX(), move->getY());
        // During the delay, moves only update lastMouse, so a later move is compared with the
        // newest position. At 30 ms a step, 1500 reaches 0 after 50 updates, and movement counts
        // from then on.
        if (startDelay >= 1) {
            lastMouse = at;
        } else if (at != lastMouse) {
            showSkipButton();
            lastMouse = at;
        }
    } else if (event->isKindOf(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN) || event->isKindOf(EET_INPUT_MOUSE_RIGHT_BUTTON_DOWN) ||
               event->isKindOf(EET_INPUT_MOUSE_MIDDLE_BUTTON_DOWN)) {
        // Presses do not wait for the start delay. The event is not used up: it still goes on to
        // the children below.
        showSkipButton();
    }
    return GBaseSceneNode::routeToChildren(phase, event);
}

void GComicsScene::showSkipButton()
{
    if (!skipButton)
        return;
    // Each call starts the 3000 ms again, so the button stays while the mouse keeps moving. Appear
    // is played only if it was not the last state, which keeps the animation from being requested
    // on every move.
    hideTimer = SKIP_BUTTON_MS;
    skipButton->setVisible(true);
    if (skipButtonState != names().appear)
        playOnSkipButton(names().appear);
}

void GComicsScene::playOnSkipButton(NameId state)
{
    // Callers must have checked skipButton. Every state change goes through here, so that
    // skipButtonState matches what was last played.
    skipButtonState = state;
    skipButton->setState(state);
}

bool GComicsScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    const s32 elapsed = static_cast<s32>(elapsedMs);
    if (startDelay >= 0)
        startDelay -= elapsed;
    if (hideTimer >= 0) {
        // The timer fires when it drops below zero: 3000 in steps of 30 is 0 after 100 updates and
        // -30 after the next. A negative timer skips this block, so Disappear is played once per
        // showing.
        hideTimer -= elapsed;
        if (hideTimer < 0 && skipButton && skipButtonState != names().disappear)
            playOnSkipButton(names().disappear);
    }
    return true;
}

// ---- Going on --------------------------------------------------------------------------------

void GComicsScene::goOn()
{
    Parameters* player = activePlayer();
    // The animation's end and a skip can come together: the game goes on
    // once.
    if (!player || continued)
        return;
    // Set before the switch starts, so that events raised by the switch cannot enter here again.
    continued = true;
    // This test comes first, so a player with no unlocked level gets the first level even if
    // ShowFinalCredits is set. The level index is saved before the loading scene takes over.
    if (player->getInt("MaxUnlockedLevelIndex") == -1) {
        player->setInt("LevelIndex", 0);
        player->save();
        goThroughIntroScene(ELM_LEVEL, core::stringw(), 0);
    } else if (player->getBool("ShowFinalCredits")) {
        goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    } else {
        goThroughIntroScene(ELM_MAP, core::stringw(), 0);
    }
}

} // namespace game
