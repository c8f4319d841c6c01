/*
 * Measures how well bots get over one stage by running short courses in a headless game and adding
 * up the results in a row. TrialStage boots once, then for each course reseeds the random numbers,
 * builds the level, lets the bots wait a random lead-in and steps the game until they have left
 * the stage or the cap is reached. CourseSeed gives the boot and each course their own seeds.
 * TrialStageIds lists the stages that IsTrialStage admits.
 */
#include "game/lab/StageTrial.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "game/course/LevelManager.h"
#include "game/course/StageLibrary.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/QORobortControl.h"
#include "game/scene/MainScene.h"

namespace GameLab {
namespace {

constexpr int kBotsPerCourse = 2;
// The search and the countdown take a while before a race starts: the obstacle is found at any
// moment of its cycle when the bots set off.
constexpr float kLongestLeadIn = 4.0f;

// A seed of its own for every course, so a row does not depend on what ran before it.
std::uint64_t CourseSeed(std::uint64_t seed, int stage, int power, int course) {
    // The boot passes course -1, which becomes the largest 64-bit value here and so cannot equal a
    // real course number, as those count up from 0.
    std::uint64_t h = seed * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t v : {static_cast<std::uint64_t>(stage), static_cast<std::uint64_t>(power), static_cast<std::uint64_t>(course)})
        h = (h ^ (v + 0x7F4A7C15ull + (h << 6) + (h >> 2))) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

struct Attempt {
    AI::QORobortControl* bot = nullptr;
    // Game times in seconds; -1 means it has not happened yet, and the loops below test for a
    // negative value.
    float enteredAt = -1;
    float leftAt = -1;
    int falls = 0;
    int token = 0;
};

}  // namespace

bool IsTrialStage(int id) { return id != 0 && id != 99 && id != 98 && !(id >= 50 && id <= 59); }

std::vector<int> TrialStageIds() {
    GameScene::UseDefaultAssetRoot();
    std::vector<int> ids;
    const StageLibrary lib = StageLibrary::LoadDirectory(engine::Assets::Path("stages"));
    for (const auto* list : {&lib.stages, &lib.funStages})
        for (const StageTemplate& t : *list)
            if (IsTrialStage(t.stageId)) ids.push_back(t.stageId);
    std::sort(ids.begin(), ids.end());
    // unique only drops neighbours, so the sort must come first. An id found in both lists is then
    // tried once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The counters in `row` are added to, not reset, so it must come in freshly constructed.
bool TrialStage(int id, int power, int attemptCount, std::uint64_t seed, float cap, const std::string& dataDir, StageTrialRow& row) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::create_directories(dataDir, ec);
    bool ok = true;
    {
        engine::AppOptions ao;
        ao.headless = true;
        ao.seed = CourseSeed(seed, id, power, -1);
        ao.dataDir = dataDir;
        ao.quietStderr = true;
        engine::Application app(ao);
        app.Boot([](engine::Scene& scene) { GameScene::BuildMainScene(scene); });
        // A fun stage is tried as the course's one obstacle: this trial's own game lists it so,
        // before any course is built from the list.
        if (GamePlayManager* gpm = GamePlayManager::Instance.get(); gpm && !gpm->stageLibrary.FindObstacle(id))
            for (const StageTemplate& fun : std::vector<StageTemplate>(gpm->stageLibrary.funStages))
                if (fun.stageId == id) gpm->stageLibrary.stages.push_back(fun);
        GamePlayManager::OpponentCount = kBotsPerCourse;
        GamePlayManager::SetAiPower(power);  // the saved strength, read as the game reads it
        for (int f = 0; f < 600 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++f) app.Step();
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (!race || !GameManager::Instance || !GameManager::Instance->gameInitialized()) {
            std::fprintf(stderr, "stage trial: the game did not start\n");
            return false;
        }
        const StageTemplate* t = race->stageLibrary.FindObstacle(id);
        row.id = id;
        row.name = t ? t->name : "?";
        row.power = power;
        const float frame = ao.fixedFrameTime;
        // Rounded up: 5 attempts with 2 bots per course give (5 + 1) / 2 = 3 courses, and the last
        // one counts only 5 - 2 * 2 = 1 bot.
        const int courses = (attemptCount + kBotsPerCourse - 1) / kBotsPerCourse;
        for (int course = 0; course < courses && ok; ++course) {
            // Reseeded after the boot and before the level is built, so the numbers drawn while
            // booting or in earlier courses do not shift this one.
            engine::Random::InitState(CourseSeed(seed, id, power, course));
            auto level = std::make_shared<Level>();
            level->levelId = 1000000 + course;  // a new id, so the builder lays a fresh course
            level->obstacleIds = {id};
            // Set again for each course, since a race's result can move the saved strength.
            GamePlayManager::SetAiPower(power);
            race->InitializeLevel(0, level);
            app.Step();  // the previous course goes
            const LevelManager* builder = LevelManager::Instance.get();
            // Index 1 must hold the stage under trial, between start and finish: the entry and
            // exit times below rely on that position.
            if (!builder || builder->_stages.size() != 3 || !builder->_stages[1] || builder->_stages[1]->stageId != id) {
                std::fprintf(stderr, "stage trial: no course of stage %d could be built\n", id);
                ok = false;
                break;
            }
            race->StartSearching(false);
            // With a frame of 1/60 s the bound is 4 * 60 = 240 frames.
            const int leadIn = engine::Random::Range(0, static_cast<int>(kLongestLeadIn / frame));
            std::vector<Attempt> attempts;
            for (const auto& ref : race->GetActiveActors())
                if (auto* bot = dynamic_cast<AI::QORobortControl*>(ref.get())) {
                    if (static_cast<int>(attempts.size()) >= attemptCount - course * kBotsPerCourse) break;
                    bot->CalculateMistakeRates();
                    attempts.push_back({bot});
                }
            // The handlers hold references into the vector, so they are added only once it is
            // full, and are removed below before it goes out of scope.
            for (Attempt& a : attempts)
                a.token = a.bot->onStageFailed.Add([&a](qo_stage*) {
                    // Falls on the start or the finish do not count against the stage.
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
            // The cap runs from StartGame, not from the moment a bot enters the stage. With no
            // bots nothing is pending and the loop ends at once.
            while (pending() && engine::Time::time() - start < cap) {
                app.Step();
                const float now = engine::Time::time();
                for (Attempt& a : attempts) {
                    // Entry is checked before exit, so a bot seen past the stage has both times
                    // set and its crossing time is never taken from -1.
                    if (a.enteredAt < 0 && a.bot->CurrentStageIndex >= 1) a.enteredAt = now;
                    if (a.leftAt < 0 && a.bot->CurrentStageIndex >= 2) a.leftAt = now;
                }
            }
            for (Attempt& a : attempts) {
                a.bot->onStageFailed -= a.token;
                ++row.attempts;
                row.falls += a.falls;
                // A capped attempt still adds its falls but no time, so the mean crossing time is
                // crossSeconds / crossed. attempts is the sum of crossed and capped, and passed is
                // the part of crossed without a fall.
                if (a.leftAt < 0) {
                    ++row.capped;
                    continue;
                }
                ++row.crossed;
                row.crossSeconds += a.leftAt - a.enteredAt;
                if (a.falls == 0) ++row.passed;
            }
        }
        // Shut down and destroyed inside the block, so the game is gone before its data dir is
        // deleted.
        app.Shutdown();
    }
    std::filesystem::remove_all(dataDir, ec);
    return ok;
}

}  // namespace GameLab
