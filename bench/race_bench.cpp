// Simulation cost of a race: the whole game headless (logic, physics, animation, the dummy
// renderer), one 60 Hz frame of a running race per iteration. Each race is reached as in play
// (the search screen, the countdown, the finger held) outside the timed frames, and every
// timed frame is checked to be a frame of a running race.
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
#include "engine/ui/Canvas.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/qo_D_Point.h"
#include "game/scene/MainScene.h"
#include "game/scene/Racers.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_UiManager.h"

namespace {

struct RaceDriver {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    LevelRef level;  // the course raced again after each finish
    int racers = 3;
    long races = 0;
    long lost = 0;  // races that ended in the lose view
    bool held = false;
    struct Point {
        int stage;
        float from, to;
        engine::Ref<AI::qo_D_Point> point;
    };
    std::vector<Point> points;

    // `course` empty: the game's current level. More than three racers add bots to the scene.
    explicit RaceDriver(std::vector<int> course = {}, int racerCount = 3) : racers(racerCount) {
        app = bench::BootRaceGame(dir);
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (racers > 3) GameScene::AddBots(app->scene(), *race, racers - 3);
        GamePlayManager::OpponentCount = racers - 1;
        if (course.empty()) {
            level = GameManager::Instance->GetCurrentLevelData();
        } else {
            level = std::make_shared<Level>();
            level->levelId = 990;
            level->obstacleIds = std::move(course);
        }
    }
    ~RaceDriver() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Hold(bool down) {
        if (down == held) return;
        held = down;
        engine::Input::SimulatePointer(down, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
    }
    // The race runs: started, its screen up and its clock going (a lost race's revive offer and
    // lose view stand over a paused game), the player still on the course, every racer in it.
    bool Running() const {
        const GamePlayManager* race = GamePlayManager::Instance.get();
        const PlayerController* player = PlayerController::Instance.get();
        const TLX_UiManager* screens = TLX_UiManager::Instance.get();
        return race && player && screens && race->isGameStarted && !player->IsLevelCompleted && !Lost() &&
               engine::Time::timeScale() > 0 && screens->_currentPanelType == UiPanelType::GamePlay &&
               race->GetActivePlayerCount() == racers;
    }
    // The third fall opened the revive offer, or its decline left the lose view.
    static bool Lost() {
        const PlayerController* player = PlayerController::Instance.get();
        return player && (player->IsRevivePanelTrue || (player->losePanel && player->losePanel->activeInHierarchy()));
    }
    // The decision points of the course, found once per race: the stretch before each where a
    // careful player waits for its window.
    void FindPoints() {
        points.clear();
        const LevelManager* lm = LevelManager::Instance.get();
        if (!lm) return;
        for (int i = 0; i < static_cast<int>(lm->_stages.size()); ++i) {
            qo_stage* stage = lm->_stages[static_cast<std::size_t>(i)].get();
            if (!stage || !stage->splineComputer) continue;
            for (AI::qo_D_Point* p : stage->gameObject()->GetComponentsInChildren<AI::qo_D_Point>()) {
                const float d = static_cast<float>(
                    stage->splineComputer->CalculateLength(0, stage->splineComputer->Project(p->transform().position()).percent));
                points.push_back({i, d - 0.4f, d + 0.2f, engine::Ref<AI::qo_D_Point>(p)});
            }
        }
    }
    bool PlayerMayGo() const {
        const PlayerController* p = PlayerController::Instance.get();
        if (!p) return true;
        for (const Point& pt : points)
            if (pt.stage == p->CurrentStageIndex && p->CurrentDistanceInStage >= pt.from && p->CurrentDistanceInStage < pt.to &&
                pt.point && !pt.point->IsCurrentTimeProper(p->GetAnimForward(), false, true))
                return false;
        return true;
    }
    // One frame as a careful player plays it: the finger lifted before a shut window. Kept out
    // of line so a profiler reads one race frame's cost per call.
    [[gnu::noinline]] void Step() {
        Hold(PlayerMayGo());
        app->Step();
    }
    // A new race as "try again" starts one: the course rebuilt, the search screen, the
    // countdown with the finger held, the runners off. False if it never got going.
    bool StartRace() {
        // A finished race first goes through its finish screen (after the finish dances).
        // A lost one is declined and left through the lose view's "try again".
        const TLX_UiManager* screens = TLX_UiManager::Instance.get();
        if (Lost()) {
            ++lost;
            if (PlayerController::Instance->IsRevivePanelTrue) PlayerController::Instance->closeBtnRevivePanel();
            if (screens->levelCompletedUi) screens->levelCompletedUi->TryAgain(false);
        }
        for (int i = 0; i < 60 * 30 && screens->_currentPanelType != UiPanelType::LevelCompleted &&
                        screens->_currentPanelType != UiPanelType::MainPanel && screens->_currentPanelType != UiPanelType::SearchPanel;
             ++i)
            app->Step();
        Hold(false);
        app->Step();
        // The finish screen's own "try again" (it gives the clock back); the first race
        // starts from the menu.
        if (screens->_currentPanelType == UiPanelType::LevelCompleted && screens->levelCompletedUi)
            screens->levelCompletedUi->TryAgain(false);
        if (level != GameManager::Instance->GetCurrentLevelData() || screens->_currentPanelType != UiPanelType::SearchPanel) {
            GamePlayManager::Instance->InitializeLevel(0, level);
            GamePlayManager::Instance->StartSearching(false);
        }
        Hold(true);
        // The search brings in one racer every second or so.
        for (int i = 0; i < 60 * (30 + 2 * racers); ++i) {
            app->Step();
            if (Running()) {
                ++races;
                FindPoints();
                return true;
            }
        }
        return false;
    }
};

// Times frames of running races; a race that ends is followed by the next outside the timer.
void TimeRaceFrames(benchmark::State& state, RaceDriver& driver) {
    if (!driver.StartRace()) {
        state.SkipWithError("the race never started");
        return;
    }
    for (int i = 0; i < 60; ++i) driver.Step();  // up to speed
    std::int64_t timed = 0;
    for (auto _ : state) {
        if (!driver.Running()) {
            state.PauseTiming();
            const bool ok = driver.StartRace();
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("a later race never started");
                return;
            }
        }
        driver.Step();
        ++timed;
    }
    if (timed != state.iterations()) state.SkipWithError("not every timed frame was a race frame");
    state.counters["races"] = static_cast<double>(driver.races);
    state.counters["lost"] = static_cast<double>(driver.lost);
    state.counters["racers"] = driver.racers;
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_ThreeRacerRaceFrame(benchmark::State& state) {
    RaceDriver driver;
    TimeRaceFrames(state, driver);
}
BENCHMARK(BM_ThreeRacerRaceFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same race for exactly 1,200 frames, so every run times the same frames: for instruction
// counts under a profiler (RaceDriver::Step is one frame per call).
void BM_ThreeRacerRaceFrameFixedCount(benchmark::State& state) {
    RaceDriver driver;
    TimeRaceFrames(state, driver);
}
BENCHMARK(BM_ThreeRacerRaceFrameFixedCount)->Unit(benchmark::kMicrosecond)->Iterations(1200)->Repetitions(1);

// The same race with 1, 3, 10, 30 and 60 racers on the game's current course: the slope is
// the cost of each racer added.
void BM_RaceFrameByRacerCount(benchmark::State& state) {
    RaceDriver driver({}, static_cast<int>(state.range(0)));
    TimeRaceFrames(state, driver);
}
BENCHMARK(BM_RaceFrameByRacerCount)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same series for exactly 300 frames each, so every run times the same frames: for
// instruction counts of the slope under a profiler.
void BM_RaceFrameByRacerCountFixedCount(benchmark::State& state) {
    RaceDriver driver({}, static_cast<int>(state.range(0)));
    TimeRaceFrames(state, driver);
}
BENCHMARK(BM_RaceFrameByRacerCountFixedCount)
    ->Arg(1)->Arg(3)->Arg(10)->Arg(30)->Arg(60)
    ->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(1);

// The same race over the crumbling road, the pop-up walls, the saws and the slider gaps: 54
// trembling road parts, six walls on the scheduler, two saws on tweens, riding road pieces.
void BM_ThreeRacerRaceFrameOnHazardStages(benchmark::State& state) {
    RaceDriver driver({7, 8, 9, 11});
    if (!driver.StartRace()) {
        state.SkipWithError("the race never started");
        return;
    }
    std::vector<int> built;
    if (LevelManager* lm = LevelManager::Instance.get())
        for (const auto& s : lm->_stages)
            if (s) built.push_back(s->stageId);
    if (built != std::vector<int>{0, 7, 8, 9, 11, 99}) {
        state.SkipWithError("the race does not run over the hazard stages");
        return;
    }
    TimeRaceFrames(state, driver);
}
BENCHMARK(BM_ThreeRacerRaceFrameOnHazardStages)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The UI's share of the same race frames, counted: canvas layouts a frame (whole walks and
// subtree-only ones) and the nodes they placed, over all of the scene's canvases.
void BM_ThreeRacerRaceFrameUiLayouts(benchmark::State& state) {
    RaceDriver driver;
    std::vector<engine::Canvas*> canvases, before;
    std::uint64_t layouts = 0, partial = 0, placed = 0;
    auto count = [&](std::uint64_t sign) {
        engine::Canvas::CanvasesOf(driver.app->scene(), canvases);
        for (const engine::Canvas* c : canvases) {
            layouts += sign * c->layoutCount();
            partial += sign * c->partialLayoutCount();
            placed += sign * c->nodesPlaced();
        }
    };
    if (!driver.StartRace()) {
        state.SkipWithError("the race never started");
        return;
    }
    for (int i = 0; i < 60; ++i) driver.Step();  // up to speed
    count(~std::uint64_t{0});  // minus the counts so far
    before = canvases;
    for (auto _ : state) {
        if (!driver.Running()) {
            state.SkipWithError("the race ended inside the counted frames");
            return;
        }
        driver.Step();
    }
    count(1);
    if (canvases != before) {
        state.SkipWithError("the canvases changed inside the counted frames");
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["layouts_per_frame"] = static_cast<double>(layouts) / frames;
    state.counters["subtree_layouts_per_frame"] = static_cast<double>(partial) / frames;
    state.counters["nodes_placed_per_frame"] = static_cast<double>(placed) / frames;
}
BENCHMARK(BM_ThreeRacerRaceFrameUiLayouts)->Unit(benchmark::kMicrosecond)->Iterations(600)->Repetitions(1);

}  // namespace
