// A race frame on the swing stage: three racers jumping, hanging, falling and respawning on a
// course of swing gaps, the whole game headless (logic, physics, animation, dummy renderer).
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
#include "game/race/PlayerController.h"
#include "game/race/qo_D_Point.h"
#include "game/scene/MainScene.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"

namespace {

constexpr int kSwingStage = 13;

struct SwingRace {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    bool tapping = false;
    int restarts = 0;

    SwingRace() {
        app = bench::BootRaceGame(dir);
        Restart();
    }
    ~SwingRace() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Every racer from the first of two swing gaps.
    void Restart() {
        ++restarts;
        pointsOf = nullptr;
        auto level = std::make_shared<Level>();
        level->levelId = 900;
        level->obstacleIds = {kSwingStage, kSwingStage};  // as level 102 lays it out
        GamePlayManager::Instance->InitializeLevel(1, level);
        GamePlayManager::Instance->StartSearching(false);
        GamePlayManager::Instance->StartGame();
        for (int i = 0; i < 10; ++i) app->Step();
    }
    // The race runs and every racer is on a swing gap.
    bool OnTheSwings() const {
        const GamePlayManager* race = GamePlayManager::Instance.get();
        if (!race || !race->isGameStarted || race->GetActivePlayerCount() != 3) return false;
        for (const auto& r : race->actors) {
            const qo_stage* s = r ? r->CurrentStage() : nullptr;
            if (!s || s->stageId != kSwingStage) return false;
        }
        return true;
    }
    // The player taps at its decision points' windows, as a good player would: the finger
    // comes up for a frame, then down.
    void Player() {
        PlayerController* p = PlayerController::Instance.get();
        const float cx = engine::Screen::width() / 2.0f, cy = engine::Screen::height() / 2.0f;
        if (tapping) {
            engine::Input::SimulatePointer(true, cx, cy);
            tapping = false;
            return;
        }
        const qo_Anim_Manager* m = p ? p->animController() : nullptr;
        const auto* swing = m ? dynamic_cast<const Anims::qo_Anim_Swing*>(m->currentAnim.get()) : nullptr;
        if (!swing || !swing->isReady) {
            engine::Input::SimulatePointer(true, cx, cy);  // hold to run
            return;
        }
        const bool hanging = swing->swingState == Anims::SwingState::OnSwing;
        if (!hanging && swing->swingState != Anims::SwingState::Waiting) return;
        qo_stage* stage = p->CurrentStage();
        if (stage != pointsOf) {
            pointsOf = stage;
            jump = jumpOff = nullptr;
            for (auto* point : stage->gameObject()->GetComponentsInChildren<AI::qo_D_Point>())
                (point->gameObject()->name == "DecisionPoint1" ? jump : jumpOff) = point;
        }
        const AI::qo_D_Point* point = hanging ? jumpOff : jump;
        if (point && point->IsCurrentTimeProper(0, false, true)) {
            engine::Input::SimulatePointer(false, cx, cy);
            tapping = true;
        }
    }
    const qo_stage* pointsOf = nullptr;
    const AI::qo_D_Point* jump = nullptr;
    const AI::qo_D_Point* jumpOff = nullptr;
};

void BM_RaceFrameOnTheSwingStage(benchmark::State& state) {
    SwingRace run;
    if (!run.OnTheSwings()) {
        state.SkipWithError("the race is not running with three racers on the swing stage");
        return;
    }
    for (auto _ : state) {
        run.Player();
        run.app->Step();
        if (!run.OnTheSwings()) {
            // Someone got through every gap: race again, off the clock.
            state.PauseTiming();
            run.Restart();
            const bool ok = run.OnTheSwings();
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("the race could not be put back on the swing stage");
                return;
            }
        }
    }
    state.counters["restarts"] = run.restarts;
}
BENCHMARK(BM_RaceFrameOnTheSwingStage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
