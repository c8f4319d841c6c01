// Opening the store with the GL backend, in the real game offscreen at the phone's 540 x 960:
// building its tabs, item buttons and previews (the turning runner, the character pictures),
// setting it up from the saved data, showing it, and the first frame that draws it. The budget
// is 20 ms of this thread's CPU time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/scene/MainScene.h"
#include "game/store/StoreUi.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_MainMenuUi.h"

namespace {

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::unique_ptr<engine::Application> BootOffscreen() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dashderby-bench-XXXXXX").string();
    engine::AppOptions o;
    o.offscreen = true;
    o.seed = 1;
    o.dataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    o.quietStderr = true;
    auto app = std::make_unique<engine::Application>(o);
    app->Boot([](engine::Scene& scene) { GameScene::BuildMainScene(scene); });
    for (int i = 0; i < 60 * 5 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++i) app->Step();
    for (int i = 0; i < 30; ++i) app->Step();
    return app;
}

void BM_OpenTheStoreGL(benchmark::State& state) {
    auto app = BootOffscreen();
    if (!app->renderer() || !app->renderer()->drawsPixels()) {
        state.SkipWithError("offscreen GL unavailable");
        return;
    }
    engine::Scene& scene = app->scene();
    TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get();
    const engine::Ref<GameUI::TLX_StoreManager> gameStore = GameUI::TLX_StoreManager::Instance;
    engine::Transform& parent = menu->gameObject()->transform();
    engine::Camera* raceCamera = engine::Camera::main();
    double build = 0, setUp = 0, frame = 0;
    for (auto _ : state) {
        GameUI::TLX_StoreManager::Instance.reset();
        const double t0 = ThreadSeconds();
        scene.BeginBuild();
        GameUI::StoreScreen built = GameUI::BuildStore(scene, parent, raceCamera);
        scene.EndBuild();
        const double t1 = ThreadSeconds();
        built.store->InitializeStore();
        built.store->Show(true);
        const double t2 = ThreadSeconds();
        app->Step();  // the frame that shows it: preview and pictures drawn into their textures
        const double t3 = ThreadSeconds();
        state.SetIterationTime(t3 - t0);
        build += t1 - t0;
        setUp += t2 - t1;
        frame += t3 - t2;
        app->renderer()->Finish();
        benchmark::DoNotOptimize(built.store->typeDatas.size());
        engine::Destroy(built.panel);
        for (engine::GameObject* go : built.stages) engine::Destroy(go);
        app->Step();
        GameUI::TLX_StoreManager::Instance = gameStore;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = build / n * 1e3;
    state.counters["setup_ms"] = setUp / n * 1e3;
    state.counters["frame_ms"] = frame / n * 1e3;
}
BENCHMARK(BM_OpenTheStoreGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The tap itself on a store built at start-up: shown, set to the items in use, one frame drawn.
void BM_ShowTheBuiltStoreGL(benchmark::State& state) {
    auto app = BootOffscreen();
    if (!app->renderer() || !app->renderer()->drawsPixels()) {
        state.SkipWithError("offscreen GL unavailable");
        return;
    }
    TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get();
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        menu->OpenStore();
        app->Step();
        state.SetIterationTime(ThreadSeconds() - t0);
        app->renderer()->Finish();
        menu->CloseStore();
        app->Step();
    }
}
BENCHMARK(BM_ShowTheBuiltStoreGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
