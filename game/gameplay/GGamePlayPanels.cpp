#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
void GGamePlayScene::refreshBuildingPanel() {}
void GGamePlayScene::getInProgressTexts(GBuildingNode*, core::stringw&, core::stringw&) {}
void GGamePlayScene::refreshHotelButtons(GBuildingNode*, BaseNode*) {}
void GGamePlayScene::refreshFeatureBuildingButtons(GBuildingNode*, BaseNode*) {}
void GGamePlayScene::refreshServiceButton(GBuildingNode*, BaseNode*) {}
void GGamePlayScene::setFeatureFillIndicator(ControlNode*, f32) {}
void GGamePlayScene::setShownAndEnabled(BaseNode*, bool) {}
void GGamePlayScene::setTemplateByName(ControlNode*, const char*) {}
void GGamePlayScene::refreshBuyPanel() {}
void GGamePlayScene::refreshOfferPanel() {}
void GGamePlayScene::fillMaterialsOffers() {}
void GGamePlayScene::fillWorkersOffers() {}
void GGamePlayScene::refreshMaterialsTab() {}
void GGamePlayScene::refreshWorkersTab() {}
void GGamePlayScene::refreshUniqUpgradesPanel() {}
bool GGamePlayScene::canApplyUniqUpgrade(GBuildingNode*, const GUpgrade*) const { return false; }

} // namespace game
