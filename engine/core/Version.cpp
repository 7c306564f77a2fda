#include "engine/core/Version.h"

namespace engine {

const char* getEngineVersion() { return "0.9.5"; }

const char* getEngineVersionLine() { return "VRK Game Engine version 0.9.5"; }

} // namespace engine
