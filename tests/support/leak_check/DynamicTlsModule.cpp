// A module with thread-local storage of its own: loaded at run time, its
// block of each thread is dynamic TLS, allocated by the dynamic loader on
// the thread's first access.

extern "C" long* dynamicTlsBlock()
{
    static thread_local long block[2];
    return block;
}
