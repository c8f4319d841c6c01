#pragma once
// Column-major 4x4 float matrix, laid out as the GPU wants it: element (row r, col c) is m[c*4 +
// r]. Vectors are columns, so A * B applies B first.
#include <cassert>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

struct Matrix4x4 {
    // Defaults to identity so a forgotten transform leaves things where they are.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 identity() { return Matrix4x4(); }
    static constexpr Matrix4x4 zero() {
        Matrix4x4 r;
        for (float& v : r.m) v = 0.0f;
        return r;
    }

    constexpr float& operator()(int row, int col) {
        assert(row >= 0 && row < 4 && col >= 0 && col < 4);
        return m[col * 4 + row];
    }
    constexpr float operator()(int row, int col) const {
        assert(row >= 0 && row < 4 && col >= 0 && col < 4);
        return m[col * 4 + row];
    }
    const float* data() const { return m; }
    float* data() { return m; }

    constexpr Vector4 GetColumn(int i) const {
        assert(i >= 0 && i < 4);
        return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]};
    }
    constexpr void SetColumn(int i, const Vector4& v) {
        assert(i >= 0 && i < 4);
        m[i * 4] = v.x;
        m[i * 4 + 1] = v.y;
        m[i * 4 + 2] = v.z;
        m[i * 4 + 3] = v.w;
    }
    constexpr Vector4 GetRow(int i) const {
        assert(i >= 0 && i < 4);
        return {m[i], m[4 + i], m[8 + i], m[12 + i]};
    }
    constexpr void SetRow(int i, const Vector4& v) {
        assert(i >= 0 && i < 4);
        m[i] = v.x;
        m[4 + i] = v.y;
        m[8 + i] = v.z;
        m[12 + i] = v.w;
    }
    constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    constexpr Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    constexpr Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    // Full transform with the projective divide; a point on the eye plane (w = 0) gives infinities.
    constexpr Vector3 MultiplyPoint(const Vector3& p) const {
        const Vector3 r = MultiplyPoint3x4(p);
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        return {r.x / w, r.y / w, r.z / w};
    }

    constexpr Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) r.m[c * 4 + row] = m[row * 4 + c];
        return r;
    }
    float determinant() const;
    // General inverse; the zero matrix when singular.
    Matrix4x4 inverse() const;

    static constexpr Matrix4x4 Translate(const Vector3& v) {
        Matrix4x4 r;
        r.m[12] = v.x;
        r.m[13] = v.y;
        r.m[14] = v.z;
        return r;
    }
    static constexpr Matrix4x4 Scale(const Vector3& v) {
        Matrix4x4 r;
        r.m[0] = v.x;
        r.m[5] = v.y;
        r.m[10] = v.z;
        return r;
    }
    static Matrix4x4 Rotate(const Quaternion& q);
    // Scale first, then rotate, then translate.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

    // Projections from our left-handed view space (looking down +Z) to OpenGL clip space:
    // view z = near maps to NDC -1, z = far to +1.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar);
    // World -> view for a camera at eye looking at target: view +Z forward, +X right, +Y up.
    static Matrix4x4 LookAtView(const Vector3& eye, const Vector3& target, const Vector3& up);
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.m[c * 4 + row] = a.m[row] * b.m[c * 4] + a.m[4 + row] * b.m[c * 4 + 1] +
                               a.m[8 + row] * b.m[c * 4 + 2] + a.m[12 + row] * b.m[c * 4 + 3];
        }
    }
    return r;
}

constexpr Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

}  // namespace engine
