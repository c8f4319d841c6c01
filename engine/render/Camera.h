#pragma once
// A perspective camera at its transform, looking down its +Z.
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Cameras draw in ascending depth; those with a target texture before the screen.
    float depth = 0.0f;
    int cullingMask = ~0;  // layers drawn
    // Draw into this instead of the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    // Width over height of what the camera last drew into (the screen's until then).
    float aspect() const { return aspect_; }
    void SetAspect(float a);

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // x, y in 0..1 from the bottom left of the view; z the distance in front of the camera.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // Pixels from the bottom left for a target of the given size.
    Vector3 WorldToScreenPoint(const Vector3& world, int pixelWidth, int pixelHeight) const;
    // The ray from the eye through a viewport point (x, y in 0..1 from the bottom left).
    struct Ray {
        Vector3 origin;
        Vector3 direction;  // unit length
    };
    Ray ViewportPointToRay(const Vector2& viewport) const;
    // The same for pixels from the bottom left of a target of the given size.
    Ray ScreenPointToRay(const Vector2& screen, int pixelWidth, int pixelHeight) const;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null if none.
    static Camera* main();

  private:
    float aspect_ = 540.0f / 960.0f;
};

}  // namespace engine
