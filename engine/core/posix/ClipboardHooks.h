#pragma once
// The clipboard behind SystemServices on POSIX systems. Until a window layer
// installs its own pair of functions, the text is kept inside the process:
// what is copied is what is read back.

#include "engine/core/Types.h"

namespace engine {

using ClipboardCopyFunction = void (*)(const core::stringw& text);
using ClipboardPasteFunction = core::stringw (*)();

// Routes the clipboard to copy and paste; passing a null for either brings
// back the clipboard inside the process (which keeps the text it held).
void setClipboardHooks(ClipboardCopyFunction copy, ClipboardPasteFunction paste);

} // namespace engine
