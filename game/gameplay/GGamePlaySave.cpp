// The level's end (medal, scores, ranks, times and achievements recorded in
// the player's profile, then the pop-ups or the level-completed window),
// the achievement pop-ups during play, the saved game and the profile's
// list of upgrades just bought.
//
// The save is written whole to "~name" in the user folder and made durable
// there; only then is the previous save copied to the backup "_name" and
// the new one put in its place in one step. A failing step leaves the previous save in
// place and answers false. A save is read back only when it is complete
// and of the level being played, so a damaged file changes nothing.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GLevelCompletedScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GPlayStatistics.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/simulation/GTextLists.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/DurableFile.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"

#include <cmath>
#include <string>

namespace game {

namespace {

constexpr const wchar_t* LevelCompletedFile = SceneFiles::LevelCompleted;
// The sound group of the level's buildings and traffic.
constexpr s32 LEVEL_SOUND_GROUP = 2;
// The first three levels have no time limits and always earn gold.
constexpr s32 UNTIMED_LEVELS = 3;
// A gold medal from this level index on allows a headquarters part.
constexpr s32 FIRST_HQ_LEVEL = 3;

// Achievement counters.
enum EAchievementCounter : u32 {
    // The three money counters must stay consecutive, because checkMoneyAchievements loops from
    // the first to the last.
    ACH_MONEY_FIRST = 3,
    ACH_MONEY_LAST = 5,
    ACH_FIRST_PASSES = 6,
    ACH_GOLD_MEDALS = 7,
};

// The values are stored in the profile's "Ranks" list and compared by size, so a better medal
// needs a larger number; 0 there means no medal yet.
constexpr s32 MEDAL_BRONZE = 1;
constexpr s32 MEDAL_SILVER = 2;
constexpr s32 MEDAL_GOLD = 3;

// Serves both as the chunk size of the save text held in memory and as the size of the stack
// buffer in writeDurably.
constexpr s32 kCopyBlock = 4096;

core::stringw decimal(s32 value) { return core::stringw(std::to_string(value).c_str()); }

// The list of the profile's key, at least count entries long.
core::array<s32> readList(const Parameters& player, const char* key, u32 count)
{
    core::array<s32> list = parseNumberList(player.getString(key));
    // Levels without an entry read as 0, which finishLevel takes as not yet passed. A longer list
    // is kept whole, so writing it back does not lose the results of later levels.
    while (list.size() < count)
        list.push_back(0);
    return list;
}

} // namespace

// ---- Level end ----------------------------------------------------------------------

bool GGamePlayScene::finishLevel(bool developer)
{
    if (SoundManager* sound = gameSound()) {
        sound->stopGroup(LEVEL_SOUND_GROUP);
        if (musicCue != NameId())
            sound->stopCue(musicCue, 0);
        sound->playCue(SoundCues::LevelCompleted, false, 0);
    }
    GGameContext* context = getGameContext();
    Parameters* player = activePlayer();
    GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!context || !player || !configuration) {
        // Nothing can be recorded; the player is not left on a finished level.
        logError(player ? "Level end: the level has no configuration; back to the map"
                        : "Level end: no active player; back to the main menu");
        if (context) {
            if (TimerManager* timers = context->getTimerManager(EGT_LEVEL))
                timers->setEnabled(true);
        }
        // The player is taken to the map if there is a profile, otherwise to the main menu. The
        // false answer tells the caller that nothing was recorded.
        goThroughIntroScene(player ? ELM_MAP : ELM_MAIN_MENU, core::stringw(), 0);
        return false;
    }

    // Play time is in milliseconds, rounded to the nearest whole one: 61499.6 gives t = 61500, and
    // so 61.5 seconds below.
    const s32 t = truncateToS32(std::floor(static_cast<f64>(level->getPlayTime()) + 0.5));
    f32 seconds = static_cast<f32>(t) / 1000.f;
    const s32 maxUnlocked = player->getInt("MaxUnlockedLevelIndex");
    // A damaged profile cannot send the lists past the last level.
    const s32 storedIndex = player->getInt("LevelIndex");
    const s32 index = core::clamp(storedIndex, 0, s32(GLevelCompletedScene::LAST_LEVEL_INDEX));
    if (index != storedIndex)
        logWarning(core::stringw(L"Level end: the profile's level index ") + decimal(storedIndex) +
                   L" is outside the levels; " + decimal(index) + L" is recorded");
    // Zero seconds meets any gold limit that is not negative. The variable t is left alone, so the
    // real time still goes into "Times" and the statistics.
    if (index < UNTIMED_LEVELS)
        seconds = 0.f;

    const GLevelScore& medals = configuration->getMedalThresholds();
    // Bronze is the starting value, so the slowest finish still earns something. Limits are
    // inclusive and compared with the fraction kept: with gold at 60 and silver at 90, 60.0
    // seconds is gold, 60.4 silver and 90.5 bronze.
    s32 medal = MEDAL_BRONZE;
    s32 score = medals.bronzeMoney;
    s32 ratingScore = medals.bronzeRating;
    if (static_cast<f32>(medals.goldTime) >= seconds) {
        medal = MEDAL_GOLD;
        score = medals.goldMoney;
        ratingScore = medals.goldRating;
    } else if (static_cast<f32>(medals.silverTime) >= seconds) {
        medal = MEDAL_SILVER;
        score = medals.silverMoney;
        ratingScore = medals.silverRating;
    }
    // Needs both the caller's flag and the context's developer mode. It replaces the medal alone;
    // the score and rating stay those earned by time.
    if (developer && context->isDeveloperMode())
        medal = MEDAL_SILVER;
    // The level's rating loses its fraction before it is added: 100 from the medal and 12.9 from
    // the level make 112. The sum is made in f64 so that it cannot overflow s32.
    ratingScore = truncateToS32(static_cast<f64>(ratingScore) + truncateToS32(static_cast<f64>(level->getRating())));

    // True just for a level beyond the furthest one passed. With 4 stored, finishing level 5
    // stores 5 as passed and moves "LevelIndex" to 6; a replay leaves all three values alone. The
    // code below must go on using the local index, since the profile may already point to the next
    // level.
    if (maxUnlocked < index) {
        player->setInt("MaxUnlockedLevelIndex", index);
        player->setInt("LevelIndex", index + 1);
        player->setInt("FirstPassedLevelNum", index);
    }
    if (player->getInt("ShowTutorialLevel") < index)
        player->setInt("ShowTutorialLevel", index);

    GAchievementsProgress* achievements = context->getAchievementsProgress();
    // Adds one to a counter; when update answers true, the counter is queued for
    // showNextAchievement.
    auto count = [&](u32 counter) {
        if (achievements && achievements->update(counter, 1))
            pendingAchievements.push_back(static_cast<s32>(counter));
    };
    // One more than the index, so that the entry for this level exists in each list below.
    const u32 entries = static_cast<u32>(index) + 1;
    core::array<s32> scores = readList(*player, "Scores", entries);
    // Kept apart from the list because the gain shown at the end is worked out after the entry has
    // been overwritten.
    const s32 oldScore = scores[index];
    // Counters move only when the score improves, so repeating a gold result does not count twice.
    // Going from 500 with silver to 800 with gold counts a gold medal; a second run at 800 counts
    // nothing. An old score of 0 marks the first pass.
    if (oldScore < score) {
        if (medal == MEDAL_GOLD)
            count(ACH_GOLD_MEDALS);
        if (oldScore == 0)
            count(ACH_FIRST_PASSES);
        scores[index] = score;
    }
    player->setString("Scores", joinIntList(scores));

    core::array<s32> ratings = readList(*player, "Ratings", entries);
    const s32 oldRating = ratings[index];
    if (oldRating < ratingScore)
        ratings[index] = ratingScore;
    player->setString("Ratings", joinIntList(ratings));

    core::array<s32> ranks = readList(*player, "Ranks", entries);
    // An earlier, better medal stays. Since the rank must rise, the headquarters flag is set by
    // the first gold on a level and not by later ones.
    if (ranks[index] < medal) {
        ranks[index] = medal;
        if (medal == MEDAL_GOLD && index >= FIRST_HQ_LEVEL)
            player->setBool("CanUpgradeHQ", true);
    }
    player->setString("Ranks", joinIntList(ranks));

    core::array<s32> times = readList(*player, "Times", entries);
    // A stored 0 means no time yet and has to be tested for, as no real time could beat it. The
    // best time is kept independently of score and medal.
    if (times[index] == 0 || t < times[index])
        times[index] = t;
    player->setString("Times", joinIntList(times));

    // Stands after the last change to the profile, so that a save made here includes all the
    // lists. The profile's own save is called directly just when there is no achievements object.
    if (achievements)
        achievements->save();
    else if (!player->save())
        logWarning("Level end: the player's profile could not be saved");

    // Whole seconds are reported, with the rest dropped: 61500 becomes "61".
    if (GPlayStatistics* statistics = context->getPlayStatistics())
        statistics->onLevelCompleted(player->getString("LevelName"), core::stringc(std::to_string(t / 1000).c_str()));

    // Only the improvement counts as gained: 800 after 500 gives 300, and an equal or lower result
    // gives 0. These fields must be set before the window is opened, because it is handed this
    // level.
    level->scoreGained = static_cast<f32>(score > oldScore ? static_cast<f64>(score) - oldScore : 0.0);
    level->ratingGained = static_cast<f32>(ratingScore > oldRating ? static_cast<f64>(ratingScore) - oldRating : 0.0);
    level->medal = medal;

    // A pop-up takes precedence over the level-completed window. If none is waiting, or the one
    // taken from the queue cannot be opened, the window follows at once.
    if (showNextAchievement())
        return true;
    return openLevelCompleted();
}

bool GGamePlayScene::openLevelCompleted()
{
    CContentManager* content = gameContent();
    if (!content)
        return false;
    BaseNode* node = content->getSceneNode(core::stringw(LevelCompletedFile));
    if (!node) {
        logError(core::stringw(L"The level-completed window could not be had: ") + LevelCompletedFile);
        return false;
    }
    bool opened = false;
    // A node of another type leaves opened false, yet still reaches the drop below, which releases
    // the reference obtained from the content manager on both paths.
    if (GLevelCompletedScene* window = nodeCast<GLevelCompletedScene>(node)) {
        window->setLevelScene(level.get());
        opened = navigateTo(window, true, sceneStates().navFrom, sceneStates().navTo);
    }
    node->drop();
    return opened;
}

bool GGamePlayScene::showNextAchievement()
{
    if (pendingAchievements.empty())
        return false;
    const s32 achievement = pendingAchievements[0];
    // Removed before the pop-up is tried, so one that fails to open is not tried again and cannot
    // block those behind it. False therefore means either an empty queue or a failed pop-up.
    pendingAchievements.erase(0);
    GGameContext* context = getGameContext();
    return context && context->openAchievementPopup(this, achievement);
}

bool GGamePlayScene::checkMoneyAchievements()
{
    GGameContext* context = getGameContext();
    GAchievementsProgress* achievements = context ? context->getAchievementsProgress() : nullptr;
    if (achievements && level) {
        const s32 money = truncateToS32(std::floor(static_cast<f64>(level->getMoney()) + 0.5));
        bool raised = false;
        for (u32 counter = ACH_MONEY_FIRST; counter <= ACH_MONEY_LAST; ++counter) {
            // A counter already at or above the current money is skipped, so falling or unchanged
            // money causes no update and no save. With counters at 800 and money at 1000, the
            // update runs.
            if (achievements->getValue(counter) >= money)
                continue;
            raised = true;
            if (achievements->update(counter, money))
                pendingAchievements.push_back(static_cast<s32>(counter));
        }
        // One save covers all the counters raised in the loop.
        if (raised)
            achievements->save();
    }
    // Runs even when nothing was raised, so repeated calls work through pop-ups queued earlier,
    // one per call.
    return showNextAchievement();
}

// ---- Upgrades just bought -------------------------------------------------------------

bool GGamePlayScene::isJustBought(NameId upgrade) const
{
    Parameters* player = activePlayer();
    if (!player)
        return false;
    const core::array<NameId> names = splitNameIds(player->getString("JustBoughtUpgrades"), true);
    for (u32 i = 0; i < names.size(); ++i)
        if (names[i] == upgrade)
            return true;
    return false;
}

void GGamePlayScene::removeJustBought(NameId upgrade)
{
    Parameters* player = activePlayer();
    if (!player)
        return;
    core::array<NameId> names = splitNameIds(player->getString("JustBoughtUpgrades"), true);
    for (u32 i = 0; i < names.size(); ++i) {
        if (names[i] != upgrade)
            continue;
        // The last name fills the gap, so the order is not kept: removing A from A, B, C leaves C,
        // B. The loop returns after the first match, so a duplicate would remain. A name that is
        // not in the list causes no save.
        names[i] = names[names.size() - 1];
        names.erase(names.size() - 1);
        player->setStringW("JustBoughtUpgrades", joinNameIds(names));
        if (!player->save())
            logWarning("Gameplay: the player's profile could not be saved");
        return;
    }
}

// ---- The saved game -------------------------------------------------------------------------

void GGamePlayScene::writeSaveData(XmlWriter* writer, s32 levelIndex, const GTutorialController* tutorial,
                                   const GGameLevelScene* level)
{
    if (!writer)
        return;
    writer->writeXMLHeader();
    // The level number written here is what isCompleteSave compares before anything is restored.
    writer->writeElement(L"SaveData", false, L"Level", decimal(levelIndex).c_str());
    writer->writeLineBreak();
    if (tutorial) {
        writer->writeElement(L"TutorialProgress", true, L"Hint", decimal(tutorial->getCurrentHintIndex()).c_str());
        writer->writeLineBreak();
    }
    // Without a level no GameProgress is written, and isCompleteSave would refuse the result.
    if (level)
        level->saveProgress(writer);
    writer->writeClosingTag(L"SaveData");
    writer->writeLineBreak();
}

bool GGamePlayScene::isCompleteSave(XmlReader* reader, s32 levelIndex)
{
    if (!reader)
        return false;
    bool sawRoot = false;
    bool closedRoot = false;
    u32 progressCount = 0;
    // Counts the open elements. SaveData raises it to 1, an empty TutorialProgress leaves it
    // there, GameProgress takes it to 2 and its end back to 1, and the end of SaveData brings it
    // to 0. Empty elements are not counted because no end is expected for them.
    s32 depth = 0;
    // Reads through to the end of the file, so the caller needs a fresh reader for the restore.
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element) {
            // Nothing may follow the closed root, so two saves run together are refused.
            if (closedRoot)
                return false;
            const bool empty = reader->isEmptyElement();
            if (depth == 0) {
                if (sawRoot || reader->getNodeName() != L"SaveData" || empty)
                    return false;
                if (reader->getAttributeValueAsInt(core::stringw(L"Level"), 0) != levelIndex)
                    return false;
                // Only a GameProgress directly below the root counts; one nested deeper is
                // ignored.
                sawRoot = true;
            } else if (depth == 1 && reader->getNodeName() == L"GameProgress") {
                ++progressCount;
            }
            if (!empty)
                ++depth;
        } else if (type == XmlNodeType::ElementEnd) {
            // Below zero means an end tag with no matching start.
            if (--depth < 0)
                return false;
            if (depth == 0)
                closedRoot = true;
        } else if (type == XmlNodeType::Text && depth == 0) {
            return false;
        }
    }
    // A file cut off inside GameProgress leaves closedRoot false. Damage is asked about last, once
    // the reader has gone through everything.
    return sawRoot && closedRoot && progressCount == 1 && !reader->isDamaged();
}

void GGamePlayScene::restoreSave(XmlReader* reader, GGameLevelScene* level, s32& tutorialHint)
{
    if (!reader || !level)
        return;
    // The structure is not checked here; loadGame runs isCompleteSave first. A save without
    // TutorialProgress leaves tutorialHint as the caller set it.
    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        const core::stringw& element = reader->getNodeName();
        if (element == L"GameProgress") {
            // The level reads on with this same reader, and the loop continues from wherever it
            // stops. An empty element has no content to hand over.
            if (!reader->isEmptyElement())
                level->loadProgress(reader);
        } else if (element == L"TutorialProgress") {
            tutorialHint = reader->getAttributeValueAsInt(core::stringw(L"Hint"), 0);
        }
    }
}

bool GGamePlayScene::saveGame()
{
    GGameContext* context = getGameContext();
    Parameters* player = activePlayer();
    VirtualFileSystem* files = gameFiles();
    if (!context || !player || !files || !level) {
        logError("Save: no active player, file system or level; nothing is saved");
        return false;
    }
    const core::stringc name = context->getActiveSavedFileName();
    const core::stringw folder = files->getUserFolder();
    if (name.empty() || folder.empty()) {
        logError("Save: the player has no save file; nothing is saved");
        return false;
    }
    const core::stringw wideName(name.c_str());
    // All three names lie in the same folder: for "a.sav" they are "a.sav", "~a.sav" and "_a.sav".
    const core::stringw finalPath = folder + L"/" + wideName;
    const core::stringw temporaryPath = folder + L"/~" + wideName;
    const core::stringw backupPath = folder + L"/_" + wideName;

    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(wideName, kCopyBlock));
    {
        // The inner scope ends the writer before the size is taken, so nothing can be added to the
        // text afterwards.
        RefPtr<XmlWriter> writer(files->createXMLWriter(text.get()));
        writeSaveData(writer.get(), player->getInt("LevelIndex"), tutorial.get(), level.get());
    }
    const s32 size = text->getSize();
    // Writing left the position at the end; without the rewind writeDurably would read nothing and
    // report failure.
    text->seek(0);

    if (!writeDurably(text.get(), size, temporaryPath)) {
        logError(core::stringw(L"Save: could not write ") + temporaryPath + L"; the previous save is kept");
        return false;
    }
    // The previous save is copied to the backup, so that the save's own
    // name holds the old or the new save at every moment. The empty file
    // that claims the name when the profile is made holds nothing to keep.
    const bool hadSave = diskEntryExists(finalPath);
    // A save that exists but cannot be opened counts as a failed backup below, so it is not
    // overwritten without a copy. An empty one skips the backup and leaves any older backup
    // untouched.
    RefPtr<ReadFile> previous(hadSave ? openReadFile(toNativePath(finalPath)) : nullptr);
    if (hadSave && (!previous || previous->getSize() > 0)) {
        // The backup is also built under a temporary name, so the older backup stays whole until
        // the new copy is complete.
        const core::stringw backupTemporary = backupPath + L".tmp";
        if (!previous || !writeDurably(previous.get(), previous->getSize(), backupTemporary) ||
            !replaceDiskFile(backupTemporary, backupPath)) {
            logError(core::stringw(L"Save: could not keep the previous save as ") + backupPath +
                     L"; the previous save is kept");
            removeDiskFile(backupTemporary);
            removeDiskFile(temporaryPath);
            return false;
        }
    }
    // Lets go of the old save before it is replaced, since some platforms refuse to replace an
    // open file.
    previous.reset();
    if (!replaceDiskFile(temporaryPath, finalPath)) {
        logError(core::stringw(L"Save: could not replace ") + finalPath + L"; the previous save is kept");
        removeDiskFile(temporaryPath);
        return false;
    }
    return true;
}

bool GGamePlayScene::writeDurably(IReadFile* source, s32 size, const core::stringw& path)
{
    // A factory, when set, supplies the file in place of the durable one.
    RefPtr<DurableWriteFile> file(saveFileFactory ? saveFileFactory(path) : openDurableWriteFile(path));
    if (!file)
        return false;
    // An empty source is a failure, so an empty file cannot take the place of a save.
    bool written = size > 0;
    s32 copied = 0;
    u8 block[kCopyBlock];
    // Copies block by block: 10000 bytes go as 4096, 4096 and 1808. A short write ends the loop.
    for (s32 n = source->read(block, kCopyBlock); n > 0 && written; n = source->read(block, kCopyBlock)) {
        written = file->write(block, static_cast<u32>(n)) == n;
        copied += n;
    }
    // Catches a source that ended early or failed while being read, which the loop alone takes for
    // a normal end.
    written = written && copied == size;
    // finish() stands first so that it is called even after a failed write.
    written = file->finish() && written;
    // The file is released before the removal, so that no partial copy is left behind held open.
    file.reset();
    if (!written)
        removeDiskFile(path);
    return written;
}

bool GGamePlayScene::loadGame()
{
    GGameContext* context = getGameContext();
    Parameters* player = activePlayer();
    VirtualFileSystem* files = gameFiles();
    if (!context || !player || !files || !level)
        return false;
    const core::stringc name = context->getActiveSavedFileName();
    const core::stringw folder = files->getUserFolder();
    if (name.empty() || folder.empty())
        return false;
    const s32 index = player->getInt("LevelIndex");
    const core::stringw path = folder + L"/" + core::stringw(name.c_str());

    RefPtr<XmlReader> check(files->createXMLReader(path));
    // Answers true but leaves gameLoaded unset, which tells a fresh start from a restored game.
    if (!check)
        return true; // no save yet: nothing to restore
    // The whole file is checked before the level is touched, so a bad save cannot leave it half
    // restored.
    if (!isCompleteSave(check.get(), index)) {
        logError(core::stringw(L"Load: ") + path + L" is damaged or of another level; it is not read");
        return false;
    }
    check.reset();
    RefPtr<XmlReader> reader(files->createXMLReader(path));
    if (!reader)
        return false;

    // The restored buildings make no sound while they are set up.
    SoundManager* sound = gameSound();
    // Must come before restoreSave; applySoundSettings afterwards ends the silence.
    if (sound)
        sound->setGroupVolume(0.f, LEVEL_SOUND_GROUP);
    restoreSave(reader.get(), level.get(), tutorialStartIndex);
    context->applySoundSettings();
    gameLoaded = true;
    return true;
}

} // namespace game
