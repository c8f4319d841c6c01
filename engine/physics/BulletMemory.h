#pragma once
// Inside the physics module: the backend's kept heap (see BulletMemory.cpp).
#include <cstddef>

namespace engine::physics_detail {

struct BulletMemoryStats {
    long fresh = 0;   // blocks taken from malloc for a size class
    long reused = 0;  // blocks served from a free list
    long large = 0;   // blocks past the largest class, straight from malloc
    std::size_t keptBytes = 0;
};

// Installs the kept heap as Bullet's allocator; call before any backend object exists.
void RouteBulletMemory();
BulletMemoryStats BulletMemory();

}  // namespace engine::physics_detail
