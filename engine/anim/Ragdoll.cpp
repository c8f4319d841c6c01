#include "engine/anim/Ragdoll.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// How one main bone may turn against its parent body. Every joint hinges about the bone's local
// X (the way knees, elbows, hips and the spine bend in the rig), so `bendMin..bendMax` is the
// turn about X from rest in the rig's sense (positive folds a knee, swings a limb back, tips the
// spine forward); `twist` turns about the bone's length and `side` bends sideways.
struct BonePart {
    HumanBone bone;
    float massShare;
    float bendMin, bendMax;
    float twist, side;
};
constexpr std::array<BonePart, Ragdoll::kBodyBones.size()> kBoneParts{{
    {HumanBone::Hips, 0.17f, 0, 0, 0, 0},
    {HumanBone::Spine, 0.26f, -25, 50, 15, 20},
    {HumanBone::Head, 0.08f, -40, 45, 35, 25},
    {HumanBone::UpperArmL, 0.03f, -150, 60, 30, 75},
    {HumanBone::LowerArmL, 0.02f, -140, 5, 10, 8},
    {HumanBone::UpperArmR, 0.03f, -150, 60, 30, 75},
    {HumanBone::LowerArmR, 0.02f, -140, 5, 10, 8},
    {HumanBone::UpperLegL, 0.12f, -110, 40, 20, 35},
    {HumanBone::LowerLegL, 0.08f, -5, 140, 10, 8},
    {HumanBone::UpperLegR, 0.12f, -110, 40, 20, 35},
    {HumanBone::LowerLegR, 0.08f, -5, 140, 10, 8},
}};

// The joint's twist counts the child's turn against its parent the other way round.
constexpr float kBendToTwist = -1.0f;

float ShareSum() {
    float s = 0;
    for (const BonePart& j : kBoneParts) s += j.massShare;
    return s;
}

}  // namespace

bool Ragdoll::Build(const Rig& rig, int layer, float totalMass) {
    if (isBuilt()) {
        Log::Error("Ragdoll on '" + name() + "': already built; the second Build is ignored");
        return false;
    }
    if (!rig.valid()) {
        Log::Error("Ragdoll on '" + name() + "': the rig is incomplete; no ragdoll is built");
        return false;
    }
    if (!(totalMass > 0)) {
        Log::Warning("Ragdoll on '" + name() + "': total mass must be positive; using 20");
        totalMass = 20.0f;
    }
    rig_ = rig;
    const float shares = ShareSum();
    for (const BonePart& def : kBoneParts) {
        GameObject* go = rig.bone(def.bone)->gameObject();
        go->SetLayer(layer);
        Part part;
        part.bone = def.bone;
        part.body = go->AddComponent<Rigidbody>();
        part.body->SetMass(totalMass * def.massShare / shares);
        part.body->SetIsKinematic(true);
        part.body->SetDrag(0.05f);
        part.body->SetAngularDrag(0.8f);
        // The capsule covers the bone's segment; the spine's also covers the chest above it.
        const BoneSegment& seg = rig.segment(def.bone);
        float length = seg.length;
        float radius = seg.radius;
        if (def.bone == HumanBone::Spine) {
            length += rig.segment(HumanBone::Chest).length;
            radius = std::max(radius, rig.segment(HumanBone::Chest).radius);
        }
        part.collider = go->AddComponent<CapsuleCollider>();
        part.collider->SetDirection(1);
        part.collider->SetRadius(radius);
        part.collider->SetHeight(std::max(length, 2 * radius));
        part.collider->SetCenter(seg.direction * (length * 0.5f));
        if (def.bone != HumanBone::Hips) {
            // The nearest ancestor with a body holds this one.
            Rigidbody* parentBody = nullptr;
            for (HumanBone b = HumanoidRig::Parent(def.bone); b != HumanBone::Count && !parentBody;
                 b = HumanoidRig::Parent(b))
                for (const Part& p : parts_)
                    if (p.bone == b) parentBody = p.body;
            part.joint = go->AddComponent<CharacterJoint>();
            part.joint->SetConnectedBody(parentBody);
            part.joint->SetAnchor(Vector3::zero());
            part.joint->SetAxis(Vector3::right());
            part.joint->SetSwingAxis(Vector3::up());
            const float lo = def.bendMin * kBendToTwist, hi = def.bendMax * kBendToTwist;
            part.joint->SetTwistLimits(std::min(lo, hi), std::max(lo, hi));
            part.joint->SetSwingLimits(def.twist, def.side);
        }
        parts_.push_back(part);
    }
    // The parts stay in the world, kinematic, until their joints have been built once at rest.
    primed_ = false;
    return true;
}

void Ragdoll::Awake() {
    if (!animator) animator = GetComponentInParent<Animator>();
}

Rigidbody* Ragdoll::pelvis() const { return body(HumanBone::Hips); }

Rigidbody* Ragdoll::body(HumanBone bone) const {
    for (const Part& p : parts_)
        if (p.bone == bone) return p.body;
    return nullptr;
}

void Ragdoll::SetPartsEnabled(bool on) {
    for (const Part& p : parts_) {
        if (on) {
            p.body->SetEnabled(true);
            p.collider->SetEnabled(true);
            if (p.joint) p.joint->SetEnabled(true);
        } else {
            if (p.joint) p.joint->SetEnabled(false);
            p.collider->SetEnabled(false);
            p.body->SetEnabled(false);
        }
    }
}

void Ragdoll::HoldRestPose() {
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        rig_.bones[k]->SetLocalPosition(rig_.restPositions[k]);
        rig_.bones[k]->SetLocalRotation(rig_.restRotations[k]);
    }
}

void Ragdoll::RestoreAnimatedPose() {
    const Animator* a = animator.get();
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        rig_.bones[k]->SetLocalPosition(rig_.restPositions[k]);
        const Quaternion q = a ? a->pose().rotations[k] : Quaternion::identity();
        rig_.bones[k]->SetLocalRotation(rig_.restRotations[k] * q);
    }
    if (a) {
        const std::size_t hips = BoneIndex(HumanBone::Hips);
        rig_.bones[hips]->SetLocalPosition(rig_.restPositions[hips] + a->pose().hipsOffset * rig_.scale);
    }
}

void Ragdoll::SetRagdoll(bool on) {
    if (!isBuilt()) {
        Log::Error("Ragdoll on '" + name() + "': SetRagdoll before Build; nothing to switch");
        return;
    }
    if (on == active_) return;
    active_ = on;
    Animator* a = animator.get();
    if (on) {
        if (a) a->SetEnabled(false);
        const Vector3 v = velocity_;
        for (const Part& p : parts_) {
            p.body->SetIsKinematic(false);
            p.body->SetUseGravity(true);
        }
        SetPartsEnabled(true);
        for (const Part& p : parts_) {
            p.body->SetVelocity(v);
            p.body->SetAngularVelocity(Vector3::zero());
        }
        return;
    }
    for (const Part& p : parts_) {
        p.body->SetVelocity(Vector3::zero());
        p.body->SetAngularVelocity(Vector3::zero());
        p.body->SetIsKinematic(true);
    }
    // Until primed the kinematic parts stay in so the joints still get their rest frames.
    if (primed_) SetPartsEnabled(false);
    RestoreAnimatedPose();
    if (a) a->SetEnabled(true);
    hasLastPosition_ = false;
    velocity_ = Vector3::zero();
}

void Ragdoll::FixedUpdate() {
    // The step after this builds the joints from the bodies' poses: make that the rest pose.
    if (!primed_ && !active_ && isBuilt()) HoldRestPose();
}

void Ragdoll::Update() {
    if (primed_ || !isBuilt()) return;
    for (const Part& p : parts_)
        if (p.joint && !p.joint->isBuilt()) return;
    primed_ = true;
    if (!active_) SetPartsEnabled(false);
}

void Ragdoll::LateUpdate() {
    if (active_ || !rig_.root) return;
    const Vector3 p = rig_.root->position();
    const float dt = Time::deltaTime();
    if (hasLastPosition_ && dt > 0) {
        velocity_ = (p - lastPosition_) / dt;
        if (velocity_.sqrMagnitude() > kMaxStartSpeed * kMaxStartSpeed)
            velocity_ = velocity_.normalized() * kMaxStartSpeed;
    }
    lastPosition_ = p;
    hasLastPosition_ = true;
}

}  // namespace engine
