// A race frame on the rope bridge: three racers crossing in the rope pose while the stage's
// jointed ropes swing (logic, physics, animation, the dummy renderer). Budget: 50 us per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchGame.h"
#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/scene/MainScene.h"
#include "game/traversal/RopeSpawn.h"
#include "game/traversal/qo_Anim_M.h"
#include "game/traversal/qo_Anim_Manager.h"

namespace {

constexpr int kRopeStage = 15;

struct RopeRace {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    int stageIndex = -1;

    RopeRace() {
        app = bench::BootRaceGame(dir);
        auto level = std::make_shared<Level>();
        level->levelId = 960;
        level->obstacleIds = {kRopeStage};
        GamePlayManager::Instance->InitializeLevel(0, level);
        const auto& stages = LevelManager::Instance->_stages;
        for (std::size_t i = 0; i < stages.size(); ++i)
            if (stages[i] && stages[i]->stageId == kRopeStage) stageIndex = static_cast<int>(i);
        GamePlayManager::Instance->StartSearching(false);
        GamePlayManager::Instance->StartGame();
        engine::Input::SimulatePointer(true, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
    }
    ~RopeRace() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Every racer is running on the rope stage.
    bool AllOnTheRopeStage() const {
        const auto racers = GamePlayManager::Instance->GetActiveActors();
        if (racers.size() != 3) return false;
        for (const auto& r : racers)
            if (!r || !r->IsActive || r->IsLevelCompleted || r->CurrentStageIndex != stageIndex) return false;
        return true;
    }
    int OnTheRope() const {
        int n = 0;
        for (const auto& r : GamePlayManager::Instance->GetActiveActors())
            if (const qo_Anim_Manager* m = r ? r->animController() : nullptr)
                if (const qo_Anim_M* c = m->currentAnim.get(); c && c->isReady && c->moveType == MoveType::rope) ++n;
        return n;
    }
    // Everyone back to the start of the rope stage, as after a fall there.
    void Rewind() {
        for (const auto& r : GamePlayManager::Instance->GetActiveActors())
            if (r) r->SetCurrentStage(stageIndex);
        app->Step();
    }
};

void BM_RopeBridgeRaceFrame(benchmark::State& state) {
    RopeRace run;
    if (run.stageIndex < 0) {
        state.SkipWithError("the course has no rope stage");
        return;
    }
    for (int i = 0; i < 60 * 10 && !run.AllOnTheRopeStage(); ++i) run.app->Step();
    if (!GamePlayManager::Instance->isGameStarted || !run.AllOnTheRopeStage()) {
        state.SkipWithError("the three racers are not racing on the rope stage");
        return;
    }
    if (run.app->scene().FindObjectsOfType<RopeSpawn>().size() < 3) {
        state.SkipWithError("the rope stage has no ropes");
        return;
    }
    long frames = 0, ropeFrames = 0;
    for (auto _ : state) {
        run.app->Step();
        ++frames;
        ropeFrames += run.OnTheRope();
        if (!run.AllOnTheRopeStage()) {
            state.PauseTiming();
            run.Rewind();
            state.ResumeTiming();
        }
    }
    // Share of racer frames spent hanging on the rope (the rest run on and off the bridge).
    state.counters["rope_share"] = frames ? static_cast<double>(ropeFrames) / (3.0 * static_cast<double>(frames)) : 0;
}
BENCHMARK(BM_RopeBridgeRaceFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
