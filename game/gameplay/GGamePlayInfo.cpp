#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
void GGamePlayScene::fillBuildingInfo(BaseNode*, const GBuildingDescription*, GBuildingNode*, bool) {}
void GGamePlayScene::clearInfoHighlights(BaseNode*) {}
void GGamePlayScene::showBuildingInfoTooltip(const GBuildingDescription*, GBuildingNode*) {}
void GGamePlayScene::showCostTooltip(const core::vector3df&, const core::stringw&, s32, s32, s32) {}
void GGamePlayScene::showMoneyTooltip(const core::vector3df&, const core::stringw&, bool, s32) {}
void GGamePlayScene::showWorkersTooltip(const core::vector3df&, const core::stringw&, s32) {}
void GGamePlayScene::showFeatureTooltip(const core::vector3df&, const core::stringw&, s32) {}

} // namespace game
