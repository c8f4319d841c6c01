/*
 * Turns, blends and eases 3D vectors. The slerp and RotateTowards paths split each input into a
 * length and a unit direction, handle the two separately, then recombine them; inputs too short to
 * have a direction fall back to straight-line movement. SmoothDamp instead works on whole vectors
 * and keeps its state in the caller's velocity.
 */
#include "engine/math/Vector.h"

namespace engine {
namespace {

// Any unit vector at right angles to the unit vector v.
Vector3 perpendicularTo(const Vector3& v) {
    Vector3 p = Vector3::Cross(v, Vector3::right());
    // When v lies almost along right, that cross product vanishes, but up is then well away from
    // v.
    if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
    return p.normalized();
}

// Rotates the unit vector dir about the unit axis (perpendicular to dir) by radians.
Vector3 turn(const Vector3& dir, const Vector3& axis, float radians) {
    // Rodrigues' formula without its axis term, which is zero only because axis is perpendicular
    // to dir.
    return dir * std::cos(radians) + Vector3::Cross(axis, dir) * std::sin(radians);
}

}  // namespace

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    const float lengthA = a.magnitude();
    const float lengthB = b.magnitude();
    if (lengthA < 1e-6f || lengthB < 1e-6f) return LerpUnclamped(a, b, t);

    const Vector3 dirA = a / lengthA;
    const Vector3 dirB = b / lengthB;
    const float length = lengthA + (lengthB - lengthA) * t;
    const Vector3 cross = Cross(dirA, dirB);
    const float dot = Dot(dirA, dirB);
    // Parallel and opposite directions both give a near-zero cross product, so the sign of dot
    // separates them. Opposite ones have no unique plane, so the half turn uses a chosen
    // perpendicular axis.
    if (cross.sqrMagnitude() < 1e-12f) {
        if (dot > 0.0f) return LerpUnclamped(dirA, dirB, t).normalized() * length;
        return turn(dirA, perpendicularTo(dirA), Mathf::PI * t) * length;
    }
    const float crossLength = cross.magnitude();
    // atan2 stays accurate near 0 and 180 degrees, where acos of the dot product loses precision.
    const float angle = std::atan2(crossLength, dot);
    return turn(dirA, cross / crossLength, angle * t) * length;
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::RotateTowards(const Vector3& current, const Vector3& target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    const float lengthC = current.magnitude();
    const float lengthT = target.magnitude();
    if (lengthC < 1e-6f || lengthT < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3 dirC = current / lengthC;
    const Vector3 dirT = target / lengthT;
    // A negative magnitude delta moves the length away from its target; the floor at 0 stops it
    // from flipping the vector's direction.
    const float length = Mathf::Max(0.0f, Mathf::MoveTowards(lengthC, lengthT, maxMagnitudeDelta));
    const Vector3 cross = Cross(dirC, dirT);
    const float crossLength = cross.magnitude();
    const float angle = std::atan2(crossLength, Dot(dirC, dirT));
    if (maxRadiansDelta >= angle) return dirT * length;

    // A negative delta turns away from the target, but no further than directly opposite.
    const float step = Mathf::Max(maxRadiansDelta, angle - Mathf::PI);
    const Vector3 axis = crossLength > 1e-6f ? cross / crossLength : perpendicularTo(dirC);
    return turn(dirC, axis, step) * length;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    // Limiting the distance the spring sees limits its speed.
    const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    // The spring chases this nearer point when the real target is too far away.
    const Vector3 clampedTarget = current - change;

    const Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 output = clampedTarget + (change + temp) * decay;

    // A positive dot product means output has passed the target along the line from current, so it
    // snaps there and drops the leftover velocity.
    if (Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = zero();
    }
    return output;
}

}  // namespace engine
