#pragma once
// Counts the program's heap allocations: replaces the global operator new
// and delete. Include it in exactly one source file of a benchmark program;
// read allocationCount before and after the code that must not allocate.

#include <atomic>
#include <cstdlib>
#include <new>

namespace enginebench {

inline std::atomic<unsigned long long> allocationCount{0};

} // namespace enginebench

// Kept out of line so that the compiler does not pair the inlined free with
// the new expressions it sees.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    enginebench::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
