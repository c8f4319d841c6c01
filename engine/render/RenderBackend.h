#pragma once
// What the renderer hands a backend: per camera, the view, the light and sorted draw lists.
// The GL backend draws them; the dummy backend (headless) draws nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Camera.h"

namespace engine {

class Mesh;
class Material;
class RenderTexture;

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4x4 model;
    float distance = 0;  // from the camera, for sorting
    bool castShadows = true;
    bool receiveShadows = true;
};

struct LightInfo {
    bool present = false;
    Vector3 direction{0, -1, 0};   // the way the light travels
    Color color = Color::white();  // times intensity
    bool shadows = false;
    float shadowStrength = 0.55f;
    float shadowDistance = 60.0f;
    int shadowResolution = 2048;
};

struct Environment {
    Color ambientSky;
    Color ambientGround;
    bool fog = false;
    Color fogColor;
    float fogStart = 0;
    float fogEnd = 1;
    float time = 0;
};

struct CameraView {
    Matrix4x4 view;
    Matrix4x4 projection;
    Vector3 position;
    Vector3 forward;
    Vector3 up;
    float fieldOfView = 60;
    float aspect = 1;
    float nearPlane = 0.3f;
    float farPlane = 1000;
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color background;
    const Material* sky = nullptr;    // drawn where nothing else is
    RenderTexture* target = nullptr;  // null: the screen
    int width = 1;
    int height = 1;
};

class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual bool drawsPixels() const = 0;
    virtual void BeginFrame(int width, int height) = 0;
    virtual void DrawView(const CameraView& view, const LightInfo& light, const Environment& env,
                          const std::vector<DrawItem>& opaque,
                          const std::vector<DrawItem>& transparent,
                          const std::vector<DrawItem>& shadowCasters) = 0;
    // Finishes the frame into the screen's back buffer.
    virtual void EndFrame() = 0;
    // The last frame (or a render texture) as RGBA rows from the top.
    virtual bool ReadPixels(const RenderTexture* source, std::vector<Color32>& out, int& width,
                            int& height) = 0;
    virtual void Finish() = 0;
};

// Needs the window's GL context current on this thread. Null with the reason in error.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string* error, int samples = 4);
std::unique_ptr<RenderBackend> CreateDummyBackend();

}  // namespace engine
