#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
bool GGamePlayScene::finishLevel(bool) { return false; }
bool GGamePlayScene::openLevelCompleted() { return false; }
bool GGamePlayScene::showNextAchievement() { return false; }
bool GGamePlayScene::checkMoneyAchievements() { return false; }
bool GGamePlayScene::saveGame() { return false; }
bool GGamePlayScene::loadGame() { return false; }
bool GGamePlayScene::isJustBought(NameId) const { return false; }
void GGamePlayScene::removeJustBought(NameId) {}

} // namespace game
