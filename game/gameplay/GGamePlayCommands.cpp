#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"

namespace game {

// A stand-in until this part of the screen is built.
bool GGamePlayScene::onNodePressed(CEventNodePressed* event) { return GBaseSceneNode::onNodePressed(event); }
bool GGamePlayScene::onListItemPressed(CEvent* event) { return GBaseSceneNode::onListItemPressed(event); }
bool GGamePlayScene::onKeyUp(CEventInputKeyUp* event) { return GBaseSceneNode::onKeyUp(event); }

} // namespace game
