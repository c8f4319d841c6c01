// Tries every obstacle stage with the game's own bots and prints how they fare:
//
//   dd_stage_trial [--attempts N] [--seed S] [--stage ID] [--cap SECONDS]
//
// For each obstacle stage (not the start, finish, fun or bonus stages) and AI power 10, 50 and
// 90, the real game boots headless and races courses made of that one stage between the start
// and the finish. Two bots race each course (the lanes left and right of the middle, as in a
// race of three) while the player's runner stands at the start; every bot is one attempt. An
// attempt ends when the bot leaves the stage or after the time cap; a capped attempt counts as
// failed. Prints a Markdown table: pass rate (attempts crossing with no fall), mean time to
// cross (of the attempts that crossed), mean falls per attempt, capped attempts. The same seed
// gives the same table, and a stage's rows do not depend on which other stages are tried.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/lab/StageTrial.h"
#include "game/course/StageLibrary.h"
#include "game/scene/MainScene.h"
#include "game/tools/TextParse.h"

namespace {

constexpr int kPowers[] = {10, 50, 90};

struct Options {
    int attempts = 50;
    std::uint64_t seed = 1;
    int stage = -1;
    float cap = 60.0f;
};

bool IsObstacleStage(int id) { return GameLab::IsTrialStage(id) && !(id >= 40 && id <= 49); }

std::string Usage() { return "usage: dd_stage_trial [--attempts N] [--seed S] [--stage ID] [--cap SECONDS]\n"; }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Every option takes one value.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        int n = 0;
        if (a == "--help") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        } else if (a == "--attempts" && hasValue && ToolScripts::TryParseInt(argv[i + 1], n) && n > 0) {
            o.attempts = n;
        } else if (a == "--seed" && hasValue && ToolScripts::TryParseInt(argv[i + 1], n) && n >= 0) {
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--stage" && hasValue && ToolScripts::TryParseInt(argv[i + 1], n)) {
            o.stage = n;
        } else if (a == "--cap" && hasValue && ToolScripts::TryParseInt(argv[i + 1], n) && n > 0) {
            o.cap = static_cast<float>(n);
        } else {
            std::fprintf(stderr, "dd_stage_trial: bad argument '%s'\n%s", a.c_str(), Usage().c_str());
            return 2;
        }
    }
    engine::Log::SetFilter(engine::LogLevel::Error);
    GameScene::UseDefaultAssetRoot();
    std::vector<int> ids;
    {
        const StageLibrary lib = StageLibrary::LoadDirectory(engine::Assets::Path("stages"));
        for (const StageTemplate& t : lib.stages)
            if (IsObstacleStage(t.stageId) && (o.stage < 0 || t.stageId == o.stage)) ids.push_back(t.stageId);
    }
    std::sort(ids.begin(), ids.end());
    if (ids.empty()) {
        std::fprintf(stderr, "dd_stage_trial: no obstacle stage%s to try\n",
                     o.stage < 0 ? "" : (" with id " + std::to_string(o.stage)).c_str());
        return 2;
    }
    std::printf("| stage | name | AI power | pass rate | mean time to cross (s) | mean falls | capped |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    for (int id : ids)
        for (int power : kPowers) {
            GameLab::StageTrialRow row;
            const std::string dataDir = (std::filesystem::temp_directory_path() / ("dd-stage-trial-" + std::to_string(::getpid()))).string();
            if (!GameLab::TrialStage(id, power, o.attempts, o.seed, o.cap, dataDir, row)) return 1;
            const double n = row.attempts > 0 ? row.attempts : 1;
            char time[32] = "-";
            if (row.crossed > 0) std::snprintf(time, sizeof time, "%.1f", row.crossSeconds / row.crossed);
            std::printf("| %d | %s | %d | %.0f %% | %s | %.2f | %d |\n", row.id, row.name.c_str(), row.power, 100.0 * row.passed / n, time,
                        row.falls / n, row.capped);
            std::fflush(stdout);
        }
    return 0;
}
