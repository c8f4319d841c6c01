#include "game/lab/LabJobs.h"

#include <algorithm>
#include <filesystem>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/lab/StageTrial.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SeasonManager.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/scene/MainScene.h"

namespace GameLab {
namespace {

namespace Keys = DataScripts::PrefKeys;

// The built-in levels open the level list in this order (ids 101 to 132).
constexpr int kFirstBuiltInLevel = 101;
constexpr int kBuiltInLevels = 32;
// A race the autopilot cannot finish ends its session long before this.
constexpr float kSecondsPerRaceLimit = Autopilot::kRaceTimeLimit + 120.0f;

void FreshDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
}

// The autopilot plays; its per-race lines are the results. Stops at `stopSeason` when given.
bool RunAutopilot(const Job& job, int races, int stopSeason, const std::string& dataDir,
                  const std::function<void(const std::string&)>& emit, std::string& error) {
    FreshDir(dataDir);
    engine::AppOptions ao;
    ao.headless = true;
    ao.seed = job.seed;
    ao.dataDir = dataDir;
    ao.quietStderr = true;
    ao.game["--autoplay"] = "";
    ao.game["--races"] = std::to_string(races);
    // The races' own balance: no ad network's latency or fill and no daily popup in the figures.
    ao.game["--ads-no-fill"] = "";
    ao.game["--no-daily-reward"] = "";
    bool played = false;
    Autopilot::reportSink = [&](const std::string& line) {
        // The summary line closes the session; only race lines are results.
        if (line.rfind("{\"race\":", 0) != 0) return;
        played = true;
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        emit(l);
    };
    {
        engine::Application app(ao);
        if (!app.Boot([&ao](engine::Scene& scene) { GameScene::BuildMainScene(scene, &ao); })) {
            Autopilot::reportSink = nullptr;
            error = "the game did not boot";
            return false;
        }
        int token = 0;
        if (job.kind == JobKind::AiRace) {
            // Saved data as a player on that level at that strength has it.
            engine::PlayerPrefs::SetInt(Keys::AiPower, job.a);
            // Every race of the job at that strength: set again when the next level is made,
            // after the last race's result moved it.
            if (GamePlayManager* race = GamePlayManager::Instance.get())
                token = race->onLevelInitialized.Add([power = job.a](LevelRef) { GamePlayManager::SetAiPower(power); });
            if (job.b > 0) {
                engine::PlayerPrefs::SetInt(Keys::CurrentSeason, job.b + 1);
                engine::PlayerPrefs::SetString(Keys::CompletedLevels, CompletedLevelsBefore(job.b + 1));
            }
        }
        const long limit = static_cast<long>((races * kSecondsPerRaceLimit + 60.0f) / ao.fixedFrameTime);
        for (long f = 0; f < limit && !engine::AppSettings::quitRequested; ++f) {
            app.Step();
            if (stopSeason > 0 && SeasonManager::CurrentSeason() > stopSeason) break;
        }
        if (GamePlayManager* race = GamePlayManager::Instance.get(); race && token) race->onLevelInitialized -= token;
        app.Shutdown();
    }
    Autopilot::reportSink = nullptr;
    if (!played) {
        error = "the autopilot finished no race";
        return false;
    }
    return true;
}

bool RunSchedule(const Job& job, const std::string& dataDir, const std::function<void(const std::string&)>& emit, std::string& error) {
    FreshDir(dataDir);
    engine::AppOptions ao;
    ao.headless = true;
    ao.seed = job.seed;
    ao.dataDir = dataDir;
    ao.quietStderr = true;
    engine::Application app(ao);
    if (!app.Boot([](engine::Scene& scene) { GameScene::BuildMainScene(scene); })) {
        error = "the game did not boot";
        return false;
    }
    for (int f = 0; f < 600 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++f) app.Step();
    if (!GameManager::Instance || !GameManager::Instance->gameInitialized()) {
        error = "the game did not start";
        return false;
    }
    // The season logic's own answer at the first race of every season, recording a bonus level
    // as played where one opens (as the race controller does when it loads one).
    SeasonManager& seasons = SeasonManager::Instance();
    for (int s = 1; s <= job.a; ++s) {
        engine::PlayerPrefs::SetInt(Keys::CurrentSeason, s);
        engine::PlayerPrefs::SetInt(Keys::CurrentStage, 0);
        if (seasons.ShouldGoBonusLevel()) {
            SeasonManager::SetLastPlayedBonusLevelSeason(s);
            emit("{\"bonus_season\":" + std::to_string(s) + "}");
        }
    }
    app.Shutdown();
    return true;
}

}  // namespace

std::uint64_t MixSeed(std::uint64_t seed, std::initializer_list<std::uint64_t> values) {
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    for (std::uint64_t v : values) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

std::string CompletedLevelsBefore(int season) {
    std::string text;
    for (int i = 0; i < season - 1 && i < kBuiltInLevels; ++i) text += (text.empty() ? "" : ",") + std::to_string(kFirstBuiltInLevel + i);
    return text.empty() ? "-1" : text;
}

bool RunJob(const Job& job, const std::string& dataDir, const std::function<void(const std::string&)>& emit, std::string& error) {
    switch (job.kind) {
        case JobKind::AiRace: return RunAutopilot(job, std::max(1, job.c), 0, dataDir, emit, error);
        case JobKind::Career: return RunAutopilot(job, job.a, job.b, dataDir, emit, error);
        case JobKind::Schedule: return RunSchedule(job, dataDir, emit, error);
        case JobKind::StageRow: {
            StageTrialRow row;
            if (!TrialStage(job.a, job.b, job.c, job.seed, 60.0f, dataDir, row)) {
                error = "stage " + std::to_string(job.a) + " could not be tried";
                return false;
            }
            char line[512];
            std::snprintf(line, sizeof line,
                          "{\"stage\":%d,\"name\":\"%s\",\"power\":%d,\"attempts\":%d,\"passed\":%d,\"crossed\":%d,\"capped\":%d,"
                          "\"falls\":%d,\"cross_seconds\":%.4f}",
                          row.id, row.name.c_str(), row.power, row.attempts, row.passed, row.crossed, row.capped, row.falls,
                          row.crossSeconds);
            emit(line);
            return true;
        }
    }
    error = "unknown job";
    return false;
}

}  // namespace GameLab
