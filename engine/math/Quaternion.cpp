#include "engine/math/Quaternion.h"

namespace engine {
namespace {

// Rotation whose matrix has the given orthonormal columns (Shepperd's method: divide by the
// largest diagonal term so no branch loses precision).
Quaternion fromBasis(const Vector3& right, const Vector3& up, const Vector3& forward) {
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

float wrapDegrees(double radians) {
    float d = static_cast<float>(radians * (180.0 / 3.14159265358979323846));
    if (d < 0.0f) d += 360.0f;
    // Tiny negatives round up to exactly 360 in float.
    if (d >= 360.0f) d -= 360.0f;
    return d + 0.0f;  // no -0
}

}  // namespace

// qY * qX * qZ with each factor's structural zeros left out. Adding a signed zero to a
// nonzero sum changes nothing, and a sum that cancels to zero is +0 whatever zeros follow, so
// the short form gives the same floats as the full product wherever its result has no zero
// (and no NaN) component; the rest (single-axis turns, NaN angles) take the full product.
Quaternion Quaternion::Euler(float x, float y, float z) {
    const float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f, hz = z * Mathf::Deg2Rad * 0.5f;
    // An axis left at zero (most poses turn about one or two) needs no call: sin(+-0) is +-0.
    const float sx = hx == 0.0f ? hx : std::sin(hx), cx = hx == 0.0f ? 1.0f : std::cos(hx);
    const float sy = hy == 0.0f ? hy : std::sin(hy), cy = hy == 0.0f ? 1.0f : std::cos(hy);
    const float sz = hz == 0.0f ? hz : std::sin(hz), cz = hz == 0.0f ? 1.0f : std::cos(hz);
    const float ax = cy * sx, ay = sy * cx, az = -(sy * sx), aw = cy * cx;
    const Quaternion q{ax * cz + ay * sz, ay * cz - ax * sz, aw * sz + az * cz, aw * cz - az * sz};
    if (std::fabs(q.x) > 0.0f && std::fabs(q.y) > 0.0f && std::fabs(q.z) > 0.0f && std::fabs(q.w) > 0.0f) return q;
    // The same factors AngleAxis builds about the unit axes.
    return Quaternion(0.0f * sy, sy, 0.0f * sy, cy) * Quaternion(sx, 0.0f * sx, 0.0f * sx, cx) *
           Quaternion(0.0f * sz, 0.0f * sz, sz, cz);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    const Vector3 r = Vector3::Cross(up, f);
    const float rLength = r.magnitude();
    // Up gives no roll reference when it is (nearly) parallel to forward or zero.
    if (rLength < 1e-6f) return FromToRotation(Vector3::forward(), f);
    const Vector3 right = r / rLength;
    return fromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    if (d < -1.0f + 1e-6f) {
        // Half turn; prefer turning about world up so a flat forward -> back is a plain yaw.
        Vector3 axis =
            std::fabs(a.y) < 0.99f ? Vector3::up() - a * a.y : Vector3::right() - a * a.x;
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vector3 c = Vector3::Cross(a, b);
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float d = Dot(a, b);
    if (d < 0.0f) {
        end = -b;
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        // sin(theta) is too small to divide by; a normalised lerp is indistinguishable here.
        wa = 1.0f - t;
        wb = t;
    } else {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion(a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb,
                      a.w * wa + end.w * wb)
        .normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Mathf::Clamp01(t);
    const float sb = Dot(a, b) < 0.0f ? -t : t;
    const float sa = 1.0f - t;
    return Quaternion(a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb,
                      a.w * sa + b.w * sb)
        .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // Conjugate instead of inverse: the atan2 below does not care about scale.
    const Quaternion r = Quaternion(-a.x, -a.y, -a.z, a.w) * b;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Vector3 Quaternion::eulerAngles() const {
    // Double inside: near x = +-90 the yaw/roll split divides by a tiny cosine.
    double qx = static_cast<double>(x), qy = static_cast<double>(y);
    double qz = static_cast<double>(z), qw = static_cast<double>(w);
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n > 0.0) {
        qx /= n;
        qy /= n;
        qz /= n;
        qw /= n;
    }
    // Rotation matrix entries; R = Ry * Rx * Rz gives m12 = -sin(pitch).
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m01 = 2.0 * (qx * qy - qw * qz);
    const double m02 = 2.0 * (qx * qz + qw * qy);
    const double m10 = 2.0 * (qx * qy + qw * qz);
    const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double m12 = 2.0 * (qy * qz - qw * qx);
    const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);

    const double cosPitch = std::hypot(m10, m11);
    const double pitch = std::atan2(-m12, cosPitch);
    double yaw, roll;
    if (cosPitch < 1e-5) {
        // Gimbal lock: yaw and roll turn about the same axis, so put it all in yaw.
        roll = 0.0;
        yaw = m12 < 0.0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
    } else {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    }
    return {wrapDegrees(pitch), wrapDegrees(yaw), wrapDegrees(roll)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
    const Quaternion q = normalized();
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    angleDegrees = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    axis = s > 1e-7f ? Vector3(q.x / s, q.y / s, q.z / s) : Vector3::right();
}

}  // namespace engine
