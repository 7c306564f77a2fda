#pragma once
// GGameApplication: the one object that owns the game. Its start-up (init)
// decides the engine's configuration for the game: the device settings and
// every machine and player default, the video driver (the configured one,
// then along the engine's table of drivers: Direct3D 9, Direct3D 8,
// OpenGL; only OpenGL exists on Linux) and the audio driver (OpenAL, else
// the Null driver), the content manager, two timer managers and two scene
// managers, the content folders ("assets", then the engine archive
// "assets.vca"), the sound groups, the cursor, the logos and the first
// scene. Then it lives as the device's receiver at priority 0: it draws
// every frame with black bars around the fitted 1024 x 768 interface,
// counts play time, lets unused content go every 5 s, pauses the sound
// while the window is inactive, switches full screen on Alt+Enter, asks
// before a close during a level, and in a developer build offers the
// developer keys once the code word has been typed. Its destructor shuts
// the engine down in order.
//
// The main scene manager holds the front-end scenes and the gameplay
// screen and receives input; the level scene manager holds a running
// level's scene, lies at depth -4000 inside the gameplay screen and is
// neither drawn by the application nor a receiver.
//
// Ownership: the application holds the device's reference (the one the
// first getDevice made) and one reference to each manager, configuration
// object and held content; accessors lend them. It is the game context of
// its scenes: its content manager (a GGameContentManager) knows it, and
// every game scene the content manager makes reaches it through that.
// Main thread only.

#include "game/ui/GGameContentManager.h"
#include "game/ui/GGameContext.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/video/DeviceCreationParameters.h"

namespace engine {
class CContentManager;
class EngineDevice;
class IImage;
class Parameters;
class ProfileStore;
class SceneManager;
class SoundManager;
class TimerManager;
class VirtualFileSystem;
}

namespace game {

class GAchievementsProgress;
class GBuildingsConfiguration;
class GCodeWordMatcher;
class GComicsConfiguration;
class GLevelScores;
class GPlayStatistics;
class GUpgradesConfiguration;
class LogosConfiguration;

class GGameApplication : public EventReceiver, public GGameContext {
public:
    GGameApplication();
    ~GGameApplication() override;
    GGameApplication(const GGameApplication&) = delete;
    GGameApplication& operator=(const GGameApplication&) = delete;

    // The start-up; false when the game cannot run (logged).
    bool init();

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();

    virtual bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event);
    virtual bool onUpdate(CEventSystemFlowUpdate* event);
    virtual bool onRender(CEventSystemFlowRender* event);
    virtual bool onWindowActivated(CEventSystemFlowWindowActivated* event);
    // True when it cancels the close.
    virtual bool onCloseRequest(CEventSystemFlowCloseRequest* event);
    virtual bool onKeyDown(CEventInputKeyDown* event);
    virtual bool onKeyUp(CEventInputKeyUp* event);

    // Places the main scene manager and the bars for the driver's screen.
    void fitScreen();
    // Makes the window full screen or a window again; a window is refused
    // on a desktop lower than 789 pixels. The player's choice is saved.
    void setFullScreen(bool on) override;
    // Sound group volumes and music from the active player's profile.
    void applySoundSettings() override;
    // The active player's cursor and full-screen choice.
    void applyPlayerSettings() override;
    // The system's cursor, or the game's ("scenes/images/Cursor.png", its
    // hot spot at 2, 2; the system's stays when the image is missing).
    void applyCursor(bool systemCursor) override;
    // Keeps the content loaded for the whole run; null is ignored.
    void holdResource(ReferenceCounted* content) override;

    // The scene file could not be had: back to the main menu, which shows
    // the message once it has opened. When the main menu itself cannot
    // open, the failure is logged and shown in a system message box and
    // the program ends with exit code 1. The answer says whether the menu
    // is on its way.
    bool recoverToMainMenu(const core::stringw& missingFile) override;
    // The text the main menu shows once it has opened, taken once: a failed
    // screen, else that the players were read from the profile's backup,
    // else (once in a run) that a save of the profiles failed.
    core::stringw takeFailureMessage() override;
    // Ends the program with the given exit code (0 for a normal end).
    void quit(s32 exitCode) override;
    s32 getExitCode() const { return exitCode; }
    // For the gameplay screen: the developer mode, and one frame drawn at
    // once (a render event, to the application then its children).
    bool isDeveloperMode() const override { return developerMode; }
    void redrawFrame() override;
    bool getCursorPosition(core::vector2di& position) const override;
    // For the shop: an input event offered to the device as the window's.
    void postInputEvent(CEvent* event) override;
    // Why the start-up failed, for the player ("" while it has not).
    const core::stringw& getStartUpFailure() const { return startUpFailure; }

    EngineDevice* getDevice() const override { return device; }
    // The tutorial controller's input: the device's receivers.
    bool addInputReceiver(EventReceiver* receiver, s32 priority) override;
    void removeInputReceiver(EventReceiver* receiver) override;
    SceneManager* getMainSceneManager() const override { return mainSceneManager; }
    SceneManager* getLevelSceneManager() const override { return levelSceneManager; }
    CContentManager* getContentManager() const override { return contentManager; }
    TimerManager* getTimerManager(u32 index) const override { return index < 2 ? timerManagers[index] : nullptr; }
    LogosConfiguration* getLogosConfiguration() const override { return logosConfiguration; }
    GComicsConfiguration* getComicsConfiguration() const override { return comicsConfiguration; }
    GLevelScores* getLevelScores() const override { return levelScores; }
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return buildingsConfiguration; }
    GUpgradesConfiguration* getUpgradesConfiguration() const override { return upgradesConfiguration; }
    GAchievementsProgress* getAchievementsProgress() const override { return achievementsProgress; }
    GPlayStatistics* getPlayStatistics() const override { return playStatistics; }
    const DeviceCreationParameters& getCreationParameters() const { return creationParameters; }
    // The active player's profile, or null.
    Parameters* getActiveProfile() const override;
    ProfileStore* getProfileStore() const override;
    VirtualFileSystem* getFileSystem() const override;
    SoundManager* getSoundManager() const override;
    NameId getAspectRatioStateName() const override;
    // Loads the loading scene "scenes/IntroScene.vscn", gives it this
    // context and the target, and opens it from the scene.
    bool goThroughLoadingScreen(SceneNode* from, ELoadingMode mode, const core::stringw& path,
                                s32 flags) override;

    const core::rect<s32>& getBar(u32 index) const { return bars[index < 2 ? index : 1]; }
    u32 getClearColor() const { return clearColor; }
    s32 getLastStep() const override { return lastStep; }
    s32 getTotalTime() const { return totalTime; }
    u32 getHeldResourceCount() const { return heldContents.size(); }

    // The engine archive was mounted: developer mode cannot be switched on.
    bool isArchiveInUse() const { return archiveInUse; }
    // The gameplay screen's save file and achievement pop-ups.
    core::stringc getActiveSavedFileName() override;
    bool openAchievementPopup(SceneNode* from, s32 achievement) override;

protected:
    // Hands the parameters to the device: the configured driver, then the
    // drivers after it in the engine's table. Tests start the Null driver.
    virtual bool startVideoDriver(const DeviceCreationParameters& params);
    // Switches developer mode on (the code word did it).
    void enableDeveloperMode() { developerMode = true; }

private:
    // Logs the reason and keeps it for the player; false.
    bool failStartUp(const core::stringw& reason);
    bool startDrivers();
    void createManagers();
    void mountContent();
    // Starts decoding the pages of the atlases the loading screen's first run
    // loads (ImageLoaderRegistry::decodeAhead).
    void decodeFirstAtlasesAhead();
    void configureSoundGroups();
    void setCursorFromProfile(Parameters* profile);
    void takeScreenshot();
    void reloadConfigurations();
    void switchDictionary();
    // Whether the scene or one reached from it is of the type.
    bool isOnSceneChain(u32 typeId) const;

    EngineDevice* device = nullptr;
    core::vector2df uiSize{1024.f, 768.f};
    core::rect<s32> bars[2] = {core::rect<s32>(0, 0, 0, 768), core::rect<s32>(1024, 0, 1024, 768)};
    u32 clearColor = 0;
    DeviceCreationParameters creationParameters;
    TimerManager* timerManagers[2] = {nullptr, nullptr};
    SceneManager* mainSceneManager = nullptr;
    SceneManager* levelSceneManager = nullptr;
    GGameContentManager* contentManager = nullptr;
    LogosConfiguration* logosConfiguration;
    GComicsConfiguration* comicsConfiguration;
    GLevelScores* levelScores;
    GBuildingsConfiguration* buildingsConfiguration;
    GUpgradesConfiguration* upgradesConfiguration;
    GAchievementsProgress* achievementsProgress;
    GPlayStatistics* playStatistics;
    core::array<ReferenceCounted*> heldContents;
    s32 lastStep = 0;
    s32 totalTime = 0;
    GCodeWordMatcher* codeWord = nullptr;

    bool archiveInUse = false;
    // The engine archive is there but could not be mounted, or only in part.
    bool archiveDamaged = false;
    bool saveFailureTold = false;
    core::stringw profileNotice;
    bool logFileOpened = false;
    bool developerMode = false;
    s32 purgeCounter = 0;
    s32 dictionaryIndex = 0;
    core::stringw failureMessage;
    core::stringw startUpFailure;
    s32 exitCode = 0;
};

// Sets the game's thousands delimiter (GNumberFormat.h) from the
// dictionary's "%ThousandsDelimiter%": its first character, "," when the
// dictionary names none.
void readThousandsDelimiter();

// The name of the player's save file in the user folder: the profile's
// "SavedFileName" when it has the game's form (s and six digits), else a
// new unique name made, created and stored in the profile; "" without a
// profile or when no file could be made.
core::stringc getSavedFileName(Parameters* profile);

} // namespace game
