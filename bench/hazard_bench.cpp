// A race frame among the hammers and cannons: three racers on the hammer row, the cannon
// crossfire and their bends, with the balls flying, the hammers' kinematic bodies and the
// impact effects; the whole game headless, one 60 Hz frame per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>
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

namespace {

constexpr int kHazardIds[] = {5, 6, 24, 26};

struct HazardRace {
    struct Point {
        int stage;
        float from, to;  // the stretch where the player waits for the point's window
        AI::qo_D_Point* point;
    };
    std::string dir;
    std::unique_ptr<engine::Application> app;
    std::vector<Point> points;
    bool pressed = false;

    HazardRace() {
        app = bench::BootRaceGame(dir);
        auto level = std::make_shared<Level>();
        level->levelId = 950;
        level->obstacleIds.assign(std::begin(kHazardIds), std::end(kHazardIds));
        GamePlayManager::Instance->InitializeLevel(0, level);
        GamePlayManager::Instance->StartSearching(false);
        GamePlayManager::Instance->StartGame();
        const auto& stages = LevelManager::Instance->_stages;
        for (int i = 0; i < static_cast<int>(stages.size()); ++i) {
            qo_stage* stage = stages[static_cast<std::size_t>(i)].get();
            for (AI::qo_D_Point* p : stage->gameObject()->GetComponentsInChildren<AI::qo_D_Point>()) {
                const float d = static_cast<float>(
                    stage->splineComputer->CalculateLength(0, stage->splineComputer->Project(p->transform().position()).percent));
                points.push_back({i, d - 0.4f, d + 0.2f, p});
            }
        }
        Press(true);
    }
    void Press(bool down) {
        if (down == pressed) return;
        pressed = down;
        engine::Input::SimulatePointer(down, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
    }
    // The player plays as a careful player does: it waits at a decision point for its window.
    bool PlayerMayGo() const {
        const PlayerController* p = PlayerController::Instance.get();
        for (const Point& pt : points)
            if (pt.stage == p->CurrentStageIndex && p->CurrentDistanceInStage >= pt.from && p->CurrentDistanceInStage < pt.to &&
                !pt.point->IsCurrentTimeProper(p->GetAnimForward(), false, true))
                return false;
        return true;
    }
    ~HazardRace() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static bool OnHazard(const TLX_ActorControllerBase& racer) {
        const int i = racer.CurrentStageIndex;
        return i >= 1 && i <= static_cast<int>(std::size(kHazardIds));
    }
    bool AllOnHazards() const {
        for (const auto& r : GamePlayManager::Instance->_activeActors)
            if (!r || !OnHazard(*r)) return false;
        return true;
    }
    // A racer that reaches the finish stage goes back to the first hazard, so the race goes on
    // among the hazards; the player never gets to the revive offer.
    void Step() {
        Press(PlayerMayGo());
        app->Step();
        for (const auto& r : GamePlayManager::Instance->_activeActors)
            if (r && r->CurrentStageIndex > static_cast<int>(std::size(kHazardIds))) r->SetCurrentStage(1);
        if (PlayerController* p = PlayerController::Instance.get(); p && p->cntyou >= 2) p->cntyou = 0;
    }
};

void BM_HazardStageRaceFrame(benchmark::State& state) {
    HazardRace race;
    std::vector<int> ids;
    for (const auto& s : LevelManager::Instance->_stages) ids.push_back(s ? s->stageId : -1);
    if (ids != std::vector<int>{0, 5, 6, 24, 26, 99}) {
        state.SkipWithError("the course is not start, hammers and cannons, finish");
        return;
    }
    if (GamePlayManager::Instance->GetActivePlayerCount() != 3) {
        state.SkipWithError("the race does not have three racers");
        return;
    }
    for (int i = 0; i < 60 * 20 && !race.AllOnHazards(); ++i) race.Step();
    if (!race.AllOnHazards()) {
        state.SkipWithError("the racers never all reached the hazard stages");
        return;
    }
    std::int64_t off = 0;
    for (auto _ : state) {
        race.Step();
        if (!race.AllOnHazards()) ++off;
    }
    if (!GamePlayManager::Instance->isGameStarted) state.SkipWithError("the race stopped");
    // Frames in which some racer was between the finish and its way back, or respawning
    // elsewhere: a few per lap.
    state.counters["off_hazard_share"] = static_cast<double>(off) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    if (off * 10 > state.iterations()) state.SkipWithError("racers spent over a tenth of the frames off the hazard stages");
}
BENCHMARK(BM_HazardStageRaceFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
