// A headless frame of the pin-pull puzzle: the whole game runs, with a level shown. Idle: the
// busiest level waiting for its first tap (every actor looking out, the fire burning). Played:
// the last level played through its recorded winning order again and again (pins sliding out,
// a cannon ball, an animal dying, a bomb in the fire, the hero walking), the re-openings
// between plays not timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchGame.h"
#include "engine/app/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/puzzle/GameManager_lp.h"
#include "game/puzzle/PuzzlePilot.h"
#include "game/puzzle/PuzzleScene.h"

namespace {

struct PuzzleBench {
    std::string dir;
    std::unique_ptr<engine::Application> app;
    GameManager_lp* manager = nullptr;
    int index = 0;

    PuzzleBench() {
        app = bench::BootRaceGame(dir);
        manager = Puzzle::FindManager(app->scene());
    }
    bool Open(int templateIndex) {
        for (int f = 0; f < 300 && manager->CurrentLevel; ++f) app->Step();  // the last one closes
        engine::PlayerPrefs::SetInt("level", templateIndex);
        if (!Puzzle::OpenPuzzle()) return false;
        app->Step();
        return manager->CurrentLevel && manager->currentIndex() == templateIndex;
    }
};

void BM_PuzzleFrameIdle(benchmark::State& state) {
    PuzzleBench b;
    const int last = b.manager && b.manager->LevelList ? static_cast<int>(b.manager->LevelList->size()) - 1 : -1;
    if (last < 0 || !b.Open(last - 1)) {
        state.SkipWithError("the puzzle did not open");
        return;
    }
    for (int i = 0; i < 30; ++i) b.app->Step();
    for (auto _ : state) b.app->Step();
    if (!b.manager->CurrentLevel || b.manager->result() != PinPullManager::Result::None)
        state.SkipWithError("the level did not stay in play");
}
BENCHMARK(BM_PuzzleFrameIdle)->Unit(benchmark::kMicrosecond);

void BM_PuzzleFramePlayed(benchmark::State& state) {
    PuzzleBench b;
    const int last = b.manager && b.manager->LevelList ? static_cast<int>(b.manager->LevelList->size()) - 1 : -1;
    if (last < 0 || !b.Open(last)) {
        state.SkipWithError("the puzzle did not open");
        return;
    }
    const auto& order = (*b.manager->LevelList)[static_cast<std::size_t>(last)].winningOrder;
    auto pilot = std::make_unique<Puzzle::PuzzlePilot>(*b.manager, order);
    long plays = 0, wins = 0;
    for (auto _ : state) {
        if (pilot->Step() != Puzzle::PuzzlePilot::State::Playing) {
            state.PauseTiming();
            wins += pilot->state() == Puzzle::PuzzlePilot::State::Won;
            ++plays;
            if (!b.Open(last)) {
                state.ResumeTiming();
                state.SkipWithError("the puzzle did not open again");
                break;
            }
            pilot = std::make_unique<Puzzle::PuzzlePilot>(*b.manager, order);
            state.ResumeTiming();
        }
        b.app->Step();
    }
    state.counters["plays"] = static_cast<double>(plays);
    if (plays > 0 && wins != plays) state.SkipWithError("a play of the recorded order did not win");
}
BENCHMARK(BM_PuzzleFramePlayed)->Unit(benchmark::kMicrosecond);

}  // namespace
