// The players list and the name input on the test content: the first
// start without players, creating a player with a name and a picture,
// choosing, deleting through the message box, and the limits.

#include "GameTestSupport.h"

#include "game/app/GSelectPlayerScenes.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/EditNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace gametest;

namespace {

// Builds the function that fills the profile store. The names are copied into strings which the
// function owns, because an initializer_list does not keep its characters or array for later use.
// Pictures are dealt out by i % 6, so the fifth player gets 4 and the seventh starts again at 0.
// With active left at -1 no player is made active.
GameHarness::ProfileSetup players(std::initializer_list<const wchar_t*> names, s32 active = -1)
{
    std::vector<std::wstring> list(names.begin(), names.end());
    return [list, active](ProfileStore& store) {
        // The index i addresses the profile just added, which holds as long as the store was empty
        // at the start.
        for (u32 i = 0; i < list.size(); ++i) {
            store.addProfile(list[i].c_str());
            store.getProfile(i)->setInt("PlayerPicture", static_cast<s32>(i % 6));
        }
        if (active >= 0)
            store.setActiveProfile(static_cast<u32>(active));
    };
}

ProfileStore& store(GameHarness& game)
{
    return *game.device->getProfileStore();
}

ControlNode* control(SceneNode* scene, const char* name)
{
    return nodeCast<ControlNode>(scene->findChild(NameId(name)));
}

// The colour the picture's face took: its state "Pic<n>" gives n, "Hide" 0.
u32 shownPicture(SceneNode* list)
{
    // The number sits in the lowest byte of the tint colour. 99 stands for a face that was not
    // found, so that a broken path cannot pass for the hidden picture's 0.
    BaseNode* face = path(list, {"Scene", "PlayerPicture", "Face"});
    return face ? face->getTintColor().color & 0xFF : 99;
}

// Types the name as the edit field would: its text, then its change event.
void typeName(GameHarness& game, const wchar_t* name)
{
    auto* edit = nodeCast<EditNode>(path(game.current(), {"Scene", "NameEdit"}));
    // A failed assertion in a helper leaves just the helper, and the calling test runs on; its own
    // checks then fail on the unchanged button.
    ASSERT_TRUE(edit);
    edit->setText(name);
    RefPtr<CEvent> changed(new CEventValueChanged(edit));
    game.current()->deliver(EEP_SELF, changed.get());
}

// The main menu, then the players list over it.
GSelectPlayerScene* openList(GameHarness& game)
{
    // Null tells the caller that the main menu or the list did not appear.
    if (!game.advanceUntil(GCI_MAIN_MENU_SCENE))
        return nullptr;
    pressButton(game, "ChangePlayerButton");
    return static_cast<GSelectPlayerScene*>(game.advanceUntil(GCI_SELECT_PLAYER_SCENE, 2000));
}

// Presses the answer of the message box on top, as the player would.
void answer(GameHarness& game, u32 index)
{
    auto* box = nodeCast<MessageBoxNode>(game.current());
    ASSERT_TRUE(box) << "a message box is open";
    ControlNode* root = box->getTemplateRoot();
    ASSERT_TRUE(root) << "the box has its template";
    // The answers all carry the name "Button" and can be told apart just by their order under the
    // template's root. In the deletion's box, index 0 is Yes and index 1 is No.
    std::vector<ControlNode*> buttons;
    for (u32 i = 0; i < root->getChildCount(); ++i)
        if (root->getChild(i)->getName() == NameId("Button"))
            buttons.push_back(nodeCast<ControlNode>(root->getChild(i)));
    // Guards the access below against a box with fewer answers than the test expects.
    ASSERT_LT(index, buttons.size());
    RefPtr<CEvent> pressed(new CEventNodePressed(buttons[index]));
    box->deliver(EEP_SELF, pressed.get());
    // Gives the box time to close, since the tests go on with the list as the current scene.
    game.advance(900);
}

// Asks to delete the selected player and answers.
void deleteSelected(GameHarness& game, u32 answerIndex)
{
    // The list must be the current scene and have a selected player. An answer of 0 deletes that
    // player and 1 keeps it.
    pressButton(game, "DeletePlayerButton");
    ASSERT_TRUE(game.advanceUntil(ENT_MESSAGE_BOX_NODE, 1000)) << "the deletion asks first";
    answer(game, answerIndex);
}

} // namespace

TEST(GSelectPlayerScene, AFirstStartAsksForANameOverAnEmptyListWhoseKeysDoNothing)
{
    // No setup is passed, so the store starts without profiles and the game takes its first-start
    // path.
    GameHarness game;
    ASSERT_TRUE(game.started);
    SceneNode* input = game.advanceUntil(GCI_SELECT_PLAYER_INPUT_NAME_SCENE);
    ASSERT_TRUE(input) << "without players the menu opens the list and the name input over it";
    SceneNode* list = input->getPreviousScene();
    ASSERT_TRUE(list && list->isKindOf(GCI_SELECT_PLAYER_SCENE));
    EXPECT_FALSE(control(input, "OkButton")->isEnabled()) << "no name yet";
    // Enter has to obey the same condition as the OK button, otherwise it could create a player
    // without a name.
    game.key(13);
    game.advance(300);
    EXPECT_EQ(game.current(), input) << "Enter does nothing while OK is disabled";

    // Escape, unlike Enter, works without a name: it leaves the input and creates nobody.
    game.key(27);
    ASSERT_EQ(game.advanceUntil(GCI_SELECT_PLAYER_SCENE, 1000), list) << "Escape goes back without a player";
    EXPECT_EQ(store(game).getProfileCount(), 0u);
    EXPECT_FALSE(control(list, "OkButton")->isEnabled());
    EXPECT_FALSE(control(list, "DeletePlayerButton")->isEnabled());
    EXPECT_TRUE(control(list, "NewPlayerButton")->isEnabled());
    EXPECT_EQ(shownPicture(list), 0u) << "no picture";
    // With no player to choose, neither Escape nor Enter may close the list. Compare the deletion
    // test, where Escape does close it once there is a selected player.
    for (s32 key : {27, 13}) {
        game.key(key);
        game.advance(300);
        EXPECT_EQ(game.current(), list) << "key " << key << " is taken and does nothing";
    }
}

TEST(GSelectPlayerInputNameScene, CreatesANewPlayerWithItsPictureAndTheListSelectsIt)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    auto* input = static_cast<GSelectPlayerInputNameScene*>(game.advanceUntil(GCI_SELECT_PLAYER_INPUT_NAME_SCENE));
    ASSERT_TRUE(input);
    ASSERT_EQ(input->getPictureButtonCount(), 6u);
    // Pictures are numbered through both pages: 0 to 2 on the first and 3 to 5 on the second. Each
    // page starts with its middle one checked, 1 and 4, and the picture that counts is the one of
    // the page shown, here 4.
    EXPECT_EQ(input->getPicture(), 4) << "the second page shows first, with its second picture chosen";
    EXPECT_TRUE(input->getPictureButton(1)->isChecked() && input->getPictureButton(4)->isChecked());
    EXPECT_FALSE(input->getPictureButton(0)->isChecked());

    // The name is typed, cleared and typed again, so OK is seen to follow the text in both
    // directions. Its letter outside ASCII must survive the store, the dictionary and the
    // greeting.
    typeName(game, L"Zo\u00eb");
    EXPECT_TRUE(control(input, "OkButton")->isEnabled());
    typeName(game, L"");
    EXPECT_FALSE(control(input, "OkButton")->isEnabled()) << "an empty name";
    typeName(game, L"Zo\u00eb");
    game.key(13);
    auto* list = static_cast<GSelectPlayerScene*>(game.advanceUntil(GCI_SELECT_PLAYER_SCENE, 1000));
    ASSERT_TRUE(list) << "Enter creates the player and goes back";
    ASSERT_EQ(store(game).getProfileCount(), 1u);
    Parameters* zoe = store(game).findProfile(L"Zo\u00eb");
    ASSERT_TRUE(zoe);
    EXPECT_EQ(zoe->getInt("PlayerPicture"), 4);
    // Creating a player stores it and selects it in the list but does not make it active; that
    // happens when the list is confirmed with OK below.
    EXPECT_FALSE(store(game).getActiveProfile()) << "the player confirms in the list";
    EXPECT_EQ(list->getPlayersList()->getSelectedItem(), 0);
    // Stored pictures count from 0 and the face's states from 1, as 0 is taken by the hidden face:
    // picture 4 gives "Pic5" and so 5.
    EXPECT_EQ(shownPicture(list), 5u) << "picture 4 shows as Pic5";
    EXPECT_TRUE(control(list, "OkButton")->isEnabled());

    pressButton(game, "OkButton");
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000);
    ASSERT_TRUE(menu) << "OK goes back to the menu";
    EXPECT_EQ(store(game).getActiveProfile(), zoe);
    // Confirming the player must also renew the dictionary's user_name, since the main menu's
    // greeting contains the name.
    EXPECT_EQ(EngineServices::getInstance()->getDictionary()->getText("user_name"), L"Zo\u00eb");
    TextNode* welcome = nodeCast<TextNode>(path(menu, {"Scene_bubl", "WelcomeText"}));
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->getText(), L"Hello Zo\u00eb!");
}

TEST(GSelectPlayerInputNameScene, RefusesTakenNamesButNotOtherCasesAndKeepsTheChoiceOfEachPage)
{
    GameHarness game(players({L"Ann"}, 0));
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(openList(game));
    pressButton(game, "NewPlayerButton");
    auto* input = static_cast<GSelectPlayerInputNameScene*>(game.advanceUntil(GCI_SELECT_PLAYER_INPUT_NAME_SCENE, 1000));
    ASSERT_TRUE(input);
    typeName(game, L"Ann");
    // OK goes by the whole name including its case: "Ann" is refused beside the existing Ann,
    // while "ann" below is accepted.
    EXPECT_FALSE(control(input, "OkButton")->isEnabled()) << "the name is taken";
    game.key(13);
    game.advance(300);
    EXPECT_EQ(game.current(), input) << "Enter does nothing while OK is disabled";
    typeName(game, L"ann");
    EXPECT_TRUE(control(input, "OkButton")->isEnabled()) << "names differ by case";

    auto* tabs = nodeCast<TabSceneNode>(path(input, {"Scene", "TabScene"}));
    ASSERT_TRUE(tabs);
    // The page is turned on the tab node and the tab's button is pressed as well before the
    // picture is read. The first page still has its default, so the result is 1.
    tabs->setActiveTabIndex(0);
    game.advance(300);
    pressButton(game, "Tab1Button");
    EXPECT_EQ(input->getPicture(), 1) << "the first page's choice";
    // Button 2 is the last one on the first page; pressing it must move that page's choice from 1
    // to 2.
    CheckBoxNode* third = input->getPictureButton(2);
    RefPtr<CEvent> pressed(new CEventNodePressed(third));
    input->deliver(EEP_SELF, pressed.get());
    EXPECT_EQ(input->getPicture(), 2);
    // On a page the chosen button is checked and disabled. A second press could otherwise uncheck
    // it and leave the page without a choice, so the old button is unchecked and enabled again
    // when the choice moves.
    EXPECT_TRUE(third->isChecked());
    EXPECT_FALSE(third->isEnabled()) << "the choice cannot be pressed again";
    EXPECT_FALSE(input->getPictureButton(1)->isChecked()) << "the old choice is given up";
    EXPECT_TRUE(input->getPictureButton(1)->isEnabled());
    tabs->setActiveTabIndex(1);
    game.advance(300);
    // The change from 1 to 2 on the first page must not touch the second page's choice of 4.
    pressButton(game, "Tab2Button");
    EXPECT_EQ(input->getPicture(), 4) << "the second page kept its own choice";

    pressButton(game, "CancelButton");
    ASSERT_TRUE(game.advanceUntil(GCI_SELECT_PLAYER_SCENE, 1000));
    EXPECT_EQ(store(game).getProfileCount(), 1u) << "Cancel makes no player";

    // OK pressed all the same for a taken name (it is disabled then).
    pressButton(game, "NewPlayerButton");
    ASSERT_TRUE(game.advanceUntil(GCI_SELECT_PLAYER_INPUT_NAME_SCENE, 1000));
    typeName(game, L"Ann");
    // The press reaches the scene although OK is disabled, so the name has to be checked again at
    // the moment of creation. The scene closes as usual, but Ann stays the only player and keeps
    // picture 0 instead of the input's own choice.
    pressButton(game, "OkButton");
    ASSERT_TRUE(game.advanceUntil(GCI_SELECT_PLAYER_SCENE, 1000));
    EXPECT_EQ(store(game).getProfileCount(), 1u) << "a taken name makes no player";
    EXPECT_EQ(store(game).getProfile(0)->getInt("PlayerPicture"), 0) << "and leaves Ann's picture as it was";
}

TEST(GSelectPlayerScene, DeletesThroughTheMessageBoxAndSelectsWhatFollows)
{
    // The players get the pictures 0 to 4, so E at index 4 shows as 5. E is also the active
    // player, which lets one deletion test both the selection and the loss of the active profile.
    GameHarness game(players({L"A", L"B", L"C", L"D", L"E"}, 4));
    ASSERT_TRUE(game.started);
    GSelectPlayerScene* list = openList(game);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getPlayersList()->getItemsCount(), 5);
    EXPECT_EQ(list->getPlayersList()->getSelectedItem(), 4) << "the active player is selected";
    EXPECT_EQ(shownPicture(list), 5u);

    pressButton(game, "DeletePlayerButton");
    SceneNode* box = game.advanceUntil(ENT_MESSAGE_BOX_NODE, 1000);
    ASSERT_TRUE(box) << "the deletion asks first";
    EXPECT_GT(box->getPosition().Z, 8000.f) << "above the list and the menu";
    // No comes first, so that the same selection is still there to be deleted in the second round.
    answer(game, 1);
    EXPECT_EQ(game.current(), list);
    EXPECT_EQ(store(game).getProfileCount(), 5u) << "No keeps the player";
    deleteSelected(game, 0);
    EXPECT_EQ(store(game).getProfileCount(), 4u);
    EXPECT_FALSE(store(game).findProfile(L"E"));
    EXPECT_FALSE(store(game).getActiveProfile()) << "the active player is gone";
    // Index 4 no longer exists after the deletion, so the selection moves to the last item left,
    // 3. That is D with picture 3, shown as 4.
    EXPECT_EQ(list->getPlayersList()->getSelectedItem(), 3) << "the new last item";
    EXPECT_EQ(shownPicture(list), 4u);

    // With a player selected, Escape leaves the list just as a confirmation does: D becomes
    // active, and the main menu never returns without an active player.
    game.key(27);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000));
    ASSERT_TRUE(store(game).getActiveProfile()) << "Escape made the selected player active";
    EXPECT_EQ(store(game).getActiveProfile()->getName(), L"D");
}

TEST(GSelectPlayerScene, DeletingTheOnlyPlayerLeavesOnlyNewPlayer)
{
    GameHarness game(players({L"Solo"}, 0));
    ASSERT_TRUE(game.started);
    GSelectPlayerScene* list = openList(game);
    ASSERT_TRUE(list);
    // Deleting the last player must bring the list into the same state as a first start: nothing
    // to confirm or delete, no picture, and NewPlayerButton as the way on.
    deleteSelected(game, 0);
    EXPECT_EQ(store(game).getProfileCount(), 0u);
    EXPECT_FALSE(control(list, "OkButton")->isEnabled());
    EXPECT_FALSE(control(list, "DeletePlayerButton")->isEnabled());
    EXPECT_TRUE(control(list, "NewPlayerButton")->isEnabled());
    EXPECT_EQ(shownPicture(list), 0u);
}

TEST(GSelectPlayerScene, TenPlayersAreTheMost)
{
    // Ten profiles stand exactly at the limit, so NewPlayerButton must already be disabled here
    // and not just at eleven. The pictures repeat from the seventh player on.
    GameHarness full(players({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}, 0));
    ASSERT_TRUE(full.started);
    GSelectPlayerScene* tenth = openList(full);
    ASSERT_TRUE(tenth);
    EXPECT_FALSE(control(tenth, "NewPlayerButton")->isEnabled()) << "ten players at most";
}

TEST(GSelectPlayerInputNameScene, WithFourPicturesOrFewerNothingIsChosenUntilOneIsPressed)
{
    // The test content's name input with its third man and woman left out.
    GameHarness game(GameHarness::ProfileSetup(), [](const std::filesystem::path& assets) {
        // The second argument receives the asset folder, and the scene file in it has to be
        // changed before the game reads it.
        const std::filesystem::path file = assets / "scenes/SelectPlayerInputNameScene.vscn";
        std::ifstream in(file);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of reading the file into a string.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* gone : {"Man3", "Woman3"}) {
            const size_t at = text.find(std::string("Value=\"") + gone + "\"");
            // A failed assertion leaves just this lambda, before the file is written, so the scene
            // keeps its six pictures and the count checked below fails.
            ASSERT_NE(at, std::string::npos);
            // Cuts from the nearest opening tag before the value to the end of the first closing
            // tag after it. This works as long as the picture's element has no SceneNode nested
            // inside it. Each name is searched anew, because the first cut shifts the positions
            // behind it.
            const size_t start = text.rfind("<SceneNode", at);
            const size_t end = text.find("</SceneNode>", at) + std::strlen("</SceneNode>");
            text.erase(start, end - start);
        }
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the lambda returns.
        std::ofstream(file) << text;
    });
    ASSERT_TRUE(game.started);
    auto* input = static_cast<GSelectPlayerInputNameScene*>(game.advanceUntil(GCI_SELECT_PLAYER_INPUT_NAME_SCENE));
    ASSERT_TRUE(input);
    ASSERT_EQ(input->getPictureButtonCount(), 4u);
    // With four buttons the indices end at 3, so the usual default of 4 does not exist. The
    // picture then reads 0 although no button is checked, so 0 by itself does not prove that a
    // choice was made.
    EXPECT_EQ(input->getPicture(), 0);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FALSE(input->getPictureButton(i)->isChecked()) << "no default choice: " << i;
    // Button 3 lies on the second page, which is the one shown first, so its press counts at once
    // without a change of page.
    RefPtr<CEvent> pressed(new CEventNodePressed(input->getPictureButton(3)));
    input->deliver(EEP_SELF, pressed.get());
    EXPECT_EQ(input->getPicture(), 3) << "the second woman, on the page shown";
}
