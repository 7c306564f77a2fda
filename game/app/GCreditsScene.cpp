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
    if (!event->getControl() || event->getControl()->getName() != backButton)
        return false;
    goBack();
    return true;
}

bool GCreditsScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const s32 key = event->getVirtualKey();
    if (key != KEY_ESCAPE && key != KEY_ENTER)
        return false;
    goBack();
    return true;
}

} // namespace game
