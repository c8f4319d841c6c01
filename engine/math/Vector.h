/*
 * Supplies the float vector arithmetic for two, three and four components as plain value types
 * that are cheap to copy and, for the most part, usable in constant expressions. Lengths,
 * distances, clamping and stepping all build on sqrMagnitude, and square roots are taken only when
 * a real length is needed. Helpers that need a direction treat very short input as having none and
 * return a fixed result instead of dividing by a tiny length. Equality is a distance test with a
 * fixed absolute tolerance, not a bitwise comparison.
 */
#pragma once
// 2, 3 and 4 component float vectors. World space is left-handed: +X right, +Y up, +Z forward.
#include <cassert>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

// Vector2's conversion constructor only names Vector3 by reference, so this declaration is enough
// there; the constructor's body needs the full type.
struct Vector3;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z; defined after Vector3.
    constexpr explicit Vector2(const Vector3& v);

    // The range check exists only while asserts are compiled in. With NDEBUG every index other
    // than 0 yields y, so callers must keep i to 0 or 1.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Near-zero vectors have no usable direction; zero is safer than a huge blow-up.
    Vector2 normalized() const {
        // (3, 4) has length 5 and becomes (0.6, 0.8), while (1e-6, 0) falls under the cutoff and
        // becomes zero. A NaN length fails the comparison too and also gives zero.
        const float m = magnitude();
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    // Goes through normalized(), so a near-zero vector is overwritten with exact zero rather than
    // left as it was.
    void Normalize() { *this = normalized(); }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // The factor is taken by value, so v *= v.x scales both components by the old x even though x
    // is overwritten first.
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // The divisor is not checked and must be non-zero: with IEEE floats 1 / 0 gives infinity and 0
    // / 0 gives NaN.
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) {
        return Vector2(a.x - b.x, a.y - b.y).magnitude();
    }
    // Values of t outside 0 to 1 extrapolate along the same line: from (0, 0) to (10, 0), t = 1.5
    // gives (15, 0). At t = 1 rounding can leave the result slightly off b.
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) {
        return {a.x * b.x, a.y * b.y};
    }
    // Works per component, so the result may equal neither input: (1, 5) and (3, 4) give (1, 4).
    // Together with Max this yields the two corners of a box around both points.
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // Quarter turn counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // The normal must have unit length. Direction (1, -1) on normal (0, 1) has dot -1, so f = 2
    // and the result is (1, 1); a normal of (0, 2) would give (1, 7) instead.
    static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        const float f = -2.0f * Dot(normal, direction);
        return {direction.x + f * normal.x, direction.y + f * normal.y};
    }
    // Comparing squares spares the square root for vectors already short enough. (3, 4) limited to
    // 2 compares 25 with 4, then scales (0.6, 0.8) to (1.2, 1.6). Squaring loses the sign of
    // maxLength, so it must not be negative.
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        if (v.sqrMagnitude() <= maxLength * maxLength) return v;
        const Vector2 n = v.normalized();
        return {n.x * maxLength, n.y * maxLength};
    }
    // A negative maxDistanceDelta moves away from the target. From (0, 0) towards (10, 0), a step
    // of 3 gives s = 0.3 and (3, 0), while -3 gives (-3, 0).
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target,
                               float maxDistanceDelta) {
        const Vector2 to(target.x - current.x, target.y - current.y);
        const float sqr = to.sqrMagnitude();
        // The zero test prevents a division by zero below. The sign test is needed because a
        // squared negative step would look like one long enough to arrive. Returning target itself
        // avoids overshoot and rounding drift on the last step.
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
            return target;
        const float s = maxDistanceDelta / std::sqrt(sqr);
        return {current.x + to.x * s, current.y + to.y * s};
    }
    // Unsigned, degrees in [0, 180]; atan2 keeps small angles accurate where acos would not.
    static float Angle(const Vector2& from, const Vector2& to) {
        // The limits are on squared lengths, so they reject vectors shorter than about 3.2e-8, far
        // below the cutoff in normalized().
        if (from.sqrMagnitude() < 1e-15f || to.sqrMagnitude() < 1e-15f) return 0.0f;
        // The cross term is |from||to|sin and the dot is |from||to|cos, so the lengths cancel
        // inside atan2 and neither input needs normalizing. (1, 0) to (0, 2) gives cross 2 and dot
        // 0, hence 90 degrees.
        const float cross = from.x * to.y - from.y * to.x;
        return std::atan2(std::fabs(cross), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Counter-clockwise is positive.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        // (1, 0) to (0, 1) has cross 1 and gives +90; swapping the arguments gives -90. Exactly
        // opposite vectors have a zero cross, so the sign of their 180 degrees depends on what
        // Mathf::Sign returns for zero.
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator*(const Vector2& v, float s) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator*(float s, const Vector2& v) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator/(const Vector2& v, float s) { return {v.x / s, v.y / s}; }
// Approximate: positions that went through a little float arithmetic still compare equal.
constexpr bool operator==(const Vector2& a, const Vector2& b) {
    // The squared limit of 1e-10 means a distance below about 1e-5, whatever the size of the
    // coordinates. The relation is not transitive: 0 equals 0.8e-5 and that equals 1.6e-5, yet the
    // ends differ. Do not use it for hashing or for keys.
    return (a - b).sqrMagnitude() < 1e-10f;
}

// Follows the same cutoffs and tolerance as Vector2, and adds what needs a third axis: a
// vector-valued cross product, projections, and angles signed by an axis.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Explicit, so a 2D value does not slip unnoticed into a 3D call with its z set to 0.
    constexpr explicit Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}

    // Without asserts any index other than 0 or 1 lands on z.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Callers that need a direction must be ready for zero, which comes back for lengths up to
    // 1e-5. (0, 3, 4) gives (0, 0.6, 0.8).
    Vector3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }
    void Normalize() { *this = normalized(); }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Plain formula; in our left-handed frame Cross(right, up) == forward.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        // Argument order matters, since swapping a and b negates the result. Its length is
        // |a||b|sin of the angle between them, so parallel or zero inputs give the zero vector.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // The normal needs unit length, but which side it points to is irrelevant: it enters the
    // product twice, so flipping it gives the same reflection.
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        const float f = -2.0f * Dot(normal, direction);
        return {direction.x + f * normal.x, direction.y + f * normal.y, direction.z + f * normal.z};
    }
    // If v is over the limit yet no longer than 1e-5, normalized() returns zero and so does this,
    // which still respects the limit.
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        if (v.sqrMagnitude() <= maxLength * maxLength) return v;
        const Vector3 n = v.normalized();
        return {n.x * maxLength, n.y * maxLength, n.z * maxLength};
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target,
                               float maxDistanceDelta) {
        const Vector3 to(target.x - current.x, target.y - current.y, target.z - current.z);
        const float sqr = to.sqrMagnitude();
        // Same arrival rule as in Vector2: coincident points never reach the division, and only a
        // non-negative step that covers the remaining distance lands exactly on target.
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
            return target;
        // s is the fraction of the remaining path to cover: a step of 2 over a distance of 8 gives
        // 0.25.
        const float s = maxDistanceDelta / std::sqrt(sqr);
        return {current.x + to.x * s, current.y + to.y * s, current.z + to.z * s};
    }
    // Dividing by the squared length lets onNormal have any usable length. (3, 4, 0) onto (2, 0,
    // 0) has sqr = 4 and f = 6 / 4 = 1.5, giving (3, 0, 0).
    static constexpr Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sqr = Dot(onNormal, onNormal);
        if (sqr < Mathf::Epsilon) return zero();
        const float f = Dot(v, onNormal) / sqr;
        return {onNormal.x * f, onNormal.y * f, onNormal.z * f};
    }
    // Removes the part of v that Project would return, so the two results add up to v. That also
    // holds for a degenerate normal, where Project gives zero and this gives v unchanged.
    static constexpr Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        const float sqr = Dot(planeNormal, planeNormal);
        if (sqr < Mathf::Epsilon) return v;
        const float f = Dot(v, planeNormal) / sqr;
        return {v.x - planeNormal.x * f, v.y - planeNormal.y * f, v.z - planeNormal.z * f};
    }
    // Unsigned, degrees in [0, 180]; atan2 keeps small angles accurate where acos would not.
    static float Angle(const Vector3& from, const Vector3& to) {
        if (from.sqrMagnitude() < 1e-15f || to.sqrMagnitude() < 1e-15f) return 0.0f;
        // A magnitude is never negative, so atan2 stays in the upper half turn and the result
        // carries no sign.
        return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Sign from the axis: forward -> right about up is +90, about down -90.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        // The axis contributes only a sign, so its length is irrelevant. The size is the full
        // angle between the two vectors, not the angle seen when looking along the axis.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }

    // Rotates direction and interpolates length; opposite inputs turn through an arbitrary
    // perpendicular instead of collapsing through zero.
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
    // Turns by at most maxRadiansDelta and changes length by at most maxMagnitudeDelta.
    static Vector3 RotateTowards(const Vector3& current, const Vector3& target,
                                 float maxRadiansDelta, float maxMagnitudeDelta);
    // The velocity parameter is a non-const reference, so the caller has to supply a variable of
    // its own and cannot pass a temporary.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator*(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vector3 operator*(float s, const Vector3& v) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vector3 operator/(const Vector3& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
constexpr bool operator==(const Vector3& a, const Vector3& b) {
    // Differences on all three axes share one distance limit of about 1e-5. A vector holding NaN
    // is unequal even to itself.
    return (a - b).sqrMagnitude() < 1e-10f;
}

// Placed here because it reads v's members, which requires Vector3 to be complete. Being constexpr
// makes it implicitly inline, so the definition can live in a header.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

// Treats w as an ordinary fourth component throughout: the point (3, 4, 0, 1) has magnitude
// sqrt(26), not 5. Convert to Vector3 first when only the spatial part should count.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w = 1 for points, 0 for directions.
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // z and w are not listed, so they take their member defaults of 0.
    constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y) {}
    // Drops w without dividing; use Matrix4x4::MultiplyPoint for a projective divide.
    constexpr explicit operator Vector3() const { return {x, y, z}; }

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Scales by the four-component length, which is not a homogeneous divide: (0, 0, 0, 2) becomes
    // (0, 0, 0, 1).
    Vector4 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector4(x / m, y / m, z / m, w / m) : zero();
    }
    void Normalize() { *this = normalized(); }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(const Vector4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(const Vector4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    // With a plane stored as normal and offset, and a point with w = 1, this is the plane
    // equation: (0, 1, 0, -2) and (5, 3, 0, 1) give 3 - 2 = 1.
    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w).magnitude();
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z),
                Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z),
                Mathf::Max(a.w, b.w)};
    }
    // w is blended too: two points keep w = 1, but halfway between a point and a direction it is
    // 0.5.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // The step is measured in four dimensions, so a change in w uses up part of it. From zero to
    // (3, 0, 0, 4) the distance is 5; a step of 2.5 gives (1.5, 0, 0, 2).
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target,
                               float maxDistanceDelta) {
        const Vector4 to(target.x - current.x, target.y - current.y, target.z - current.z,
                         target.w - current.w);
        const float sqr = to.sqrMagnitude();
        if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
            return target;
        const float s = maxDistanceDelta / std::sqrt(sqr);
        return {current.x + to.x * s, current.y + to.y * s, current.z + to.z * s,
                current.w + to.w * s};
    }
};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator*(const Vector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, const Vector4& v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(const Vector4& v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
constexpr bool operator==(const Vector4& a, const Vector4& b) {
    // w counts towards the distance, so a point and a direction with the same x, y and z are not
    // equal.
    return (a - b).sqrMagnitude() < 1e-10f;
}

}  // namespace engine
