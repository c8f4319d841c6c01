#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
bool gCountNew = false;
long gNewCount = 0;
}  // namespace

namespace testing_support {
void AllocationCounter::Start() {
    gNewCount = 0;
    gCountNew = true;
}
long AllocationCounter::Stop() {
    gCountNew = false;
    return gNewCount;
}
}  // namespace testing_support

// Kept out of line so the compiler does not pair the malloc/free inside with new/delete calls.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (gCountNew) ++gNewCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCountNew) ++gNewCount;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
