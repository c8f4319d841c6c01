#pragma once
// Counts heap calls between Start and Stop on the thread that called Start: the test binary
// replaces operator new/delete and the C allocator (malloc, calloc, realloc, the aligned forms
// and free), so allocations made by the standard library, by Bullet (whose aligned allocator the
// physics module routes through malloc) and by C code are all seen.
namespace testing_support {

struct AllocationCounter {
    static void Start();
    // The number of allocations (new, malloc, calloc, realloc, aligned) since Start; counting stops.
    static long Stop();
    // The releases (delete, free) between the last Start and Stop.
    static long Frees();
    // Whether the C allocator is replaced in this build (not under a sanitizer, which owns it).
    static bool CountsMalloc();
};

}  // namespace testing_support
