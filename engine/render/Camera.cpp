/*
 * Turns a transform and lens settings into view and projection matrices, and maps points between
 * the world, the viewport and pixels. The view matrix is rebuilt from the transform on each call,
 * so it can't go stale when the object moves. Projecting a point runs through both matrices.
 * Casting a ray works from the field of view and aspect directly, so it has to clamp the field of
 * view as the projection does.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

void Camera::SetAspect(float a) {
    // The old ratio stays on zero, negative, NaN or infinite input.
    if (a > 0 && std::isfinite(a)) aspect_ = a;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    const Vector3 eye = t.position();
    return Matrix4x4::LookAtView(eye, eye + t.forward(), t.up());
}

Matrix4x4 Camera::projectionMatrix() const {
    // Keep the planes usable whatever a level file says.
    const float fov = Mathf::Clamp(fieldOfView, 1.0f, 179.0f);
    const float zn = nearClipPlane > 1e-4f ? nearClipPlane : 1e-4f;
    // A far plane too close to the near one is replaced: near 10 and far 5 give 11.01.
    const float zf = farClipPlane > zn * 1.001f ? farClipPlane : zn * 1.001f + 1.0f;
    return Matrix4x4::Perspective(fov, aspect_, zn, zf);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
    if (std::fabs(clip.w) < 1e-8f) return {0.5f, 0.5f, view.z};
    return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world, int pixelWidth, int pixelHeight) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth), v.y * static_cast<float>(pixelHeight), v.z};
}

Camera::Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    const Transform& t = transform();
    const float fov = Mathf::Clamp(fieldOfView, 1.0f, 179.0f);
    const float halfHeight = Mathf::Tan(fov * 0.5f * Mathf::Deg2Rad);
    // A point on the plane at depth 1: viewport (0.5, 0.5) gives (0, 0, 1), straight ahead.
    const Vector3 local((viewport.x * 2.0f - 1.0f) * halfHeight * aspect_, (viewport.y * 2.0f - 1.0f) * halfHeight, 1.0f);
    return {t.position(), (t.rotation() * local).normalized()};
}

Camera::Ray Camera::ScreenPointToRay(const Vector2& screen, int pixelWidth, int pixelHeight) const {
    const float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
    const float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
    return ViewportPointToRay({screen.x / w, screen.y / h});
}

Camera* Camera::main() {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : scene->FindObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

}  // namespace engine
