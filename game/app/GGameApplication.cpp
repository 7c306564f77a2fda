// GGameApplication
//   - process-wide values
//   - construction and shutdown
//   - start-up
//   - player settings
//   - frame: render, update, activation, a new driver, screen fitting
//   - full screen and the close request
//   - keys and the developer keys
//   - failures of screens
//   - the save file's name
//   - the entry flow

#include "game/app/GGameApplication.h"

#include "game/app/DeveloperKeys.h"
#include "game/app/GAchievementUnlockedScene.h"
#include "game/app/GIntroScene.h"
#include "game/app/GameClasses.h"
#include "game/app/GameSettings.h"
#include "game/app/ScreenFit.h"
#include "game/app/SystemMessage.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GPlayStatistics.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/ui/GGameContentManager.h"
#include "game/ui/GameClassIds.h"
#include "game/ui/GameContent.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/LogosConfiguration.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/IAudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/Timer.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VcaArchive.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlWriter.h"
#include "engine/device/CursorControl.h"
#include "engine/device/DeviceHeadless.h"
#include "engine/device/EngineDevice.h"
#include "engine/device/VideoModeList.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

namespace game {

namespace {


// Update time after which content that only the cache holds is let go.
const s32 PurgeIntervalMs = 5000;

// switchDictionary steps through these two entries and wraps round. Both paths climb out of the
// folder the program runs in, so the second language lives in a folder beside the usual one.
const wchar_t* const DictionaryPaths[2] = {L"../assets/strings/Dictionary.xml",
                                           L"../assets_ru/strings/Dictionary.xml"};

const wchar_t* const CursorImage = L"scenes/images/Cursor.png";
const wchar_t* const LogosSceneFile = SceneFiles::Logos;
const wchar_t* const MainMenuSceneFile = SceneFiles::MainMenu;
const wchar_t* const MainMenuAtlasFile = L"atlases/MainMenu.xml";
const wchar_t* const QuitConfirmationSceneFile = SceneFiles::QuitConfirmation;
const wchar_t* const TemplateCollectionFile = SceneFiles::Templates;
const wchar_t* const IntroSceneFile = SceneFiles::Intro;

RandomGenerator* randomGenerator()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

Dictionary* dictionary()
{
    return EngineServices::getInstance()->getDictionary();
}

// The field comes in by reference so that it can be set to null after the drop; later tests of the
// same field then see that the object is gone, and a second call does nothing.
template <class T>
void dropField(T*& field)
{
    if (field)
        field->drop();
    field = nullptr;
}

core::stringw floatText(f32 value)
{
    return core::stringw(core::stringc(value).c_str());
}

// The main menu's atlas collection, with mip-maps as the loading screen
// makes it; null when it cannot be had.
RefPtr<IContent> loadMainMenuAtlas(EngineDevice* device, CContentManager* content)
{
    // The flag belongs to the driver and is shared by all loading, so its old value is read first
    // and put back after the atlas is loaded. Without a driver the flag steps are skipped and the
    // atlas is still asked for.
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    const bool mipMaps = driver && driver->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS);
    if (driver)
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
    RefPtr<IContent> atlas(content->getContent(ECT_ATLAS_TEXTURE_COLLECTION, MainMenuAtlasFile, false));
    if (driver)
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, mipMaps);
    return atlas;
}

} // namespace

// ---- Process-wide values -----------------------------------------------------

void readThousandsDelimiter()
{
    // An unknown tag comes back from the dictionary unchanged, which is why the result is compared
    // with the tag. An unknown or empty entry gives a comma, and of a longer text just the first
    // character counts: ". " gives a full stop.
    const core::stringw tag(L"%ThousandsDelimiter%");
    const core::stringw text = dictionary()->translate(tag);
    setThousandsDelimiter(text.empty() || text == tag ? L',' : text[0]);
}

// ---- Construction and shutdown -----------------------------------------------

GGameApplication::GGameApplication()
    : logosConfiguration(new LogosConfiguration()),
      comicsConfiguration(new GComicsConfiguration()),
      levelScores(new GLevelScores()),
      buildingsConfiguration(new GBuildingsConfiguration()),
      upgradesConfiguration(new GUpgradesConfiguration()),
      achievementsProgress(new GAchievementsProgress()),
      playStatistics(new GPlayStatistics()),
      codeWord(new GCodeWordMatcher(isDeveloperBuild() ? getDeveloperCodeWord() : ""))
{
    // These categories cover the handlers in getEventMap: the new driver, the system flow events
    // (update, render, activation, close request) and the keys.
    eventMask = EEC_DEVICE | EEC_SYSTEM_FLOW | EEC_KEYBOARD | EEC_MOUSE;
}

// Tears down in reverse dependency: receivers leave the device before they are dropped, so it
// keeps no pointer to them, and the device goes after the managers that were built from it. Each
// step tests its field, because a start-up that failed early leaves some of them null.
GGameApplication::~GGameApplication()
{
    if (device)
        device->removeEventReceiver(this);
    // Gives back the references taken in holdResource, one drop per entry, while the content
    // manager and the device still exist.
    for (u32 i = 0; i < heldContents.size(); ++i)
        heldContents[i]->drop();
    heldContents.clear();
    for (TimerManager*& timers : timerManagers) {
        if (timers && device)
            device->removeEventReceiver(timers);
        dropField(timers);
    }
    if (mainSceneManager && device)
        device->removeEventReceiver(mainSceneManager);
    dropField(mainSceneManager);
    // This manager was not added to the device as a receiver, so unlike the main one it needs no
    // removal first.
    dropField(levelSceneManager);
    if (contentManager && device)
        device->removeEventReceiver(contentManager);
    // Scenes that outlive the application find no game any more.
    if (contentManager)
        contentManager->setGameContext(nullptr);
    dropField(contentManager);
    // The last reference: the device shuts down with its drivers.
    dropField(device);
    dropField(logosConfiguration);
    dropField(comicsConfiguration);
    dropField(levelScores);
    dropField(buildingsConfiguration);
    dropField(upgradesConfiguration);
    dropField(achievementsProgress);
    // The statistics are shut down before their reference is given back. The object is made in the
    // constructor, so it exists even when init failed.
    playStatistics->shutdown();
    dropField(playStatistics);
    // The matcher is owned outright and not reference counted, hence delete where the neighbours
    // use dropField.
    delete codeWord;
    // The log file goes with the run that opened it.
    if (logFileOpened)
        Logger::getLogger()->setLogFile(nullptr);
}

// The map is built once, on the first call, and extends the base class's map. An onXxx method that
// is not listed here is not reached by event dispatch; the argument type of each handler names the
// event it takes.
const EventMap& GGameApplication::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GGameApplication::onVideoDriverCreated>()
                                    .on<&GGameApplication::onUpdate>()
                                    .on<&GGameApplication::onRender>()
                                    .on<&GGameApplication::onWindowActivated>()
                                    .on<&GGameApplication::onCloseRequest>()
                                    .on<&GGameApplication::onKeyDown>()
                                    .on<&GGameApplication::onKeyUp>();
    return map;
}

// Keeps content alive until the application ends. Each call takes its own reference, so the same
// object held twice is also dropped twice in the destructor. Null is ignored.
void GGameApplication::holdResource(ReferenceCounted* content)
{
    if (!content)
        return;
    content->grab();
    heldContents.push_back(content);
}

// Null without a device or without a chosen player, so callers have to test the result.
Parameters* GGameApplication::getActiveProfile() const
{
    ProfileStore* store = getProfileStore();
    return store ? store->getActiveProfile() : nullptr;
}

ProfileStore* GGameApplication::getProfileStore() const
{
    return device ? device->getProfileStore() : nullptr;
}

VirtualFileSystem* GGameApplication::getFileSystem() const
{
    return device ? device->getFileSystem() : nullptr;
}

SoundManager* GGameApplication::getSoundManager() const
{
    return device ? device->getSoundManager() : nullptr;
}

// ---- Start-up ----------------------------------------------------------------

bool GGameApplication::init()
{
    // The destructor drops this pointer, so from here on the application holds the device.
    device = engine::getDevice();
    if (!device)
        return failStartUp(L"The engine device could not be made.");
    // Seeding from the clock gives each run its own random sequence.
    randomGenerator()->seed(device->getTimer()->getRealTime());
    device->setMinUpdateInterval(10);
    device->setUpdateStep(200);
    writeDeviceSettings(*device->getSettings());
    ImageLoaderRegistry::setMaxImageSide(LargestPictureSide);
    // A player's bug report has a log to attach (the program has no console
    // on Windows): this run's and the one before, in the user's folder.
    const core::stringw userFolder = device->getFileSystem()->getUserFolder();
    if (!userFolder.empty())
        logFileOpened = Logger::getLogger()->openLogFile(userFolder);

    // The key and both sets of defaults are in place before load() reads the profiles.
    // startDrivers also reads the player defaults directly when there is no active player.
    ProfileStore* profiles = device->getProfileStore();
    profiles->setKey(getProfileKey());
    writeMachineDefaults(*profiles->getDefaultCommon());
    writePlayerDefaults(*profiles->getDefaultPlayer());
    profiles->load();
    // The notice waits here until a screen asks for it through takeFailureMessage.
    if (profiles->getUserOrigin() == ProfileOrigin::Backup)
        profileNotice = L"%ProfilesRestored%";
    achievementsProgress->setProfileStore(profiles);
    if (Parameters* player = profiles->getActiveProfile())
        dictionary()->setText("user_name", player->getName());

    // The node factory has to know a class before a scene file that names it is loaded, so this
    // comes well before the logos scene.
    registerStartUpClasses(*EngineServices::getInstance()->getNodeFactory());
    // The application listens before the drivers start, so that the event for the first video
    // driver already reaches onVideoDriverCreated.
    device->addEventReceiver(this, 0);

    // The order of the next calls matters: the managers take the video driver, the content can be
    // mounted once the file system exists, and decoding ahead reads atlas files from the mounted
    // content.
    if (!startDrivers())
        return false;
    createManagers();
    mountContent();
    decodeFirstAtlasesAhead();
    if (IAudioDriver* audio = device->getAudioDriver())
        audio->setStreamingThreshold(0x40000);
    configureSoundGroups();

    // On a first run there is no player yet, and this whole block is skipped.
    if (Parameters* player = profiles->getActiveProfile()) {
        // No scene has been set yet, so this call sets volumes and stops groups that are switched
        // off, but starts no menu music.
        applySoundSettings();
        achievementsProgress->load(player->getString("AchievementsProgress"));
        // The system's cursor is what the window starts with, so there is work to do just when the
        // player wants the game's own.
        if (!player->getBool("WindowsCursor"))
            setCursorFromProfile(player);
    }
    if (CursorControl* cursor = device->getCursorControl())
        cursor->setVisible(false);

    // Read before the logos scene is loaded, so the configuration is filled by the time that scene
    // is set.
    readXmlFile(device->getFileSystem(), core::stringw(LogosConfiguration::FILE_NAME),
                [&](XmlReader* reader) { logosConfiguration->read(reader); });

    RefPtr<SceneNode> logos = loadContentAs<SceneNode>(contentManager, ECT_SCENE_NODE, LogosSceneFile);
    if (!logos) {
        // A scene the archive holds but that does not load is damaged too.
        const bool inArchive = archiveInUse && device->getFileSystem()->existFile(core::stringw(LogosSceneFile), true);
        // Two signs point to the archive: mounting found damage, or the file is listed and still
        // does not load. Otherwise the scene is simply missing, and the message says no more than
        // that.
        if (archiveDamaged || inArchive)
            return failStartUp(core::stringw(L"The game's content archive assets.vca is damaged: ") + LogosSceneFile +
                               L" could not be loaded from it. Installing the game again repairs it.");
        return failStartUp(core::stringw(L"The first scene could not be loaded: ") + LogosSceneFile);
    }
    mainSceneManager->setScene(logos.get(), sceneStates().navTo);
    // The fit made when the driver was created did nothing, because the main scene manager did not
    // exist then. This call is the first that takes effect.
    fitScreen();
    return true;
}

// Keeps the reason for whoever reports the failure and returns false, so that init and
// startDrivers can end with "return failStartUp(...)".
bool GGameApplication::failStartUp(const core::stringw& reason)
{
    logError(reason);
    startUpFailure = reason;
    return false;
}

// The start-up and setFullScreen both start the driver through this one method.
bool GGameApplication::startVideoDriver(const DeviceCreationParameters& params)
{
    return device->startVideoDriver(params);
}

bool GGameApplication::startDrivers()
{
    ProfileStore* profiles = device->getProfileStore();
    Parameters* machine = profiles->getCommonProfile();
    Parameters* player = profiles->getActiveProfile();
    // The defaults stand in for a missing player, so a first run has a full screen choice too.
    const bool wanted = (player ? player : profiles->getDefaultPlayer())->getBool("FullScreen");
    const s32 desktopHeight = device->getVideoModeList()->getDesktopMode().height;
    // The parameters are kept as a member: later changes of full screen start from them, and
    // applyPlayerSettings compares the player's wish with them.
    creationParameters = makeCreationParameters(chooseVideoDriverType(machine->getInt("VideoDriver")),
                                                startsInFullScreen(wanted, desktopHeight),
                                                machine->getBool("VSync"), machine->getInt("AntiAlias"));
    if (!startVideoDriver(creationParameters)) {
        // Without a display the engine runs its device without a window.
        if (dynamic_cast<DeviceHeadless*>(device))
            return failStartUp(L"No display: the game needs a screen to open its window on");
        return failStartUp(L"No video driver could be started.");
    }
    AudioCreationParameters audio;
    audio.driverType = 1;
    audio.threaded = true;
    if (!device->startAudioDriver(audio))
        return failStartUp(L"No audio driver could be started.");
    return true;
}

// Builds the content manager, two timer managers and two scene managers. It needs the video
// driver, so it runs after startDrivers. Index 0 of the timer managers serves the main scenes and
// index 1 the level.
void GGameApplication::createManagers()
{
    // The last argument makes the application the game context of loaded scenes; the destructor
    // clears it before dropping the manager.
    contentManager = new GGameContentManager(device->getVideoDriver(), device->getFileSystem(),
                                             device->getContentProcessorsManager(), this);
    device->addEventReceiver(contentManager, 1);
    // The loop variable is a reference to the pointer, so the assignment fills the array itself.
    // Both timer managers listen to the device, also the level's, whose scene manager does not.
    for (TimerManager*& timers : timerManagers) {
        timers = device->createTimerManager();
        device->addEventReceiver(timers, 2);
    }
    mainSceneManager = device->createSceneManager();
    mainSceneManager->setSortRenderItems(true);
    mainSceneManager->setTimerManager(timerManagers[0]);
    device->addEventReceiver(mainSceneManager, 2);
    // The level's scene manager is not added to the device, so device events do not reach it from
    // there. Code that wants to tell its scene something has to address it directly, as
    // switchDictionary does.
    levelSceneManager = device->createSceneManager();
    levelSceneManager->setSortRenderItems(true);
    levelSceneManager->setTimerManager(timerManagers[1]);
    levelSceneManager->setPosition(core::vector3df(0.f, 0.f, -4000.f));
}

void GGameApplication::mountContent()
{
    VirtualFileSystem* files = device->getFileSystem();
    // Either may be missing: a release runs from the archive alone, a
    // development tree from "assets" alone.
    const bool folder = files->existFile(core::stringw(L"assets"), false) &&
                        files->addFileArchive(core::stringw(L"assets"), "") != nullptr;
    // The archive is mounted after the folder, and both stay in use when both are there.
    if (files->existFile(core::stringw(L"assets.vca"), true)) {
        IFileArchive* archive = files->addFileArchive(core::stringw(L"assets.vca"), getArchiveKey());
        // Besides the log lines, this decides whether the developer code word is listened to at
        // all (see onKeyDown) and how init words a missing first scene.
        archiveInUse = archive != nullptr;
        const VcaArchiveReader* reader = dynamic_cast<const VcaArchiveReader*>(archive);
        // An archive that did not open counts as damaged, and so does one that opened with parts
        // missing. The second kind stays mounted, so archiveInUse and archiveDamaged can both be
        // true. An archive of another reader type that opened counts as intact.
        archiveDamaged = !archive || (reader && !reader->isIntact());
        if (archiveDamaged)
            logError(archive ? "The content archive assets.vca is damaged: part of it was left out"
                             : "The content archive assets.vca is damaged: it could not be opened");
    }
    if (folder)
        logInfo(archiveInUse ? "Content: assets folder and engine archive" : "Content: assets folder");
    else
        logInfo(archiveInUse ? "Content: engine archive" : "Content: none found (no assets folder, no engine archive)");
}

void GGameApplication::decodeFirstAtlasesAhead()
{
    // The loading screen's first run uploads these pages; decoding them
    // takes most of its steps' time, which the logos' showing can cover.
    VirtualFileSystem* files = device->getFileSystem();
    // Later starts skip the work.
    if (!files || !GIntroScene::isFirstStart())
        return;
    // The pages of both atlases are gathered first and handed over in a single call.
    core::array<core::stringw> pages;
    for (const wchar_t* atlas : {L"atlases/Common.xml", L"atlases/MainMenu.xml"}) {
        const core::array<core::stringw> listed = CAtlasTextureCollection::listTextureFiles(*files, atlas);
        for (u32 i = 0; i < listed.size(); ++i)
            pages.push_back(listed[i]);
    }
    getImageLoaderRegistry()->decodeAhead(*files, pages);
}

// Sets the limits and fades of the three sound groups. applySoundSettings drives group 1 by the
// music settings and groups 0 and 2 by the sound settings.
void GGameApplication::configureSoundGroups()
{
    SoundManager* sound = device->getSoundManager();
    if (!sound)
        return;
    struct GroupSetup {
        s32 group;
        u32 maxInstances;
        s32 fadeIn;
    };
    // Group 1 allows one instance, so a new piece of music pushes out the running one: the old
    // fades out over 1000 ms while the new fades in over 2000. Group 0 holds 8 sounds at once and
    // group 2 holds 16, and both start without a fade.
    for (const GroupSetup& setup : {GroupSetup{1, 1, 2000}, GroupSetup{0, 8, 0}, GroupSetup{2, 16, 0}}) {
        SoundGroupSettings& group = sound->getGroup(setup.group);
        group.maxInstances = setup.maxInstances;
        group.overflowPolicy = ESOP_STOP_OLDEST;
        group.defaultFadeInMs = setup.fadeIn;
        group.defaultFadeOutMs = 1000;
    }
}

// ---- Player settings ---------------------------------------------------------

void GGameApplication::setCursorFromProfile(Parameters* profile)
{
    applyCursor(profile->getBool("WindowsCursor"));
}

// Takes the choice as a value rather than from the profile, so a cursor can be applied without
// being stored.
void GGameApplication::applyCursor(bool systemCursor)
{
    CursorControl* cursor = device ? device->getCursorControl() : nullptr;
    if (!cursor)
        return;
    // A null image hands the pointer back to the system.
    if (systemCursor) {
        cursor->setCursorImage(nullptr, 0, 0);
        return;
    }
    RefPtr<CImage> image = loadContentAs<CImage>(contentManager, ECT_IMAGE, CursorImage);
    // Without its image the system's cursor stays.
    if (image)
        cursor->setCursorImage(image.get(), CursorHotSpotX, CursorHotSpotY);
}

// Brings the sound groups in line with the active player: first the volumes, then the music that
// should be running, then the groups to silence. Does nothing without a player or a sound manager.
void GGameApplication::applySoundSettings()
{
    Parameters* player = getActiveProfile();
    SoundManager* sound = device ? device->getSoundManager() : nullptr;
    if (!player || !sound)
        return;
    const bool soundOn = player->getBool("SoundOn");
    const bool musicOn = player->getBool("MusicOn");
    // The profile stores volumes as percentages: 80 becomes 0.8. A switched-off sound gives 0 here
    // and leaves the stored percentage alone, so switching it on again restores the old loudness.
    const f32 soundVolume = soundOn ? player->getFloat("SoundVolume") * 0.01f : 0.f;
    const f32 musicVolume = musicOn ? player->getFloat("MusicVolume") * 0.01f : 0.f;
    sound->setGroupVolume(soundVolume, 0);
    sound->setGroupVolume(soundVolume, 2);
    sound->setGroupVolume(musicVolume, 1);
    // Needs a current scene, which keeps menu music from starting during init.
    if (musicOn && mainSceneManager && mainSceneManager->getCurrentScene()) {
        // The running level plays its own music; the menus theirs. The
        // gameplay screen names its cue when it exists.
        if (!isOnSceneChain(GCI_GAME_PLAY_SCENE)) {
            sound->playCue(SoundCues::MenuMusic, true, 0);
            sound->playCue(SoundCues::MainMenuAmbient, true, 0);
        }
    }
    // Volume 0 alone would leave the cues playing unheard, so the group is stopped as well.
    if (!musicOn)
        sound->stopGroup(1);
    if (!soundOn) {
        sound->stopGroup(0);
        sound->stopGroup(2);
    }
}

// Applies the cursor and the screen mode of the active player. The sound is not part of it;
// applySoundSettings does that.
void GGameApplication::applyPlayerSettings()
{
    Parameters* player = getActiveProfile();
    if (!player || !device)
        return;
    setCursorFromProfile(player);
    const bool wanted = player->getBool("FullScreen");
    // A change of mode starts the video driver anew, so it is made just when the wish differs from
    // the running mode.
    if (wanted != creationParameters.fullscreen)
        setFullScreen(wanted);
}

// ---- Frame -----------------------------------------------------------------

bool GGameApplication::onRender(CEventSystemFlowRender*)
{
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return false;
    // When the frame cannot begin, nothing is drawn and endScene is not called.
    if (!driver->beginScene(true, true, video::SColor(clearColor), SExposedVideoData(), nullptr))
        return false;
    if (mainSceneManager)
        mainSceneManager->draw(driver, nullptr);
    // Quads still waiting in the batch are drawn now, so that the bars below land on top of them.
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    // The bars cover whatever the scene draws into the margins beside the fitted picture. A screen
    // that needs no bars has empty rectangles, which are skipped.
    for (const core::rect<s32>& bar : bars) {
        if (bar.getWidth() > 0 && bar.getHeight() > 0)
            driver->draw2DRectangle(video::SColor(0xFF000000), bar);
    }
    driver->endScene();
    return false;
}

bool GGameApplication::onUpdate(CEventSystemFlowUpdate* event)
{
    // The elapsed time feeds the step, the total, the play statistics and the purge counter alike.
    const s32 elapsed = static_cast<s32>(event->getElapsed());
    lastStep = elapsed;
    totalTime += elapsed;
    playStatistics->addPlayTime(elapsed);
    purgeCounter += elapsed;
    // The counter has to pass the limit, not just reach it. With steps of 16 ms that is the 313th
    // update, at 5008 ms; the count then starts from 0 and the extra 8 ms are let go.
    if (purgeCounter > PurgeIntervalMs) {
        if (contentManager)
            contentManager->releaseUnused();
        purgeCounter = 0;
    }
    return false;
}

bool GGameApplication::onWindowActivated(CEventSystemFlowWindowActivated* event)
{
    const bool active = event->isActive();
    logInfo(active ? "The window has the focus" : "The window lost the focus");
    if (SoundManager* sound = device ? device->getSoundManager() : nullptr) {
        // The pause flag is the opposite of the focus: losing the focus pauses these groups and
        // regaining it lets them run again.
        sound->setGroupPaused(!active, 1);
        sound->setGroupPaused(!active, 0);
    }
    return false;
}

bool GGameApplication::onVideoDriverCreated(CEventDeviceVideoDriverCreated* event)
{
    // Textures keep the drivers' own quality settings; the loading steps
    // choose mip-maps per atlas.
    if (device)
        device->setWindowCaption(device->getSettings()->getStringW("TitleCaption"));
    // Most of a menu stands still from frame to frame: a driver that can
    // redraws only what moved.
    if (IVideoDriver* driver = event ? event->getDriver() : nullptr)
        driver->setFrameReuse(true);
    // A new driver may come with another screen size, so the scene's position, its scale and the
    // bars are worked out again.
    fitScreen();
    return false;
}

NameId GGameApplication::getAspectRatioStateName() const
{
    // The game:: prefix is needed: inside this method the plain name would find the member and not
    // the free function. Without a device the answer is that of a window on a desktop of size 0 by
    // 0.
    if (!device)
        return game::getAspectRatioStateName(true, 0, 0);
    const VideoMode& desktop = device->getVideoModeList()->getDesktopMode();
    return game::getAspectRatioStateName(!creationParameters.fullscreen, desktop.width, desktop.height);
}

// Takes the screen size from the driver and moves and scales the main scene manager to match.
// Called at the end of init and for each new driver; returns early while either the manager or the
// driver is missing.
void GGameApplication::fitScreen()
{
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!mainSceneManager || !driver)
        return;
    const core::dimension2d<u32>& screen = driver->getScreenSize();
    const GScreenFit fit = game::fitScreen(static_cast<s32>(screen.Width), static_cast<s32>(screen.Height));
    if (fit.mode == GScreenFit::STRETCHED)
        logInfo("Stretched");
    // onRender paints these on the next frame.
    bars[0] = fit.bars[0];
    bars[1] = fit.bars[1];
    mainSceneManager->setPosition(core::vector3df(f32(fit.position.X), f32(fit.position.Y), 0.f));
    mainSceneManager->setScale(core::vector3df(fit.scale.X, fit.scale.Y, 1.f));
    logInfo(core::stringw(L"Screen ratio:") + floatText(fit.screenRatio) + L", UI ratio:" + floatText(fit.uiRatio) +
            L", diff:" + floatText(fit.difference));
    logInfo(core::stringw(L"Game screen fitted. Scene pos:") + core::stringw(fit.position.X) + L"," +
            core::stringw(fit.position.Y) + L"; Scale:" + floatText(fit.scale.X) + L"," + floatText(fit.scale.Y));
}

// ---- Full screen and the close request -------------------------------------

void GGameApplication::setFullScreen(bool on)
{
    if (!device)
        return;
    // A desktop too low for the window keeps full screen. Nothing is changed or stored in that
    // case, so a caller that has to know should look at the mode afterwards.
    if (!on && device->getVideoModeList()->getDesktopMode().height < WindowedMinDesktopHeight)
        return;
    // A copy of the working parameters, to go back to when the new mode fails.
    const DeviceCreationParameters before = creationParameters;
    creationParameters.width = UIWidth;
    creationParameters.height = UIHeight;
    // Set before the driver starts, because the handler for the new driver and
    // getAspectRatioStateName may read it meanwhile.
    creationParameters.fullscreen = on;
    if (!startVideoDriver(creationParameters)) {
        logError(on ? "Full screen could not be started" : "The window could not be started");
        creationParameters = before;
        // The second attempt uses the parameters that worked before. If that fails too, it is
        // logged and the method returns with no driver started.
        if (!startVideoDriver(creationParameters))
            logError("The video driver could not be started again");
        return;
    }
    // The choice is stored after the driver has started, so a mode that failed does not come back
    // on the next run.
    if (Parameters* player = getActiveProfile()) {
        player->setBool("FullScreen", on);
        player->save();
    }
}

// Walks from the current scene down through the scenes it was opened over, the current one
// included. A dialog over the pause menu over the level still finds the gameplay screen.
bool GGameApplication::isOnSceneChain(u32 typeId) const
{
    SceneNode* scene = mainSceneManager ? mainSceneManager->getCurrentScene() : nullptr;
    // The length limit ends the walk even if the links between scenes should form a ring.
    for (u32 i = 0; scene && i < SceneNode::MAX_CHAIN_LENGTH; ++i, scene = scene->getPreviousScene()) {
        if (scene->isKindOf(typeId))
            return true;
    }
    return false;
}

// Returning true marks the request as handled, and the player is asked; returning false lets the
// window close. Just a running level, anywhere on the chain, is worth asking about.
bool GGameApplication::onCloseRequest(CEventSystemFlowCloseRequest*)
{
    logInfo("The game is asked to close");
    SceneNode* current = mainSceneManager ? mainSceneManager->getCurrentScene() : nullptr;
    if (!current)
        return false;
    // The question is already on screen, so a second request is swallowed instead of opening
    // another dialog.
    if (current->isKindOf(GCI_QUIT_CONFIRMATION_SCENE))
        return true;
    if (!isOnSceneChain(GCI_GAME_PLAY_SCENE))
        return false;
    RefPtr<SceneNode> dialog = loadContentAs<SceneNode>(contentManager, ECT_SCENE_NODE, QuitConfirmationSceneFile);
    // If the dialog cannot be loaded, closing goes ahead rather than leaving a window that cannot
    // be closed.
    if (!dialog)
        return false;
    static const NameId noTransition("NoTransTo");
    return mainSceneManager->switchScene(current, dialog.get(), noTransition, sceneStates().navTo, true);
}

// ---- Keys and the developer keys -------------------------------------------

bool GGameApplication::onKeyDown(CEventInputKeyDown* event)
{
    // The tests run from left to right, so the matcher sees characters just in a developer build
    // that runs without the archive. Swapping them would feed it in other runs too.
    if (isDeveloperBuild() && !archiveInUse && codeWord->type(event->getCharacter())) {
        logInfo("Developer mode on");
        enableDeveloperMode();
    }
    const s32 key = event->getVirtualKey();
    // Flips the mode that is running now, not the stored wish; setFullScreen stores the new one if
    // it succeeds.
    if (event->isAltDown() && key == KEY_RETURN)
        setFullScreen(!creationParameters.fullscreen);
    // Ctrl+Shift with S takes a screenshot, with K flips the clear colour between 0 and white (any
    // colour other than 0 goes to 0), and with R reads the configurations again.
    if (developerMode && event->isCtrlDown() && event->isShiftDown()) {
        if (key == KEY_KEY_S)
            takeScreenshot();
        else if (key == KEY_KEY_K)
            clearColor = clearColor == 0 ? 0xFFFFFFFF : 0;
        else if (key == KEY_KEY_R)
            reloadConfigurations();
    }
    // Returns false even after a shortcut, so the key press still goes on to the scenes.
    return false;
}

bool GGameApplication::onKeyUp(CEventInputKeyUp* event)
{
    if (!developerMode || event->getVirtualKey() != KEY_F3)
        return false;
    switchDictionary();
    return true;
}

// Draws the frame twice and saves one picture with transparency in the user's folder. A missing
// driver or a failed combination ends it without a file.
void GGameApplication::takeScreenshot()
{
    IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // The frame over black and over white gives each pixel's opacity; the
    // clear colour the player had is put back afterwards.
    const u32 previous = clearColor;
    // onRender ignores its argument, so one event serves both passes.
    RefPtr<CEventSystemFlowRender> render(new CEventSystemFlowRender());
    clearColor = 0;
    onRender(render.get());
    RefPtr<IImage> onBlack(driver->createScreenShot());
    clearColor = 0xFFFFFFFF;
    onRender(render.get());
    RefPtr<IImage> onWhite(driver->createScreenShot());
    clearColor = previous;
    // Where nothing is drawn a channel reads 0 over black and 255 over white; where the picture is
    // opaque both passes read the same. The values between tell how much shows through.
    RefPtr<CImage> shot(combineScreenshots(onBlack.get(), onWhite.get()));
    if (!shot)
        return;
    VirtualFileSystem* files = device->getFileSystem();
    const core::stringw folder = files->getUserFolder();
    // Looks for the first free number: with screenshot0.png and screenshot1.png present, the new
    // file is screenshot2.png. If all 100000 names are taken, nothing is saved.
    for (u32 n = 0; n < 100000; ++n) {
        const core::stringw name = folder + L"/screenshot" + core::stringw(n) + L".png";
        if (files->existFile(name, false))
            continue;
        if (contentManager->saveContent(ECT_IMAGE, shot.get(), name, nullptr))
            logInfo(core::stringw(L"Screenshot saved: ") + name);
        // One attempt is made, whether or not the save worked.
        return;
    }
}

// Each file is read into the object that already exists, so pointers to the configurations held
// elsewhere stay valid.
void GGameApplication::reloadConfigurations()
{
    VirtualFileSystem* files = device->getFileSystem();
    readXmlFile(files, L"levels/common/BuildingsConfiguration.xml",
                [&](XmlReader* reader) { buildingsConfiguration->load(reader); });
    readXmlFile(files, L"levels/common/UpgradesConfiguration.xml",
                [&](XmlReader* reader) { upgradesConfiguration->load(reader); });
    readXmlFile(files, L"scenes/ComicsConfiguration.xml",
                [&](XmlReader* reader) { comicsConfiguration->load(reader); });
    readXmlFile(files, L"scenes/LevelScores.xml", [&](XmlReader* reader) { levelScores->load(reader); });
}

void GGameApplication::switchDictionary()
{
    // With two dictionaries the index goes 0, 1, 0 and so on.
    dictionaryIndex = (dictionaryIndex + 1) % 2;
    readXmlFile(device->getFileSystem(), DictionaryPaths[dictionaryIndex],
                [](XmlReader* reader) { dictionary()->load(reader); });
    // The delimiter is itself a dictionary entry, so it has to be read after the new dictionary
    // and before the event, or texts rebuilt by the event would format numbers the old way.
    readThousandsDelimiter();
    RefPtr<CEvent> changed(new CEventLanguageChanged());
    // The level's scene manager gets nothing from the device, so the event is delivered to both
    // managers by hand.
    for (SceneManager* manager : {mainSceneManager, levelSceneManager}) {
        if (manager)
            manager->deliver(EEP_SELF_THEN_DOWN, changed.get());
    }
}

// ---- Failures of screens ---------------------------------------------------

bool GGameApplication::recoverToMainMenu(const core::stringw& missingFile)
{
    logError(core::stringw(L"A screen could not be opened, back to the main menu: ") + missingFile);
    // Without the managers there is no screen to fall back on, so the game ends with exit code 1.
    if (!mainSceneManager || !contentManager) {
        quit(1);
        return false;
    }
    // The menu's classes and templates may not be there yet when the
    // loading screen itself is what failed.
    registerGameClasses(*EngineServices::getInstance()->getNodeFactory());
    // The templates are set once; a collection that is already there is kept.
    if (!mainSceneManager->getTemplateCollection()) {
        RefPtr<TemplateCollectionNode> templates =
            loadContentAs<TemplateCollectionNode>(contentManager, ECT_SCENE_NODE, TemplateCollectionFile);
        if (templates)
            mainSceneManager->setTemplateCollection(templates.get());
    }
    // The screen that failed may have let the menu's pictures go with the
    // screen before it: they are loaded again before the menu that names
    // them, and the menu holds them as the loading screen would have.
    RefPtr<IContent> menuAtlas = loadMainMenuAtlas(device, contentManager);
    RefPtr<SceneNode> menu = loadContentAs<SceneNode>(contentManager, ECT_SCENE_NODE, MainMenuSceneFile);
    // The cast gives null for a menu that did not load, so that case passes through here and is
    // dealt with next.
    if (GBaseSceneNode* screen = dynamic_cast<GBaseSceneNode*>(menu.get()))
        screen->holdResource(menuAtlas.get());
    // A file that loads but holds some other scene is as useless as a missing one. The player is
    // told by a system message, since no game screen is left to show it, and the game ends.
    if (!menu || !menu->isKindOf(GCI_MAIN_MENU_SCENE)) {
        const core::stringw text = core::stringw(L"The game cannot go on: its main menu (") + MainMenuSceneFile +
                                   L") cannot be opened, after " + missingFile + L" could not be opened.";
        logError(text);
        showSystemMessage(device->getSettings()->getStringW("TitleCaption"), text);
        quit(1);
        return false;
    }
    // The dictionary answers with the tag itself when it lacks the entry, and then the English
    // sentence is used.
    const core::stringw format = dictionary()->getText("Error_ScreenMissing");
    failureMessage = format == L"%Error_ScreenMissing%"
                         ? core::stringw(L"This part of the game could not be opened: ") + missingFile
                         : dictionary()->format("Error_ScreenMissing", missingFile, L"", L"", L"");
    static const NameId navToFirst("NavToFirst");
    // The level is let go before the menu takes over. Both scene managers are made together in
    // createManagers, so the earlier test of the main one covers this one too.
    levelSceneManager->setScene(nullptr);
    mainSceneManager->setScene(menu.get(), navToFirst);
    return true;
}

bool GGameApplication::goThroughLoadingScreen(SceneNode* from, ELoadingMode mode, const core::stringw& path,
                                             s32 flags)
{
    // Opens the loading screen, which then brings up what mode and path name. False means that it
    // was not opened; after a failed load the main menu may be on screen instead.
    RefPtr<GIntroScene> intro = loadContentAs<GIntroScene>(contentManager, ECT_SCENE_NODE, IntroSceneFile);
    if (!intro) {
        recoverToMainMenu(IntroSceneFile);
        return false;
    }
    intro->setGameContext(this);
    // The context and the target are set before the scene is entered, so that they are there when
    // it starts.
    intro->setTarget(mode, path, flags);
    SceneManager* manager = from ? from->getSceneManager() : nullptr;
    if (!manager)
        return false;
    // For a scene the loading screen is opened from the current one, and just the lowest byte of
    // the flags is compared: 0x0101 passes true, 0x0100 passes false. The other modes replace the
    // scene outright.
    if (mode == ELM_SCENE)
        return from->navigateTo(intro.get(), (flags & 0xFF) == 1, sceneStates().navFrom, sceneStates().navTo);
    // The level's templates are released before the loading screen starts on the next target.
    if (levelSceneManager)
        levelSceneManager->setTemplateCollection(nullptr);
    static const NameId navToFirst("NavToFirst");
    return manager->setScene(intro.get(), navToFirst);
}

// Hands out one message per call and forgets it: first a screen's failure, then the notice about
// profiles, then a failed save. With all three waiting, three calls return them in that order and
// a fourth returns an empty text.
core::stringw GGameApplication::takeFailureMessage()
{
    core::stringw message = failureMessage;
    failureMessage = core::stringw();
    if (message.empty()) {
        message = profileNotice;
        profileNotice = core::stringw();
    }
    ProfileStore* profiles = device ? device->getProfileStore() : nullptr;
    // Failed saves are told once per run, however often saving fails afterwards. The flag is set
    // just when this message is the one returned, so an earlier message does not use it up.
    if (message.empty() && !saveFailureTold && profiles && profiles->hasSaveFailed()) {
        saveFailureTold = true;
        message = L"%ProfilesNotSaved%";
    }
    return message;
}

void GGameApplication::quit(s32 code)
{
    // The code is stored before the device is told to close, so it is in place however soon the
    // run ends.
    exitCode = code;
    if (device)
        device->closeDevice();
}

bool GGameApplication::getCursorPosition(core::vector2di& position) const
{
    CursorControl* cursor = device ? device->getCursorControl() : nullptr;
    // On false the caller's position is left as it was.
    if (!cursor)
        return false;
    position = cursor->getPosition();
    return true;
}

void GGameApplication::postInputEvent(CEvent* event)
{
    // The device itself gets the event first; it is passed on to the receivers when the device did
    // not handle it.
    if (device && event && !device->onEvent(event))
        device->dispatchEvent(EEP_SELF_THEN_DOWN, event);
}

// Draws a frame outside the normal loop. The application's own handler returns false, so the
// render event normally goes on to its children as well.
void GGameApplication::redrawFrame()
{
    RefPtr<CEventSystemFlowRender> render(new CEventSystemFlowRender());
    if (!onEvent(render.get()))
        routeToChildren(EEP_SELF_THEN_DOWN, render.get());
}

// ---- The gameplay screen's save file and achievement pop-ups ---------------

core::stringc GGameApplication::getActiveSavedFileName() { return getSavedFileName(getActiveProfile()); }

bool GGameApplication::openAchievementPopup(SceneNode* from, s32 achievement)
{
    CContentManager* content = getContentManager();
    // A negative index is turned away here, before the cast to unsigned further down would make it
    // a huge one.
    if (!from || !content || achievement < 0)
        return false;
    const wchar_t* const popupFile = SceneFiles::AchievementUnlocked;
    // This reference belongs to the method and is dropped at the end on both paths, also when the
    // node turns out to be of another class. A scene that was opened has to be held by the scene
    // manager from then on.
    BaseNode* node = content->getSceneNode(core::stringw(popupFile));
    if (!node) {
        logError(core::stringw(L"The achievement pop-up could not be had: ") + popupFile);
        return false;
    }
    bool opened = false;
    if (GAchievementUnlockedScene* popup = nodeCast<GAchievementUnlockedScene>(node)) {
        // The achievement is set before the scene is entered, so the pop-up knows what to show
        // when it starts.
        popup->setAchievement(static_cast<u32>(achievement));
        if (SoundManager* sound = getSoundManager())
            sound->playCue(SoundCues::AchievementUnlocked, false, 0);
        opened = from->navigateTo(popup, true, sceneStates().navFrom, sceneStates().navTo);
    }
    node->drop();
    return opened;
}

// ---- The tutorial controller's input ----------------------------------------

bool GGameApplication::addInputReceiver(EventReceiver* receiver, s32 priority)
{
    // False when there is no device to listen to, so the caller can tell that no input will come.
    return device && device->addEventReceiver(receiver, priority);
}

void GGameApplication::removeInputReceiver(EventReceiver* receiver)
{
    if (device && receiver)
        device->removeEventReceiver(receiver);
}

// ---- The save file's name --------------------------------------------------

core::stringc getSavedFileName(Parameters* profile)
{
    // Gives the profile's save file name, making the name and the file on first use. An empty
    // result means that there is no profile or that no file could be made.
    if (!profile)
        return core::stringc();
    const core::stringc stored = profile->getString("SavedFileName");
    // A stored name is used just when it has the form the game itself gives, so an edited profile
    // cannot point the save at some other file.
    if (isSavedFileName(stored))
        return stored;
    if (!stored.empty())
        logWarning(core::stringw(L"The profile names a save file not made by the game; a new one is made instead: ") +
                   core::stringw(stored.c_str()));
    EngineDevice* device = getDevice();
    VirtualFileSystem* files = device ? device->getFileSystem() : nullptr;
    if (!files)
        return core::stringc();
    const core::stringw folder = files->getUserFolder();
    const core::stringw name = files->makeUniqueName(folder, L"s");
    if (name.empty())
        return core::stringc();
    // Opening the writer creates the file, which takes the name and proves that the folder can be
    // written to. The writer closes when it goes out of scope.
    RefPtr<XmlWriter> writer(files->createXMLWriter(folder + L"/" + name));
    if (!writer)
        return core::stringc();
    const core::stringc narrowName(name.c_str());
    // The profile learns the name after the file has been made, so a failure above leaves the
    // profile unchanged and the next call tries again.
    profile->setString("SavedFileName", narrowName);
    profile->save();
    return narrowName;
}

} // namespace game
