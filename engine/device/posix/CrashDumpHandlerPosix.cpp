// CrashDumpHandler on POSIX systems
//   - signal-safe text
//   - the handler record, the prompt
//   - the dump procedure (runs in the signal handler)
//   - installation
//
// The handler catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an
// alternate stack (so that a stack overflow is caught as well). After
// asking the player, it writes a text dump: the signal, its code, the
// faulting address, the time, and a backtrace of the crashing thread (with
// the full kind also the process's memory map), named as
// "<program folder>/<program>.<seconds since 1970>.dmp", in the user's
// data folder when the program's folder cannot be written. It then ends
// the process with exit code 128 + the signal's number, the code a shell
// reports for a process killed by that signal.
//
// Inside the handler only async-signal-safe calls are made, apart from the
// message box the player is asked with: it may not come up when the crash
// happened inside the window system's library. Where no message box can be
// shown at all (no display), nobody can answer, and the dump is written.

#include "engine/device/CrashDumpHandler.h"

#include "engine/core/Unicode.h"
#include "engine/core/posix/PosixFileSystem.h"
#include "engine/device/posix/CrashDumpPosix.h"

#include <SDL.h>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

namespace engine {

// ---- Signal-safe text ------------------------------------------------------------

SignalSafeText::SignalSafeText(char* target, size_t size) : buffer(target), capacity(size)
{
    if (capacity > 0)
        buffer[0] = '\0';
}

SignalSafeText& SignalSafeText::append(const char* text)
{
    for (; *text; ++text) {
        if (length + 1 >= capacity) {
            cut = true;
            break;
        }
        buffer[length++] = *text;
    }
    if (capacity > 0)
        buffer[length] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::appendDecimal(long long value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    *--at = '\0';
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        *--at = '-';
    return append(at);
}

SignalSafeText& SignalSafeText::appendHex(unsigned long long value)
{
    char digits[24];
    char* at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value > 0);
    append("0x");
    return append(at);
}

bool formatDumpFileName(char* buffer, size_t capacity, const char* folder, const char* program, long seconds)
{
    SignalSafeText name(buffer, capacity);
    name.append(folder).append(program).append(".").appendDecimal(seconds).append(".dmp");
    return name.complete();
}

// ---- The handler record, the prompt --------------------------------------------

namespace {

const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const size_t AlternateStackSize = 256 * 1024;

struct HandlerRecord {
    bool installed = false;
    bool askUser = false;
    s32 dumpKind = CrashDumpHandler::DUMP_NORMAL;
    // Both folders end with "/"; the user folder is "" when unknown.
    char programFolder[PATH_MAX] = {};
    char programName[PATH_MAX] = {};
    char userFolder[PATH_MAX] = {};
    // The thread (its kernel id) that is writing the dump.
    std::atomic<long> crashingThread{0};
};

HandlerRecord record;
std::atomic<CrashDumpHandler::PromptFunction> promptFunction{nullptr};

bool showMessageBox(const char* text, bool question)
{
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"},
    };
    SDL_MessageBoxData box;
    std::memset(&box, 0, sizeof box);
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = "Error";
    box.message = text;
    box.numbuttons = question ? 2 : 1;
    box.buttons = question ? yesNo : ok;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return question;
    return pressed == 1;
}

bool ask(const char* text, bool question)
{
    const CrashDumpHandler::PromptFunction prompt = promptFunction.load();
    return prompt ? prompt(text, question) : showMessageBox(text, question);
}

// ---- The dump procedure (runs in the signal handler) ---------------------------

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

bool writeAll(int file, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(file, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

bool copyMemoryMap(int file)
{
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return true; // nothing to add, not a failure of the dump
    char chunk[4096];
    bool written = true;
    for (;;) {
        const ssize_t got = read(maps, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (!writeAll(file, chunk, size_t(got))) {
            written = false;
            break;
        }
    }
    close(maps);
    return written;
}

bool writeDump(int file, int signal, const siginfo_t* info, long seconds)
{
    char buffer[PATH_MAX + 256];
    SignalSafeText text(buffer, sizeof buffer);
    text.append("Signal: ").appendDecimal(signal).append(" (").append(signalName(signal)).append(")\n");
    text.append("Code: ").appendDecimal(info ? info->si_code : 0).append("\n");
    text.append("Address: ").appendHex(info ? (unsigned long long)(uintptr_t)info->si_addr : 0ull).append("\n");
    text.append("Time: ").appendDecimal(seconds).append("\n");
    text.append("Program: ").append(record.programFolder).append(record.programName).append("\n");
    text.append("Backtrace:\n");
    bool written = writeAll(file, text.c_str(), text.size());

    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, file);

    if (written && record.dumpKind == CrashDumpHandler::DUMP_FULL_MEMORY) {
        const char heading[] = "Memory map:\n";
        written = writeAll(file, heading, sizeof heading - 1) && copyMemoryMap(file);
    }
    return written;
}

[[noreturn]] void endProcess(int signal)
{
    _exit(128 + signal);
}

[[noreturn]] void failWith(int signal, const char* message)
{
    if (record.askUser)
        ask(message, false);
    endProcess(signal);
}

[[noreturn]] void runDumpProcedure(int signal, const siginfo_t* info)
{
    const long seconds = long(time(nullptr));
    const char* folder = record.programFolder;
    if (access(folder, W_OK) != 0 && record.userFolder[0] && access(record.userFolder, W_OK) == 0)
        folder = record.userFolder;

    char name[PATH_MAX];
    char message[PATH_MAX + 256];
    SignalSafeText text(message, sizeof message);
    if (!formatDumpFileName(name, sizeof name, folder, record.programName, seconds)) {
        text.append("Failed to create the mini-dump file '").append(name).append("' (error ");
        text.appendDecimal(ENAMETOOLONG).append(")");
        failWith(signal, message);
    }

    if (record.askUser) {
        text.append("There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n");
        text.append(name).append(" ");
        if (!ask(message, true))
            endProcess(signal);
    }

    const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        const int error = errno;
        SignalSafeText failure(message, sizeof message);
        failure.append("Failed to create the mini-dump file '").append(name).append("' (error ");
        failure.appendDecimal(error).append(")");
        failWith(signal, message);
    }
    const bool written = writeDump(file, signal, info, seconds);
    const int error = errno;
    if (close(file) != 0 || !written) {
        SignalSafeText failure(message, sizeof message);
        failure.append("Failed to save the mini-dump file to '").append(name).append("' (error ");
        failure.appendDecimal(written ? errno : error).append(")");
        failWith(signal, message);
    }
    endProcess(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    // One dump at a time: a second crashing thread waits for the first to
    // end the process; a crash inside the handler itself ends it at once.
    const long self = long(syscall(SYS_gettid));
    long expected = 0;
    if (!record.crashingThread.compare_exchange_strong(expected, self)) {
        if (expected == self)
            endProcess(signal);
        for (;;)
            pause();
    }
    runDumpProcedure(signal, info);
}

// ---- Installation -------------------------------------------------------------------

void copyInto(char* target, size_t capacity, const std::string& text)
{
    if (text.size() >= capacity)
        return; // left empty: too long to be used
    std::memcpy(target, text.c_str(), text.size() + 1);
}

void recordProgramPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string program = length > 0 ? std::string(path, size_t(length)) : std::string("program");
    const size_t slash = program.rfind('/');
    std::string folder = slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1);
    if (slash != std::string::npos)
        program = program.substr(slash + 1);
    copyInto(record.programFolder, sizeof record.programFolder, folder);
    copyInto(record.programName, sizeof record.programName, program);

    const std::string user = toUtf8(getUserDataFolder());
    if (!user.empty())
        copyInto(record.userFolder, sizeof record.userFolder, user + "/");
}

void installAlternateStack()
{
    void* stack = mmap(nullptr, AlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return;
    stack_t alternate;
    std::memset(&alternate, 0, sizeof alternate);
    alternate.ss_sp = stack;
    alternate.ss_size = AlternateStackSize;
    if (sigaltstack(&alternate, nullptr) != 0)
        munmap(stack, AlternateStackSize);
}

} // namespace

CrashDumpHandler::CrashDumpHandler(bool askUser, s32 dumpKind)
{
    if (record.installed)
        return;
    record.installed = true;
    record.askUser = askUser;
    record.dumpKind = dumpKind;
    recordProgramPath();

    // The first backtrace loads the unwinder, which must not happen inside
    // the handler.
    void* frames[4];
    backtrace(frames, 4);

    installAlternateStack();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : FatalSignals)
        sigaction(signal, &action, nullptr);
}

void CrashDumpHandler::setPromptFunction(PromptFunction prompt)
{
    promptFunction.store(prompt);
}

} // namespace engine
