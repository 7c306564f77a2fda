#include "game/app/GAchievementUnlockedScene.h"

#include "game/app/GAchievementsProgress.h"
#include "game/app/GGameApplication.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

namespace game {

GAchievementUnlockedScene::GAchievementUnlockedScene(const ContentId& contentId, BaseNode* parent,
                                                     SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    backKeys = true;
}

void GAchievementUnlockedScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    static const NameId sceneName("Scene"), imageName("AchImage"), nameName("AchName"), descName("AchDesc");
    BaseNode* scene = findChild(sceneName, 1);
    image = scene ? nodeCast<SpriteNode>(scene->findChild(imageName, 1)) : nullptr;
    nameText = scene ? nodeCast<TextNode>(scene->findChild(nameName, 1)) : nullptr;
    descriptionText = scene ? nodeCast<TextNode>(scene->findChild(descName, 1)) : nullptr;
}

void GAchievementUnlockedScene::setAchievement(u32 index)
{
    GGameApplication* application = getGameApplication();
    GAchievementsProgress* progress = application ? application->getAchievementsProgress() : nullptr;
    if (!progress)
        return;
    if (image) {
        RefPtr<CAtlasTexture> icon = loadAtlasTexture(core::stringw(progress->getIconPath(index).c_str()));
        image->setAtlasTexture(icon.get());
    }
    if (nameText)
        nameText->setText(progress->getName(index));
    if (descriptionText)
        descriptionText->setText(progress->getDescriptionAfter(index));
}

bool GAchievementUnlockedScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    return isEntering(event);
}

bool GAchievementUnlockedScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    static const NameId okButton("OkButton");
    if (!event->getControl() || event->getControl()->getName() != okButton)
        return false;
    navigateBack(0, sceneStates().navBackFrom, sceneStates().navBackTo);
    return true;
}

} // namespace game
