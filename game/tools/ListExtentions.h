#pragma once
#include <vector>

#include "engine/core/Random.h"

namespace ToolScripts {

struct ListExtentions {
    // A uniformly random element; the list must not be empty.
    template <class T>
    static const T& RandomItem(const std::vector<T>& list) {
        return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <class T>
    static const T& RandomItem(const std::vector<T>& list, engine::RandomGenerator& rng) {
        return list[static_cast<std::size_t>(rng.Range(0, static_cast<int>(list.size())))];
    }
};

}  // namespace ToolScripts
