// The HUD: the upper bar's money, income, materials, workers, guests and
// rating, the delivery bars, the goal lists with their background, and the
// level-information page of the action panel. Every number that groups its
// digits goes through the game's number format, so the HUD, the hints and
// the counters share the delimiter the dictionary names. Nothing here
// changes the level.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/gameplay/GamePlayHudContentNames.h"
#include "game/level/GGameLevelScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/TextNode.h"

#include <string>

namespace game {

namespace {

namespace C = GamePlayHudContent;

// The ids are built from their texts once and kept in the single instance hudNames() returns, so a
// refresh passes ready ids instead of building them again each time.
struct HudNames {
    NameId materialsAppear{C::MaterialsProgressAppear};
    NameId materialsDisappear{C::MaterialsProgressDisappear};
    NameId workersAppear{C::WorkersProgressAppear};
    NameId workersDisappear{C::WorkersProgressDisappear};
    NameId full{C::StarFull};
    NameId empty{C::StarEmpty};
    NameId upperPanelBg{C::UpperPanelBg};
    NameId upperGoalsPanelBg{C::UpperGoalsPanelBg};
    NameId bgGoalsBig{C::BgGoalsBig};
    NameId bgGoalsSmall{C::BgGoalsSmall};
    // Index i here belongs to the same figure as values[i] and LevelPageTags[i] in
    // refreshLevelInfoPanel. Reordering one of the three without the others puts a number under
    // the wrong label.
    NameId pageTexts[6]{NameId(C::LevelPageTexts[0]), NameId(C::LevelPageTexts[1]), NameId(C::LevelPageTexts[2]),
                        NameId(C::LevelPageTexts[3]), NameId(C::LevelPageTexts[4]), NameId(C::LevelPageTexts[5])};
};

const HudNames& hudNames()
{
    // Built on the first call, not at program start, so it does not depend on the order in which
    // static objects are set up.
    static const HudNames n;
    return n;
}

// Plain digits without a delimiter, with a minus sign for negative values. Counts that need
// grouping go through groupedCount instead.
core::stringw decimal(s32 value) { return core::stringw(core::stringc(std::to_string(value).c_str()).c_str()); }

// A whole count grouped, without going through a float.
core::stringw groupedCount(s32 value) { return formatNumberGrouped(value, getThousandsDelimiter()); }

// Fills the first of the entry's four arguments and leaves the other three blank, for tags that
// carry a single value.
core::stringw formatTag(const char* tag, const core::stringw& argument)
{
    return EngineServices::getInstance()->getDictionary()->format(tag, argument, L"", L"", L"");
}

// A null node is skipped, so callers can pass nodes a layout may lack without testing them.
void setTextOf(TextNode* node, const core::stringw& text)
{
    if (node)
        node->setText(text);
}

// The goal's sentence, with its progress while it is not done.
core::stringw goalText(GLevelGoal* goal, const IGameLevel& level, bool withProgress)
{
    // A sentence S with progress P becomes "S (P)". The level is needed for the progress alone.
    core::stringw text = goal->getInfoText(false);
    if (withProgress) {
        text += L" (";
        text += goal->getProgressText(level);
        text += L")";
    }
    return text;
}

// One delivery bar: shown with its elapsed time while the delivery runs,
// sent away once when it has ended.
void refreshDeliveryBar(BaseNode* gameMenu, BaseProgressBarNode* bar, f32 left, f32 total, NameId appear,
                        NameId disappear)
{
    if (!bar || !gameMenu)
        return;
    // A negative time left means that no delivery is running. Zero still counts as running, so the
    // bar gets its full value before it is sent away.
    if (left >= 0.f) {
        // The appear state is set on the menu, not on the bar, and just while the bar is hidden.
        // Without this test each refresh during a delivery would set the state again.
        if (!bar->isVisible())
            gameMenu->setState(appear);
        // The bar shows elapsed time: with a total of 10 and 4 left it gets 6, and with 0 left it
        // gets 10.
        bar->setValue(total - left);
        return;
    }
    if (!bar->isVisible())
        return;
    // The bar is still visible while its disappear animation plays, so visibility alone cannot
    // tell whether it was sent away. The name of its current animator does, and keeps later
    // refreshes from setting the state again.
    Animator* current = bar->getCurrentStateAnimator();
    if (current && current->getName() == disappear)
        return;
    gameMenu->setState(disappear);
}

} // namespace

void GGamePlayScene::refreshMoneyAndResources()
{
    // Updates the money, income, materials and workers figures, then hands over to the two
    // delivery refreshes. Without a level or its configuration the old texts stay.
    GGameLevelScene* lvl = level.get();
    if (!lvl || !lvl->getLevelConfiguration())
        return;
    // The counter runs on whole numbers, while the bank text is formatted from the unconverted
    // amount.
    const s32 money = truncateToS32(lvl->getMoney());
    const core::stringw moneyText = formatMoney(lvl->getMoney());
    // At rest on 100, a change to 150 counts from 100 to 150. If 180 arrives meanwhile, the start
    // stays 100 and the end becomes 180.
    if (moneyCounter) {
        // A change that arrives while the counter runs only moves its target.
        if (!moneyCounter->isCounting())
            moneyCounter->setStartValue(moneyCounter->getEndValue());
        // This must follow the lines above: the old end value is the next start, and writing the
        // new end first would make both equal.
        moneyCounter->setEndValue(money);
        moneyCounter->setStartCounting(true);
    }
    setTextOf(bankMoneyText, moneyText);
    setTextOf(incomeText, formatMoney(roundHalfUp(lvl->getDailyIncome())));

    // One string serves the panel and the chip, so the two cannot show different amounts.
    const core::stringw materials = decimal(truncateToS32(lvl->getMaterials()));
    setTextOf(materialsAmountText, materials);
    setTextOf(materialsChipText, materials);
    refreshMaterialsDeliveryProgress();

    // Free workers come before hired ones: 3 free out of 5 hired reads "3/5".
    core::stringw workers = decimal(lvl->getFreeWorkers());
    workers += L"/";
    workers += decimal(lvl->getHiredWorkers());
    setTextOf(workersAmountText, workers);
    setTextOf(workersChipText, workers);
    refreshWorkersDeliveryProgress();
}

void GGamePlayScene::refreshMaterialsDeliveryProgress()
{
    // Moves the materials bar alone, so the purchase page can call it without rewriting the
    // amounts.
    GGameLevelScene* lvl = level.get();
    if (!lvl || !lvl->getLevelConfiguration())
        return;
    const HudNames& n = hudNames();
    refreshDeliveryBar(gameMenu, materialsProgress, lvl->getMaterialsDeliveryLeft(), lvl->getMaterialsDeliveryTime(),
                       n.materialsAppear, n.materialsDisappear);
}

void GGamePlayScene::refreshWorkersDeliveryProgress()
{
    // The workers' counterpart, with its own times and states, so both deliveries can run side by
    // side.
    GGameLevelScene* lvl = level.get();
    if (!lvl || !lvl->getLevelConfiguration())
        return;
    const HudNames& n = hudNames();
    refreshDeliveryBar(gameMenu, workersProgress, lvl->getWorkersDeliveryLeft(), lvl->getWorkersDeliveryTime(),
                       n.workersAppear, n.workersDisappear);
}

void GGamePlayScene::refreshRating()
{
    GGameLevelScene* lvl = level.get();
    if (!lvl || !lvl->getLevelConfiguration())
        return;
    // The stars follow the rating level, while the text below shows the rating itself as a whole
    // number. The two are separate values of the level.
    const s32 ratingLevel = lvl->getRatingLevel();
    setTextOf(guestsText, formatTag(C::GuestsSign, groupedCount(lvl->getGuests())));
    setTextOf(ratingText, decimal(truncateToS32(lvl->getRating())));
    const HudNames& n = hudNames();
    // Counts the stars that exist, not array positions. With a gap in the middle, as in star,
    // null, star, level 2 still fills both.
    s32 found = 0;
    for (u32 i = 0; i < ratingStars.size(); ++i) {
        if (!ratingStars[i])
            continue;
        ++found;
        // Level 3 fills the first three stars and empties the rest; level 0 empties them all.
        ratingStars[i]->playStateAnimator(found <= ratingLevel ? n.full : n.empty);
    }
}

void GGamePlayScene::refreshGoals()
{
    // Updates both goal lists in place, without moving boxes. The HUD list gets text and check
    // mark, the other list its mark alone, since its text is written by layoutGoalList.
    GGameLevelScene* lvl = level.get();
    GLevelConfiguration* configuration = lvl ? lvl->getLevelConfiguration() : nullptr;
    GLevelGoals* goals = configuration ? configuration->getGoals() : nullptr;
    if (!goals)
        return;
    for (u32 i = 0; i < goals->getCount(); ++i) {
        GLevelGoal* goal = goals->get(i);
        if (!goal)
            continue;
        const bool done = goal->isDone(*lvl);
        // Goal i belongs to box i in both lists. Goals beyond the number of boxes are left out.
        if (i < goalCheckBoxes.size() && goalCheckBoxes[i]) {
            goalCheckBoxes[i]->setText(goalText(goal, *lvl, !done));
            goalCheckBoxes[i]->setChecked(done);
        }
        if (i < levelGoals.size() && levelGoals[i])
            levelGoals[i]->setChecked(done);
    }
}

f32 GGamePlayScene::layoutGoalList(core::array<CheckBoxNode*>& checkBoxes, bool withProgress)
{
    // Writes the goal texts into the boxes, stacks the boxes by text height and returns the sum of
    // those heights. Without goals it returns 0 and leaves the boxes alone.
    GGameLevelScene* lvl = level.get();
    GLevelConfiguration* configuration = lvl ? lvl->getLevelConfiguration() : nullptr;
    GLevelGoals* goals = configuration ? configuration->getGoals() : nullptr;
    if (!goals)
        return 0.f;
    f32 total = 0.f;
    f32 y = 0.f;
    // Declared outside the loop because the hiding loop below goes on from where this one stops.
    u32 i = 0;
    for (; i < goals->getCount() && i < checkBoxes.size(); ++i) {
        CheckBoxNode* box = checkBoxes[i];
        GLevelGoal* goal = goals->get(i);
        if (!box || !goal)
            continue;
        box->setVisible(true);
        // The text goes in before its height is read, as a longer sentence may wrap. Progress
        // depends on withProgress alone here, so a finished goal is measured with it too, unlike
        // in refreshGoals.
        box->setText(goalText(goal, *lvl, withProgress));
        TextNode* text = box->getTextNode();
        if (!text)
            continue;
        const f32 height = text->getTextHeight();
        total += height;
        const core::vector3df& position = box->getPosition();
        // The first box stays where the layout put it and anchors the column. With it at 10 and
        // heights 20, 40 and 20, the boxes stand at 10, 30 and 70, and the result is 80.
        if (i == 0)
            y = position.Y;
        else
            box->setPosition(core::vector3df(position.X, y, position.Z));
        y += height;
        // The list without progress gets one unit between boxes: the same heights give 10, 31 and
        // 72. The gaps are not part of the returned sum.
        if (!withProgress)
            y += 1.f;
    }
    // With 3 goals and 5 boxes, the fourth and fifth are hidden here.
    for (; i < checkBoxes.size(); ++i)
        if (checkBoxes[i])
            checkBoxes[i]->setVisible(false);
    return total;
}

void GGamePlayScene::refreshGoalsBackground()
{
    // Lays out both goal lists first, because the choice of background depends on how tall the HUD
    // list has become.
    GGameLevelScene* lvl = level.get();
    GLevelConfiguration* configuration = lvl ? lvl->getLevelConfiguration() : nullptr;
    if (!configuration || !gameMenu)
        return;
    const HudNames& n = hudNames();
    // The extra 5 is a margin below the last line for the comparison at the end.
    const f32 upperHeight = layoutGoalList(goalCheckBoxes, true) + 5.f;
    // Called for the placement; its height plays no part in the background.
    layoutGoalList(levelGoals, false);
    GLevelGoals* goals = configuration->getGoals();
    const u32 goalCount = goals ? goals->getCount() : 0;
    BaseNode* background = gameMenu->findChild(n.upperPanelBg);
    // Four goals still take the small background, five take the big one.
    if (background)
        background->playStateAnimator(goalCount > 4 ? n.bgGoalsBig : n.bgGoalsSmall);
    BaseNode* goalsBackground = gameMenu->findChild(n.upperGoalsPanelBg);
    // Few goals with long, wrapped texts can also need the big background. If the inner panel
    // starts at 20 and is 100 high, its lower edge is 120, so a list of 120 plus the margin gives
    // 125 and switches to big.
    if (background && goalsBackground &&
        upperHeight > goalsBackground->getPosition().Y + goalsBackground->getBounds().Y)
        background->playStateAnimator(n.bgGoalsBig);
}

void GGamePlayScene::refreshLevelInfoPanel()
{
    // Fills the six lines of the level page from one snapshot of the level. It does nothing
    // without the page or a configuration.
    GGameLevelScene* lvl = level.get();
    GLevelConfiguration* configuration = lvl ? lvl->getLevelConfiguration() : nullptr;
    if (!tab9 || !configuration)
        return;
    const HudNames& n = hudNames();
    // The order must stay that of pageTexts and LevelPageTags. Float amounts go through
    // formatGrouped, and the two guest counts through groupedCount, which keeps them whole.
    const core::stringw values[6] = {configuration->getName(),
                                     formatGrouped(lvl->getMoney()),
                                     formatGrouped(roundHalfUp(lvl->getDailyIncome())),
                                     groupedCount(lvl->getGuests()),
                                     formatGrouped(lvl->getTotalIncome()),
                                     groupedCount(lvl->getTotalGuests())};
    // A line whose node is missing or is not a text is skipped, and the others are still filled.
    for (u32 i = 0; i < 6; ++i)
        if (TextNode* node = nodeCast<TextNode>(tab9->findChild(n.pageTexts[i])))
            node->setText(formatTag(C::LevelPageTags[i], values[i]));
}

} // namespace game
