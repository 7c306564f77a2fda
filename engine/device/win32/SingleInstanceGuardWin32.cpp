#include "engine/device/SingleInstanceGuard.h"

#include <windows.h>

#include <cstdint>

namespace engine {

namespace {

// The block holds the window handle in 4 bytes: window handles keep their
// meaning in the low 32 bits, also between 32- and 64-bit programs.
const DWORD kBlockSize = 4;

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const char* name)
{
    HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, name);
    if (!block)
        return; // no guard: the game runs all the same
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;

    void* bytes = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize);
    if (!bytes) {
        CloseHandle(block);
        anotherInstance = existed;
        return;
    }

    if (existed) {
        const u32 stored = *static_cast<volatile u32*>(bytes);
        // 0 while the other copy is still starting up: then there is no
        // window to show yet.
        if (stored != 0) {
            HWND other = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(stored));
            SetForegroundWindow(other);
            if (IsIconic(other))
                ShowWindow(other, SW_RESTORE);
        }
        UnmapViewOfFile(bytes);
        CloseHandle(block);
        anotherInstance = true;
        return;
    }

    *static_cast<volatile u32*>(bytes) = 0;
    mapping = block;
    view = bytes;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
}

void SingleInstanceGuard::setWindow(void* window)
{
    if (view)
        *static_cast<volatile u32*>(view) = static_cast<u32>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace engine
