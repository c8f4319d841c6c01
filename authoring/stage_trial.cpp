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

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "game/course/LevelManager.h"
#include "game/course/StageLibrary.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/QORobortControl.h"
#include "game/scene/MainScene.h"
#include "game/tools/TextParse.h"

namespace {

constexpr int kPowers[] = {10, 50, 90};
constexpr int kBotsPerCourse = 2;
// The search and the countdown take a while before a race starts: the obstacle is found at any
// moment of its cycle when the bots set off.
constexpr float kLongestLeadIn = 4.0f;

struct Options {
    int attempts = 50;
    std::uint64_t seed = 1;
    int stage = -1;
    float cap = 60.0f;
};

struct Row {
    int id = 0;
    std::string name;
    int power = 0;
    int attempts = 0, passed = 0, crossed = 0, capped = 0, falls = 0;
    double crossSeconds = 0;
};

bool IsObstacleStage(int id) {
    return id != 0 && id != 99 && id != 98 && !(id >= 40 && id <= 42) && !(id >= 50 && id <= 53);
}

// A seed of its own for every course, so a row does not depend on what ran before it.
std::uint64_t CourseSeed(std::uint64_t seed, int stage, int power, int course) {
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t v : {static_cast<std::uint64_t>(stage), static_cast<std::uint64_t>(power), static_cast<std::uint64_t>(course)})
        h = (h ^ (v + 0x7F4A7C15ull + (h << 6) + (h >> 2))) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

struct Attempt {
    AI::QORobortControl* bot = nullptr;
    float enteredAt = -1;
    float leftAt = -1;
    int falls = 0;
    int token = 0;
};

// Races the stage at one AI power in a freshly booted game and fills the row.
bool TryStage(const Options& o, int id, int power, Row& row) {
    const std::string dataDir = (std::filesystem::temp_directory_path() / ("dd-stage-trial-" + std::to_string(::getpid()))).string();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    bool ok = true;
    {
        engine::AppOptions ao;
        ao.headless = true;
        ao.seed = CourseSeed(o.seed, id, power, -1);
        ao.dataDir = dataDir;
        ao.quietStderr = true;
        engine::Application app(ao);
        app.Boot([](engine::Scene& scene) { GameScene::BuildMainScene(scene); });
        GamePlayManager::OpponentCount = kBotsPerCourse;
        GamePlayManager::SetAiPower(power);  // the saved strength, read as the game reads it
        for (int f = 0; f < 600 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++f) app.Step();
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (!race || !GameManager::Instance || !GameManager::Instance->gameInitialized()) {
            std::fprintf(stderr, "dd_stage_trial: the game did not start\n");
            return false;
        }
        const StageTemplate* t = race->stageLibrary.FindObstacle(id);
        row.id = id;
        row.name = t ? t->name : "?";
        row.power = power;
        const float frame = ao.fixedFrameTime;
        const int courses = (o.attempts + kBotsPerCourse - 1) / kBotsPerCourse;
        for (int course = 0; course < courses && ok; ++course) {
            engine::Random::InitState(CourseSeed(o.seed, id, power, course));
            auto level = std::make_shared<Level>();
            level->levelId = 1000000 + course;  // a new id, so the builder lays a fresh course
            level->obstacleIds = {id};
            GamePlayManager::SetAiPower(power);
            race->InitializeLevel(0, level);
            app.Step();  // the previous course goes
            const LevelManager* builder = LevelManager::Instance.get();
            if (!builder || builder->_stages.size() != 3 || !builder->_stages[1] || builder->_stages[1]->stageId != id) {
                std::fprintf(stderr, "dd_stage_trial: no course of stage %d could be built\n", id);
                ok = false;
                break;
            }
            race->StartSearching(false);
            const int leadIn = engine::Random::Range(0, static_cast<int>(kLongestLeadIn / frame));
            std::vector<Attempt> attempts;
            for (const auto& ref : race->GetActiveActors())
                if (auto* bot = dynamic_cast<AI::QORobortControl*>(ref.get())) {
                    if (static_cast<int>(attempts.size()) >= o.attempts - course * kBotsPerCourse) break;
                    bot->CalculateMistakeRates();
                    attempts.push_back({bot});
                }
            for (Attempt& a : attempts)
                a.token = a.bot->onStageFailed.Add([&a](qo_stage*) {
                    if (a.bot->CurrentStageIndex == 1) ++a.falls;
                });
            auto pending = [&] {
                for (const Attempt& a : attempts)
                    if (a.leftAt < 0) return true;
                return false;
            };
            // The screens' countdown may start the race first; the lead-in ends it at the latest.
            for (int f = 0; f < leadIn; ++f) {
                app.Step();
                for (Attempt& a : attempts)
                    if (a.enteredAt < 0 && a.bot->CurrentStageIndex >= 1) a.enteredAt = engine::Time::time();
            }
            race->StartGame();
            const float start = engine::Time::time();
            while (pending() && engine::Time::time() - start < o.cap) {
                app.Step();
                const float now = engine::Time::time();
                for (Attempt& a : attempts) {
                    if (a.enteredAt < 0 && a.bot->CurrentStageIndex >= 1) a.enteredAt = now;
                    if (a.leftAt < 0 && a.bot->CurrentStageIndex >= 2) a.leftAt = now;
                }
            }
            for (Attempt& a : attempts) {
                a.bot->onStageFailed -= a.token;
                ++row.attempts;
                row.falls += a.falls;
                if (a.leftAt < 0) {
                    ++row.capped;
                    continue;
                }
                ++row.crossed;
                row.crossSeconds += a.leftAt - a.enteredAt;
                if (a.falls == 0) ++row.passed;
            }
        }
        app.Shutdown();
    }
    std::filesystem::remove_all(dataDir, ec);
    return ok;
}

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
            Row row;
            if (!TryStage(o, id, power, row)) return 1;
            const double n = row.attempts > 0 ? row.attempts : 1;
            char time[32] = "-";
            if (row.crossed > 0) std::snprintf(time, sizeof time, "%.1f", row.crossSeconds / row.crossed);
            std::printf("| %d | %s | %d | %.0f %% | %s | %.2f | %d |\n", row.id, row.name.c_str(), row.power, 100.0 * row.passed / n, time,
                        row.falls / n, row.capped);
            std::fflush(stdout);
        }
    return 0;
}
