// Spline queries a racer makes every frame (project, evaluate, travel), plus a frame of tweens.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"

namespace {

// A 12-point stage path of about 30 m: a gentle S with a rise and a bank, like a course stage.
std::vector<engine::SplinePoint> StagePath() {
    std::vector<engine::SplinePoint> points;
    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i) / 11.0f;
        const float z = 30.0f * t - 1.5f * std::sin(t * engine::Mathf::PI);  // uneven spacing
        const float x = 3.0f * std::sin(t * 2.0f * engine::Mathf::PI);
        const float y = 1.2f * t * t;
        const engine::Vector3 normal = engine::Vector3(0.2f * std::cos(t * 2.0f * engine::Mathf::PI), 1, 0).normalized();
        points.push_back({{x, y, z}, normal, 1.0f + 0.5f * t});
    }
    return points;
}

struct Stage {
    engine::Scene scene;
    engine::SplineComputer* spline;
    Stage() {
        engine::Time::Reset();
        spline = scene.CreateGameObject("stage")->AddComponent<engine::SplineComputer>();
        spline->SetPoints(StagePath());
    }
};

// Racer positions wandering beside the path, so the search cannot settle on one spot.
std::vector<engine::Vector3> Probes(const engine::SplineComputer& s) {
    std::vector<engine::Vector3> out;
    for (int i = 0; i < 256; ++i) {
        const engine::SplineSample f = s.Evaluate((i * 0.618034) - std::floor(i * 0.618034));
        out.push_back(f.position + f.right * (1.5f * std::sin(i * 0.7f)) + f.up * 0.9f);
    }
    return out;
}

void BM_SplineProject(benchmark::State& state) {
    Stage stage;
    const auto probes = Probes(*stage.spline);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.spline->Project(probes[i]));
        i = (i + 1) & 255;
    }
    state.counters["length_m"] = stage.spline->length();
}
BENCHMARK(BM_SplineProject);

// A racer that knows roughly where it is narrows the search to a window around it.
void BM_SplineProjectWindow(benchmark::State& state) {
    Stage stage;
    const auto probes = Probes(*stage.spline);
    std::vector<double> last;
    for (const auto& p : probes) last.push_back(stage.spline->Project(p).percent);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.spline->Project(probes[i], last[i] - 0.05, last[i] + 0.05));
        i = (i + 1) & 255;
    }
}
BENCHMARK(BM_SplineProjectWindow);

void BM_SplineEvaluate(benchmark::State& state) {
    Stage stage;
    double p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.spline->Evaluate(p));
        p += 0.00731;
        if (p > 1) p -= 1;
    }
}
BENCHMARK(BM_SplineEvaluate);

void BM_SplineTravel(benchmark::State& state) {
    Stage stage;
    double p = 0;
    for (auto _ : state) {
        p = stage.spline->Travel(p, 0.13f);
        if (p >= 1) p = 0;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SplineTravel);

// Rebuilding the tables after a point moves (what an editor drag or a moving stage costs).
void BM_SplineSetPoints(benchmark::State& state) {
    Stage stage;
    const auto points = StagePath();
    for (auto _ : state) stage.spline->SetPoints(points);
}
BENCHMARK(BM_SplineSetPoints);

// One 60 Hz frame with 100 running position tweens (long enough never to finish).
void BM_TweenFrame100(benchmark::State& state) {
    engine::Time::Reset();
    engine::Scene scene;
    for (int i = 0; i < 100; ++i) {
        engine::GameObject* go = scene.CreateGameObject("coin");
        engine::Tween::Move(go->transform(), {0, 5, static_cast<float>(i)}, 1e6f, engine::Ease::InOutSine);
    }
    for (auto _ : state) scene.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TweenFrame100);

}  // namespace
