// Linked into every target of a sanitizer build (EMBER_SANITIZE): runtime
// options every run of the build needs, however it is started (ASAN_OPTIONS
// is read after these and can still override them).
//
// GCC 12's address sanitizer hooks __tls_get_addr to learn the bounds of each
// thread's dynamic TLS blocks. When a block happens to start 16 bytes into a
// page it takes the 16 bytes before it for the header an old glibc put there;
// today's glibc takes those blocks from malloc, so it reads the sanitizer's own
// chunk header and records a made-up range. The leak check at exit then scans
// that range, its thread dies ("Tracer caught signal 11") and the process exits
// with 1: now and then, in whichever program it strikes. Without the hook
// nothing is lost: the dynamic linker allocated those blocks, and the leak
// checker counts the linker's allocations among its roots, so what a block
// points to stays reachable.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
