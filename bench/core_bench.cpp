// The frame loop's own cost, and the scheduler's.
#include <benchmark/benchmark.h>

#include <vector>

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
    std::vector<Idle*> idle = scene.FindObjectsOfType<Idle>();
    scene.Frame(1.0f / 60.0f);
    const int before = idle.front()->ticks;
    for (auto _ : state) scene.Frame(1.0f / 60.0f);
    if (idle.size() != 1000 || idle.front()->ticks - before != static_cast<int>(state.iterations()) ||
        idle.back()->ticks != idle.front()->ticks)
        state.SkipWithError("the components did not update once a frame");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameLoop1000IdleComponents);

struct Quiet : engine::Component {};

// The shape of a race scene: 10,000 components, of which 100 update; the rest have no step or
// sit on inactive objects. The frame should cost what the 100 cost.
void BM_FrameLoop100UpdatingAmong10000(benchmark::State& state) {
    engine::Time::Reset();
    engine::Scene scene;
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject* parent = scene.CreateGameObject("group");
        for (int j = 0; j < 10; ++j) {
            engine::GameObject* go = scene.CreateGameObject("item", &parent->transform());
            if (j == 0 && i % 2 == 0)
                go->AddComponent<Idle>();
            else
                go->AddComponent<Quiet>();
        }
        if (i % 2 == 0 && i % 10 != 0) parent->SetActive(false);  // 100 groups stay active
    }
    scene.Frame(1.0f / 60.0f);
    std::vector<Idle*> live = scene.FindObjectsOfType<Idle>();
    std::vector<Idle*> every = scene.FindObjectsOfType<Idle>(true);
    const int before = live.front()->ticks;
    for (auto _ : state) scene.Frame(1.0f / 60.0f);
    const int frames = static_cast<int>(state.iterations());
    int updating = 0, asleep = 0;
    for (Idle* c : every) {
        if (c->gameObject()->activeInHierarchy())
            updating += c->ticks - before == frames ? 1 : 0;
        else
            asleep += c->ticks == 0 ? 1 : 0;
    }
    if (live.size() != 100 || updating != 100 || asleep != 400 || scene.FindObjectsOfType<Quiet>(true).size() != 9500)
        state.SkipWithError("the scene is not 100 updating components among 10,000");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameLoop100UpdatingAmong10000);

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
