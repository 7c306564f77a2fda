#pragma once
// The tutorial of a screen between the levels (the map, the shop, the
// headquarters): a controller over the screen's inner scene with the main
// template collection, in front of the screen's own handlers, and its end.

#include "game/gameplay/GTutorialController.h"

namespace game {

class GGameContext;

// The controller over the parent, its hints read from the reader, hooked in
// front of the screen; null without a parent.
RefPtr<GTutorialController> openScreenTutorial(EventReceiver& screen, BaseNode* parent, GGameContext* context,
                                               ReferenceCounted* owner, XmlReader* reader);
// Unhooks and stops the screen's controller; the field is empty before
// the controller stops.
void closeScreenTutorial(EventReceiver& screen, RefPtr<GTutorialController>& tutorial);

} // namespace game
