// The UI's per-frame cost on the sample sheet at the phone's 540 x 960: layout, raycasts and
// the draw list headless, and a whole drawn frame (3D course plus the sheet) offscreen.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Events.h"
#include "engine/platform/Window.h"
#include "engine/render/Overlay.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/scene/UiSampleSheet.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Sheet {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::Scene> scene;
    engine::EventSystem* events = nullptr;
    engine::Canvas* canvas = nullptr;
    std::string why;

    explicit Sheet(bool gl) {
        engine::Log::SetStderr(false);
        engine::StaticResets::RunAll();
        engine::Time::Reset();
        engine::RenderSettings::Reset();
        engine::Screen::SetSize(kWidth, kHeight);
        if (gl) {
            engine::WindowOptions wo;
            wo.mode = engine::WindowMode::Offscreen;
            wo.width = kWidth;
            wo.height = kHeight;
            window = engine::Window::Create(wo, &why);
            if (window) renderer = engine::Renderer::CreateGL(&why);
        }
        engine::EventQueue::Clear();
        scene = std::make_unique<engine::Scene>();
        // As the Application does: the frame's events become current before input reads them.
        scene->hooks.pollInput += [] { engine::EventQueue::BeginFrame(); };
        GameScene::BuildUiSampleSheet(*scene);
        // Past the pop-in, with every glyph baked: steady frames only.
        for (int i = 0; i < 30; ++i) scene->Frame(1.0f / 60.0f);
        events = engine::EventSystem::For(*scene);
        canvas = scene->FindObjectOfType<engine::Canvas>();
        events->BuildDrawList(kWidth, kHeight);
        if (renderer) {
            for (int i = 0; i < 3; ++i) renderer->Render(*scene, kWidth, kHeight);
            renderer->Finish();
        }
    }
    ~Sheet() {
        scene.reset();
        renderer.reset();
        window.reset();
        engine::RenderSettings::Reset();
    }
};

// A whole layout of the sheet: forced, since a clean canvas skips it.
void BM_UiSheetLayout(benchmark::State& state) {
    Sheet s(false);
    const std::uint64_t before = s.canvas->layoutCount();
    std::int64_t runs = 0;
    for (auto _ : state) {
        s.canvas->SetLayoutDirty();
        s.canvas->Layout(kWidth, kHeight);
        benchmark::DoNotOptimize(s.canvas->drawOrder().data());
        ++runs;
    }
    if (s.canvas->layoutCount() - before != static_cast<std::uint64_t>(runs)) state.SkipWithError("a layout was skipped");
    state.counters["nodes"] = static_cast<double>(s.canvas->drawOrder().size());
}
BENCHMARK(BM_UiSheetLayout)->Unit(benchmark::kMicrosecond);

// One pointer frame: input read, layout, raycast and a drag routed to the volume slider.
void BM_UiSheetPointerFrame(benchmark::State& state) {
    Sheet s(false);
    auto feed = [] {
        engine::EventQueue::BeginFrame();
        engine::Input::ProcessFrame();
    };
    engine::Input::SimulatePointer(true, 300, 455);  // on the slider's track
    feed();
    s.events->Process(kWidth, kHeight);
    float x = 200;
    for (auto _ : state) {
        x = x > 480 ? 200 : x + 7;
        engine::Input::SimulatePointerMove(x, 455);
        feed();
        s.events->Process(kWidth, kHeight);
    }
    engine::GameObject* pressed = s.events->pressed();
    if (!pressed || pressed->name != "Slider") state.SkipWithError("the drag did not reach the slider");
}
BENCHMARK(BM_UiSheetPointerFrame)->Unit(benchmark::kMicrosecond);

// An idle pointer: what a headless race frame pays for the UI.
void BM_UiSheetIdleFrame(benchmark::State& state) {
    Sheet s(false);
    for (auto _ : state) s.events->Process(kWidth, kHeight);
}
BENCHMARK(BM_UiSheetIdleFrame)->Unit(benchmark::kNanosecond);

// The pointer resting on a button of the still sheet: a frame plus the draw list, as a window
// draws it. Argument 1 dirties the canvas each frame, as every frame used to lay it out.
void BM_UiSheetStillPointerFrame(benchmark::State& state) {
    Sheet s(false);
    engine::GameObject* target = nullptr;
    for (engine::Button* b : s.scene->FindObjectsOfType<engine::Button>()) {
        if (!b->isActiveAndEnabled() || !b->interactable) continue;
        const engine::Rect r = b->GetComponent<engine::RectTransform>()->screenRect();
        engine::Input::SimulatePointerMove(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        for (int i = 0; i < 3; ++i) s.scene->Frame(1.0f / 60.0f);
        if (s.events->hovered() == b->gameObject()) {
            target = b->gameObject();
            break;
        }
    }
    for (int i = 0; i < 60; ++i) {
        s.scene->Frame(1.0f / 60.0f);
        s.events->BuildDrawList(kWidth, kHeight);
    }
    if (!target) {
        state.SkipWithError("no button of the sheet under the pointer");
        return;
    }
    const bool forced = state.range(0) != 0;
    const std::uint64_t before = s.canvas->layoutCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (forced) s.canvas->SetLayoutDirty();
        s.scene->Frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(s.events->BuildDrawList(kWidth, kHeight).data());
        ++frames;
    }
    if (s.events->hovered() != target) state.SkipWithError("the hover went away while timing");
    const std::uint64_t layouts = s.canvas->layoutCount() - before;
    if (!forced && layouts != 0) state.SkipWithError("the still sheet was laid out again");
    state.counters["layoutsPerFrame"] = static_cast<double>(layouts) / static_cast<double>(frames > 0 ? frames : 1);
}
BENCHMARK(BM_UiSheetStillPointerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UiSheetDrawList(benchmark::State& state) {
    Sheet s(false);
    std::size_t vertices = 0, batches = 0;
    for (auto _ : state) {
        const auto& list = s.events->BuildDrawList(kWidth, kHeight);
        batches = list.size();
        vertices = 0;
        for (const auto& b : list) vertices += b.vertices.size();
    }
    state.counters["batches"] = static_cast<double>(batches);
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_UiSheetDrawList)->Unit(benchmark::kMicrosecond);

// The whole drawn frame on this thread's CPU clock: 3D passes, the UI's draw list, its GL calls.
// Argument 0 hides the sheet, so the difference between the two is what the UI costs.
void BM_UiSheetFrameCpu(benchmark::State& state) {
    Sheet s(true);
    if (!s.renderer) {
        state.SkipWithError(("offscreen GL unavailable: " + s.why).c_str());
        return;
    }
    s.canvas->gameObject()->SetActive(state.range(0) != 0);
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        s.renderer->Render(*s.scene, kWidth, kHeight);
        state.SetIterationTime(ThreadSeconds() - t0);
        s.renderer->Finish();
    }
    state.counters["uiBatches"] = engine::Overlay::lastFrame().batches;
    state.counters["uiVertices"] = engine::Overlay::lastFrame().vertices;
}
BENCHMARK(BM_UiSheetFrameCpu)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
