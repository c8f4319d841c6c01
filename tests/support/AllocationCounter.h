#pragma once
// Counts heap allocations between Start and Stop; the test binary's operator new reports here.
namespace testing_support {

struct AllocationCounter {
    static void Start();
    // The number of allocations since Start; counting stops.
    static long Stop();
};

}  // namespace testing_support
