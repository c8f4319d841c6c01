// Simulation cost of a normal three-racer race: the whole game headless (logic, physics,
// animation, the dummy renderer), one 60 Hz frame per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/scene/MainScene.h"

namespace {

struct RaceRun {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    bool ended = false;
    LevelRef level;  // a course of its own, raced again after each finish

    explicit RaceRun(std::vector<int> course = {}) {
        app = bench::BootRaceGame(dir);
        GamePlayManager::Instance->onLevelCompleted += [this](LevelRef, int) { ended = true; };
        if (!course.empty()) {
            level = std::make_shared<Level>();
            level->levelId = 990;
            level->obstacleIds = std::move(course);
            GamePlayManager::Instance->InitializeLevel(0, level);
        }
        GamePlayManager::Instance->StartSearching(false);
        Begin();
    }
    ~RaceRun() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Begin() {
        GamePlayManager::Instance->StartGame();
        engine::Input::SimulatePointer(true, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
    }
    // A finished race is followed by the next, as after "try again".
    void Step() {
        app->Step();
        if (!ended) return;
        ended = false;
        engine::Input::SimulatePointer(false, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
        app->Step();
        if (PlayerController* p = PlayerController::Instance.get()) {
            p->cntyou = 0;
            p->IsRevivePanelTrue = false;
            p->SetLevelComShown(false);
        }
        GameManager::Instance->SetUserActionOnFinish(qo_U_Action::TryAgain);
        if (level) {
            GamePlayManager::Instance->InitializeLevel(0, level);
            GamePlayManager::Instance->StartSearching(true);
        }
        Begin();
    }
};

void BM_ThreeRacerRaceFrame(benchmark::State& state) {
    RaceRun run;
    if (GamePlayManager::Instance->GetActivePlayerCount() != 3) {
        state.SkipWithError("the race does not have three racers");
        return;
    }
    for (auto _ : state) run.Step();
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreeRacerRaceFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same race over the crumbling road, the pop-up walls, the saws and the slider gaps: 54
// trembling road parts, six walls on the scheduler, two saws on tweens, riding road pieces.
void BM_ThreeRacerRaceFrameOnHazardStages(benchmark::State& state) {
    const std::vector<int> course{7, 8, 9, 11};
    RaceRun run(course);
    std::vector<int> built;
    if (LevelManager* lm = LevelManager::Instance.get())
        for (const auto& s : lm->_stages)
            if (s) built.push_back(s->stageId);
    if (GamePlayManager::Instance->GetActivePlayerCount() != 3 || built != std::vector<int>{0, 7, 8, 9, 11, 99}) {
        state.SkipWithError("the race does not run three racers over the hazard stages");
        return;
    }
    for (int i = 0; i < 60; ++i) run.Step();  // the countdown is over, the runners are off
    if (!GamePlayManager::Instance->isGameStarted) {
        state.SkipWithError("the race has not started");
        return;
    }
    for (auto _ : state) run.Step();
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThreeRacerRaceFrameOnHazardStages)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
