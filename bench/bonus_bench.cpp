// A frame of a bonus level with the whole crowd in play: twelve racers running together from
// a gathering point into the first stage's hazards (their physics, animation and the position
// finder), the whole game headless, one 60 Hz frame per iteration.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchGame.h"
#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PositionFinder.h"
#include "game/scene/BonusCrowd.h"

namespace {

// Three seconds of running from the first gathering point, then the crowd stands up there again.
constexpr int kRunFrames = 180;

struct BonusRun {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    int frame = 0;

    BonusRun() {
        app = bench::BootRaceGame(dir);
        SeasonManager::Instance().RestartBonusLevel = true;
        GameManager::Instance->SetUserActionOnFinish(qo_U_Action::PlayBonusAgain);
        for (int i = 0; i < 60 * 10 && !GamePlayManager::Instance->isGameStarted; ++i) app->Step();
        Regroup();
    }
    ~BonusRun() {
        app->Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    PositionFinder& finder() { return *PositionFinder::instance; }
    void Regroup() {
        finder().SetStartPositions();
        app->Step();  // the members' animation back on its feet
        for (const auto& p : finder().players) finder().SetMovingPlayer(p.player.get());
        frame = 0;
    }
    bool WholeCrowdRunning() { return finder().CountIn(ActorState::moving) == static_cast<int>(finder().players.size()); }
};

void BM_BonusLevelFrameWithTheWholeCrowd(benchmark::State& state) {
    BonusRun run;
    const GamePlayManager& race = *GamePlayManager::Instance;
    if (!race.IsBonusLevel || !race.isGameStarted || LevelManager::Instance->CurrentLevel->levelType != LevelType::BonusLevel ||
        static_cast<int>(run.finder().players.size()) != GameScene::kCrowdSize || !run.WholeCrowdRunning()) {
        state.SkipWithError("the bonus level is not running with the whole crowd");
        return;
    }
    int falls = 0;
    for (auto _ : state) {
        run.app->Step();
        if (++run.frame < kRunFrames) continue;
        state.PauseTiming();
        falls += run.finder().CountIn(ActorState::died);
        run.Regroup();
        if (!run.WholeCrowdRunning()) state.SkipWithError("the crowd did not stand up again");
        state.ResumeTiming();
    }
    state.counters["members"] = GameScene::kCrowdSize;
    state.counters["falls_per_run"] = benchmark::Counter(static_cast<double>(falls) * kRunFrames / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BonusLevelFrameWithTheWholeCrowd)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
