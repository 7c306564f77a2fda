/*
 * Closes the credits again: the back button and the back keys both end in goBack(), whose override
 * alone picks the sliding transition.
 */
#include "game/app/GCreditsScene.h"

namespace game {

GCreditsScene::GCreditsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

bool GCreditsScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    return isEntering(event);
}

void GCreditsScene::goBack()
{
    navigateBack(0, sceneStates().navBackFrom, gameSceneStates().navBackToSlide);
}

bool GCreditsScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    static const NameId backButton("BackButton");
    return goBackOnPress(event, backButton);
}

bool GCreditsScene::onKeyUp(CEventInputKeyUp* event)
{
    // If the base class already went back, the second call is skipped, so one key closes the scene
    // once.
    return GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, true);
}

} // namespace game
