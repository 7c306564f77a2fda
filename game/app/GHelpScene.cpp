/*
 * Shows a tab node as paged help. Loading looks up the tabs and the two page buttons in the inner
 * scene, entering disables the back button, and a press that does not close the scene turns the
 * page and then sets both buttons to match the page now active. Each of the three node pointers is
 * tested before use.
 */
#include "game/app/GHelpScene.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/TabSceneNode.h"

namespace game {

GHelpScene::GHelpScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    backKeys = true;
}

void GHelpScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    static const NameId tabsName("TabScene"), backName("BackButton"), nextName("NextButton");
    BaseNode* scene = findInnerScene();
    pages = findChildAs<TabSceneNode>(scene, tabsName);
    previousButton = findChildAs<ButtonNode>(scene, backName);
    nextButton = findChildAs<ButtonNode>(scene, nextName);
}

bool GHelpScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    if (previousButton)
        previousButton->setEnabled(false);
    return true;
}

bool GHelpScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    static const NameId closeName("CloseButton");
    if (goBackOnPress(event, closeName))
        return true;
    ControlNode* pressed = event->getControl();
    if (!pages)
        return false;
    const s32 page = pages->getActiveTabIndex();
    // A null control would equal a missing button, so pressed is tested first. With 4 pages, next
    // on index 2 turns to 3, and next on 3 fails 3 + 1 < 4.
    if (pressed && pressed == previousButton && page > 0)
        pages->setActiveTab(page - 1, false);
    else if (pressed && pressed == nextButton && page + 1 < pages->getTabsCount())
        pages->setActiveTab(page + 1, false);
    const s32 now = pages->getActiveTabIndex();
    if (previousButton)
        previousButton->setEnabled(now > 0);
    if (nextButton)
        nextButton->setEnabled(now != pages->getTabsCount() - 1);
    return false;
}

} // namespace game
