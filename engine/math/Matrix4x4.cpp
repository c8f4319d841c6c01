/*
 * Builds the engine's rotation, placement, projection and view matrices, and computes determinants
 * and inverses. Column-major storage puts translation in m[12] to m[14], and builders that start
 * from a default matrix rely on its identity values for entries they leave unset. Rotate is the
 * base: TRS scales its columns and adds a position, while LookAtView transposes it to turn a
 * camera pose into world-to-view. The determinant and the inverse share one cofactor expansion.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

// Normalising first keeps a non-unit quaternion from adding scale. Each column is where an axis
// lands: for 90 degrees about +Y, yy and wy are both 0.5, so m[8] is 1 and m[10] is 0, taking +Z
// to +X.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& rotation) {
    const Quaternion q = rotation.normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r.m[0] = 1.0f - 2.0f * (yy + zz);
    r.m[1] = 2.0f * (xy + wz);
    r.m[2] = 2.0f * (xz - wy);
    r.m[4] = 2.0f * (xy - wz);
    r.m[5] = 1.0f - 2.0f * (xx + zz);
    r.m[6] = 2.0f * (yz + wx);
    r.m[8] = 2.0f * (xz + wy);
    r.m[9] = 2.0f * (yz - wx);
    r.m[10] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation,
                         const Vector3& scale) {
    // Scaling whole columns equals Rotate * Scale, so scale acts along the object's own axes
    // before the turn.
    Matrix4x4 r = Rotate(rotation);
    // Most objects have unit scale, and x * 1 is x to the bit.
    if (scale.x != 1.0f)
        for (int i = 0; i < 3; ++i) r.m[i] *= scale.x;
    if (scale.y != 1.0f)
        for (int i = 0; i < 3; ++i) r.m[4 + i] *= scale.y;
    if (scale.z != 1.0f)
        for (int i = 0; i < 3; ++i) r.m[8 + i] *= scale.z;
    r.m[12] = position.x;
    r.m[13] = position.y;
    r.m[14] = position.z;
    return r;
}

namespace {

// Cofactors of the full matrix (laid out like m); the inverse is these over the determinant.
void cofactors(const float* a, float* inv) {
    // Entries of a are still read after the first results are written, so inv must be a different
    // array.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
}

}  // namespace

float Matrix4x4::determinant() const {
    float inv[16];
    cofactors(m, inv);
    // Column 0 of the matrix times row 0 of the cofactor result; the other twelve cofactors go
    // unused here.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 r;
    cofactors(m, r.m);
    const float det = m[0] * r.m[0] + m[1] * r.m[4] + m[2] * r.m[8] + m[3] * r.m[12];
    // The zero test is exact because small scales give tiny but valid determinants: a uniform
    // 0.001 scale gives about 1e-9. A NaN or overflowed determinant also returns zero.
    if (det == 0.0f || !std::isfinite(det)) return zero();
    const float invDet = 1.0f / det;
    for (float& v : r.m) v *= invDet;
    return r;
}

// The field of view is vertical, and aspect is width over height. With near 1 and far 3, m[10] is
// 2 and m[14] is -3, so z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1. Near and far must
// differ, and aspect must not be 0.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    const float depth = zFar - zNear;
    // Starting from zero leaves m[15] at 0; identity would add 1 to clip w and spoil the divide.
    Matrix4x4 r = zero();
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (zFar + zNear) / depth;
    r.m[11] = 1.0f;  // clip w = view z: the camera looks down +Z
    r.m[14] = -2.0f * zFar * zNear / depth;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
    // Identity keeps w at 1, so depth does not change size. Each pair of bounds must differ. For
    // left 0 and right 4, m[0] is 0.5 and m[12] is -1, mapping x = 0 to -1 and x = 4 to 1.
    Matrix4x4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = 2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::LookAtView(const Vector3& eye, const Vector3& target, const Vector3& up) {
    // Same basis as LookRotation so cameras and objects agree, degenerate inputs included.
    const Matrix4x4 camera = Rotate(Quaternion::LookRotation(target - eye, up));
    Matrix4x4 view = camera.transpose();  // orthonormal: transpose is the inverse rotation
    // The eye must land on the view origin, so the translation is the eye rotated into view space
    // and negated, not simply -eye.
    const Vector3 t = view.MultiplyVector(eye);
    view.m[12] = -t.x;
    view.m[13] = -t.y;
    view.m[14] = -t.z;
    return view;
}

}  // namespace engine
