#pragma once
// GOptionsScene: the options ("scenes/OptionsScene.vscn"), opened over the
// main menu or the in-game menu: the sound and music volumes
// ("SoundSlider", "MusicSlider") and five switches ("MuteSoundButton",
// "MuteMusicButton", "FullscreenButton", "CursorButton", "TutorialButton")
// for sound, music, full screen, the system's cursor and the tutorial.
// Every change is stored in the active player's profile, saved and applied
// at once; full screen is switched and stored by the application. A switch
// shows and keeps its state in its look: on is the template
// "Options_OnOffButtonGreen" with "%Options_On%", off
// "Options_OnOffButtonRed" with "%Options_Off%". On a desktop of 788 pixels
// or less full screen stays on and the switch opens the window-mode notice.
// Without an active player the switches change only their look and the
// running settings. "BackButton", Escape and Enter go back (sliding back
// to the main menu). Class name "GOptionsScene", type id 2011.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ButtonNode;
class SliderNode;
}

namespace game {

class GOptionsScene : public NodeClass<GOptionsScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_OPTIONS_SCENE;
    static constexpr char CLASS_NAME[] = "GOptionsScene";
    // The highest desktop on which the game keeps full screen.
    static constexpr s32 FULL_SCREEN_ONLY_HEIGHT = 788;

    GOptionsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onValueChanged(CEventValueChanged* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // Whether a switch shows on (its green look).
    static bool isOn(const ButtonNode* button);
    // Shows the switch on or off; nothing for null.
    static void showSwitch(ButtonNode* button, bool on);

private:
    void goBack() override;
    // The new state of a switch, shown and stored under the profile value.
    bool toggle(ButtonNode* button, const char* value);

    SliderNode* soundSlider = nullptr;
    SliderNode* musicSlider = nullptr;
    ButtonNode* soundSwitch = nullptr;
    ButtonNode* musicSwitch = nullptr;
    ButtonNode* fullScreenSwitch = nullptr;
    ButtonNode* cursorSwitch = nullptr;
    ButtonNode* tutorialSwitch = nullptr;
};

} // namespace game
