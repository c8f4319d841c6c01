#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DD_COUNT_MALLOC 0
#else
#define DD_COUNT_MALLOC 1
#endif

namespace {
// Only the counting thread counts: a worker thread's allocations are not the frame's.
thread_local bool tCounting = false;
thread_local long tAllocs = 0;
thread_local long tFrees = 0;
long gLastFrees = 0;

inline void CountAlloc() {
    if (tCounting) ++tAllocs;
}
inline void CountFree(void* p) {
    if (p && tCounting) ++tFrees;
}
}  // namespace

#if DD_COUNT_MALLOC
// glibc's own entry points; ours wrap them, and everything in the process (the C++ runtime,
// Bullet, SQLite) reaches malloc through these.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    CountAlloc();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    CountAlloc();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    CountAlloc();
    return __libc_realloc(p, size);
}
void free(void* p) {
    CountFree(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
    CountAlloc();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountAlloc();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    CountAlloc();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#define DD_RAW_MALLOC(n) __libc_malloc(n)
#define DD_RAW_FREE(p) __libc_free(p)
#else
#define DD_RAW_MALLOC(n) std::malloc(n)
#define DD_RAW_FREE(p) std::free(p)
#endif

namespace testing_support {
void AllocationCounter::Start() {
    tAllocs = 0;
    tFrees = 0;
    tCounting = true;
}
long AllocationCounter::Stop() {
    tCounting = false;
    gLastFrees = tFrees;
    return tAllocs;
}
long AllocationCounter::Frees() { return gLastFrees; }
bool AllocationCounter::CountsMalloc() { return DD_COUNT_MALLOC != 0; }
}  // namespace testing_support

// Counted once here; they take memory from glibc directly so malloc does not count them again.
// Kept out of line so the compiler does not pair the allocation inside with the call site.
[[gnu::noinline]] void* operator new(std::size_t size) {
    CountAlloc();
    if (void* p = DD_RAW_MALLOC(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    CountAlloc();
    if (void* p = DD_RAW_MALLOC(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    CountAlloc();
    return DD_RAW_MALLOC(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    CountAlloc();
    return DD_RAW_MALLOC(size ? size : 1);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    CountFree(p);
    DD_RAW_FREE(p);
}
