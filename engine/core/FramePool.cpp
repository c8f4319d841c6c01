#include "engine/core/FramePool.h"

#include <new>

namespace engine::detail {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 128;  // frames up to 2 KiB are kept
struct FreeBlock {
    FreeBlock* next;
};
// Per thread: routines run on the main thread, but nothing here may assume it.
thread_local FreeBlock* tFree[kClasses] = {};

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

}  // namespace

void* FrameAlloc(std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls == 0 || cls >= kClasses) return ::operator new(size);
    if (FreeBlock* b = tFree[cls]) {
        tFree[cls] = b->next;
        return b;
    }
    return ::operator new(cls * kGranule);
}

void FrameFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t cls = ClassOf(size);
    if (cls == 0 || cls >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = tFree[cls];
    tFree[cls] = b;
}

}  // namespace engine::detail
