#pragma once
// Path helpers and the few disk calls that differ between platforms.
//
// Paths are wide strings. "/" and "\" both separate components everywhere;
// on Windows the system takes either, on POSIX systems toNativePath turns
// "\" into "/" before a name reaches the system. Names inside archives are
// never converted: they are matched exactly as stored.
//
// The shared helpers live in FilePaths.cpp; the disk calls are implemented
// once per platform (posix/FilePathsPosix.cpp, win32/FilePathsWin32.cpp).
// Nothing here logs.

#include "engine/core/Types.h"

namespace engine {

// The two characters that separate path components ("/" and "\") and the
// drive separator (":").
extern const wchar_t pathSeparators[3];
extern const wchar_t driveSeparator[2];

inline bool isPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The text after the last "." when that "." lies after the last separator,
// else "". "a/b.tar.gz" gives "gz", "a.d/b" and "b" give "".
core::stringw getFileExtension(const core::stringw& path);

// Joins a name read from a file to that file's name (base): the name is
// taken relative to the base's folder, "." segments are dropped and each
// ".." removes the segment before it; a ".." that would climb above the
// base's folder is dropped. The result uses "/" between the joined
// segments. The name comes back unchanged when the base is empty, has no
// separator, or the name is absolute (a drive "X:" or a leading "//").
//   joinRelativePath("scenes/menus/A.vscn", "../x.png")  == "scenes/x.png"
//   joinRelativePath("scenes/A.vscn", "img/../x.png")    == "scenes/x.png"
core::stringw joinRelativePath(const core::stringw& base, const core::stringw& name);

// True for "X:..." and for paths that start with two separators.
bool isAbsoluteWithRoot(const core::stringw& path);

// ---------------------------------------------------------------------------
// Platform calls

// The absolute form of a path: relative paths resolved against the working
// folder, "." and ".." removed; on Windows the C runtime's full-path
// function with room for 260 characters. "" when it fails.
core::stringw getAbsolutePath(const core::stringw& path);

// The process's working folder; "" when it cannot be read.
core::stringw getWorkingFolder();
// Switches the working folder; false when that fails.
bool setWorkingFolder(const core::stringw& folder);

// The name as the system wants it: "\" becomes "/" on POSIX systems;
// unchanged on Windows.
core::stringw toNativePath(const core::stringw& name);

// True when a file or folder of that name exists (no wildcards).
bool diskEntryExists(const core::stringw& name);
// True when the name is a folder that can be entered.
bool isEnterableFolder(const core::stringw& name);
// Creates one folder level; true when it was created or already is a folder.
bool makeFolder(const core::stringw& name);
// The C runtime's remove and rename; true on success. A rename onto an
// existing file replaces it on POSIX systems and fails on Windows.
bool removeDiskFile(const core::stringw& name);
bool renameDiskFile(const core::stringw& oldName, const core::stringw& newName);

} // namespace engine
