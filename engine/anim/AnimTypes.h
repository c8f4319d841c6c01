#pragma once
// Shared vocabulary of the animation module: bones, poses, parameter values and name hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {

// Bones of the procedural humanoid, parents before children.
enum class HumanBone : std::uint8_t {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    UpperArmL,
    LowerArmL,
    HandL,
    UpperArmR,
    LowerArmR,
    HandR,
    UpperLegL,
    LowerLegL,
    FootL,
    UpperLegR,
    LowerLegR,
    FootR,
    Count
};
inline constexpr std::size_t kHumanBoneCount = static_cast<std::size_t>(HumanBone::Count);
constexpr std::size_t BoneIndex(HumanBone b) { return static_cast<std::size_t>(b); }

// 32-bit FNV-1a of the name: stable across runs, so ids can be computed once and kept.
constexpr int HashName(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// One sampled pose. Rotations are relative to the rig's rest pose (identity = rest); the hips
// offset and root motion are in the character's own space for a rig 1 unit tall.
struct Pose {
    std::array<Quaternion, kHumanBoneCount> rotations{};
    Vector3 hipsOffset{};
    Vector3 rootVelocity{};   // units per second
    float rootTurnSpeed = 0;  // degrees per second about the character's up

    void Clear() {
        rotations.fill(Quaternion::identity());
        hipsOffset = Vector3::zero();
        rootVelocity = Vector3::zero();
        rootTurnSpeed = 0;
    }
    Quaternion& operator[](HumanBone b) { return rotations[BoneIndex(b)]; }
    const Quaternion& operator[](HumanBone b) const { return rotations[BoneIndex(b)]; }

    // out = a towards b by t (nlerp on the short arc); out may alias a or b.
    static void Blend(const Pose& a, const Pose& b, float t, Pose& out);
    // Adds `layer` on top of `base` scaled by w (rotations composed, offsets summed).
    static void Add(Pose& base, const Pose& layer, float w);
};

enum class AnimatorParameterType : std::uint8_t { Float, Int, Bool, Trigger };

// The live value of one parameter of an Animator.
struct ParameterValue {
    int hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0;
    int i = 0;
    bool b = false;
};

// Read-only access for clips that react to parameters (a lean, a dance variant).
class ParameterView {
public:
    ParameterView() = default;
    ParameterView(const ParameterValue* values, std::size_t count) : values_(values), count_(count) {}
    // Missing parameters read as the fallback, so a clip works on any controller.
    float Float(int hash, float fallback = 0) const {
        for (std::size_t k = 0; k < count_; ++k)
            if (values_[k].hash == hash) {
                const ParameterValue& v = values_[k];
                return v.type == AnimatorParameterType::Float ? v.f
                       : v.type == AnimatorParameterType::Int ? static_cast<float>(v.i)
                                                              : (v.b ? 1.0f : 0.0f);
            }
        return fallback;
    }

private:
    const ParameterValue* values_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace engine
