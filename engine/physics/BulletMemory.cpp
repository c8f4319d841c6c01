// Bullet's heap, kept: every backend allocation (shapes, bodies, constraints, collision
// algorithms, pair caches, broadphase nodes) goes through btAlignedAllocSetCustom to free lists
// by size class, so a block a contact pair or a ragdoll switch gave back serves the next one
// and a steady frame never reaches malloc. Blocks past the largest class go to malloc directly.
#include "engine/physics/BulletMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <LinearMath/btAlignedAllocator.h>
#pragma GCC diagnostic pop

namespace engine::physics_detail {
namespace {

// The header in front of each block: its class, so free knows where it goes. 16 bytes keep
// the block as aligned as malloc's.
struct alignas(16) Header {
    std::uint32_t sizeClass;
    std::uint32_t magic;
};
constexpr std::uint32_t kMagic = 0xB0117u;
constexpr std::uint32_t kLarge = ~0u;
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 256;  // blocks up to 4 KiB are kept
struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* gFree[kClasses] = {};
std::size_t gCarved[kClasses] = {};  // blocks made for each class so far
BulletMemoryStats gStats;

void* Alloc(std::size_t size) {
    const std::size_t cls = (size + kGranule - 1) / kGranule;
    if (cls < kClasses) {
        if (FreeBlock* b = gFree[cls]) {
            gFree[cls] = b->next;
            ++gStats.reused;
            return b;
        }
        // An empty class grows by as many blocks as it has (at least four), carved from one
        // chunk: a course whose peak of contact pairs comes late then still finds one kept.
        const std::size_t stride = sizeof(Header) + (cls == 0 ? kGranule : cls * kGranule);
        std::size_t count = gCarved[cls] < 4 ? 4 : gCarved[cls];
        if (count * stride > (std::size_t{256} << 10)) count = std::max<std::size_t>(1, (std::size_t{256} << 10) / stride);
        auto* chunk = static_cast<unsigned char*>(std::malloc(count * stride));
        if (!chunk) return nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            auto* h = reinterpret_cast<Header*>(chunk + i * stride);
            h->sizeClass = static_cast<std::uint32_t>(cls);
            h->magic = kMagic;
            if (i > 0) {
                auto* b = reinterpret_cast<FreeBlock*>(h + 1);
                b->next = gFree[cls];
                gFree[cls] = b;
            }
        }
        gCarved[cls] += count;
        gStats.fresh += count;
        gStats.keptBytes += count * cls * kGranule;
        return reinterpret_cast<Header*>(chunk) + 1;
    }
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!h) return nullptr;
    h->sizeClass = kLarge;
    h->magic = kMagic;
    ++gStats.large;
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->magic != kMagic) {  // not one of ours (never expected once routed first)
        std::free(p);
        return;
    }
    if (h->sizeClass == kLarge) {
        std::free(h);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gFree[h->sizeClass];
    gFree[h->sizeClass] = b;
}

}  // namespace

void RouteBulletMemory() {
    // Before the first backend allocation: a block must come back to the allocator it came from.
    static const bool routed = [] {
        btAlignedAllocSetCustom(&Alloc, &Free);
        return true;
    }();
    (void)routed;
}

BulletMemoryStats BulletMemory() { return gStats; }

}  // namespace engine::physics_detail
