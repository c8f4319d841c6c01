#pragma once
// The game's one seeded generator. Integer draws exclude the upper bound, float draws
// include both ends.
#include <cstdint>

#include "engine/math/Vector.h"

namespace engine {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0x5EED) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();
    // [min, max) ; returns min when max <= min.
    int Range(int minInclusive, int maxExclusive);
    // [min, max] both ends included.
    float Range(float minInclusive, float maxInclusive);
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::uint32_t Bounded(std::uint32_t bound);  // [0, bound)
    std::uint64_t s_[2];
};

class Random {
public:
    static void InitState(std::uint64_t seed) { gen().Seed(seed); }
    static int Range(int minInclusive, int maxExclusive) { return gen().Range(minInclusive, maxExclusive); }
    static float Range(float minInclusive, float maxInclusive) { return gen().Range(minInclusive, maxInclusive); }
    static float value() { return gen().Value(); }
    // A point on the unit sphere, uniform over its surface.
    static Vector3 onUnitSphere();
    static RandomGenerator& gen() {
        static RandomGenerator g;
        return g;
    }
};

}  // namespace engine
