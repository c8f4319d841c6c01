#pragma once
// Physics bodies on a humanoid rig's main bones, joined by character joints. Off, the bodies are
// out of the world and the Animator poses the bones; on, the bodies fall from the pose and
// velocity the character had, and the Animator leaves the bones alone until it is switched off.
#include <array>
#include <vector>

#include "engine/anim/HumanoidRig.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Animator;
class CapsuleCollider;
class CharacterJoint;
class Rigidbody;

class Ragdoll : public Component {
public:
    // The bones that carry a body, parents before children.
    static constexpr std::array<HumanBone, 11> kBodyBones{
        HumanBone::Hips,      HumanBone::Spine,     HumanBone::Head,      HumanBone::UpperArmL,
        HumanBone::LowerArmL, HumanBone::UpperArmR, HumanBone::LowerArmR, HumanBone::UpperLegL,
        HumanBone::LowerLegL, HumanBone::UpperLegR, HumanBone::LowerLegR};
    // Fast enough to look like a fall, slow enough that a teleport (a respawn) is not flung.
    static constexpr float kMaxStartSpeed = 20.0f;

    struct Part {
        HumanBone bone = HumanBone::Hips;
        Rigidbody* body = nullptr;
        CapsuleCollider* collider = nullptr;
        CharacterJoint* joint = nullptr;  // null on the pelvis
    };

    // Adds a body, a capsule and a joint to each main bone, on `layer`, sharing `totalMass`.
    // An incomplete rig or a second call logs an error and changes nothing.
    bool Build(const Rig& rig, int layer, float totalMass = 20.0f);
    bool isBuilt() const { return !parts_.empty(); }
    // The joints have taken their zero from the rest pose (one physics step after Build).
    bool isPrimed() const { return primed_; }

    void SetRagdoll(bool on);
    bool isRagdoll() const { return active_; }

    Rigidbody* pelvis() const;
    Rigidbody* body(HumanBone bone) const;
    const std::vector<Part>& parts() const { return parts_; }
    const Rig& rig() const { return rig_; }
    // The character's velocity over the last frame, what the bodies start with.
    Vector3 trackedVelocity() const { return velocity_; }

    // The Animator that poses the rig; found on this object or above when not set.
    Ref<Animator> animator;

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;

private:
    void SetPartsEnabled(bool on);
    void HoldRestPose();
    void RestoreAnimatedPose();

    Rig rig_;
    std::vector<Part> parts_;
    Vector3 velocity_{};
    Vector3 lastPosition_{};
    bool hasLastPosition_ = false;
    bool active_ = false;
    bool primed_ = false;
};

}  // namespace engine
