#include "game/gameplay/GTutorialController.h"

namespace game {

// A stand-in until the controller lands: no tutorial runs.
GTutorialController::GTutorialController(BaseNode*, TemplateCollectionNode*, ReferenceCounted*) {}
GTutorialController::~GTutorialController() = default;
void GTutorialController::loadTutorial(XmlReader*, EventReceiver*) {}
void GTutorialController::setTipsOnly() {}
void GTutorialController::setNoTips() {}
void GTutorialController::start(s32) {}
bool GTutorialController::update(s32) { return false; }
bool GTutorialController::stop() { return false; }
bool GTutorialController::toggleSkipPrompt() { return false; }
bool GTutorialController::onEvent(CEvent*) { return false; }
s32 GTutorialController::getCurrentHintIndex() const { return 0; }
bool GTutorialController::isCurrentHintTip() const { return false; }

} // namespace game
