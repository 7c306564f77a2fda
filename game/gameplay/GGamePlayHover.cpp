#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
bool GGamePlayScene::onNodeHovered(CEventNodeHovered* event) { return GBaseSceneNode::onNodeHovered(event); }
bool GGamePlayScene::onNodeUnhovered(CEventNodeUnhovered* event) { return GBaseSceneNode::onNodeUnhovered(event); }
bool GGamePlayScene::onListItemHovered(CEvent* event) { return GBaseSceneNode::onListItemHovered(event); }
bool GGamePlayScene::onListItemUnhovered(CEvent* event) { return GBaseSceneNode::onListItemUnhovered(event); }
void GGamePlayScene::showFeatureEffectPreview(GBuildingNode*, GBuildingNode*) {}
void GGamePlayScene::showEmptyPlotHint(BaseNode*) {}
void GGamePlayScene::showBuyTabHint(BaseNode*) {}
void GGamePlayScene::showOfferTabHint(BaseNode*) {}
void GGamePlayScene::showBuildingTabHint(BaseNode*) {}
void GGamePlayScene::showUniqUpgradesTabHint(BaseNode*, const GUpgrade*) {}
void GGamePlayScene::showMaterialsTabHint(BaseNode*) {}
void GGamePlayScene::showWorkersTabHint(BaseNode*) {}
void GGamePlayScene::showBuildListHint(s32, BaseNode*, const GBuildingDescription*, GBuildingNode*) {}

} // namespace game
