// Drawing cost of one frame of the showcase scene at the phone's 540 x 960. The budget is the
// CPU side of drawing (gathering, sorting, GL calls): <= 2 ms. The GPU's own work is timed
// separately; on Mesa's software rasteriser it runs on the CPU too and says little about a phone.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/scene/Showcase.h"

namespace {

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Stage {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::Scene> scene;
    std::string why;
    Stage() {
        engine::Log::SetStderr(false);
        engine::Time::Reset();
        engine::RenderSettings::Reset();
        engine::WindowOptions wo;
        wo.mode = engine::WindowMode::Offscreen;
        wo.width = kWidth;
        wo.height = kHeight;
        window = engine::Window::Create(wo, &why);
        if (window) renderer = engine::Renderer::CreateGL(&why);
        scene = std::make_unique<engine::Scene>();
        GameScene::BuildCourseShowcase(*scene);
        scene->Frame(1.0f / 60.0f);  // particles up, starts run
        // Warm up: uploads and first-use costs are not per-frame costs.
        if (renderer)
            for (int i = 0; i < 3; ++i) renderer->Render(*scene, kWidth, kHeight);
        if (renderer) renderer->Finish();
    }
    ~Stage() {
        scene.reset();
        renderer.reset();
        window.reset();
        engine::RenderSettings::Reset();
    }
};

void BM_ShowcaseFrameCpu(benchmark::State& state) {
    Stage s;
    if (!s.renderer) {
        state.SkipWithError(("offscreen GL unavailable: " + s.why).c_str());
        return;
    }
    for (auto _ : state) {
        // This thread's CPU time: waits on the rasteriser's threads are not drawing cost.
        const double t0 = ThreadSeconds();
        s.renderer->Render(*s.scene, kWidth, kHeight);
        state.SetIterationTime(ThreadSeconds() - t0);
        // The GPU drains outside the timed span, so each frame starts from an idle queue.
        s.renderer->Finish();
    }
    state.counters["draws"] =
        s.renderer->stats().opaqueDraws + s.renderer->stats().transparentDraws;
}
BENCHMARK(BM_ShowcaseFrameCpu)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ShowcaseFrameWithGpu(benchmark::State& state) {
    Stage s;
    if (!s.renderer) {
        state.SkipWithError(("offscreen GL unavailable: " + s.why).c_str());
        return;
    }
    for (auto _ : state) {
        s.renderer->Render(*s.scene, kWidth, kHeight);
        s.renderer->Finish();
    }
}
BENCHMARK(BM_ShowcaseFrameWithGpu)->Unit(benchmark::kMillisecond);

// The engine's own share: gathering, sorting and particle quads, with a backend that takes the
// lists and draws nothing. What is left of the figure above is the GL driver.
class DiscardingBackend final : public engine::RenderBackend {
  public:
    bool drawsPixels() const override { return true; }
    void BeginFrame(int, int) override {}
    void DrawView(const engine::CameraView&, const engine::LightInfo&, const engine::Environment&,
                  const std::vector<engine::DrawItem>& opaque,
                  const std::vector<engine::DrawItem>& transparent,
                  const std::vector<engine::DrawItem>&) override {
        benchmark::DoNotOptimize(opaque.data());
        benchmark::DoNotOptimize(transparent.data());
    }
    void EndFrame() override {}
    bool ReadPixels(const engine::RenderTexture*, std::vector<engine::Color32>&, int&,
                    int&) override {
        return false;
    }
    void Finish() override {}
};

void BM_ShowcaseFrameEngineOnly(benchmark::State& state) {
    engine::Log::SetStderr(false);
    engine::Time::Reset();
    engine::Scene scene;
    GameScene::BuildCourseShowcase(scene);
    scene.Frame(1.0f / 60.0f);
    auto renderer = engine::Renderer::CreateWith(std::make_unique<DiscardingBackend>());
    for (auto _ : state) renderer->Render(scene, kWidth, kHeight);
    engine::RenderSettings::Reset();
}
BENCHMARK(BM_ShowcaseFrameEngineOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
