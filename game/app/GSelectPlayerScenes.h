#pragma once
// The two scenes that manage the players, each with its own profile.
//
// GSelectPlayerScene ("scenes/SelectPlayerScene.vscn", opened by the main
// menu) lists the players ("PlayersList") with the chosen one's picture
// ("PlayerPicture", state "Pic1" to "Pic6", "Hide" for none). OK or Enter
// makes the selected player the active one, applies its settings (sound,
// cursor, full screen), its name to the dictionary's "user_name" and its
// achievements, and slides back to the menu; Escape goes back too, making
// the selected player active when none is. "NewPlayerButton" (fewer than
// 10 players) opens the name input over the list; "DeletePlayerButton"
// asks before it removes the selected player. When the name input comes
// back with one player more, the list selects the new one: the player
// still confirms with OK. With no player at all every key is taken and
// does nothing. Class name "GSelectPlayerScene", type id 2009.
//
// GSelectPlayerInputNameScene ("scenes/SelectPlayerInputNameScene.vscn")
// asks for the new player's name ("NameEdit") and picture: the check boxes
// of "ManButtons" (page "Tab1") followed by those of "WomanButtons" (page
// "Tab2") of the tabs "TabScene", one chosen per page (the second of each
// by default); the picture is the index of the active page's choice. OK
// and Enter, only while the name is not empty and no player has exactly
// that name, create the player with that picture and go back; "CancelButton"
// and Escape go back without one. Class name "GSelectPlayerInputNameScene",
// type id 2010.
//
// Every change of the profiles is saved at once. Named children are bound
// once after loading; a missing one leaves its part out.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class CheckBoxNode;
class EditNode;
class ListNode;
class ProfileStore;
class SpriteNode;
class TabSceneNode;
}

namespace game {

class GSelectPlayerScene : public NodeClass<GSelectPlayerScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_SELECT_PLAYER_SCENE;
    static constexpr char CLASS_NAME[] = "GSelectPlayerScene";
    static constexpr u32 MAX_PLAYERS = 10;

    GSelectPlayerScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onMessageBoxResult(CEventMessageBoxResult* event) override;
    bool onListItemPressed(CEvent* event) override;

    ListNode* getPlayersList() const { return playersList; }

private:
    void fillList(bool selectActive);
    void showPicture();
    void updateButtons();
    void choose();
    void deleteSelected();
    s32 selectedItem() const;

    s32 rememberedCount = 0;
    ListNode* playersList = nullptr;
    SpriteNode* picture = nullptr;
    ControlNode* okButton = nullptr;
    ControlNode* newPlayerButton = nullptr;
    ControlNode* deleteButton = nullptr;
    core::array<s32> pictures;
};

class GSelectPlayerInputNameScene : public NodeClass<GSelectPlayerInputNameScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_SELECT_PLAYER_INPUT_NAME_SCENE;
    static constexpr char CLASS_NAME[] = "GSelectPlayerInputNameScene";

    GSelectPlayerInputNameScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onValueChanged(CEventValueChanged* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // The index of the chosen picture among the picture buttons.
    s32 getPicture() const { return picture; }
    u32 getPictureButtonCount() const { return pictureButtons.size(); }
    CheckBoxNode* getPictureButton(u32 index) const { return index < pictureButtons.size() ? pictureButtons[index] : nullptr; }

private:
    void pick(CheckBoxNode* pressed);
    void refresh();
    void create();
    s32 activePage() const;

    EditNode* nameEdit = nullptr;
    ControlNode* okButton = nullptr;
    TabSceneNode* tabs = nullptr;
    core::array<CheckBoxNode*> pictureButtons;
    s32 picture = 0;
    BaseNode* firstChoice = nullptr;
    BaseNode* secondChoice = nullptr;
    BaseNode* firstPrevious = nullptr;
    BaseNode* secondPrevious = nullptr;
};

} // namespace game
