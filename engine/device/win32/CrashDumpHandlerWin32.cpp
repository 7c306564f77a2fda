// CrashDumpHandlerWin32
//   - dump file placement
//   - the process-wide record and the filter
//   - the dump procedure

#include "engine/device/CrashDumpHandler.h"

#include "engine/device/win32/CrashDumpWin32.h"

#include <windows.h>

#include <dbghelp.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace engine {

// ---- Dump file placement -------------------------------------------------------

namespace crashdump {

bool formatDumpFileName(char* out, std::size_t size, const char* folder, const char* file, long long time)
{
    if (size == 0)
        return false;
    const int length = std::snprintf(out, size, "%s%s.%lld.dmp", folder, file, time);
    if (length < 0 || static_cast<std::size_t>(length) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool canWriteFolder(const char* folder)
{
    char probe[MAX_PATH];
    const int length =
        std::snprintf(probe, sizeof probe, "%s~dump%lu.tmp", folder, static_cast<unsigned long>(GetCurrentProcessId()));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof probe)
        return false;
    HANDLE file = CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool getUserDumpFolder(char* out, std::size_t size)
{
    const DWORD capacity = static_cast<DWORD>(size);
    DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", out, capacity);
    if (length == 0 || length >= capacity) {
        length = GetTempPathA(capacity, out);
        if (length == 0 || length >= capacity) {
            if (size > 0)
                out[0] = '\0';
            return false;
        }
    }
    if (out[length - 1] != '\\') {
        if (length + 1 >= capacity) {
            out[0] = '\0';
            return false;
        }
        out[length] = '\\';
        out[length + 1] = '\0';
    }
    return true;
}

} // namespace crashdump

// ---- The process-wide record and the filter ---------------------------------------

namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                                                PMINIDUMP_EXCEPTION_INFORMATION exception,
                                                PMINIDUMP_USER_STREAM_INFORMATION userStream,
                                                PMINIDUMP_CALLBACK_INFORMATION callback);

struct CrashRecord {
    EXCEPTION_POINTERS* exceptionPointers = nullptr;
    char dumpFileName[MAX_PATH] = {};
    char programFolder[MAX_PATH] = {};
    char programFile[MAX_PATH] = {};
    bool askUser = false;
    s32 dumpKind = CrashDumpHandler::DUMP_NORMAL;
    CRITICAL_SECTION lock;
};

// Filled by the first construction; null until then.
CrashRecord* record = nullptr;
CrashDumpHandler::PromptFunction promptFunction = nullptr;

bool ask(const char* text)
{
    if (promptFunction)
        return promptFunction(text, true);
    return MessageBoxA(nullptr, text, nullptr, MB_YESNO) == IDYES;
}

void tell(const char* text)
{
    if (promptFunction)
        promptFunction(text, false);
    else
        MessageBoxA(nullptr, text, nullptr, MB_OK);
}

// The crash's own code tells whoever waits for the process what happened.
[[noreturn]] void endProcess(EXCEPTION_POINTERS* pointers)
{
    UINT code = 1;
    if (pointers && pointers->ExceptionRecord && pointers->ExceptionRecord->ExceptionCode != 0)
        code = pointers->ExceptionRecord->ExceptionCode;
    TerminateProcess(GetCurrentProcess(), code);
    for (;;)
        Sleep(INFINITE);
}

// ---- The dump procedure --------------------------------------------------------

// Splits the program's path into folder (with its backslash) and file name.
bool findProgram(CrashRecord& crash)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    const char* slash = std::strrchr(path, '\\');
    const std::size_t folderLength = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
    std::memcpy(crash.programFolder, path, folderLength);
    crash.programFolder[folderLength] = '\0';
    std::strcpy(crash.programFile, path + folderLength);
    return true;
}

HMODULE loadDebugHelp(const CrashRecord& crash, bool programKnown)
{
    if (programKnown) {
        char path[MAX_PATH];
        const int length = std::snprintf(path, sizeof path, "%sDBGHELP.DLL", crash.programFolder);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
            if (HMODULE library = LoadLibraryA(path))
                return library;
        }
    }
    return LoadLibraryA("DBGHELP.DLL");
}

LONG writeDumpAndExit(EXCEPTION_POINTERS* pointers)
{
    CrashRecord& crash = *record;
    // One crashing thread at a time; the first one ends the process.
    EnterCriticalSection(&crash.lock);
    crash.exceptionPointers = pointers;

    char message[2 * MAX_PATH + 160];
    message[0] = '\0';
    const bool programKnown = findProgram(crash);
    HMODULE debugHelp = loadDebugHelp(crash, programKnown);
    MiniDumpWriteDumpFunction writeDump = nullptr;
    if (!debugHelp) {
        std::snprintf(message, sizeof message, "Call to LoadLibrary failed to find DBGHELP.DLL.");
    } else {
        writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
            reinterpret_cast<void*>(GetProcAddress(debugHelp, "MiniDumpWriteDump")));
        if (!writeDump) {
            std::snprintf(message, sizeof message,
                          "Call to GetProcAddress failed to find MiniDumpWriteDump. The DBGHELP.DLL is possibly "
                          "outdated.");
        }
    }

    if (writeDump) {
        // Next to the program when it may write there (an installed game
        // usually may not), else in the user's own folder.
        char userFolder[MAX_PATH];
        const char* folder = crash.programFolder;
        if (!programKnown || !crashdump::canWriteFolder(folder))
            folder = crashdump::getUserDumpFolder(userFolder, sizeof userFolder) ? userFolder : "";
        const char* file = programKnown ? crash.programFile : "crash";
        if (!crashdump::formatDumpFileName(crash.dumpFileName, sizeof crash.dumpFileName, folder, file,
                                           static_cast<long long>(std::time(nullptr)))) {
            std::snprintf(message, sizeof message, "The mini-dump file was not written: its path is too long.");
        } else {
            if (crash.askUser) {
                char question[MAX_PATH + 128];
                std::snprintf(question, sizeof question,
                              "There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n%s ",
                              crash.dumpFileName);
                if (!ask(question))
                    endProcess(pointers);
            }
            HANDLE file = CreateFileA(crash.dumpFileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                std::snprintf(message, sizeof message, "Failed to create the mini-dump file '%s' (error %d)",
                              crash.dumpFileName, static_cast<int>(GetLastError()));
            } else {
                MINIDUMP_EXCEPTION_INFORMATION exception = {};
                exception.ThreadId = GetCurrentThreadId();
                exception.ExceptionPointers = pointers;
                exception.ClientPointers = FALSE;
                const MINIDUMP_TYPE kind =
                    crash.dumpKind == CrashDumpHandler::DUMP_FULL_MEMORY ? MiniDumpWithFullMemory : MiniDumpNormal;
                // Its own process needs no debug privilege.
                const BOOL written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, kind, &exception,
                                               nullptr, nullptr);
                const DWORD error = GetLastError();
                CloseHandle(file);
                if (written)
                    endProcess(pointers);
                std::snprintf(message, sizeof message, "Failed to save the mini-dump file to '%s' (error %d)",
                              crash.dumpFileName, static_cast<int>(error));
            }
        }
    }

    if (crash.askUser)
        tell(message);
    endProcess(pointers);
}

LONG WINAPI crashFilter(EXCEPTION_POINTERS* pointers)
{
    if (!record)
        return EXCEPTION_CONTINUE_SEARCH;
    return writeDumpAndExit(pointers);
}

} // namespace

CrashDumpHandler::CrashDumpHandler(bool askUser, s32 dumpKind)
{
    if (record)
        return;
    record = new CrashRecord();
    record->askUser = askUser;
    record->dumpKind = dumpKind;
    InitializeCriticalSection(&record->lock);
    SetUnhandledExceptionFilter(crashFilter);
}

void CrashDumpHandler::setPromptFunction(PromptFunction prompt)
{
    promptFunction = prompt;
}

} // namespace engine
