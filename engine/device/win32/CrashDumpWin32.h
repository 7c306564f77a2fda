#pragma once
// The pieces of the crash handler that decide where a dump goes. Kept apart
// so that they can be checked without crashing a process. Folders end with
// a backslash; every text is bounded by the size given.

#include <cstddef>

namespace engine {
namespace crashdump {

// "<folder><file>.<time>.dmp". False, with out emptied, when it does not
// fit: a cut name could point anywhere, so no dump is written then.
bool formatDumpFileName(char* out, std::size_t size, const char* folder, const char* file, long long time);

// Whether a file can be created in the folder (a probe file that deletes
// itself).
bool canWriteFolder(const char* folder);

// The user's local application data folder (the temporary folder when that
// is not set). False when neither fits.
bool getUserDumpFolder(char* out, std::size_t size);

} // namespace crashdump
} // namespace engine
