#pragma once
// The procedural humanoid: a hierarchy of bone objects sized for a runner about 1 unit tall.
//
//   root -> Hips -> Spine -> Chest -> Neck -> Head
//                            Chest -> UpperArm.L/R -> LowerArm.L/R -> Hand.L/R
//           Hips -> UpperLeg.L/R -> LowerLeg.L/R -> Foot.L/R
//
// The rest pose stands with arms hanging and every bone rotation identity; a positive turn about
// a bone's local X swings a limb back (or folds a knee) and tips the spine or head forward.
#include <array>

#include "engine/anim/AnimTypes.h"

namespace engine {

class GameObject;
class Transform;

// Lengths as fractions of the height; everything scales with `height`.
struct RigProportions {
    float height = 1.0f;
    float legLength = 0.45f;      // thigh plus shin
    float armLength = 0.31f;      // upper arm plus forearm
    float shoulderWidth = 0.26f;  // between the shoulder joints
    float hipWidth = 0.13f;       // between the hip joints
    float headSize = 0.15f;
    float bulk = 1.0f;            // scales every segment radius
};

// What a visual segment fitted to a bone should cover, in the bone's local space.
struct BoneSegment {
    Vector3 direction = Vector3::up();  // unit, from the bone's origin
    float length = 0;
    float radius = 0;
};

struct Rig {
    Transform* root = nullptr;
    std::array<Transform*, kHumanBoneCount> bones{};
    std::array<Vector3, kHumanBoneCount> restPositions{};
    std::array<Quaternion, kHumanBoneCount> restRotations{};
    std::array<BoneSegment, kHumanBoneCount> segments{};
    float scale = 1;  // the proportions' height: poses and root motion are authored for 1

    Transform* bone(HumanBone b) const { return bones[BoneIndex(b)]; }
    const BoneSegment& segment(HumanBone b) const { return segments[BoneIndex(b)]; }
    bool valid() const;
};

class HumanoidRig {
public:
    // Creates the bone objects under `root` (which stays the character's root).
    static Rig Build(GameObject& root, const RigProportions& proportions = {});
    // Binds bones that already exist under `root` by name (an instantiated copy of a built rig);
    // their current local pose becomes the rest pose. Missing bones leave the rig invalid.
    static Rig Find(GameObject& root, const RigProportions& proportions = {});
    static const char* BoneName(HumanBone bone);
    static HumanBone Parent(HumanBone bone);  // Hips answers Count (its parent is the root)
};

}  // namespace engine
