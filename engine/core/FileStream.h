#pragma once
// openFileStream: opens a C runtime stream by wide file name. This is the one
// file call that differs between platforms: Windows opens wide names
// directly, POSIX systems take the name as UTF-8 bytes.

#include "engine/core/Types.h"

#include <cstdio>

namespace engine {

// Opens name with a C runtime mode ("rb", "wb", "ab"). Null when the name is
// empty, holds a zero character (it would name another file), names a
// folder, or the open fails. The caller closes the stream with fclose.
std::FILE* openFileStream(const core::stringw& name, const char* mode);

} // namespace engine
