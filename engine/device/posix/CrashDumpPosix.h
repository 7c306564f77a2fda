#pragma once
// The pieces of the POSIX crash handler that run inside a signal handler:
// text assembled into fixed buffers, without the allocator or stdio.

#include "engine/core/Types.h"

#include <cstddef>

namespace engine {

// A text built into a caller's buffer; appends that do not fit are cut and
// remembered, so that the caller can tell a complete text from a cut one.
class SignalSafeText {
public:
    SignalSafeText(char* buffer, size_t capacity);

    SignalSafeText& append(const char* text);
    SignalSafeText& appendDecimal(long long value);
    SignalSafeText& appendHex(unsigned long long value);

    const char* c_str() const { return buffer; }
    size_t size() const { return length; }
    // False once anything was cut.
    bool complete() const { return !cut; }

private:
    char* buffer;
    size_t capacity;
    size_t length = 0;
    bool cut = false;
};

// The dump file's name: folder (with its trailing "/"), the program's file
// name, "." and the time in seconds, then ".dmp". False when it does not
// fit in the buffer; the dump is then not written.
bool formatDumpFileName(char* buffer, size_t capacity, const char* folder, const char* program, long seconds);

} // namespace engine
