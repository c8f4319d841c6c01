#pragma once
// Kept blocks for small objects made and dropped all the time (routine frames): a block given
// back serves the next one of its size class, so a steady frame does not reach the heap.
#include <cstddef>

namespace engine::detail {

void* FrameAlloc(std::size_t size);
// `size` is the size it was allocated with.
void FrameFree(void* p, std::size_t size) noexcept;

}  // namespace engine::detail
