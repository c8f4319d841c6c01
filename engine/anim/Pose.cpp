/*
 * Mixes poses bone by bone: Blend moves from one whole pose to another, Add lays a weighted pose
 * over a base, and both rely on the same normalized lerp.
 */
#include "engine/anim/AnimTypes.h"

namespace engine {

namespace {
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t) {
    // A quaternion and its negative are the same rotation; flipping b takes the shorter way round.
    const float s = Quaternion::Dot(a, b) < 0 ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    return Quaternion::Normalize({a.x * u + b.x * s * t, a.y * u + b.y * s * t, a.z * u + b.z * s * t,
                                  a.w * u + b.w * s * t});
}
}  // namespace

void Pose::Blend(const Pose& a, const Pose& b, float t, Pose& out) {
    if (t <= 0) {
        // out may be a or b itself; the loop below also allows this, as it reads each entry before
        // overwriting it.
        if (&out != &a) out = a;
        return;
    }
    if (t >= 1) {
        if (&out != &b) out = b;
        return;
    }
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) out.rotations[k] = Nlerp(a.rotations[k], b.rotations[k], t);
    out.hipsOffset = Vector3::LerpUnclamped(a.hipsOffset, b.hipsOffset, t);
    out.rootVelocity = Vector3::LerpUnclamped(a.rootVelocity, b.rootVelocity, t);
    out.rootTurnSpeed = a.rootTurnSpeed + (b.rootTurnSpeed - a.rootTurnSpeed) * t;
}

void Pose::Add(Pose& base, const Pose& layer, float w) {
    if (w <= 0) return;
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        // Fades from no rotation; multiplying on the right applies it in the bone's own frame.
        const Quaternion part = w >= 1 ? layer.rotations[k] : Nlerp(Quaternion::identity(), layer.rotations[k], w);
        base.rotations[k] = Quaternion::Normalize(base.rotations[k] * part);
    }
    base.hipsOffset += layer.hipsOffset * w;
    base.rootVelocity += layer.rootVelocity * w;
    base.rootTurnSpeed += layer.rootTurnSpeed * w;
}

}  // namespace engine
