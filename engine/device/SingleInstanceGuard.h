#pragma once
// SingleInstanceGuard: keeps a second copy of the game from starting. It
// owns a small named shared memory block holding the main window's handle;
// the first copy creates it, a later copy finds it, brings the first copy's
// window to the front (restoring it when minimised) and then quits. When
// the block cannot be made at all, the game runs without the guard.
//
// The game creates its one guard by static initialisation, with the name
// kGameInstanceName, and stores its window through setWindow after its
// start-up. Each platform implements the operations in its own folder.

#include "engine/core/Types.h"

namespace engine {

// The name of the game's instance block.
constexpr const char* kGameInstanceName = "Tavorin Dunes Game Instance";

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const char* name);
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True only when another copy holds the block: the program then returns
    // 0 from its entry point without creating anything.
    bool isAlreadyRunning() const { return anotherInstance; }
    // Stores the main window (the platform's window handle) for a later
    // copy to find; nothing when this guard holds no block.
    void setWindow(void* window);
    // This guard created the block and keeps it.
    bool ownsInstance() const { return view != nullptr; }

private:
    // The platform's handle of the named block and its mapped 4 bytes.
    void* mapping = nullptr;
    void* view = nullptr;
    bool anotherInstance = false;
};

} // namespace engine
