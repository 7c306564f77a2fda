// A second source file that uses the cue names.
#include "game/ui/SoundCueNames.h"

engine::s32 buttonClickIdOfAnotherFile() { return game::SoundCues::ButtonClick.getId(); }
