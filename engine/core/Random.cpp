/*
 * Produces repeatable random numbers from a 128-bit state that Seed fills from one 64-bit value.
 * Bounded turns raw 32-bit draws into an even spread below a limit, and both Range versions build
 * on it. The same seed and the same order of calls give the same results, so adding or moving a
 * draw changes those after it.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Advances x by reference, so two calls in a row give different words from one seed.
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void RandomGenerator::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    s_[0] = splitmix(x);
    s_[1] = splitmix(x);
    // An all-zero state would produce zeros for ever.
    if (s_[0] == 0 && s_[1] == 0) s_[1] = 1;
}

// xoroshiro128+; the high 32 bits are the strong ones.
std::uint32_t RandomGenerator::NextU32() {
    const std::uint64_t s0 = s_[0];
    std::uint64_t s1 = s_[1];
    const std::uint64_t result = s0 + s1;
    s1 ^= s0;
    s_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    s_[1] = rotl(s1, 37);
    return static_cast<std::uint32_t>(result >> 32);
}

std::uint32_t RandomGenerator::Bounded(std::uint32_t bound) {
    // Lemire's multiply-and-reject: unbiased, one draw most of the time.
    std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * bound;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < bound) {
        // The threshold is 2^32 mod bound; for a bound of 6 it is 4, so low words 0 to 3 are drawn
        // again. As it is always below the bound, the outer test skips this division for most
        // draws.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextU32()) * bound;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracted in 64 bits, since the full int range would overflow an int. Range(3, 7) has a
    // span of 4, draws 0 to 3 and returns 3 to 6.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + Bounded(span));
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    constexpr std::uint32_t kSteps = 1u << 24;
    // Draws 0 to 2^24 inclusive, so t can be exactly 0 and exactly 1; a float holds each of these
    // integers exactly.
    const float t = static_cast<float>(Bounded(kSteps + 1)) / static_cast<float>(kSteps);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace engine

namespace engine {
Vector3 Random::onUnitSphere() {
    // Uniform height and longitude give a uniform spread over the surface.
    const float z = Range(-1.0f, 1.0f);
    const float a = Range(0.0f, 2.0f * 3.14159265358979f);
    // Radius of the circle at height z; the clamp keeps rounding from giving the square root a
    // negative value.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}
}  // namespace engine
