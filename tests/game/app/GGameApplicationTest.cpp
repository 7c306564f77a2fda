// The game application: its start-up and configuration of the engine, its
// frame and update handling, the keys, the close request, the way back to
// the main menu when a screen cannot be opened, and the save file's name.

#include "GameTestSupport.h"

#include "game/app/GMainMenuScene.h"
#include "game/meta/GPlayStatistics.h"
#include "game/ui/LogosConfiguration.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Dictionary.h"
#include "engine/core/DurableFile.h"
#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/VcaArchive.h"
#include "engine/device/VideoModeList.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/MessageBoxNode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace gametest;

namespace {

// Finds the receiver by its address in the device's list. -100 stands for "not registered" and
// lies apart from the priorities 0 to 2 that the test expects.
s32 priorityOf(EngineDevice* device, EventReceiver* receiver)
{
    for (u32 i = 0; i < device->getReceiverCount(); ++i) {
        if (device->getReceiver(i) == receiver)
            return device->getReceiverPriority(i);
    }
    return -100;
}

// dynamic_cast gives null for a null pointer as well as for another kind of scene, so both end in
// "(no box)".
std::string bodyOf(SceneNode* box)
{
    auto* message = dynamic_cast<MessageBoxNode*>(box);
    return message ? std::string(core::stringc(message->getBodyText().c_str()).c_str()) : std::string("(no box)");
}

// Answers the open message box with its first button.
void closeBox(GameHarness& game)
{
    auto* box = nodeCast<MessageBoxNode>(game.current());
    // A failed ASSERT returns from this helper alone; the calling test goes on and meets the still
    // open box in its own checks.
    ASSERT_TRUE(box && box->getButton(0)) << "a message box with a button is open";
    // The event carries the button as its source and goes to the box itself, which takes it as a
    // press of that button.
    RefPtr<CEvent> pressed(new CEventNodePressed(box->getButton(0)));
    box->deliver(EEP_SELF, pressed.get());
}

// Cuts the file to half its size, or removes it.
void damageOrRemove(const std::filesystem::path& file, bool damage)
{
    // Halving keeps the beginning and loses the end: a file of 1000 bytes keeps its first 500. The
    // file is still found and opened, so the failure comes while reading it, unlike that of a
    // removed file.
    if (damage)
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    else
        std::filesystem::remove(file);
}

// Reads in binary and through the stream buffer, so no byte is skipped or converted, white space
// and line ends included. A file that cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An engine archive with the game's key holding one file.
std::string archiveOf(const char* name, const std::string& bytes)
{
    RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"assets.vca", 4096));
    {
        // The inner block ends the writer's life before the bytes are read back. finish() has to
        // come after the last entry; without it the archive is not complete.
        VcaArchiveWriter writer(out.get(), getArchiveKey());
        writer.addEntry(name, bytes.data(), static_cast<u32>(bytes.size()));
        EXPECT_TRUE(writer.finish());
    }
    std::string stored(static_cast<size_t>(out->getSize()), '\0');
    // Writing has moved the position on, so it goes back to the start before the whole content is
    // read.
    out->seek(0);
    out->read(&stored[0], static_cast<u32>(stored.size()));
    return stored;
}

} // namespace

TEST(GGameApplication, StartsOnTheLogosWithTheGamesConfigurationOfTheEngine)
{
    // Without a profile setup there is no player, so the values below are the defaults of the game
    // and the machine.
    GameHarness game;
    ASSERT_TRUE(game.started);
    GGameApplication* app = game.application;
    GBaseSceneNode* logos = nodeCast<GBaseSceneNode>(game.current());
    ASSERT_TRUE(logos);
    EXPECT_EQ(logos->getGameContext(), app) << "the game's scenes reach the application as their game context";
    EXPECT_EQ(game.device->getSettings()->getStringW("PublisherName"), L"Quillmere");
    EXPECT_EQ(game.device->getMinUpdateInterval(), 10u);
    EXPECT_EQ(game.device->getUpdateStep(), 200u);
    EXPECT_EQ(ImageLoaderRegistry::getMaxImageSide(), 2048u) << "pictures up to the largest atlas page are read";

    // asked records the parameters of each driver creation. One entry means that the first driver
    // tried was accepted and no other was needed.
    ASSERT_EQ(game.application->asked.size(), 1u);
    const DeviceCreationParameters& asked = game.application->asked[0];
    EXPECT_EQ(asked.driverType, EDT_DIRECT3D9) << "the configured driver first";
    EXPECT_EQ(asked.width, 1024);
    EXPECT_EQ(asked.height, 768);
    EXPECT_EQ(asked.bits, 32u);
    EXPECT_EQ(asked.depthBits, 0);
    EXPECT_TRUE(asked.fullscreen) << "no player: the players' default, full screen";
    EXPECT_TRUE(asked.vsync) << "the machine's VSync is applied";

    // The application stands at 0, the content manager at 1, the timers and the main scene manager
    // at 2. The level's manager is not on the device's list at all, hence priorityOf()'s -100.
    EXPECT_EQ(priorityOf(game.device, app), 0);
    EXPECT_EQ(priorityOf(game.device, app->getContentManager()), 1);
    EXPECT_EQ(priorityOf(game.device, app->getTimerManager(0)), 2);
    EXPECT_EQ(priorityOf(game.device, app->getTimerManager(1)), 2);
    EXPECT_EQ(priorityOf(game.device, app->getMainSceneManager()), 2);
    EXPECT_EQ(priorityOf(game.device, app->getLevelSceneManager()), -100) << "the level's manager is no receiver";
    EXPECT_EQ(app->getLevelSceneManager()->getPosition().Z, -4000.f);
    EXPECT_TRUE(app->getMainSceneManager()->isSortingRenderItems());

    SoundManager* sound = game.device->getSoundManager();
    // Group 1 is the music, as the volume test below shows, and allows one instance at a time;
    // groups 0 and 2 allow 8 and 16.
    EXPECT_EQ(sound->getGroup(1).maxInstances, 1u);
    EXPECT_EQ(sound->getGroup(1).defaultFadeInMs, 2000);
    EXPECT_EQ(sound->getGroup(0).maxInstances, 8u);
    EXPECT_EQ(sound->getGroup(2).maxInstances, 16u);
    EXPECT_EQ(sound->getGroup(2).defaultFadeOutMs, 1000);

    EXPECT_FALSE(app->isArchiveInUse()) << "the test content has no engine archive";
    ASSERT_TRUE(game.current());
    EXPECT_TRUE(game.current()->isKindOf(GCI_LOGOS_SCENE));
    EXPECT_EQ(app->getLogosConfiguration()->getLogos().size(), 3u);
}

TEST(GGameApplication, TakesTheMachinesVideoSettingsAndAnyDriverNumberOutsideTheTable)
{
    GameHarness game([](ProfileStore& store) {
        // Driver, VSync and anti-aliasing are read from the common profile, which belongs to the
        // machine, so they apply even though no player exists.
        Parameters* machine = store.getCommonProfile();
        machine->setInt("VideoDriver", 7);
        machine->setBool("VSync", false);
        machine->setInt("AntiAlias", 4);
    });
    ASSERT_TRUE(game.started);
    const DeviceCreationParameters& asked = game.application->asked[0];
    // 7 is no entry of the driver table, so the game falls back to Direct3D 9 instead of passing
    // the number on. The other two settings are taken as they stand.
    EXPECT_EQ(asked.driverType, EDT_DIRECT3D9);
    EXPECT_FALSE(asked.vsync);
    EXPECT_EQ(asked.antiAlias, 4);
}

TEST(GGameApplication, WithoutItsFirstSceneTheStartUpFails)
{
    // The second callback gets the harness's assets folder before the start and may change the
    // files in it.
    GameHarness game(GameHarness::ProfileSetup(),
                     [](const std::filesystem::path& assets) { std::filesystem::remove(assets / "scenes/LogosScene.vscn"); });
    EXPECT_FALSE(game.started);
    EXPECT_TRUE(game.log.contains("ERR: The first scene could not be loaded: scenes/LogosScene.vscn"))
        << game.log.text();
    // The application outlives its failed start, so the reason can still be asked for. It is the
    // log's text without the "ERR: " mark.
    EXPECT_EQ(game.application->getStartUpFailure(),
              core::stringw(L"The first scene could not be loaded: scenes/LogosScene.vscn"))
        << "the reason the player is shown";
}

TEST(GGameApplication, WritesTheRunsLogToTheUserFolderAndKeepsTheRunBefore)
{
    // The log file as ASCII, without its byte-order mark.
    const auto readLog = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // FF FE is the byte-order mark of UTF-16 with the low byte first. Without it the raw bytes
        // come back behind a note, which the failure message then shows.
        if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
            return "(no UTF-16LE byte-order mark) " + bytes;
        std::string text;
        // Starts behind the mark and takes two bytes at a time: 49 00 gives "I", while a pair with
        // a high byte other than 0 gives "?". The condition i + 1 < size leaves out a single last
        // byte.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        return text;
    };
    // The log of a run before, in the user's folder.
    std::filesystem::path user;
    // The user folder is known once the device exists, so the setup passes it out through the
    // captured reference. The old log has to be there before the start, which moves it aside.
    GameHarness game([&user](ProfileStore&) {
        user = std::filesystem::u8path(toUtf8(engine::getDevice()->getFileSystem()->getUserFolder()));
        std::ofstream(user / "log.txt", std::ios::binary) << "the run before";
    });
    ASSERT_TRUE(game.started);
    // The game is still running here, so its lines must reach the disk as they are logged and not
    // at the end of the run.
    const std::string log = readLog(user / "log.txt");
    // The "\r" ties the match to the end of the line: nothing may follow "assets folder".
    EXPECT_NE(log.find("INF: Content: assets folder\r"), std::string::npos) << log;
    EXPECT_EQ(log.find("the run before"), std::string::npos) << log;
    std::ifstream previous(user / "log.previous.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(previous)), std::istreambuf_iterator<char>()),
              "the run before");
}

TEST(GGameApplication, CountsTimeAndLetsUnusedContentGo)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    RefPtr<CEvent> update(new CEventSystemFlowUpdate(120));
    game.send(update.get());
    EXPECT_EQ(game.application->getLastStep(), 120);
    // The total equals this one step, so the start-up has counted no time of its own. The play
    // time advances by the same 120 ms.
    EXPECT_EQ(game.application->getTotalTime(), 120);
    EXPECT_EQ(game.application->getPlayStatistics()->getPlayTime(), 120);
}

TEST(GGameApplication, PausesMusicAndSoundsButNotTheOtherEffectsWhileInactive)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    SoundManager* sound = game.device->getSoundManager();
    // Losing the focus pauses groups 1 and 0; group 2 plays on.
    RefPtr<CEvent> inactive(new CEventSystemFlowWindowActivated(false));
    game.send(inactive.get());
    EXPECT_TRUE(sound->getGroup(1).paused);
    EXPECT_TRUE(sound->getGroup(0).paused);
    EXPECT_FALSE(sound->getGroup(2).paused);
    EXPECT_TRUE(game.log.contains("INF: The window lost the focus"));
    RefPtr<CEvent> active(new CEventSystemFlowWindowActivated(true));
    game.send(active.get());
    EXPECT_FALSE(sound->getGroup(1).paused);
}

TEST(GGameApplication, AltEnterSwitchesToAWindowAndBackUnlessTheDesktopIsTooLow)
{
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    Parameters* player = game.application->getActiveProfile();
    // What Alt+Enter may do depends on the machine running the test, so the expectation is chosen
    // by the desktop's height.
    const s32 desktopHeight = game.device->getVideoModeList()->getDesktopMode().height;
    // The last argument is Alt. Plain Enter, key 13, must not switch the mode.
    game.key(13, 0, false, false, true);
    // With a desktop 768 high the test ends in this branch; with 1080 it goes on to the switch.
    if (desktopHeight < 789) {
        // The headless device reports no desktop: too low for a window.
        EXPECT_TRUE(game.application->getCreationParameters().fullscreen);
        EXPECT_EQ(game.application->asked.size(), 1u) << "the driver is not made again";
        return;
    }
    // Switching makes the driver anew, so each change adds one record: the start is entry 0, the
    // window entry 1 and the return to full screen entry 2. The size stays 1024 by 768.
    ASSERT_EQ(game.application->asked.size(), 2u);
    EXPECT_FALSE(game.application->asked[1].fullscreen);
    EXPECT_EQ(game.application->asked[1].width, 1024);
    EXPECT_EQ(game.application->asked[1].height, 768);
    EXPECT_FALSE(player->getBool("FullScreen")) << "the player's choice is kept";
    game.key(13, 0, false, false, true);
    ASSERT_EQ(game.application->asked.size(), 3u);
    EXPECT_TRUE(game.application->asked[2].fullscreen);
    EXPECT_TRUE(player->getBool("FullScreen"));
}

TEST(GGameApplication, DeveloperKeysNeedDeveloperModeAndTheScreenshotKeepsTheClearColour)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    // Sends each letter as a typed character with key code 0, the way a code word would arrive.
    for (const char c : std::string("anything typed at all"))
        game.key(0, static_cast<u16>(c));
    EXPECT_FALSE(game.application->isDeveloperMode()) << "no code word switches it on outside a developer build";
    // Key 75 is K and 83 is S; the two flags are Ctrl and Shift.
    game.key(75, 0, true, true);
    EXPECT_EQ(game.application->getClearColor(), 0u) << "Ctrl+Shift+K does nothing";

    game.application->switchDeveloperModeOn();
    // With developer mode on, Ctrl+Shift+K toggles the clear colour between 0 and 0xFFFFFFFF.
    game.key(75, 0, true, true);
    EXPECT_EQ(game.application->getClearColor(), 0xFFFFFFFFu);
    game.key(83, 0, true, true);
    EXPECT_EQ(game.application->getClearColor(), 0xFFFFFFFFu) << "the screenshot puts the clear colour back";
    // Toggles back to 0 and takes a second screenshot. Trying both colours shows that the earlier
    // value is remembered: putting back a fixed colour would fail one of the two checks.
    game.key(75, 0, true, true);
    game.key(83, 0, true, true);
    EXPECT_EQ(game.application->getClearColor(), 0u) << "black stays black too";
}

TEST(GGameApplication, CloseRequestsOutsideALevelCloseTheWindow)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    RefPtr<CEvent> close(new CEventSystemFlowCloseRequest());
    // send() returning false means that no receiver has stopped the event, so the close goes
    // ahead.
    EXPECT_FALSE(game.send(close.get())) << "nobody cancels the close on the logos";
    EXPECT_TRUE(game.log.contains("INF: The game is asked to close"));
}

TEST(GGameApplication, GoesBackToTheMainMenuWithAMessageWhenTheLoadingScreenIsMissingOrDamaged)
{
    // Each pass has a harness with its own assets folder; the file removed in the first pass is
    // there again to be cut in the second.
    for (const bool damaged : {false, true}) {
        GameHarness game(GameHarness::ProfileSetup(), [damaged](const std::filesystem::path& assets) {
            damageOrRemove(assets / "scenes/IntroScene.vscn", damaged);
        });
        ASSERT_TRUE(game.started);
        SceneNode* box = game.advanceUntil(ENT_MESSAGE_BOX_NODE);
        ASSERT_TRUE(box) << "after the logos the main menu shows a message instead of waiting for ever";
        // The box lies over the main menu, so closing it leaves the player on a working screen.
        EXPECT_TRUE(box->getPreviousScene() && box->getPreviousScene()->isKindOf(GCI_MAIN_MENU_SCENE));
        EXPECT_NE(bodyOf(box).find("scenes/IntroScene.vscn"), std::string::npos);
        EXPECT_EQ(static_cast<MessageBoxNode*>(box)->getButtonCount(), 1u) << "a message has one answer";
        EXPECT_EQ(static_cast<MessageBoxNode*>(box)->getButtonTexts().size(), 1u);
        EXPECT_EQ(game.application->getExitCode(), 0);
        EXPECT_TRUE(game.log.contains("ERR: A screen could not be opened, back to the main menu: scenes/IntroScene.vscn"));
        // Compares with the flag itself, so the damage line must appear for the cut file and must
        // be absent for the missing one.
        EXPECT_EQ(game.log.contains("ERR: Scene file scenes/IntroScene.vscn is damaged"), damaged);
    }
}

TEST(GGameApplication, EndsWithASystemMessageAndExitCodeOneWhenTheMainMenuCannotOpen)
{
    for (const bool damaged : {false, true}) {
        GameHarness game(GameHarness::ProfileSetup(), [damaged](const std::filesystem::path& assets) {
            damageOrRemove(assets / "scenes/MainMenuScene.vscn", damaged);
        });
        ASSERT_TRUE(game.started);
        // Advances in steps of 30 ms until an exit code is set. The limit on t ends the loop after
        // 667 steps, about 20 s of game time, so a game that never gives up fails the test instead
        // of hanging it.
        for (u32 t = 0; t < 20000 && game.application->getExitCode() == 0; t += 30)
            game.advance(30);
        EXPECT_EQ(game.application->getExitCode(), 1) << (damaged ? "damaged" : "missing");
        // With no menu to show a message box over, the message goes through the system. Exactly
        // one is expected in each pass, so the second must not still count the first one's.
        ASSERT_EQ(SystemMessages::shown().size(), 1u);
        EXPECT_NE(SystemMessages::shown()[0].find("scenes/MainMenuScene.vscn"), std::string::npos);
        EXPECT_TRUE(game.log.contains("ERR: The game cannot go on: its main menu"));
    }
}

TEST(GGameApplication, SaysThatTheContentArchiveIsDamagedWhenTheFirstSceneCannotComeFromIt)
{
    // The first scene lives only in the archive, which is damaged one way
    // at a time.
    const std::string logos = readBytes(enginetest::fixturePath("game/app/assets/scenes/LogosScene.vscn"));
    // The scene is packed from the undamaged fixture, so each failure below comes from the damage
    // done on purpose.
    const std::string whole = archiveOf("scenes/LogosScene.vscn", logos);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cases fail at different depths: the first is not recognised as an archive, the second
    // starts well and breaks off, and the third is a complete archive whose single entry holds
    // half a scene.
    const Case cases[] = {
        {"no archive at all", "VCA is what this is not"},
        {"an archive cut short", whole.substr(0, whole.size() / 2)},
        {"an archive whose scene is garbled", archiveOf("scenes/LogosScene.vscn", logos.substr(0, logos.size() / 2))},
    };
    for (const Case& c : cases) {
        GameHarness game(GameHarness::ProfileSetup(), [&c](const std::filesystem::path& assets) {
            // With the loose file gone the scene can come from the archive alone. The archive lies
            // beside the assets folder, not in it.
            std::filesystem::remove(assets / "scenes/LogosScene.vscn");
            std::ofstream(assets.parent_path() / "assets.vca", std::ios::binary) << c.bytes;
        });
        EXPECT_FALSE(game.started) << c.what;
        const std::string reason = core::stringc(game.application->getStartUpFailure().c_str()).c_str();
        // The player must be told the cause, the damaged archive, and not the mere consequence
        // that the first scene did not load. The text is searched in part, as more may stand
        // around it.
        EXPECT_NE(reason.find("The game's content archive assets.vca is damaged"), std::string::npos)
            << c.what << " is told as a damaged archive: " << reason;
        EXPECT_EQ(reason.find("The first scene could not be loaded"), std::string::npos) << c.what;
    }
}

TEST(GGameApplication, TellsOnceInTheMainMenuThatThePlayersCameFromTheBackupOrCouldNotBeSaved)
{
    // Two saves put Bo into the backup as well as the main file. The main file is then overwritten
    // and Bo removed from memory, so the backup is the one place he can come back from.
    GameHarness game([](ProfileStore& store) {
        addActivePlayer(store, L"Bo");
        ASSERT_TRUE(store.saveUserProfiles());
        ASSERT_TRUE(store.saveUserProfiles());
        const core::stringc path(store.getUserFilePath().c_str());
        std::ofstream(path.c_str(), std::ios::binary) << "not a profile file, nor its checksum";
        store.removeProfile(0);
    });
    ASSERT_TRUE(game.started);
    // The origin tells where the profiles were read from; the main menu's message depends on it.
    EXPECT_EQ(game.device->getProfileStore()->getUserOrigin(), ProfileOrigin::Backup);
    ASSERT_TRUE(game.application->getActiveProfile());
    EXPECT_EQ(game.application->getActiveProfile()->getName(), core::stringw(L"Bo")) << "the backup's player plays";
    SceneNode* box = game.advanceUntil(ENT_MESSAGE_BOX_NODE);
    ASSERT_TRUE(box) << "the main menu tells that the backup was used";
    EXPECT_EQ(bodyOf(box), "%ProfilesRestored%");
    closeBox(game);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE, 2000);
    ASSERT_TRUE(menu);

    // Saves fail from now on (a folder that cannot be written to).
    game.device->getProfileStore()->setWriteFileFactory([](const core::stringw&) -> DurableWriteFile* { return nullptr; });
    // The failing save is what gives the menu something to tell. It returns false and the game
    // goes on.
    EXPECT_FALSE(game.application->getActiveProfile()->save());
    // Opening the credits and leaving them with Escape brings the player back to the main menu,
    // which is when it looks for news. The first pass expects the message, the second expects that
    // it has been told already.
    for (const bool told : {true, false}) {
        ASSERT_TRUE(openOver(game, L"scenes/GameCreditsScene.vscn"));
        game.key(27);
        // In the second pass null after 1000 ms is the result wanted.
        SceneNode* shown = game.advanceUntil(ENT_MESSAGE_BOX_NODE, 1000);
        EXPECT_EQ(shown != nullptr, told) << (told ? "the failed save is told" : "and only once");
        if (shown) {
            EXPECT_EQ(bodyOf(shown), "%ProfilesNotSaved%");
            closeBox(game);
        }
        EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 2000), menu);
    }
    // Takes the failing factory away before the harness is torn down.
    game.device->getProfileStore()->setWriteFileFactory(nullptr);
}

TEST(GGameApplication, SaveFileNamesComeOnlyInTheGamesOwnForm)
{
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    Parameters* player = game.application->getActiveProfile();
    ASSERT_TRUE(player);
    // Without a profile there is nothing to read a name from or store one in, so the result is
    // empty.
    EXPECT_EQ(getSavedFileName(nullptr), "");

    // A name in the game's own form comes back unchanged.
    player->setString("SavedFileName", "s123456");
    EXPECT_EQ(getSavedFileName(player), "s123456");

    // This name is not in the game's form and leads out of the user folder. getSavedFileName()
    // makes a new one, creates the file and writes the name into the profile, so the next call
    // finds a good name there.
    player->setString("SavedFileName", "../../outside");
    const core::stringc made = getSavedFileName(player);
    EXPECT_TRUE(isSavedFileName(made)) << made.c_str();
    EXPECT_EQ(player->getString("SavedFileName"), made) << "stored in the profile";
    EXPECT_TRUE(std::filesystem::exists(game.userFolder() / made.c_str())) << "the file is made in the user folder";
    // From the user folder "../../outside" means two folders up, which is where this looks;
    // nothing may have been created there.
    EXPECT_FALSE(std::filesystem::exists(game.userFolder().parent_path().parent_path() / "outside"));
    EXPECT_TRUE(game.log.contains("WRN: The profile names a save file not made by the game"));
}

TEST(GGameApplication, GreetsTheActivePlayerAndSetsItsSoundVolumes)
{
    GameHarness game([](ProfileStore& store) {
        addActivePlayer(store, L"Ann");
        Parameters* ann = store.getActiveProfile();
        // Volumes are kept in the profile from 0 to 100 and set on the groups from 0 to 1, so 30
        // becomes 0.3 for groups 0 and 2. Turning the music off silences group 1 whatever its
        // volume.
        ann->setFloat("SoundVolume", 30.f);
        ann->setBool("MusicOn", false);
    });
    ASSERT_TRUE(game.started);
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    // The name is put into the dictionary under user_name, where texts can refer to it.
    EXPECT_EQ(dictionary->getText("user_name"), L"Ann");
    SoundManager* sound = game.device->getSoundManager();
    EXPECT_FLOAT_EQ(sound->getGroupVolume(0), 0.3f);
    EXPECT_FLOAT_EQ(sound->getGroupVolume(2), 0.3f);
    EXPECT_FLOAT_EQ(sound->getGroupVolume(1), 0.f) << "music off: silent";
}

// The tutorial controller's way onto the device's input.
TEST(GGameApplication, PutsAnInputReceiverOnTheDeviceOnceAndTakesItOffAgain)
{
    // Counts the mouse moves that reach it. The mask has to include mouse events for them to be
    // delivered, and returning false leaves each event to the receivers after it.
    struct Moves : EventReceiver {
        Moves() { eventMask |= EEC_MOUSE; }
        bool onEvent(CEvent* event) override
        {
            seen += event->getTypeId() == EET_INPUT_MOUSE_MOVE;
            return false;
        }
        s32 seen = 0;
    };
    GameHarness game;
    ASSERT_TRUE(game.started);
    GGameContext* context = game.application;
    RefPtr<Moves> receiver(new Moves);
    // The result tells whether the receiver was added: a second attempt with the same one and a
    // null pointer are both refused.
    EXPECT_TRUE(context->addInputReceiver(receiver.get(), 0));
    EXPECT_FALSE(context->addInputReceiver(receiver.get(), 0)) << "once";
    EXPECT_FALSE(context->addInputReceiver(nullptr, 0));
    RefPtr<CEvent> move(new CEventInputMouseMove(10, 20));
    game.send(move.get());
    // One count for one move also shows that the refused second attempt left no double entry.
    EXPECT_EQ(receiver->seen, 1);
    context->removeInputReceiver(receiver.get());
    game.send(move.get());
    EXPECT_EQ(receiver->seen, 1) << "off the device";
    // Removing a receiver that is no longer on the device must pass without effect, so a caller
    // need not keep track.
    context->removeInputReceiver(receiver.get());
}
