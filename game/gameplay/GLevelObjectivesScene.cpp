/*
 * Fills a window with a level's goals and medal thresholds and returns to the previous screen when
 * it is confirmed. Nodes are looked up once on loading, when the goal slots are also hidden; entry
 * then shows and fills as many slots as there are goals. The level must be set before entry, since
 * its configuration supplies nearly all the content. The screen that was left on entry is held
 * until this window closes, because update asks it which music to play.
 */
#include "game/gameplay/GLevelObjectivesScene.h"

#include "game/gameplay/IGameplayScreen.h"
#include "game/level/GGameLevelScene.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GNumberFormat.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <algorithm>

namespace game {

namespace {

// Update returns while the scene time is at or below this value, so the music is first requested
// at 2000 ms.
const u32 MUSIC_DELAY_MS = 1999;

struct ObjectivesNames {
    NameId scores{"Scores"};
    NameId levelText{"LevelText"};
    NameId goals{"Goals"};
    NameId text{"Text"};
    NameId icon{"Icon"};
    NameId taskText{"TaskText"};
    NameId timeSilver{"TimeSilver"};
    NameId timeGold{"TimeGold"};
    NameId money[3]{NameId("MoneyBronze"), NameId("MoneySilver"), NameId("MoneyGold")};
    NameId rating[3]{NameId("RatingBronze"), NameId("RatingSilver"), NameId("RatingGold")};
    NameId withTime{"WithTime"};
    NameId withoutTime{"WithoutTime"};
    NameId okButton{"OkButton"};
};

const ObjectivesNames& names()
{
    static const ObjectivesNames n;
    return n;
}

} // namespace

GLevelObjectivesScene::GLevelObjectivesScene(const ContentId& contentId, BaseNode* parent,
                                             SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // This class has no key handler of its own; the flag leaves closing by key to the base class.
    backKeys = true;
}

GLevelObjectivesScene::~GLevelObjectivesScene() = default;

void GLevelObjectivesScene::setLevelScene(GGameLevelScene* newLevel)
{
    level = RefPtr<GGameLevelScene>::share(newLevel);
}

void GLevelObjectivesScene::findChildren()
{
    const ObjectivesNames& n = names();
    BaseNode* scene = findInnerScene();
    levelText = findChildAs<TextNode>(scene, n.levelText);
    scores = findChildAs(scene, n.scores);
    timeSilver = findChildAs<TextNode>(scores, n.timeSilver);
    timeGold = findChildAs<TextNode>(scores, n.timeGold);
    for (u32 i = 0; i < 3; ++i) {
        money[i] = findChildAs<TextNode>(scores, n.money[i]);
        rating[i] = findChildAs<TextNode>(scores, n.rating[i]);
    }
    // Emptied first so that a repeated lookup does not list the slots twice. Every direct child of
    // "Goals" becomes a slot, whatever its name, and child order decides which goal it shows.
    goalSlots.clear();
    if (BaseNode* goals = findChildAs(scene, n.goals)) {
        for (u32 i = 0; i < goals->getChildren().size(); ++i) {
            BaseNode* slot = goals->getChildren()[i];
            slot->setVisible(false);
            goalSlots.push_back(slot);
        }
    }
}

void GLevelObjectivesScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    findChildren();
}

bool GLevelObjectivesScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    // The screen below is let go as the window closes: it may hold this
    // window itself.
    if (isLeaving(event))
        openedFrom = RefPtr<SceneNode>();
    if (GBaseSceneNode::onSceneChanging(event) || !isEntering(event))
        return false;
    // Remembered before the early returns below, so update can find the music cue even when the
    // window has no level to show.
    openedFrom = RefPtr<SceneNode>::share(event->getLeaving());
    Parameters* player = activePlayer();
    if (!player)
        return false;
    playSound(SoundCues::ObjectivesWindow);
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    if (!dictionary)
        return false;
    const s32 levelIndex = player->getInt("LevelIndex");
    GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    // Without a level the window still opens with its sound, but its goals and thresholds are not
    // filled in.
    if (!configuration)
        return true;
    GLevelGoals* goals = configuration->getGoals();
    if (!goals)
        return false;

    const ObjectivesNames& n = names();
    // Bounded by both counts: with five goals and three slots only the first three goals appear,
    // and with fewer goals the remaining slots are not touched.
    for (u32 i = 0; i < goals->getCount() && i < goalSlots.size(); ++i) {
        const GLevelGoal* goal = goals->get(i);
        BaseNode* slot = goalSlots[i];
        slot->setVisible(true);
        if (TextNode* text = findChildAs<TextNode>(slot, n.text))
            text->setText(goal->getInfoText(true));
        if (SpriteNode* icon = findChildAs<SpriteNode>(slot, n.icon)) {
            RefPtr<CAtlasTexture> frame = loadAtlasTexture(goal->getIconPath());
            icon->setAtlasTexture(frame.get());
        }
        if (TextNode* task = findChildAs<TextNode>(slot, n.taskText)) {
            // A goal without a task text leaves the text already in the node.
            if (!goal->getTaskText().empty())
                task->setText(goal->getTaskText());
        }
    }
    if (scores)
        scores->playStateAnimator(levelIndex > 2 ? n.withTime : n.withoutTime);
    if (levelText)
        levelText->setText(dictionary->format("GamePlay_LEVEL", configuration->getName(), L"", L"", L""));

    const GLevelScore& medals = configuration->getMedalThresholds();
    // Thresholds are in seconds and the formatter is given milliseconds, so 95 becomes 95000.
    // Negative values are raised to 0 before the cast, because -1 as an unsigned number would be
    // 4294967295.
    if (timeSilver)
        timeSilver->setText(formatTimeMinSec(u32(std::max(0, medals.silverTime)) * 1000u));
    if (timeGold)
        timeGold->setText(formatTimeMinSec(u32(std::max(0, medals.goldTime)) * 1000u));
    // Bronze, silver, gold: the same order in which findChildren filled the money and rating
    // nodes, since one index serves both.
    const s32 moneyValues[3] = {medals.bronzeMoney, medals.silverMoney, medals.goldMoney};
    const s32 ratingValues[3] = {medals.bronzeRating, medals.silverRating, medals.goldRating};
    for (u32 i = 0; i < 3; ++i) {
        if (money[i])
            money[i]->setText(formatMoney(f32(moneyValues[i])));
        if (rating[i])
            rating[i]->setText(formatGrouped(f32(ratingValues[i])));
    }
    return true;
}

bool GLevelObjectivesScene::onNodePressed(CEventNodePressed* event)
{
    // The base class is told first, but its result is dropped; only the check for the OK button
    // decides what is returned.
    GBaseSceneNode::onNodePressed(event);
    return goBackOnPress(event, names().okButton);
}

bool GLevelObjectivesScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    if (getSceneTime() <= MUSIC_DELAY_MS)
        return true;
    // The cast gives null when no screen is held or when it is not a gameplay screen, and then no
    // music is requested.
    const IGameplayScreen* screen = dynamic_cast<const IGameplayScreen*>(openedFrom.get());
    SoundManager* sound = gameSound();
    if (screen && sound) {
        const NameId cue = screen->getMusicCue();
        // No flag guards this call: once the delay is over, the cue is requested on each update
        // for as long as the window runs. A default NameId stands for no cue.
        if (cue != NameId())
            sound->playCue(cue, true, 0);
    }
    return true;
}

} // namespace game
