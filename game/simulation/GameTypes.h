#pragma once
// The game's namespace. Game code is written on the engine's names: they are
// visible inside namespace game without qualification.

#include "engine/core/Types.h"

namespace engine {
}

namespace game {
using namespace engine;
}
