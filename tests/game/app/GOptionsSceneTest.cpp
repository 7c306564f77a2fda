// The options over the main menu on the test content: the stored values on
// entering, each switch and slider stored, saved and applied at once, the
// low desktop's full screen, and the way back.

#include "GameTestSupport.h"

#include "game/app/GOptionsScene.h"

#include "engine/audio/SoundManager.h"
#include "engine/device/VideoModeList.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SliderNode.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// Sets up the active player with switches that are partly on and partly off and with two different
// volumes, so a control that showed a fixed state or read the other's key would fail. Sound is off
// while its volume is 30: the switch and the volume are stored apart from each other.
void annWithHerSettings(ProfileStore& store)
{
    addActivePlayer(store, L"Ann");
    Parameters* ann = store.getActiveProfile();
    ann->setBool("SoundOn", false);
    ann->setBool("MusicOn", true);
    ann->setBool("WindowsCursor", true);
    ann->setBool("ShowTutorialOn", false);
    ann->setBool("FullScreen", false);
    ann->setFloat("SoundVolume", 30.f);
    ann->setFloat("MusicVolume", 80.f);
}

ButtonNode* button(SceneNode* scene, const char* name)
{
    return nodeCast<ButtonNode>(path(scene, {"Scene", name}));
}

SliderNode* slider(SceneNode* scene, const char* name)
{
    return nodeCast<SliderNode>(path(scene, {"Scene", name}));
}

// Lower than 789 pixels the game keeps full screen (the headless device
// reports no desktop at all; Wine's desktop is the display's).
bool lowDesktop(GameHarness& game)
{
    // The limit itself still counts as low. Tests that depend on full screen ask this function and
    // expect one of two outcomes, so they hold on either kind of desktop.
    return game.device->getVideoModeList()->getDesktopMode().height <= GOptionsScene::FULL_SCREEN_ONLY_HEIGHT;
}

// Gives null when either the main menu or the options fail to appear, so callers have to assert on
// the result before they use it.
GOptionsScene* openOptions(GameHarness& game)
{
    if (!game.advanceUntil(GCI_MAIN_MENU_SCENE))
        return nullptr;
    pressButton(game, "OptionsButton");
    return static_cast<GOptionsScene*>(game.advanceUntil(GCI_OPTIONS_SCENE, 2000));
}

// The value has to be in the slider before the event goes out, because the event carries the
// slider and not the number. The event goes to the current scene, so the options must be on top.
void slide(GameHarness& game, SliderNode* control, f32 value)
{
    control->setValue(value);
    RefPtr<CEvent> changed(new CEventValueChanged(control));
    game.current()->deliver(EEP_SELF, changed.get());
}

} // namespace

TEST(GOptionsScene, ShowsThePlayersStoredValuesOnEntering)
{
    GameHarness game(&annWithHerSettings);
    ASSERT_TRUE(game.started);
    GOptionsScene* options = openOptions(game);
    ASSERT_TRUE(options);
    struct Case {
        const char* name;
        bool on;
    };
    // MuteSoundButton and MuteMusicButton show on when the sound or music is on, despite their
    // names: SoundOn is false here, so the first shows off. FullscreenButton alone has an expected
    // state that can differ from the profile's value.
    for (const Case& c : {Case{"MuteSoundButton", false}, Case{"MuteMusicButton", true}, Case{"CursorButton", true},
                          Case{"TutorialButton", false}, Case{"FullscreenButton", lowDesktop(game)}}) {
        ButtonNode* the = button(options, c.name);
        ASSERT_TRUE(the) << c.name;
        EXPECT_EQ(GOptionsScene::isOn(the), c.on) << c.name;
        EXPECT_EQ(the->getText(), core::stringw(c.on ? L"%Options_On%" : L"%Options_Off%")) << c.name;
    }
    // On a low desktop full screen shows on whatever the profile says.
    EXPECT_FLOAT_EQ(slider(options, "SoundSlider")->getValue(), 30.f);
    EXPECT_FLOAT_EQ(slider(options, "MusicSlider")->getValue(), 80.f);
}

TEST(GOptionsScene, StoresSavesAndAppliesEveryChangeAtOnce)
{
    GameHarness game(&annWithHerSettings);
    ASSERT_TRUE(game.started);
    GOptionsScene* options = openOptions(game);
    ASSERT_TRUE(options);
    Parameters* ann = game.application->getActiveProfile();
    SoundManager* sound = game.device->getSoundManager();
    // The stored volume of 30 must not be heard while SoundOn is false, so the group stands at 0
    // before the first press.
    EXPECT_FLOAT_EQ(sound->getGroupVolume(0), 0.f) << "sound off";

    pressButton(game, "MuteSoundButton");
    EXPECT_TRUE(ann->getBool("SoundOn"));
    EXPECT_TRUE(GOptionsScene::isOn(button(options, "MuteSoundButton")));
    // Switching the sound on brings back the stored volume, scaled from 0 to 100 down to 0 to 1:
    // 30 becomes 0.3.
    EXPECT_FLOAT_EQ(sound->getGroupVolume(0), 0.3f) << "applied at once";
    slide(game, slider(options, "SoundSlider"), 70.f);
    EXPECT_FLOAT_EQ(ann->getFloat("SoundVolume"), 70.f);
    // Group 2 follows the sound slider just as group 0 does, 70 giving 0.7, while group 1 belongs
    // to the music.
    EXPECT_FLOAT_EQ(sound->getGroupVolume(2), 0.7f);
    slide(game, slider(options, "MusicSlider"), 10.f);
    EXPECT_FLOAT_EQ(ann->getFloat("MusicVolume"), 10.f);
    EXPECT_FLOAT_EQ(sound->getGroupVolume(1), 0.1f);
    // Switching the music off silences its group but must leave the stored volume alone; the 10
    // set before is still expected when the profile is read again below.
    pressButton(game, "MuteMusicButton");
    EXPECT_FALSE(ann->getBool("MusicOn"));
    EXPECT_FLOAT_EQ(sound->getGroupVolume(1), 0.f);
    pressButton(game, "CursorButton");
    EXPECT_FALSE(ann->getBool("WindowsCursor"));
    pressButton(game, "TutorialButton");
    EXPECT_TRUE(ann->getBool("ShowTutorialOn"));

    // Saved: the profile file read again holds the new values.
    ProfileStore& store = *game.device->getProfileStore();
    // Reading the file again puts the saved values to the test instead of those in memory. The
    // player is then looked up by name once more rather than through the earlier pointer, so the
    // checks see what was loaded.
    ASSERT_TRUE(store.loadUserProfiles());
    Parameters* read = store.findProfile(L"Ann");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->getBool("SoundOn"));
    EXPECT_FALSE(read->getBool("MusicOn"));
    EXPECT_FLOAT_EQ(read->getFloat("MusicVolume"), 10.f);
    EXPECT_TRUE(read->getBool("ShowTutorialOn"));
}

TEST(GOptionsScene, SwitchesFullScreenUnlessTheDesktopIsTooLowWhereTheNoticeShowsInstead)
{
    GameHarness game(&annWithHerSettings);
    ASSERT_TRUE(game.started);
    GOptionsScene* options = openOptions(game);
    ASSERT_TRUE(options);
    pressButton(game, "FullscreenButton");
    // One press has two right outcomes. On a low desktop the switch stays on and a notice opens
    // over the options, and Escape must return to the same options object; otherwise the profile's
    // window mode changes to full screen.
    if (lowDesktop(game)) {
        SceneNode* notice = game.advanceUntil(GCI_WINDOW_MODE_WARNING_SCENE, 1000);
        ASSERT_TRUE(notice) << "the window-mode notice";
        EXPECT_TRUE(GOptionsScene::isOn(button(options, "FullscreenButton"))) << "the switch stays on";
        game.key(27);
        EXPECT_EQ(game.advanceUntil(GCI_OPTIONS_SCENE, 1000), options);
    } else {
        EXPECT_TRUE(GOptionsScene::isOn(button(options, "FullscreenButton"))) << "from the window to full screen";
        // The change has to reach both the application's creation parameters and the active
        // profile.
        EXPECT_TRUE(game.application->getCreationParameters().fullscreen);
        EXPECT_TRUE(game.application->getActiveProfile()->getBool("FullScreen")) << "stored by the application";
    }
    // Both branches leave the options on top, so Enter is tested once for the two of them.
    game.key(13);
    EXPECT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000)) << "Enter goes back to the menu";
}

TEST(GOptionsScene, WithoutAPlayerChangesOnlyTheLook)
{
    // The game still starts with a player, since without one the main menu would lead on to the
    // name input and the options could not be opened from it.
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    GOptionsScene* options = openOptions(game);
    ASSERT_TRUE(options);
    ProfileStore& store = *game.device->getProfileStore();
    // The only player is removed while the options are open, which leaves the scene without an
    // active profile for the presses that follow.
    store.removeProfile(0);
    ASSERT_FALSE(store.getActiveProfile());
    // Ann has no stored settings in this test, so the state is read first and the press is checked
    // against it instead of against a fixed value.
    const bool before = GOptionsScene::isOn(button(options, "TutorialButton"));
    pressButton(game, "TutorialButton");
    EXPECT_NE(GOptionsScene::isOn(button(options, "TutorialButton")), before) << "the look changes";
    // A slider's change must also pass without a profile. The count of 0 shows that neither change
    // made a player to store its value in.
    slide(game, slider(options, "SoundSlider"), 20.f);
    EXPECT_EQ(store.getProfileCount(), 0u) << "nothing stored";
}
