/*
 * Provides a renderer that accepts the frame calls and does nothing, so a caller can run its frame
 * loop without a graphics context.
 */
#include "engine/render/RenderBackend.h"

namespace engine {
namespace {

class DummyBackend final : public RenderBackend {
  public:
    bool drawsPixels() const override { return false; }
    void BeginFrame(int, int) override {}
    void DrawView(const CameraView&, const LightInfo&, const Environment&,
                  const std::vector<DrawItem>&, const std::vector<DrawItem>&,
                  const std::vector<DrawItem>&) override {}
    void EndFrame() override {}
    // Leaves the outputs untouched, so callers must check the result first.
    bool ReadPixels(const RenderTexture*, std::vector<Color32>&, int&, int&) override {
        return false;
    }
    void Finish() override {}
};

}  // namespace

std::unique_ptr<RenderBackend> CreateDummyBackend() { return std::make_unique<DummyBackend>(); }

}  // namespace engine
