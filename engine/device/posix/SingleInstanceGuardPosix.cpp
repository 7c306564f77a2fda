// SingleInstanceGuard on POSIX systems: the instance block is a lock file,
// taken with flock, beside a local socket. The first copy holds the lock
// for its lifetime and listens on the socket; a later copy finds the lock
// taken, connects and asks the first copy to raise its window, and quits.
// Both files lie in a folder that only this user can enter, so that nobody
// else can take the instance name first or put a link in its place:
// $XDG_RUNTIME_DIR when it is such a folder, else
// ${TMPDIR:-/tmp}/engine-instances-<user id>, created with mode 0700. A
// folder that is not a real folder owned by the user with no access for
// others is refused with a logged error, and the game runs without the
// guard. The files are named after the instance name with every character
// but letters, digits, ".", "-" and "_" replaced by "_".
//
// The first copy answers requests on a thread of its own, which hands them
// to the device's event queue (WindowRaiseRequest.h); a copy that asks
// before a window was stored gets nothing raised. The lock file stays
// behind at exit (removing it could let two copies lock two different
// files); the socket is removed.

#include "engine/device/SingleInstanceGuard.h"

#include "engine/core/Logger.h"
#include "engine/device/posix/WindowRaiseRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace engine {

namespace {

const char RaiseRequest[] = "raise\n";

struct GuardState {
    int lockFile = -1;
    int listener = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string socketPath;
    std::atomic<void*> window{nullptr};
    std::thread thread;
};

// A folder of this user's that nobody else may enter: no link, owned by the
// user, no access for group or others.
bool isPrivateFolder(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
        && (info.st_mode & 077) == 0;
}

// The folder for the instance files; "" (logged) when there is none.
std::string privateFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return runtime;
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    const std::string folder = base + "/engine-instances-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        logError(core::stringc("Single-instance guard: could not create the folder ") + folder.c_str()
                 + "; the game runs without the guard");
        return std::string();
    }
    if (!isPrivateFolder(folder)) {
        logError(core::stringc("Single-instance guard: ") + folder.c_str()
                 + " is not a folder of this user's alone; the game runs without the guard");
        return std::string();
    }
    return folder;
}

// The instance files' path without extension; "" when there is no folder.
std::string instanceFileBase(const char* name)
{
    std::string safe;
    for (const char* c = name; *c; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
                           || *c == '.' || *c == '-' || *c == '_';
        safe += plain ? *c : '_';
    }
    const std::string folder = privateFolder();
    return folder.empty() ? folder : folder + "/" + safe;
}

bool fillAddress(sockaddr_un& address, const std::string& path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The later copy's side: one request, never waiting on the first copy.
void askFirstCopyToRaise(const std::string& socketPath)
{
    sockaddr_un address;
    if (!fillAddress(address, socketPath))
        return;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0)
        return;
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const ssize_t written = send(connection, RaiseRequest, sizeof RaiseRequest - 1, MSG_NOSIGNAL);
        (void)written;
    }
    close(connection);
}

// Reads one request from a connection, waiting at most half a second.
bool readRaiseRequest(int connection)
{
    char request[sizeof RaiseRequest] = {};
    size_t have = 0;
    while (have < sizeof RaiseRequest - 1) {
        pollfd ready = {connection, POLLIN, 0};
        if (poll(&ready, 1, 500) <= 0)
            return false;
        const ssize_t got = read(connection, request + have, sizeof RaiseRequest - 1 - have);
        if (got <= 0)
            return false;
        have += size_t(got);
    }
    return std::memcmp(request, RaiseRequest, sizeof RaiseRequest - 1) == 0;
}

void serveRequests(GuardState* state)
{
    for (;;) {
        pollfd ready[2] = {{state->listener, POLLIN, 0}, {state->wakeRead, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready[1].revents)
            return;
        if (!(ready[0].revents & POLLIN))
            continue;
        const int connection = accept4(state->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (readRaiseRequest(connection)) {
            if (void* window = state->window.load())
                postWindowRaiseRequest(window);
        }
        close(connection);
    }
}

// The first copy's socket and its thread; without them the guard still
// keeps second copies out, it only cannot raise the window.
void startListening(GuardState* state)
{
    sockaddr_un address;
    if (!fillAddress(address, state->socketPath))
        return;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0)
        return;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Holding the lock, this copy may remove what a crashed one left.
    unlink(state->socketPath.c_str());
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 4) != 0) {
        if (listener >= 0)
            close(listener);
        close(wake[0]);
        close(wake[1]);
        return;
    }
    state->listener = listener;
    state->wakeRead = wake[0];
    state->wakeWrite = wake[1];
    state->thread = std::thread(serveRequests, state);
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const char* name)
{
    const std::string base = instanceFileBase(name);
    if (base.empty())
        return; // no guard: the game runs all the same
    const int lockFile = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFile < 0)
        return; // no guard: the game runs all the same
    if (flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        close(lockFile);
        if (taken) {
            anotherInstance = true;
            askFirstCopyToRaise(base + ".sock");
        }
        return;
    }

    GuardState* state = new GuardState();
    state->lockFile = lockFile;
    state->socketPath = base + ".sock";
    startListening(state);
    mapping = state;
    view = &state->window;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    GuardState* state = static_cast<GuardState*>(mapping);
    if (!state)
        return;
    if (state->thread.joinable()) {
        const char stop = 1;
        while (write(state->wakeWrite, &stop, 1) < 0 && errno == EINTR) {
        }
        state->thread.join();
    }
    if (state->listener >= 0) {
        close(state->listener);
        unlink(state->socketPath.c_str());
        close(state->wakeRead);
        close(state->wakeWrite);
    }
    close(state->lockFile);
    delete state;
    mapping = nullptr;
    view = nullptr;
}

void SingleInstanceGuard::setWindow(void* window)
{
    if (view)
        static_cast<std::atomic<void*>*>(view)->store(window);
}

} // namespace engine
