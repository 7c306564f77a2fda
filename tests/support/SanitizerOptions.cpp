// AddressSanitizer's defaults for every test program; ASAN_OPTIONS from the
// environment is read after them and still wins.
//
// intercept_tls_get_addr=0: on this system's runtime the interception of
// __tls_get_addr guesses the extent of each dynamic TLS block from a header
// glibc no longer writes. A block that malloc placed 16 bytes past a page
// boundary (for the GL tests' block one place in 256) is then read through the
// allocator's own chunk header as a range of many gigabytes, and
// LeakSanitizer's tracer crashes scanning it at exit ("Tracer caught signal
// 11", "LeakSanitizer has encountered a fatal error"). The GL tests meet it
// whenever the block of a library that Mesa's shader compiler uses lands
// there, which the smallest change in earlier allocations (a cold shader
// cache, a busy machine's thread timing) decides. Without the interception
// nothing is lost: the dynamic TLS blocks are allocated by the dynamic
// loader, and LeakSanitizer scans every allocation of the loader as
// reachable.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
