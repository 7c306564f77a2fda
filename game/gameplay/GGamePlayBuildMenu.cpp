#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
void GGamePlayScene::refreshCategoryButtons() {}
void GGamePlayScene::fillHotelsBuildList() {}
void GGamePlayScene::fillJoysBuildList() {}
void GGamePlayScene::fillDecorsBuildList() {}
void GGamePlayScene::fillFactoriesBuildList() {}
void GGamePlayScene::refreshEmptyPlotPanel() {}
void GGamePlayScene::refreshCategoryNewMarker(ControlNode*, const NameId*, u32) {}
void GGamePlayScene::refreshNewMarker(BaseNode*, NameId) {}

} // namespace game
