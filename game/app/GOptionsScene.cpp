// GOptionsScene
//   - identity and the named children
//   - the switches' look
//   - entering: the stored values
//   - the switches, the sliders and the way back

#include "game/app/GOptionsScene.h"

#include "game/app/GDialogScenes.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/ProfileStore.h"
#include "engine/device/EngineDevice.h"
#include "engine/device/VideoModeList.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SliderNode.h"

namespace game {

namespace {

// The ids of the scene's named children and of the two button templates that stand for on and off.
// A name must match the scene file exactly, since onLoaded looks the children up by it.
struct OptionsNames {
    const NameId soundSlider{"SoundSlider"};
    const NameId musicSlider{"MusicSlider"};
    const NameId muteSound{"MuteSoundButton"};
    const NameId muteMusic{"MuteMusicButton"};
    const NameId fullScreen{"FullscreenButton"};
    const NameId cursor{"CursorButton"};
    const NameId tutorial{"TutorialButton"};
    const NameId back{"BackButton"};
    const NameId green{"Options_OnOffButtonGreen"};
    const NameId red{"Options_OnOffButtonRed"};
};

// The table is built on the first call and shared afterwards, so no id is made during static
// initialization.
const OptionsNames& names()
{
    static const OptionsNames table;
    return table;
}

// Without a device the height is 0, which the callers treat like a desktop too small for a window.
s32 desktopHeight(EngineDevice* device)
{
    return device ? device->getVideoModeList()->getDesktopMode().height : 0;
}

} // namespace

// ---- Identity and the named children ---------------------------------------------------

GOptionsScene::GOptionsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

// The pointers bound here stay null for a child that is missing or of another class, so every
// later use either tests them or compares them with a control known not to be null.
void GOptionsScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const OptionsNames& n = names();
    BaseNode* scene = findInnerScene();
    soundSlider = findChildAs<SliderNode>(scene, n.soundSlider);
    musicSlider = findChildAs<SliderNode>(scene, n.musicSlider);
    soundSwitch = findChildAs<ButtonNode>(scene, n.muteSound);
    musicSwitch = findChildAs<ButtonNode>(scene, n.muteMusic);
    fullScreenSwitch = findChildAs<ButtonNode>(scene, n.fullScreen);
    cursorSwitch = findChildAs<ButtonNode>(scene, n.cursor);
    tutorialSwitch = findChildAs<ButtonNode>(scene, n.tutorial);
}

// ---- The switches' look ------------------------------------------------------------------

bool GOptionsScene::isOn(const ButtonNode* button)
{
    // The look is the only record of the state: any template other than the green one reads as
    // off, and so does a null button.
    return button && button->getTemplateName() == names().green;
}

// Template and text change together, so the colour isOn reads always agrees with the word the
// player sees.
void GOptionsScene::showSwitch(ButtonNode* button, bool on)
{
    if (!button)
        return;
    button->setTemplateName(on ? names().green : names().red);
    button->setText(on ? L"%Options_On%" : L"%Options_Off%");
}

// ---- Entering --------------------------------------------------------------------------------

bool GOptionsScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    Parameters* player = activePlayer();
    // With no player there is nothing to read, and the controls keep the values they already have.
    if (!player)
        return true;
    // On a desktop 1080 high the stored choice is shown; at 768, or at exactly 788, the switch
    // shows on whatever the profile says. Only the look is forced, the stored value is not
    // touched.
    const bool windowAllowed = desktopHeight(gameDevice()) > FULL_SCREEN_ONLY_HEIGHT;
    showSwitch(fullScreenSwitch, windowAllowed ? player->getBool("FullScreen") : true);
    showSwitch(cursorSwitch, player->getBool("WindowsCursor"));
    if (soundSlider)
        soundSlider->setValue(player->getFloat("SoundVolume"));
    if (musicSlider)
        musicSlider->setValue(player->getFloat("MusicVolume"));
    showSwitch(soundSwitch, player->getBool("SoundOn"));
    showSwitch(musicSwitch, player->getBool("MusicOn"));
    showSwitch(tutorialSwitch, player->getBool("ShowTutorialOn"));
    return true;
}

// ---- The switches, the sliders and the way back ------------------------------------------

bool GOptionsScene::toggle(ButtonNode* button, const char* value)
{
    // The new state is the opposite of the one shown, not of the one stored. It is returned even
    // without a player, so the caller can still act on it.
    const bool on = !isOn(button);
    showSwitch(button, on);
    if (Parameters* player = activePlayer()) {
        player->setBool(value, on);
        player->save();
    }
    return on;
}

bool GOptionsScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    if (goBackOnPress(event, names().back))
        return true;
    ControlNode* pressed = event->getControl();
    if (!pressed)
        return false;
    GGameContext* context = getGameContext();
    if (pressed == soundSwitch) {
        // The order matters: toggle stores the value, the settings are applied, and only then does
        // the click play, so switching sound on is heard and switching it off stays silent.
        const bool on = toggle(soundSwitch, "SoundOn");
        if (context)
            context->applySoundSettings();
        if (on)
            playSound(SoundCues::ButtonClick);
    } else if (pressed == musicSwitch) {
        toggle(musicSwitch, "MusicOn");
        if (context)
            context->applySoundSettings();
    } else if (pressed == fullScreenSwitch) {
        // On a desktop 768 high a switch that shows on stays on and the notice opens instead. A
        // switch that shows off still takes the other branch, because turning full screen on is
        // allowed at any height.
        if (isOn(fullScreenSwitch) && desktopHeight(gameDevice()) <= FULL_SCREEN_ONLY_HEIGHT) {
            SceneNode* notice = navigateToFile(SceneFiles::WindowModeWarning, true, sceneStates().navFrom,
                                               sceneStates().navTo);
            // The text is set only if the opened scene really is the warning scene; a failed
            // opening or another class leaves it out.
            if (GWindowModeWarningScene* warning = nodeCast<GWindowModeWarningScene>(notice))
                warning->setInfoText(L"%WindowModeWarning%");
        } else {
            // toggle is not used here, because setFullScreen receives the new value and stores it
            // itself.
            const bool on = !isOn(fullScreenSwitch);
            showSwitch(fullScreenSwitch, on);
            if (context)
                context->setFullScreen(on);
        }
    } else if (pressed == cursorSwitch) {
        const bool on = toggle(cursorSwitch, "WindowsCursor");
        if (context)
            context->applyCursor(on);
    } else if (pressed == tutorialSwitch) {
        toggle(tutorialSwitch, "ShowTutorialOn");
    }
    return false;
}

bool GOptionsScene::onValueChanged(CEventValueChanged* event)
{
    GBaseSceneNode::onValueChanged(event);
    ControlNode* changed = event->getControl();
    // A missing slider is a null pointer, so a null control must be ruled out first or it would
    // pass for that slider.
    const bool sound = changed && changed == soundSlider;
    if (!changed || (!sound && changed != musicSlider))
        return false;
    if (Parameters* player = activePlayer()) {
        // The cast holds because the control was just matched with one of the two slider pointers.
        player->setFloat(sound ? "SoundVolume" : "MusicVolume", static_cast<SliderNode*>(changed)->getValue());
        player->save();
    }
    // The settings are applied after the profile is written, as the call itself carries no volume.
    if (GGameContext* context = getGameContext())
        context->applySoundSettings();
    // A sample at the new volume, once per start while the slider moves.
    if (sound) {
        if (SoundManager* sounds = gameSound())
            sounds->playCue(SoundCues::SoundVolumeChange, true, 0);
    }
    return false;
}

bool GOptionsScene::onKeyUp(CEventInputKeyUp* event)
{
    // The base class sees the key first, and a key it takes does not also go back. The true lets
    // Enter go back as well as Escape.
    return GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, true);
}

void GOptionsScene::goBack()
{
    // The slide back is used only when the scene below is the main menu; over the in-game menu, or
    // with nothing below, the ordinary transition runs.
    SceneNode* below = getPreviousScene();
    if (below && below->isKindOf(GCI_MAIN_MENU_SCENE))
        navigateBack(0, gameSceneStates().navBackFromSlide, gameSceneStates().navBackToSlide);
    else
        navigateBack(0, sceneStates().navBackFrom, sceneStates().navBackTo);
}

} // namespace game
