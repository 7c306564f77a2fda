#pragma once
// A message box of the system for the one failure the game cannot show in
// its own scenes: its main menu cannot be opened. It waits for the player's
// answer. Each platform implements showSystemMessage in its own folder
// (SDL's message box, MessageBoxW); where no display can show it, the text
// is only logged. Tests put a function of their own in its place so that
// nothing waits.

#include "game/simulation/GameTypes.h"

namespace game {

using SystemMessageFunction = void (*)(const core::stringw& title, const core::stringw& text);

void showSystemMessage(const core::stringw& title, const core::stringw& text);
// Null brings the system's message box back.
void setSystemMessageFunction(SystemMessageFunction function);

// The platform's message box (the default of showSystemMessage).
void showPlatformMessage(const core::stringw& title, const core::stringw& text);

} // namespace game
