#pragma once
// Helpers of the Windows device tests: plain windows, message pumping,
// child processes, and host programs under Wine. A child is this test program started again with a role
// in its environment; the role runs during static initialisation (as the
// game's own guard and crash handler do) and ends the process before any
// test starts.

#include <windows.h>

#include <functional>
#include <string>

namespace enginetest {

const wchar_t* const kChildRoleVariable = L"ENGINE_TEST_CHILD_ROLE";
const wchar_t* const kChildArgumentVariable = L"ENGINE_TEST_CHILD_ARGUMENT";

inline std::wstring environmentText(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// For a static initialiser: when this process was started for the role,
// runs it (which must end the process) and never returns.
inline bool runChildRole(const wchar_t* role, const std::function<void(const std::wstring& argument)>& body)
{
    if (environmentText(kChildRoleVariable) != role)
        return false;
    body(environmentText(kChildArgumentVariable));
    ExitProcess(99);
}

// Waits for the process while dispatching this thread's messages, so that
// a child may talk to our windows. The exit code, or ~0u after the timeout.
inline DWORD waitPumping(HANDLE process, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs)
            return ~0u;
        const DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, timeoutMs - waited, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) {
            DWORD code = ~0u;
            GetExitCodeProcess(process, &code);
            return code;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// Runs this program again for the role; its exit code (~0u when it could
// not be started or did not end in time).
inline DWORD runChild(const wchar_t* role, const std::wstring& argument, DWORD timeoutMs = 180000)
{
    wchar_t program[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, program, MAX_PATH))
        return ~0u;
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    SetEnvironmentVariableW(kChildRoleVariable, role);
    SetEnvironmentVariableW(kChildArgumentVariable, argument.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    SetEnvironmentVariableW(kChildRoleVariable, nullptr);
    SetEnvironmentVariableW(kChildArgumentVariable, nullptr);
    if (!started)
        return ~0u;
    CloseHandle(process.hThread);
    const DWORD code = waitPumping(process.hProcess, timeoutMs);
    if (code == ~0u)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return code;
}

// Held by the tests that use something all test programs share while they
// run side by side: the display's cursor, a file name made of the time.
// Whether the program runs under Wine.
inline bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Under Wine: runs a program of the host (xdotool on the X display the
// windows stand on, say) and waits for it, 10 s at the most; false when it
// could not be started.
inline bool runHostProgram(const std::wstring& commandLine)
{
    std::wstring line = L"start.exe /wait /unix " + commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

class TestProgramsLock {
public:
    explicit TestProgramsLock(const wchar_t* name) : mutex(CreateMutexW(nullptr, FALSE, name))
    {
        if (mutex)
            WaitForSingleObject(mutex, 240000);
    }
    ~TestProgramsLock()
    {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    TestProgramsLock(const TestProgramsLock&) = delete;
    TestProgramsLock& operator=(const TestProgramsLock&) = delete;

private:
    HANDLE mutex;
};

// A visible top-level window of a plain class; destroyed with the object.
class TestWindow {
public:
    explicit TestWindow(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int width = 320, int height = 240)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"EngineTestWindow";
        RegisterClassW(&windowClass);
        handle = CreateWindowExW(0, L"EngineTestWindow", L"engine test", style, 100, 100, width, height, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
    }
    ~TestWindow()
    {
        if (IsWindow(handle))
            DestroyWindow(handle);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle = nullptr;
};

} // namespace enginetest
