#include "game/app/GAchievementUnlockedScene.h"

#include "game/meta/GAchievementsProgress.h"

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
    static const NameId imageName("AchImage"), nameName("AchName"), descName("AchDesc");
    BaseNode* scene = findInnerScene();
    image = findChildAs<SpriteNode>(scene, imageName);
    nameText = findChildAs<TextNode>(scene, nameName);
    descriptionText = findChildAs<TextNode>(scene, descName);
}

void GAchievementUnlockedScene::setAchievement(u32 index)
{
    GGameContext* context = getGameContext();
    GAchievementsProgress* progress = context ? context->getAchievementsProgress() : nullptr;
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
    return goBackOnPress(event, okButton);
}

} // namespace game
