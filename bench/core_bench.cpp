// The frame loop's own cost, and the scheduler's.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace {

struct Idle : engine::Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};

// One 60 Hz frame of a scene holding 1000 idle components (with a physics step most frames).
void BM_FrameLoop1000IdleComponents(benchmark::State& state) {
    engine::Time::Reset();
    engine::Scene scene;
    for (int i = 0; i < 100; ++i) {
        engine::GameObject* parent = scene.CreateGameObject("group");
        for (int j = 0; j < 10; ++j)
            scene.CreateGameObject("idle", &parent->transform())->AddComponent<Idle>();
    }
    for (auto _ : state) scene.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameLoop1000IdleComponents);

// Schedules 10,000 waits of 0 to 1 s and runs frames until every one has called back.
void BM_TenThousandScheduledWaits(benchmark::State& state) {
    for (auto _ : state) {
        engine::StaticResets::RunAll();
        engine::Time::Reset();
        engine::Scene scene;
        auto* scheduler = scene.CreateGameObject("scheduler")->AddComponent<TLX_BasicCoroutineHandler>();
        int done = 0;
        for (int i = 0; i < 10000; ++i) scheduler->WaitForSeconds(static_cast<float>(i % 60) / 60.0f, [&done] { ++done; });
        while (done < 10000) scene.Frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandScheduledWaits)->Unit(benchmark::kMillisecond);

}  // namespace
