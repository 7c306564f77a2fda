#pragma once
// GGameContext: what the game's screens ask of the game that runs them:
// the players' profiles, the settings that follow the active player, the
// content, the sound, the two scene managers and the ways to the game's
// other screens. The application implements it; a test implements it to
// run a screen without the application, or without a device at all.
//
// A screen reaches its context through the content manager that made it
// (GGameContentManager.h); a scene made otherwise is given one directly
// (GBaseSceneNode::setGameContext). Everything it answers is lent; each
// answer may be null when the game has no such thing (a context in a test
// without a device has no device, no sound and no file system). Main thread
// only.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"

namespace engine {
class CEvent;
class CContentManager;
class EngineDevice;
class EventReceiver;
class Parameters;
class ProfileStore;
class ReferenceCounted;
class SceneManager;
class SceneNode;
class SoundManager;
class TimerManager;
class VirtualFileSystem;
}

namespace game {

class GAchievementsProgress;
class GBuildingsConfiguration;
class GComicsConfiguration;
class GLevelScores;
class GPlayStatistics;
class GUpgradesConfiguration;
class LogosConfiguration;

// The ways of the loading screen to the next screen (its step tables,
// LoadingSteps.h).
enum ELoadingMode : s32 {
    ELM_MAIN_MENU = 0,
    ELM_MAP = 1,
    ELM_LEVEL = 2,
    ELM_HEADQUARTERS = 3,
    ELM_COMICS = 4,
    // A scene by its file, opened over the current scene.
    ELM_SCENE = 5,
};

// The timer managers of the game: the front end's and the running level's
// (paused with the level).
enum EGameTimers : u32 {
    EGT_FRONT_END = 0,
    EGT_LEVEL = 1,
};

class GGameContext {
public:
    // ---- Profiles ---------------------------------------------------------
    virtual ProfileStore* getProfileStore() const = 0;
    // The active player's profile.
    virtual Parameters* getActiveProfile() const = 0;

    // ---- Settings that follow the active player ----------------------------
    // Sound group volumes and music from the active player's profile.
    virtual void applySoundSettings() = 0;
    // The active player's cursor and full-screen choice.
    virtual void applyPlayerSettings() = 0;
    // The system's cursor, or the game's.
    virtual void applyCursor(bool systemCursor) = 0;
    // Full screen or a window; the player's choice is saved.
    virtual void setFullScreen(bool on) = 0;
    // The layout state of the scenes for the screen the game shows on
    // ("Ratio_4/3", "Ratio_3/2", "Ratio_16/10", "Ratio_16/9").
    virtual NameId getAspectRatioStateName() const = 0;

    // ---- Content and the game's data ----------------------------------------
    virtual CContentManager* getContentManager() const = 0;
    virtual VirtualFileSystem* getFileSystem() const = 0;
    // Keeps the content loaded for the whole run; null is ignored.
    virtual void holdResource(ReferenceCounted* content) = 0;
    virtual LogosConfiguration* getLogosConfiguration() const = 0;
    virtual GComicsConfiguration* getComicsConfiguration() const = 0;
    virtual GBuildingsConfiguration* getBuildingsConfiguration() const = 0;
    virtual GUpgradesConfiguration* getUpgradesConfiguration() const = 0;
    virtual GLevelScores* getLevelScores() const = 0;
    virtual GAchievementsProgress* getAchievementsProgress() const = 0;
    virtual GPlayStatistics* getPlayStatistics() const = 0;

    // ---- Sound ----------------------------------------------------------------
    virtual SoundManager* getSoundManager() const = 0;

    // ---- Scene managers and time ----------------------------------------------
    // The manager of the front end and the gameplay screen, and the one
    // of the running level's scene.
    virtual SceneManager* getMainSceneManager() const = 0;
    virtual SceneManager* getLevelSceneManager() const = 0;
    // The timer manager of the index (EGameTimers).
    virtual TimerManager* getTimerManager(u32 index) const = 0;
    // The length of the last frame step, ms.
    virtual s32 getLastStep() const = 0;
    // The device, for what the rest does not give (the cursor, the video
    // driver and its modes, updates while the window is inactive).
    virtual EngineDevice* getDevice() const = 0;

    // ---- The tutorial controller --------------------------------------------------
    // Puts the receiver on the device's input at the priority (lower first);
    // false without a device, for null, or when it is there already. The
    // device does not hold it: remove it before it dies. Removing one that
    // is not there does nothing.
    virtual bool addInputReceiver(EventReceiver* receiver, s32 priority)
    {
        (void)receiver;
        (void)priority;
        return false;
    }
    virtual void removeInputReceiver(EventReceiver* receiver) { (void)receiver; }

    // ---- Navigation -------------------------------------------------------------
    // Goes on from the scene through the loading screen by the mode:
    // ELM_SCENE opens path over from (flags 1 keeps from shown below);
    // every other mode replaces all the scenes of from's manager. When the
    // loading screen cannot be had, the player is taken back to the main
    // menu (recoverToMainMenu) and the answer is false.
    virtual bool goThroughLoadingScreen(SceneNode* from, ELoadingMode mode, const core::stringw& path,
                                        s32 flags) = 0;
    // The scene file could not be had: back to the main menu, which shows
    // the message once it has opened; whether the menu is on its way.
    virtual bool recoverToMainMenu(const core::stringw& missingFile) = 0;
    // The text the main menu shows about a failed screen, taken once.
    virtual core::stringw takeFailureMessage() = 0;
    // Ends the program with the exit code (0 for a normal end).
    virtual void quit(s32 exitCode) = 0;

    // ---- For the gameplay screen ------------------------------------------------
    // Whether the developer mode is on: a developer build whose code word
    // has been typed (the developer keys work, the tutorial runs on every
    // level).
    virtual bool isDeveloperMode() const { return false; }
    // Draws one frame at once, for a window opened while no updates run.
    virtual void redrawFrame() {}
    // The cursor's position in the window's pixels; false without a cursor.
    virtual bool getCursorPosition(core::vector2di& position) const
    {
        (void)position;
        return false;
    }
    // ---- The shop ---------------------------------------------------------------------
    // Offers an input event to the device as if the window had sent it:
    // the device's own handler, then its receivers. Nothing without a
    // device. The caller keeps its reference.
    virtual void postInputEvent(CEvent* event) { (void)event; }
    // ---- The gameplay screen's commands and save file --------------------------
    // The active player's save-file name in the user folder (made and
    // stored on first use; only a name of the game's own form is taken
    // from the profile); "" without one.
    virtual core::stringc getActiveSavedFileName() { return core::stringc(); }
    // Opens the pop-up of the achievement over the scene with its cue;
    // whether it opened.
    virtual bool openAchievementPopup(SceneNode* /*from*/, s32 /*achievement*/) { return false; }

protected:
    ~GGameContext() = default;
};

} // namespace game
