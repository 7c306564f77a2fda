/*
 * Turns the name of the pressed button into one way on from the paused level: back to it, back to
 * the loading screen, another scene opened over the menu, or a fresh run of the loading screen.
 * Restart and main menu both go through leaveLevel before they navigate.
 */
#include "game/app/GInGameMenuScene.h"

#include "game/app/LoadingSteps.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/ui/GameSceneFiles.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/SceneManager.h"

namespace game {

namespace {

struct MenuNames {
    const NameId resume{"ResumeButton"};
    const NameId restart{"RestartButton"};
    const NameId options{"OptionsButton"};
    const NameId help{"HelpButton"};
    const NameId mainMenu{"MainMenuButton"};
    const NameId returnToMap{"ReturnToMapButton"};
    const NameId exitGame{"ExitGameButton"};
};

const MenuNames& names()
{
    // Built on the first call, so the names are made once and not during the program's static
    // initialisation.
    static const MenuNames table;
    return table;
}

// The timer manager that drives the level scene manager.

} // namespace

GInGameMenuScene::GInGameMenuScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    backKeys = true;
}

bool GInGameMenuScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    return isEntering(event);
}

bool GInGameMenuScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    return isEntering(event);
}

// The timer manager belongs to the application and outlasts the level, so a disabled state would
// carry over into the next level if it were not switched on here.
void GInGameMenuScene::leaveLevel()
{
    GGameContext* context = getGameContext();
    if (!context)
        return;
    if (SceneManager* level = context->getLevelSceneManager())
        level->setScene(nullptr);
    if (TimerManager* timers = context->getTimerManager(EGT_LEVEL))
        timers->setEnabled(true);
}

bool GInGameMenuScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    const MenuNames& n = names();
    const NameId pressed = pressedName(event);
    if (pressed == n.resume) {
        goBack();
    } else if (pressed == n.restart) {
        leaveLevel();
        // The loading screen entered this way still has the mode and level folder of its last
        // setTarget, and its onSceneChanging hands the direction of the switch to
        // chooseLoadingTable.
        navigateBack(1, sceneStates().navBackFrom, sceneStates().navBackTo);
    } else if (pressed == n.options) {
        navigateToFile(SceneFiles::Options, true, sceneStates().navFrom, sceneStates().navTo);
    } else if (pressed == n.help) {
        navigateToFile(SceneFiles::Help, true, sceneStates().navFrom, sceneStates().navTo);
    } else if (pressed == n.mainMenu) {
        // The running level is saved before it is left.
        if (GGamePlayScene* screen = dynamic_cast<GGamePlayScene*>(getPreviousScene()))
            screen->saveGame();
        // After this call the level scene manager has no scene any more, so the save above cannot
        // be moved below it.
        leaveLevel();
        goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    } else if (pressed == n.returnToMap) {
        goThroughIntroScene(ELM_MAP, core::stringw(), 0);
    } else if (pressed == n.exitGame) {
        navigateToFile(SceneFiles::QuitConfirmation, true, gameSceneStates().noTransTo, sceneStates().navTo);
    } else {
        // A press of any other control counts as not handled.
        return false;
    }
    return true;
}

} // namespace game
