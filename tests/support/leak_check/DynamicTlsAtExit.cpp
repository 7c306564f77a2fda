// Ends with the leak check of the test programs' sanitizer options after
// this thread's dynamic TLS block of a loaded module has been placed 16
// bytes into a page, where the sanitizer's guess at the block's extent goes
// wrong. Exit 0 when the check completes and finds nothing; a crash of the
// check's tracer ends the program with exit 1.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uintptr_t PageSize = 4096;
// The module's block; the allocator puts a 16-byte header before each.
constexpr std::uintptr_t BlockSize = 2 * sizeof(long);
constexpr std::uintptr_t HeaderSize = 16;
constexpr int MaxTaken = 1 << 16;

// Kept reachable: nothing here is a leak.
void* volatile taken[MaxTaken];

} // namespace

int main()
{
    void* module = dlopen(DYNAMIC_TLS_MODULE, RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load the module: %s\n", dlerror());
        return 2;
    }
    auto block = reinterpret_cast<long* (*)()>(dlsym(module, "dynamicTlsBlock"));
    if (!block) {
        std::fprintf(stderr, "the module has no dynamicTlsBlock\n");
        return 2;
    }
    // malloc hands out the blocks of one size one after another, each
    // header and block apart: take them until the next one begins 16 bytes
    // into a page, then touch the module's TLS, whose block of this thread
    // is allocated at that moment.
    const std::uintptr_t lastBefore = PageSize + 16 - (HeaderSize + BlockSize);
    int count = 0;
    while (count < MaxTaken) {
        void* p = std::malloc(BlockSize);
        taken[count++] = p;
        if ((reinterpret_cast<std::uintptr_t>(p) & (PageSize - 1)) == lastBefore)
            break;
    }
    long* tls = block();
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(tls) & (PageSize - 1);
    if (offset != 16) {
        std::fprintf(stderr, "the TLS block was not placed 16 bytes into a page (%p): the check proves nothing\n",
                     static_cast<void*>(tls));
        return 2;
    }
    // Held by the TLS block alone: the check must find it reachable.
    tls[0] = reinterpret_cast<long>(std::malloc(100));
    std::printf("dynamic TLS block at %p, %d blocks taken before it\n", static_cast<void*>(tls), count);
    return 0;
}
