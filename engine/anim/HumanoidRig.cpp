/*
 * Turns body proportions into joint offsets and segment sizes, then either creates the bone
 * objects or binds ones that already exist. One table, indexed like HumanBone, supplies names and
 * parents to both routes. Build takes positions and segments from the computed layout; Find takes
 * only the segments and reads the rest pose from the objects it finds. Callers should test valid()
 * after Find, since a missing bone leaves a null entry.
 */
#include "engine/anim/HumanoidRig.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

struct BoneDef {
    const char* name;
    HumanBone parent;
};
// Row k must describe the bone whose index is k, and a parent must stand above its children,
// because Build looks up the parent's transform in the rig it is still filling. Count as parent
// means the character's root. Find searches by these names, so renaming one stops it from binding
// rigs built under the old name.
constexpr std::array<BoneDef, kHumanBoneCount> kBones{{
    {"Hips", HumanBone::Count},
    {"Spine", HumanBone::Hips},
    {"Chest", HumanBone::Spine},
    {"Neck", HumanBone::Chest},
    {"Head", HumanBone::Neck},
    {"UpperArm.L", HumanBone::Chest},
    {"LowerArm.L", HumanBone::UpperArmL},
    {"Hand.L", HumanBone::LowerArmL},
    {"UpperArm.R", HumanBone::Chest},
    {"LowerArm.R", HumanBone::UpperArmR},
    {"Hand.R", HumanBone::LowerArmR},
    {"UpperLeg.L", HumanBone::Hips},
    {"LowerLeg.L", HumanBone::UpperLegL},
    {"Foot.L", HumanBone::LowerLegL},
    {"UpperLeg.R", HumanBone::Hips},
    {"LowerLeg.R", HumanBone::UpperLegR},
    {"Foot.R", HumanBone::LowerLegR},
}};

struct Layout {
    std::array<Vector3, kHumanBoneCount> offsets{};
    std::array<BoneSegment, kHumanBoneCount> segments{};
};

// Offsets from each bone's parent, and the segment each bone carries, for the proportions.
Layout MakeLayout(const RigProportions& p) {
    // The sums below are in fractions of the height; set() multiplies by h once at the end. The
    // fallback to 1 matches the one used for rig.scale.
    const float h = p.height > 0 ? p.height : 1.0f;
    // The shares add up to 1, so moving the knee or elbow leaves the limb's total length alone.
    const float thigh = p.legLength * 0.52f, shin = p.legLength * 0.48f;
    const float upperArm = p.armLength * 0.53f, forearm = p.armLength * 0.47f;
    const float hipDrop = 0.02f, ankle = 0.03f;
    // With the defaults: 0.02 + 0.45 + 0.03 = 0.50 of the height.
    const float hipsHeight = hipDrop + p.legLength + ankle;
    // The torso fills what the legs and head leave, split pelvis / belly / chest / neck.
    const float torso = 1.0f - hipsHeight - p.headSize;
    // With the defaults the torso is 1 - 0.50 - 0.15 = 0.35, giving 0.056, 0.126, 0.14 and 0.028.
    // The four shares add up to 1, so the top of the head ends at the full height.
    const float spine = torso * 0.16f, chest = torso * 0.36f, neck = torso * 0.40f, neckLen = torso * 0.08f;
    const float r = p.bulk;

    Layout L;
    // Writes both the joint offset and the segment. Bulk widens the radius only, so it can't move
    // a joint.
    auto set = [&](HumanBone b, Vector3 offset, Vector3 dir, float length, float radius) {
        L.offsets[BoneIndex(b)] = offset * h;
        L.segments[BoneIndex(b)] = {dir.normalized(), length * h, radius * r * h};
    };
    set(HumanBone::Hips, {0, hipsHeight, 0}, Vector3::up(), spine, 0.085f);
    set(HumanBone::Spine, {0, spine, 0}, Vector3::up(), chest, 0.08f);
    set(HumanBone::Chest, {0, chest, 0}, Vector3::up(), neck, 0.095f);
    set(HumanBone::Neck, {0, neck, 0}, Vector3::up(), neckLen, 0.03f);
    set(HumanBone::Head, {0, neckLen, 0}, Vector3::up(), p.headSize, p.headSize * 0.5f);
    // Shoulders sit 85% of the way up the chest segment: 0.119 above the Chest bone by default.
    const float shoulderY = neck * 0.85f, sx = p.shoulderWidth * 0.5f, hx = p.hipWidth * 0.5f;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;  // left is -X
        const HumanBone ua = side == 0 ? HumanBone::UpperArmL : HumanBone::UpperArmR;
        const HumanBone la = side == 0 ? HumanBone::LowerArmL : HumanBone::LowerArmR;
        const HumanBone hand = side == 0 ? HumanBone::HandL : HumanBone::HandR;
        const HumanBone ul = side == 0 ? HumanBone::UpperLegL : HumanBone::UpperLegR;
        const HumanBone ll = side == 0 ? HumanBone::LowerLegL : HumanBone::LowerLegR;
        const HumanBone foot = side == 0 ? HumanBone::FootL : HumanBone::FootR;
        set(ua, {s * sx, shoulderY, 0}, Vector3::down(), upperArm, 0.035f);
        set(la, {0, -upperArm, 0}, Vector3::down(), forearm, 0.03f);
        set(hand, {0, -forearm, 0}, Vector3::down(), 0.06f, 0.032f);
        set(ul, {s * hx, -hipDrop, 0}, Vector3::down(), thigh, 0.045f);
        set(ll, {0, -thigh, 0}, Vector3::down(), shin, 0.038f);
        set(foot, {0, -shin, 0}, {0, -0.3f, 1}, 0.09f, 0.03f);
    }
    return L;
}

// Depth-first search below t, not testing t itself. If a name occurs twice, the first one met
// wins; null if there is none.
Transform* FindDeep(Transform& t, const char* name) {
    for (Transform* c : t.children()) {
        if (c->gameObject()->name == name) return c;
        if (Transform* hit = FindDeep(*c, name)) return hit;
    }
    return nullptr;
}

}  // namespace

// True only when the root and every bone are bound.
bool Rig::valid() const {
    if (!root) return false;
    for (Transform* t : bones)
        if (!t) return false;
    return true;
}

const char* HumanoidRig::BoneName(HumanBone bone) {
    // Count has no row in the table, so it must be caught before indexing.
    return bone == HumanBone::Count ? "" : kBones[BoneIndex(bone)].name;
}

HumanBone HumanoidRig::Parent(HumanBone bone) {
    return bone == HumanBone::Count ? HumanBone::Count : kBones[BoneIndex(bone)].parent;
}

Rig HumanoidRig::Build(GameObject& root, const RigProportions& proportions) {
    const Layout layout = MakeLayout(proportions);
    Rig rig;
    rig.root = &root.transform();
    rig.scale = proportions.height > 0 ? proportions.height : 1.0f;
    rig.segments = layout.segments;
    Scene& scene = root.scene();
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        const HumanBone parent = kBones[k].parent;
        Transform* parentT = parent == HumanBone::Count ? rig.root : rig.bones[BoneIndex(parent)];
        GameObject* go = scene.CreateGameObject(kBones[k].name, parentT);
        // Bones take the root's layer at this moment; a later change on the root isn't carried
        // over here.
        go->SetLayer(root.layer());
        go->transform().SetLocalPosition(layout.offsets[k]);
        rig.bones[k] = &go->transform();
        rig.restPositions[k] = layout.offsets[k];
        rig.restRotations[k] = Quaternion::identity();
    }
    return rig;
}

Rig HumanoidRig::Find(GameObject& root, const RigProportions& proportions) {
    Rig rig;
    rig.root = &root.transform();
    rig.scale = proportions.height > 0 ? proportions.height : 1.0f;
    // Segments are computed, not read back, so pass the proportions the rig was built with or they
    // won't fit its bones.
    rig.segments = MakeLayout(proportions).segments;
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        Transform* t = FindDeep(root.transform(), kBones[k].name);
        rig.bones[k] = t;
        // Leaves a null pointer and default rest values for this bone and still binds the others.
        if (!t) continue;
        rig.restPositions[k] = t->localPosition();
        rig.restRotations[k] = t->localRotation();
    }
    return rig;
}

}  // namespace engine
