// GSelectPlayerScene and GSelectPlayerInputNameScene
//   - the players list: identity, entering, keys and buttons, the list and
//     the picture, choosing, deleting
//   - the name input: identity, entering, the name, the pictures, creating

#include "game/app/GSelectPlayerScenes.h"

#include "game/meta/GAchievementsProgress.h"
#include "game/ui/GameSceneFiles.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/device/EngineDevice.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/EditNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"

namespace game {

namespace {

// The ids shared by both scenes: their named children, the states of the player picture and of the
// picture check boxes, and the message box used for the delete question.
struct PlayerNames {
    const NameId playersList{"PlayersList"};
    const NameId playerPicture{"PlayerPicture"};
    const NameId okButton{"OkButton"};
    const NameId newPlayerButton{"NewPlayerButton"};
    const NameId deletePlayerButton{"DeletePlayerButton"};
    const NameId cancelButton{"CancelButton"};
    const NameId nameEdit{"NameEdit"};
    const NameId tabScene{"TabScene"};
    const NameId tab1{"Tab1"};
    const NameId tab2{"Tab2"};
    const NameId tab1Button{"Tab1Button"};
    const NameId tab2Button{"Tab2Button"};
    const NameId manButtons{"ManButtons"};
    const NameId womanButtons{"WomanButtons"};
    const NameId hide{"Hide"};
    const NameId active{"Active"};
    const NameId setActive{"SetActive"};
    const NameId setDisabled{"SetDisabled"};
    const NameId disabled{"Disabled"};
    const NameId messageBox{"MessageBox2Buttons"};
};

const PlayerNames& names()
{
    static const PlayerNames table;
    return table;
}

const wchar_t* const InputNameSceneFile = SceneFiles::SelectPlayerInputName;

// No store counts as no players, so the buttons and the entering code need no test of their own.
u32 profileCount(ProfileStore* store)
{
    return store ? store->getProfileCount() : 0;
}

// Lets callers pass a child that the scene file may lack.
void enable(ControlNode* control, bool on)
{
    if (control)
        control->setEnabled(on);
}

} // namespace

// ---- The players list ---------------------------------------------------------------

GSelectPlayerScene::GSelectPlayerScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

// Binds the children once. The list and picture are searched in the inner scene, the three buttons
// from this node itself.
void GSelectPlayerScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const PlayerNames& n = names();
    BaseNode* scene = findInnerScene();
    playersList = findChildAs<ListNode>(scene, n.playersList);
    picture = findChildAs<SpriteNode>(scene, n.playerPicture);
    okButton = nodeCast<ControlNode>(findChild(n.okButton));
    newPlayerButton = nodeCast<ControlNode>(findChild(n.newPlayerButton));
    deleteButton = nodeCast<ControlNode>(findChild(n.deletePlayerButton));
}

// Row numbers and profile indices are the same, because fillList adds the profiles in store order.
// Without a list the first profile is meant.
s32 GSelectPlayerScene::selectedItem() const
{
    return playersList ? playersList->getSelectedItem() : 0;
}

// Rebuilds the rows and the pictures array side by side, so pictures[i] belongs to row i. With
// selectActive the active profile's row is selected; otherwise the caller sets the selection where
// it needs to change.
void GSelectPlayerScene::fillList(bool selectActive)
{
    pictures.clear();
    ProfileStore* store = gameProfiles();
    if (!store || !playersList)
        return;
    const u32 count = store->getProfileCount();
    // The rows must exist before their texts are set.
    playersList->setItemsCount(static_cast<s32>(count));
    for (u32 i = 0; i < count; ++i) {
        Parameters* profile = store->getProfile(i);
        playersList->setItemText(static_cast<s32>(i), 0, profile->getName());
        pictures.push_back(profile->getInt("PlayerPicture"));
        if (selectActive && profile == store->getActiveProfile())
            playersList->setSelectedItem(static_cast<s32>(i));
    }
    playersList->updateElements();
}

void GSelectPlayerScene::showPicture()
{
    if (!playersList || !picture)
        return;
    // The range test covers both no selection and a row without a picture, which hides the sprite.
    const s32 item = playersList->getSelectedItem();
    if (item >= 0 && static_cast<u32>(item) < pictures.size()) {
        // Stored pictures count from 0 and the states from 1: a stored 0 shows "Pic1", a stored 5
        // shows "Pic6".
        const core::stringc state = core::stringc("Pic") + core::stringc(pictures[item] + 1);
        picture->setState(NameId(state.c_str()));
    } else {
        picture->setState(names().hide);
    }
}

// New is allowed below MAX_PLAYERS, so with 9 players it is on and with 10 it is off. The OK
// button is not handled here: entering and deleting set it themselves.
void GSelectPlayerScene::updateButtons()
{
    const u32 count = profileCount(gameProfiles());
    enable(newPlayerButton, count < MAX_PLAYERS);
    enable(deleteButton, count >= 1);
}

bool GSelectPlayerScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (isLeaving(event)) {
        // The count on leaving is what the return is compared with to notice a player made in
        // between.
        rememberedCount = static_cast<s32>(profileCount(gameProfiles()));
        return true;
    }
    if (!isEntering(event))
        return false;
    if (event->isForward()) {
        // A forward entry starts from the active player, while a return through the else branch
        // must not jump back to that player.
        fillList(true);
        rememberedCount = static_cast<s32>(profileCount(gameProfiles()));
    } else {
        fillList(false);
        const s32 count = static_cast<s32>(profileCount(gameProfiles()));
        if (playersList) {
            // Leaving with 2 players and returning with 3 selects row 2, the new one. An unchanged
            // count, as after a cancelled name input, leaves the selection alone.
            if (count != rememberedCount && count >= 1) {
                // The name input made a player: it is the last one.
                playersList->setSelectedItem(count - 1);
                playersList->updateElements();
            }
            playersList->setFocused(true);
        }
    }
    // This runs after the list is filled and the selection is settled, since showPicture reads
    // both the selected row and the pictures array.
    enable(okButton, profileCount(gameProfiles()) >= 1);
    updateButtons();
    showPicture();
    return true;
}

bool GSelectPlayerScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    ProfileStore* store = gameProfiles();
    // With no players the key is swallowed before Escape is looked at, so the scene cannot be left
    // by keyboard without a player.
    if (!store || store->getProfileCount() == 0)
        return true;
    const s32 key = event->getVirtualKey();
    if (key == KEY_ESCAPE) {
        // Going back must not leave the game without an active player. One that is already active
        // stays, even if another row is selected.
        if (!store->getActiveProfile()) {
            store->setActiveProfile(static_cast<u32>(selectedItem()));
            store->saveUserProfiles();
        }
        navigateBack(0, sceneStates().navBackFrom, gameSceneStates().navBackToSlide);
        return true;
    }
    if (key == KEY_RETURN) {
        choose();
        return true;
    }
    return false;
}

bool GSelectPlayerScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    const PlayerNames& n = names();
    const NameId pressed = pressedName(event);
    if (pressed == n.okButton) {
        choose();
    } else if (pressed == n.newPlayerButton) {
        navigateToFile(InputNameSceneFile, true, sceneStates().navFrom, sceneStates().navTo);
    } else if (pressed == n.deletePlayerButton) {
        core::array<core::stringw> answers;
        // Yes has to stay the first answer: onMessageBoxResult deletes on result 0.
        answers.push_back(L"%Yes%");
        answers.push_back(L"%No%");
        showMessageBoxOnTop(n.messageBox, answers, core::stringw(), L"%SelectPlayer_WantDelete%");
    } else {
        return false;
    }
    return true;
}

bool GSelectPlayerScene::onMessageBoxResult(CEventMessageBoxResult* event)
{
    GBaseSceneNode::onMessageBoxResult(event);
    // The delete question is the only box this scene opens, so the result alone decides. Another
    // question added here would have to be told apart first.
    if (event->getResult() == 0)
        deleteSelected();
    return true;
}

bool GSelectPlayerScene::onListItemPressed(CEvent*)
{
    // No click here: the list's own press is the feedback.
    showPicture();
    return true;
}

// The common end of OK and Enter. The profile is made active first, because everything after it
// works on the active player; if none results, nothing is saved or applied and the scene stays
// open.
void GSelectPlayerScene::choose()
{
    ProfileStore* store = gameProfiles();
    if (!store)
        return;
    store->setActiveProfile(static_cast<u32>(selectedItem()));
    Parameters* player = store->getActiveProfile();
    if (!player)
        return;
    store->saveUserProfiles();
    GGameContext* context = getGameContext();
    if (context) {
        context->applySoundSettings();
        context->applyPlayerSettings();
    }
    // Texts that use "user_name" take the new player's name from the dictionary, so it is replaced
    // on every choice.
    EngineServices::getInstance()->getDictionary()->setText("user_name", player->getName());
    // The progress object belongs to the game context and is shared by all players, so it is
    // loaded from the chosen profile's own string.
    if (context)
        context->getAchievementsProgress()->load(player->getString("AchievementsProgress"));
    navigateBack(0, sceneStates().navBackFrom, gameSceneStates().navBackToSlide);
}

// The row is read before the removal, because refilling the list may change the selection. The
// store is saved before the list is rebuilt from it.
void GSelectPlayerScene::deleteSelected()
{
    ProfileStore* store = gameProfiles();
    if (!store)
        return;
    const s32 item = selectedItem();
    if (item >= 0)
        store->removeProfile(static_cast<u32>(item));
    store->saveUserProfiles();
    fillList(false);
    const s32 count = static_cast<s32>(store->getProfileCount());
    if (count == 0) {
        enable(okButton, false);
    } else if (playersList) {
        // The selection stays on the same row, or moves to the new last one. Deleting row 2 of 3
        // leaves 2 players, and 2 < 1 fails, so row 1 is selected; deleting row 0 keeps row 0.
        playersList->setSelectedItem(item < count - 1 ? item : count - 1);
        playersList->updateElements();
    }
    updateButtons();
    showPicture();
}

// ---- The name input -----------------------------------------------------------------

GSelectPlayerInputNameScene::GSelectPlayerInputNameScene(const ContentId& contentId, BaseNode* parent,
                                                         SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

void GSelectPlayerInputNameScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const PlayerNames& n = names();
    // The array is filled from scratch, so that a button's index stays the picture number stored
    // in the profile.
    pictureButtons.clear();
    BaseNode* scene = findInnerScene();
    nameEdit = findChildAs<EditNode>(scene, n.nameEdit);
    okButton = findChildAs<ControlNode>(scene, n.okButton);
    tabs = findChildAs<TabSceneNode>(scene, n.tabScene);
    if (!tabs)
        return;
    tabs->setActiveTab(1, true);
    // The order of the groups fixes the picture numbers: the boxes of the first continue into the
    // second. With three boxes each, the first page has 0 to 2 and the second 3 to 5. Swapping the
    // groups or adding boxes to the first would change what stored numbers mean.
    const std::pair<NameId, NameId> groups[] = {{n.tab1, n.manButtons}, {n.tab2, n.womanButtons}};
    for (const auto& [page, group] : groups) {
        BaseNode* buttons = findChildAs(findChildAs(tabs, page), group);
        // A missing group adds no boxes, and children that are not check boxes take no number.
        for (u32 i = 0; buttons && i < buttons->getChildCount(); ++i) {
            // Only check boxes can be chosen.
            if (CheckBoxNode* box = nodeCast<CheckBoxNode>(buttons->getChild(i))) {
                pictureButtons.push_back(box);
                box->setState(n.disabled);
            }
        }
    }
}

s32 GSelectPlayerInputNameScene::activePage() const
{
    return tabs ? tabs->getActiveTabIndex() : 0;
}

bool GSelectPlayerInputNameScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    if (nameEdit)
        nameEdit->setText(core::stringw());
    // The name was just emptied, and OK must be off until onValueChanged finds a usable one.
    enable(okButton, false);
    return true;
}

bool GSelectPlayerInputNameScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event))
        return false;
    // Indices 1 and 4 are the second box of each page when a page has three. With fewer than five
    // boxes no default is chosen and picture keeps its value.
    if (pictureButtons.size() > 4) {
        firstChoice = pictureButtons[1];
        secondChoice = pictureButtons[4];
        for (CheckBoxNode* box : {pictureButtons[1], pictureButtons[4]}) {
            box->setState(names().active);
            box->setChecked(true);
            // A chosen box is disabled so that pressing it again cannot uncheck it; refresh keeps
            // to the same rule.
            box->setEnabled(false);
        }
        refresh();
    }
    return true;
}

bool GSelectPlayerInputNameScene::onValueChanged(CEventValueChanged* event)
{
    GBaseSceneNode::onValueChanged(event);
    if (nameEdit && okButton) {
        const core::stringw& name = nameEdit->getText();
        ProfileStore* store = gameProfiles();
        // This one test guards both ways of creating: the button itself and Enter, which asks
        // whether the button is enabled.
        okButton->setEnabled(!name.empty() && !(store && store->findProfile(name)));
    }
    return false;
}

bool GSelectPlayerInputNameScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    const PlayerNames& n = names();
    const NameId pressed = pressedName(event);
    if (pressed == n.okButton) {
        create();
    } else if (pressed == n.cancelButton) {
        goBack();
    } else if (pressed == n.tab1Button || pressed == n.tab2Button) {
        // Each page has its own choice, so a tab change calls for working out the picture again.
        refresh();
    } else {
        for (u32 i = 0; i < pictureButtons.size(); ++i) {
            // The check boxes are recognised by pointer, not by name; a press on anything else is
            // reported as not handled.
            if (pictureButtons[i] == event->getControl()) {
                pick(pictureButtons[i]);
                return true;
            }
        }
        return false;
    }
    return true;
}

bool GSelectPlayerInputNameScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, false))
        return true;
    if (event->getVirtualKey() == KEY_RETURN) {
        // Enter is taken even while OK is off, but then creates nothing.
        if (okButton && okButton->isEnabled())
            create();
        return true;
    }
    return false;
}

void GSelectPlayerInputNameScene::pick(CheckBoxNode* pressed)
{
    const bool firstPage = activePage() == 0;
    // These are references to the members, so the assignments below change the choice and previous
    // box of the active page and leave the other page's pair alone.
    BaseNode*& choice = firstPage ? firstChoice : secondChoice;
    BaseNode*& previous = firstPage ? firstPrevious : secondPrevious;
    if (pressed == choice)
        return;
    // The old choice is remembered only for the next refresh, which gives it the "SetDisabled"
    // state once.
    previous = choice;
    choice = pressed;
    pressed->setEnabled(false);
    refresh();
}

// Brings every box in line with the two choices and sets picture from the active page. After
// picking box 0 over the default 1 on the first page, box 0 gets "SetActive" and picture becomes
// 0, box 1 gets "SetDisabled", box 4 stays chosen for the second page, and the rest get
// "Disabled".
void GSelectPlayerInputNameScene::refresh()
{
    if (!tabs)
        return;
    const PlayerNames& n = names();
    const s32 page = activePage();
    for (u32 j = 0; j < pictureButtons.size(); ++j) {
        CheckBoxNode* box = pictureButtons[j];
        const bool first = box == firstChoice;
        if (first || box == secondChoice) {
            box->setChecked(true);
            box->setEnabled(false);
            box->setState(n.setActive);
            // Both pages keep a checked box, but only the visible page's one counts: with choices
            // 1 and 4, picture is 1 on the first page and 4 on the second.
            if (page == (first ? 0 : 1))
                picture = static_cast<s32>(j);
            continue;
        }
        box->setChecked(false);
        box->setEnabled(true);
        // A box that has just lost the choice is handled once and then forgotten, so the next
        // refresh gives it the plain "Disabled" state.
        if (box == firstPrevious || box == secondPrevious) {
            box->setState(n.setDisabled);
            (box == firstPrevious ? firstPrevious : secondPrevious) = nullptr;
        } else {
            box->setState(n.disabled);
        }
    }
}

// Adds the player, stores the picture, saves and goes back in that order, so the list below
// already finds the new profile when it counts again. The new player is not made active here.
void GSelectPlayerInputNameScene::create()
{
    ProfileStore* store = gameProfiles();
    if (!store || !nameEdit)
        return;
    const core::stringw name = nameEdit->getText();
    // A name that is taken makes no player and leaves that player's
    // picture as it was.
    if (store->addProfile(name)) {
        if (Parameters* profile = store->findProfile(name))
            profile->setInt("PlayerPicture", picture);
    }
    store->saveUserProfiles();
    goBack();
}

} // namespace game
