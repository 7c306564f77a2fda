// The program's entry point on POSIX systems.

#include "game/app/ProgramEntry.h"

int main()
{
    return game::runGame();
}
