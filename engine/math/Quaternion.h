#pragma once
// Unit quaternion rotations. Euler angles are degrees applied Z, then X, then Y (q = qY * qX * qZ);
// a positive turn about +Y takes +Z (forward) towards +X (right).
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

namespace engine {

struct Quaternion {
    // Defaults to identity: a zero quaternion is not a rotation and would silently squash vectors.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Returns identity for a zero quaternion rather than NaNs.
    static Quaternion Normalize(const Quaternion& q) {
        const float m = std::sqrt(Dot(q, q));
        if (m < Mathf::Epsilon) return identity();
        return {q.x / m, q.y / m, q.z / m, q.w / m};
    }
    Quaternion normalized() const { return Normalize(*this); }

    static constexpr Quaternion Inverse(const Quaternion& q) {
        const float n = Dot(q, q);
        if (n == 0.0f) return identity();
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }

    // The axis is normalised here; a zero axis gives identity.
    static Quaternion AngleAxis(float angleDegrees, const Vector3& axis) {
        const float m = axis.magnitude();
        if (m < 1e-6f) return identity();
        const float half = angleDegrees * Mathf::Deg2Rad * 0.5f;
        if (half == 0.0f) {  // no turn (a still root): sin(+-0) is +-0, so skip the call
            const float s = half / m;
            return {axis.x * s, axis.y * s, axis.z * s, 1.0f};
        }
        const float s = std::sin(half) / m;
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    }
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }

    // Rotation taking +Z to forward with its up as close to `up` as possible. Identity for a zero
    // forward; when forward is parallel to up the shortest turn from +Z is used instead.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    // Shortest rotation taking from's direction to to's; opposite vectors turn 180 degrees about
    // an arbitrary perpendicular axis.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);

    // Shortest path, constant angular speed.
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Normalised linear blend along the shortest path; cheaper, speed not constant.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to,
                                    float maxDegreesDelta);
    // Angle in degrees, 0..180, of the rotation taking a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);

    // Each angle in [0, 360). At x = +-90 degrees, z is reported as 0 and y carries the rest.
    Vector3 eulerAngles() const;
    // angle in degrees, 0..360; the axis is (1, 0, 0) for identity.
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
};

// Composition: (a * b) * v == a * (b * v), i.e. b is applied first.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v' = v + 2w(q x v) + 2 q x (q x v), for unit q: cheaper than building q v q*.
constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
    const Vector3 u(q.x, q.y, q.z);
    const Vector3 t = 2.0f * Vector3::Cross(u, v);
    return v + q.w * t + Vector3::Cross(u, t);
}

// Same rotation, so q and -q compare equal.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    const float d = Quaternion::Dot(a, b);
    return (d < 0.0f ? -d : d) > 1.0f - 1e-6f;
}

}  // namespace engine
