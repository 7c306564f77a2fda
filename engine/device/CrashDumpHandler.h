#pragma once
// CrashDumpHandler: the process's handler of fatal crashes. It offers the
// player to write a mini-dump named after the program and the time, next to
// the program (in the user's application data folder when the program's
// folder cannot be written), writes it with the system's debug-help library
// and ends the process with a non-zero exit code (on Windows the
// exception's code). Only the first construction in the process acts; the
// handler stays installed until the process ends, and destruction does
// nothing. Nothing is logged on a crash: the logger may be what crashed.
// Each platform implements it in its own folder.
//
// The game creates its handler by static initialisation, before its single
// instance guard, with askUser true and dumpKind DUMP_NORMAL.

#include "engine/core/Types.h"

namespace engine {

class CrashDumpHandler {
public:
    enum EDumpKind : s32 { DUMP_NORMAL = 0, DUMP_FULL_MEMORY = 1 };

    // askUser: ask before writing and show failures to the player.
    CrashDumpHandler(bool askUser, s32 dumpKind);
    ~CrashDumpHandler() = default;

    // Stands in for the message boxes shown to the player (tests use it so
    // that nothing waits for a click). question: a yes/no question, whose
    // answer is the result; otherwise a notice, whose result is ignored.
    // Null brings the message boxes back.
    using PromptFunction = bool (*)(const char* text, bool question);
    static void setPromptFunction(PromptFunction prompt);
};

} // namespace engine
