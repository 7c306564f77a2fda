#pragma once
// The game's entry flow (game/app/main.cpp), run by the platform's entry
// point; returns the process's exit code.

namespace game {

int runGame();

} // namespace game
