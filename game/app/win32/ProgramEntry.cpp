// The program's entry point on Windows: a windowed program, without a
// console; its arguments are not used.

#include "game/app/ProgramEntry.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return game::runGame();
}
