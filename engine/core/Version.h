#pragma once
// The engine's version text and the line logged when a device starts.

namespace engine {

const char* getEngineVersion();
const char* getEngineVersionLine();

} // namespace engine
