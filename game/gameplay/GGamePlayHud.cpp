#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
void GGamePlayScene::refreshMoneyAndResources() {}
void GGamePlayScene::refreshMaterialsDeliveryProgress() {}
void GGamePlayScene::refreshWorkersDeliveryProgress() {}
void GGamePlayScene::refreshRating() {}
void GGamePlayScene::refreshGoals() {}
f32 GGamePlayScene::layoutGoalList(core::array<CheckBoxNode*>&, bool) { return 0.0f; }
void GGamePlayScene::refreshGoalsBackground() {}
void GGamePlayScene::refreshLevelInfoPanel() {}

} // namespace game
