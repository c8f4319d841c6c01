#pragma once
// Draws a scene's cameras, lights, mesh renderers, sprites and particles through a backend.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Scene;
class Material;
class Mesh;
class Texture;
class RenderTexture;

struct RenderStats {
    long frames = 0;
    // Of the last frame, summed over its cameras.
    int cameras = 0;
    int opaqueDraws = 0;
    int transparentDraws = 0;
    int shadowCasters = 0;
    int particles = 0;
};

class Renderer {
  public:
    // Headless: nothing is drawn; the scene's components live on as ever.
    static std::unique_ptr<Renderer> CreateDummy();
    // Needs the window's GL context current. Null with the reason in error.
    // `samples`: multisampled anti-aliasing of the 3D picture (0 none; capped by the driver).
    static std::unique_ptr<Renderer> CreateGL(std::string* error, int samples = 4);
    // Any backend: tools and benchmarks that want the gathering without a GPU.
    static std::unique_ptr<Renderer> CreateWith(std::unique_ptr<RenderBackend> backend);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool drawsPixels() const;
    // One frame into a screen of the given size (render textures keep their own size).
    void Render(Scene& scene, int width, int height);
    // The last frame (or a render texture) as RGBA rows from the top; false headless.
    bool ReadPixels(std::vector<Color32>& rgba, int& width, int& height,
                    const RenderTexture* source = nullptr);
    // The last frame as a PNG file.
    bool Screenshot(const std::string& path);
    // Waits until the GPU has done everything asked of it.
    void Finish();
    const RenderStats& stats() const { return stats_; }

  private:
    explicit Renderer(std::unique_ptr<RenderBackend> backend);
    void CollectAndDraw(Scene& scene, int width, int height);

    std::unique_ptr<RenderBackend> backend_;
    RenderStats stats_;
    std::shared_ptr<Mesh> quad_;
    std::shared_ptr<Material> missingMaterial_;
    std::shared_ptr<Material> particleMaterial_;
    std::shared_ptr<Texture> dotTexture_;
    std::unordered_set<std::int64_t> warned_;
    bool warnedNoCamera_ = false;
    // Reused every frame so a steady frame does not allocate.
    std::vector<DrawItem> opaque_, transparent_, casters_;
};

// Writes RGBA rows (top first) as a PNG; false with an error line when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<Color32>& rgba);

}  // namespace engine
