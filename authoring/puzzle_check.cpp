// dd_puzzle_check: proves every pin-pull level by playing it in the real game, headless. Each
// level's recorded winning order must rescue the target, and its recorded losing order (when
// the level has more than one pin) must lose. One line per level, then a summary; exit code 0
// when every level behaves as recorded.
//
//   dd_puzzle_check [--assets DIR] [--only FILE_NAME] [--verbose]   (--verbose: the game's log on stderr)
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/GameManager.h"
#include "game/puzzle/GameManager_lp.h"
#include "game/puzzle/PuzzlePilot.h"
#include "game/puzzle/PuzzleScene.h"
#include "game/scene/MainScene.h"

namespace {

// Boots one game on a temporary data directory and plays the levels in it one after another. For
// each order, main calls Play, which opens the level, lets a PuzzlePilot act between app steps
// until it has a result, and waits for the level to close so that the next one can open. Play
// reports both a state and a problem text, and an order passes only with the expected state and an
// empty problem.
const char* Name(Puzzle::PuzzlePilot::State s) {
    switch (s) {
    case Puzzle::PuzzlePilot::State::Won: return "won";
    case Puzzle::PuzzlePilot::State::Lost: return "lost";
    case Puzzle::PuzzlePilot::State::Stuck: return "stuck";
    default: return "playing";
    }
}

std::string Join(const std::vector<std::string>& order) {
    std::string s;
    // An empty s marks the first id, which gets no separator: a and b give "[a, b]", and an empty
    // order gives "[]".
    for (const auto& id : order) s += (s.empty() ? "" : ", ") + id;
    return "[" + s + "]";
}

// Opens the puzzle on template `index`, plays `order` and waits for the world to be cleared.
Puzzle::PuzzlePilot::State Play(engine::Application& app, int index, const std::vector<std::string>& order,
                                float& seconds, std::string& problem) {
    // Used below without a null check; main has already made sure that this scene has a manager.
    GameManager_lp* manager = Puzzle::FindManager(app.scene());
    // The level to play is passed through this preference, so it must be set before OpenPuzzle.
    engine::PlayerPrefs::SetInt("level", index);
    if (!Puzzle::OpenPuzzle()) {
        problem = "the puzzle did not open";
        return Puzzle::PuzzlePilot::State::Stuck;
    }
    app.Step();
    // Comparing the index as well catches a puzzle that opened on some other level than the one
    // asked for.
    if (!manager->CurrentLevel || manager->currentIndex() != index) {
        problem = "the level did not start";
        return Puzzle::PuzzlePilot::State::Stuck;
    }
    const float start = engine::Time::time();
    // The loop has no frame limit of its own: it ends when the pilot reports a state other than
    // Playing. The pilot acts first in each turn, then the world moves one step.
    Puzzle::PuzzlePilot pilot(*manager, order);
    while (pilot.Step() == Puzzle::PuzzlePilot::State::Playing) app.Step();
    // Taken before the wait for the level to close, so the result panel does not count.
    seconds = engine::Time::time() - start;
    problem = pilot.problem();
    // The result panel, then back to the game.
    for (int f = 0; f < 60 * 5 && manager->CurrentLevel; ++f) app.Step();
    // Still open after 300 steps. This text replaces the pilot's own and fails the order even if
    // its state was right.
    if (manager->CurrentLevel) problem = "the level did not close after its result";
    app.Step();
    return pilot.state();
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets, only;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: dd_puzzle_check [--assets DIR] [--only FILE_NAME] [--verbose]\n");
            return 2;
        }
    }
    // The process id keeps checkers running side by side out of each other's data.
    const std::string dataDir = (std::filesystem::temp_directory_path() / ("dd-puzzle-check-" + std::to_string(::getpid()))).string();
    std::error_code ec;
    // Clears what an earlier process with the same id may have left. With ec passed in, a file
    // system error does not throw.
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    int failures = 0, checked = 0;
    {
        // The inner block destroys the app before the data directory is removed below.
        engine::AppOptions ao;
        ao.headless = true;
        ao.seed = 1;
        ao.dataDir = dataDir;
        ao.assetDir = assets;
        ao.quietStderr = !verbose;
        engine::Application app(ao);
        app.Boot([](engine::Scene& scene) { GameScene::BuildMainScene(scene); });
        // Waits at most 600 steps for the game to initialise. Instance is tested first because it
        // may still be null.
        for (int f = 0; f < 600 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++f) app.Step();
        for (int f = 0; f < 30; ++f) app.Step();
        if (verbose) engine::Log::SetFilter(engine::LogLevel::Log);  // the actors' own lines too
        GameManager_lp* manager = Puzzle::FindManager(app.scene());
        if (!manager || !manager->LevelList || manager->LevelList->empty()) {
            std::fprintf(stderr, "dd_puzzle_check: no puzzle level loaded\n");
            return 1;
        }
        const auto levels = manager->LevelList;
        for (int i = 0; i < static_cast<int>(levels->size()); ++i) {
            const Puzzle::PuzzleLevel& level = (*levels)[static_cast<std::size_t>(i)];
            // Drops the directory, so --only takes a bare file name.
            const std::string file = std::filesystem::path(level.file).filename().string();
            if (!only.empty() && file != only) continue;
            ++checked;
            float seconds = 0;
            std::string problem;
            const auto win = Play(app, i, level.winningOrder, seconds, problem);
            bool ok = win == Puzzle::PuzzlePilot::State::Won && problem.empty();
            std::printf("%s: winning order %s %s in %.1f s%s%s\n", file.c_str(), Join(level.winningOrder).c_str(), Name(win),
                        seconds, problem.empty() ? "" : ": ", problem.c_str());
            if (level.losingOrder.empty()) {
                // A missing losing order is accepted only for a level with at most one pin; with
                // two or more it counts as a failure.
                if (level.pinIds.size() > 1) {
                    std::printf("%s: records no losing order, but it has %zu pins\n", file.c_str(), level.pinIds.size());
                    ok = false;
                } else {
                    std::printf("%s: one pin, no losing order to check\n", file.c_str());
                }
            } else {
                const auto lose = Play(app, i, level.losingOrder, seconds, problem);
                const bool lost = lose == Puzzle::PuzzlePilot::State::Lost && problem.empty();
                std::printf("%s: losing order %s %s in %.1f s%s%s\n", file.c_str(), Join(level.losingOrder).c_str(),
                            Name(lose), seconds, problem.empty() ? "" : ": ", problem.c_str());
                // Keeps an earlier failure of the winning order even when the losing order
                // behaves.
                ok = ok && lost;
            }
            // A level counts once, even if both of its orders went wrong.
            if (!ok) ++failures;
        }
    }
    std::filesystem::remove_all(dataDir, ec);
    std::printf("%d levels checked, %d failed\n", checked, failures);
    // Zero failures are not enough: an --only name that matches no level checks nothing and exits
    // with 1.
    return failures == 0 && checked > 0 ? 0 : 1;
}
