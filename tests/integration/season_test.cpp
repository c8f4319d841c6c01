// The season logic end to end: stage and season counts, the finish-screen choice, the roll-over
// at start-up and the bonus-level schedule.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using engine::LogLevel;
using engine::PlayerPrefs;
using testing_support::GameHarness;
using testing_support::TempDir;
using TLX = TLX_FirebaseController;

namespace {

struct Season : ::testing::Test {
    // Booted at the given season and stage, a race searched; every season event is counted.
    void Boot(int season, int stage, const std::function<void()>& before = {}) {
        game.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", season);
            PlayerPrefs::SetInt("CurrentStage", stage);
            SeasonManager& s = SeasonManager::Instance();
            s.OnSeasonCompleted += [this](int v) { completed.push_back(v); };
            s.OnStageCompleted += [this](int v) { stages.push_back(v); };
            s.OnSeasonFailed += [this](int v) { failed.push_back(v); };
            if (before) before();
        });
        game.Seconds(0.5f);
        race().StartSearching(false);
        completed.clear();  // the roll-over check at start-up is tested on its own
    }
    // The race controller announces the result as at the end of a race.
    void Finish(int rank) { race().onLevelCompleted.Raise(LevelManager::Instance->CurrentLevel, rank); }
    void Choose(qo_U_Action action) {
        gm().SetUserActionOnFinish(action);
        game.Frames(2);
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    GameManager& gm() { return *GameManager::Instance; }
    SeasonManager& seasons() { return SeasonManager::Instance(); }
    GameHarness game;
    std::vector<int> completed, stages, failed;
};

TEST_F(Season, SurvivingTheOnlyRaceOfSeasonOneCompletesItInARealRace) {
    Boot(1, 0);
    const int levelId = LevelManager::Instance->CurrentLevel->levelId;
    ASSERT_EQ(race().GetActivePlayerCount(), 2);  // one stage: one opponent
    race().StartGame();
    game.Frames(12);
    PlayerController& player = *PlayerController::Instance;
    player.CurrentStageIndex = static_cast<int>(LevelManager::Instance->_stages.size()) - 1;
    player.StageCompleted();
    int finishedRank = 0;
    race().onLevelCompleted += [&](LevelRef, int rank) { finishedRank = rank; };
    ASSERT_TRUE(game.RunUntil([&] { return finishedRank != 0; }, 10));
    EXPECT_EQ(finishedRank, 1);
    EXPECT_EQ(seasons().GameFinishState, GameFinishState::SeasonCompleted);
    EXPECT_EQ(stages, std::vector<int>{1});
    EXPECT_EQ(SeasonManager::CurrentSeason(), 2);
    EXPECT_EQ(SeasonManager::CurrentStage(), 0);
    EXPECT_EQ(PlayerPrefs::GetString("CompletedLevels"), "-1," + std::to_string(levelId));
    EXPECT_TRUE(completed.empty());  // only once the player closes the season
    Choose(qo_U_Action::CompleteSeason);
    EXPECT_EQ(completed, std::vector<int>{2});
    EXPECT_NE(LevelManager::Instance->CurrentLevel->levelId, levelId);  // the next season's level
}

TEST_F(Season, FinishingLastChangesTheSeasonOnlyWhenThePlayerLeaves) {
    struct Case {
        qo_U_Action choice;
        bool rewarded;
        int stageAfter;
        bool failedRaised;
    };
    const Case cases[] = {
        {qo_U_Action::Exit, false, 1, true},
        {qo_U_Action::Exit, true, 0, true},
        {qo_U_Action::TryAgain, false, 1, false},
        {qo_U_Action::TryAgain, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.choice)) + (c.rewarded ? " rewarded" : ""));
        Boot(3, 1, [&] { TLX::SeasonRewardedStatus = c.rewarded; });  // season 3 has two stages
        ASSERT_EQ(race().GetActivePlayerCount(), 2);
        const std::string completedLevels = PlayerPrefs::GetString("CompletedLevels", "-1");
        Finish(2);
        EXPECT_EQ(seasons().GameFinishState, GameFinishState::Failed);
        Choose(c.choice);
        EXPECT_EQ(SeasonManager::CurrentSeason(), 3);
        EXPECT_EQ(SeasonManager::CurrentStage(), c.stageAfter);
        EXPECT_EQ(failed, c.failedRaised ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_TRUE(stages.empty());
        EXPECT_TRUE(completed.empty());
        EXPECT_EQ(PlayerPrefs::GetString("CompletedLevels", "-1"), completedLevels);
        failed.clear();
        game.Shutdown();
    }
}

TEST_F(Season, OnlyClosingOrLeavingACompletedSeasonAnnouncesIt) {
    struct Case {
        int stage;  // in season 3, which has two stages
        qo_U_Action choice;
        GameFinishState state;
        std::vector<int> completed;
    };
    const Case cases[] = {
        {1, qo_U_Action::NextLevel, GameFinishState::SeasonCompleted, {}},
        {1, qo_U_Action::CompleteSeason, GameFinishState::SeasonCompleted, {4}},
        {1, qo_U_Action::Exit, GameFinishState::SeasonCompleted, {4}},
        {0, qo_U_Action::CompleteSeason, GameFinishState::LevelCompleted, {}},
        {0, qo_U_Action::Exit, GameFinishState::LevelCompleted, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(static_cast<int>(c.choice)));
        Boot(3, c.stage);
        Finish(1);
        EXPECT_EQ(seasons().GameFinishState, c.state);
        EXPECT_EQ(stages, std::vector<int>{c.stage + 1});
        gm().SetUserActionOnFinish(c.choice);
        // The button's own step has run; the season logic takes the choice a frame later.
        EXPECT_EQ(gm().UserActionOnFinish, c.choice);
        EXPECT_TRUE(completed.empty());
        game.Frames(1);
        EXPECT_EQ(gm().UserActionOnFinish, qo_U_Action::Nothing);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(SeasonManager::CurrentSeason(), c.state == GameFinishState::SeasonCompleted ? 4 : 3);
        EXPECT_EQ(SeasonManager::CurrentStage(), c.state == GameFinishState::SeasonCompleted ? 0 : 1);
        EXPECT_TRUE(failed.empty());
        stages.clear();
        game.Shutdown();
    }
}

TEST_F(Season, AChoiceIsTakenOnceAndAfterABonusLevelChangesNothing) {
    Boot(3, 1);
    race().onBonusLevelCompleted.Raise(4);
    Choose(qo_U_Action::Exit);
    EXPECT_EQ(gm().UserActionOnFinish, qo_U_Action::Nothing);
    EXPECT_EQ(SeasonManager::CurrentStage(), 1);
    EXPECT_TRUE(failed.empty() && completed.empty() && stages.empty());
    // Nothing waits any more: a later choice stays pending until a result is processed.
    gm().SetUserActionOnFinish(qo_U_Action::Exit);
    game.Frames(3);
    EXPECT_EQ(gm().UserActionOnFinish, qo_U_Action::Exit);
    EXPECT_TRUE(failed.empty());
}

TEST_F(Season, StartUpAbsorbsStageCountsLeftOverFromLongerSeasons) {
    struct Case {
        int season, stage;
        int seasonAfter, stageAfter;
        std::vector<int> completed;
    };
    // Seasons 1 and 2 have one stage, later ones two.
    const Case cases[] = {
        {3, 3, 4, 1, {4}},
        {1, 2, 3, 0, {2, 3}},
        {3, 1, 3, 1, {}},
        {1, 0, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.season) + "/" + std::to_string(c.stage));
        std::vector<int> seen;
        int levelAtRollOver = 0;
        game.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", c.season);
            PlayerPrefs::SetInt("CurrentStage", c.stage);
            SeasonManager::Instance().OnSeasonCompleted += [&](int v) {
                seen.push_back(v);
                levelAtRollOver = LevelManager::Instance->CurrentLevel ? 1 : -1;
            };
        });
        EXPECT_EQ(SeasonManager::CurrentSeason(), c.seasonAfter);
        EXPECT_EQ(SeasonManager::CurrentStage(), c.stageAfter);
        EXPECT_EQ(seen, c.completed);
        EXPECT_EQ(levelAtRollOver, c.completed.empty() ? 0 : 1);  // the first level was built before
        game.Shutdown();
    }
}

TEST_F(Season, BonusLevelsFollowTheScheduleOncePerSeason) {
    struct Setup {
        const char* seasons;
        int frequency;
        bool on;
    };
    struct Case {
        int season, stage, lastPlayed;
        bool due;
    };
    struct Table {
        Setup setup;
        std::vector<Case> cases;
    };
    const Table tables[] = {
        {{"2,-1", 3, true},
         {{3, 0, 0, true},
          {3, 1, 0, false},
          {2, 0, 0, false},
          {4, 0, 0, false},
          {3, 0, 3, false},  // played in this season already
          {6, 0, 3, true},   // then every third season after the list
          {5, 0, 3, false},
          {9, 0, 3, false},
          {9, 0, 6, true},
          {1, 0, 0, false}}},
        {{"0", 3, true}, {{1, 0, 0, false}, {4, 0, 1, true}}},  // never in season 1
        {{"", 3, true}, {{3, 0, 0, false}, {4, 0, 0, false}}},  // no schedule
        {{"2,-1", 3, false}, {{3, 0, 0, false}}},
        {{"2,x,-1", 3, true}, {{3, 0, 0, true}, {6, 0, 3, true}}},
        {{"2,-1", 0, true}, {{3, 0, 0, true}, {6, 0, 3, false}}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(std::string(t.setup.seasons) + " every " + std::to_string(t.setup.frequency));
        game.BootToInitialized([&] {
            TLX::BonusLevelSeasons = t.setup.seasons;
            TLX::BonusLevelSeasonFrequency = t.setup.frequency;
            TLX::BonusLevelOn = t.setup.on;
        });
        for (const Case& c : t.cases) {
            SCOPED_TRACE(std::to_string(c.season) + "/" + std::to_string(c.stage) + " last " + std::to_string(c.lastPlayed));
            SeasonManager::SetCurrentSeason(c.season);
            SeasonManager::SetCurrentStage(c.stage);
            SeasonManager::SetLastPlayedBonusLevelSeason(c.lastPlayed);
            EXPECT_EQ(SeasonManager::Instance().ShouldGoBonusLevel(), c.due);
        }
        game.Shutdown();
    }
}

TEST_F(Season, BadScheduleValuesAreReportedAndStopTheSearch) {
    game.BootToInitialized([] {
        TLX::BonusLevelSeasons = "2,x,-1";
        TLX::BonusLevelSeasonFrequency = 0;
    });
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "Bonus level season error: x"));
    EXPECT_EQ(SeasonManager::Instance().bonusLevels, (std::optional<std::vector<int>>{{2, -1}}));
    SeasonManager::SetCurrentSeason(6);
    SeasonManager::SetLastPlayedBonusLevelSeason(3);
    EXPECT_FALSE(SeasonManager::Instance().ShouldGoBonusLevel());
    const char* warning = "Bonus level frequency is 0; no further bonus level after season 3";
    EXPECT_EQ(game.CountLogged(LogLevel::Warning, warning), 1);
    // Asked again at every screen change: the same values are not reported again.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(SeasonManager::Instance().ShouldGoBonusLevel());
    EXPECT_EQ(game.CountLogged(LogLevel::Warning, warning), 1);
    SeasonManager::SetLastPlayedBonusLevelSeason(4);
    EXPECT_FALSE(SeasonManager::Instance().ShouldGoBonusLevel());
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "Bonus level frequency is 0; no further bonus level after season 4"));
}

TEST_F(Season, ReplayingTheBonusLevelForcesItUntilThePlayerLeaves) {
    Boot(1, 0, [] { TLX::BonusLevelSeasons = ""; });
    EXPECT_FALSE(seasons().ShouldGoBonusLevel());
    gm().SetUserActionOnFinish(qo_U_Action::PlayBonusAgain);
    EXPECT_TRUE(seasons().RestartBonusLevel);
    EXPECT_TRUE(seasons().ShouldGoBonusLevel());
    EXPECT_TRUE(race().IsBonusLevel);
    // The level just raced is the one asked for again, but the course built is the bonus one.
    EXPECT_EQ(LevelManager::Instance->CurrentLevel->levelType, LevelType::BonusLevel);
    race().InitializeLevel(0, gm().GetCurrentLevelData());
    EXPECT_TRUE(race().IsBonusLevel);
    TLX::BonusLevelOn = false;
    EXPECT_FALSE(seasons().ShouldGoBonusLevel());
    TLX::BonusLevelOn = true;
    gm().SetUserActionOnFinish(qo_U_Action::Exit);
    EXPECT_FALSE(seasons().RestartBonusLevel);
    EXPECT_FALSE(seasons().ShouldGoBonusLevel());
    EXPECT_FALSE(race().IsBonusLevel);
    EXPECT_EQ(LevelManager::Instance->CurrentLevel->levelType, LevelType::NormalLevel);
}

// The autopilot as a user starts it: every line's season data follows from the one before.
struct AutopilotRace {
    int level, racers, rank, season, stage, state, coinsBefore, coinsAfter, coinsSpent, itemsOwned;
    std::string choice;
    bool bonus = false;  // a round of the bonus crowd, between two seasons
    int bonusPaid = 0;
};

// Runs the game binary's autopilot; the exit status and its race lines.
std::vector<AutopilotRace> RunAutopilot(const std::string& args, int* status, std::string* output) {
    // Seasons only: no ad fills and no daily popup, so every coin comes from the races.
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby --headless --autoplay --ads-no-fill --no-daily-reward " + args + " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {};
    std::array<char, 4096> buffer{};
    std::string all;
    while (fgets(buffer.data(), buffer.size(), pipe)) all += buffer.data();
    *status = pclose(pipe);
    *output = all;
    std::istringstream in(all);
    const std::regex line(R"(\{"race":\d+,"level":(-?\d+),"racers":(\d+),"rank":(\d),.*"season":(\d+),"stage":(\d+),"finish_state":([0-2]),)"
                          R"re("coins_before":(\d+),"coins_after":(\d+),"coins_spent":(\d+),"items_owned":(\d+),"choice":"([A-Za-z]+)"(,"bonus":true,"members":\d+,"survivors":\d+,"coins_paid":(\d+))?.*\})re");
    std::vector<AutopilotRace> races;
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        races.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]),
                         std::stoi(m[7]), std::stoi(m[8]), std::stoi(m[9]), std::stoi(m[10]), m[11], m[12].matched,
                         m[12].matched ? std::stoi(m[13]) : 0});
    }
    return races;
}

TEST(SeasonAutopilot, SeasonsAdvanceWithTheRaceResultsThroughTheScreens) {
    TempDir data;
    int status = 0;
    std::string all;
    const std::vector<AutopilotRace> races = RunAutopilot("--races 6 --seed 1 --data-dir " + data.path(), &status, &all);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << all;
    ASSERT_EQ(races.size(), 6u) << all;
    auto stagesIn = [](int season) { return season < 3 ? 1 : 2; };  // the default win points
    EXPECT_EQ(races[0].season, 1);
    EXPECT_EQ(races[0].stage, 0);
    int seasonsCompleted = 0;
    for (std::size_t i = 0; i < races.size(); ++i) {
        const AutopilotRace& r = races[i];
        SCOPED_TRACE(i + 1);
        if (r.bonus) {
            // The crowd's coins are all it changes: the season and stage stay where they were.
            EXPECT_EQ(r.coinsAfter - r.coinsBefore, r.bonusPaid);
            EXPECT_EQ(r.stage, 0);
            if (i + 1 < races.size()) {
                EXPECT_EQ(races[i + 1].coinsBefore, r.coinsAfter);
                EXPECT_EQ(races[i + 1].season, r.season);
                EXPECT_EQ(races[i + 1].stage, 0);
            }
            continue;
        }
        const int expected = r.rank == r.racers ? 0 : r.stage + 1 < stagesIn(r.season) ? 1 : 2;
        EXPECT_EQ(r.state, expected);
        // The way on that the finish screen offers for the result (or the exit when a free skin
        // waits, or the full bar's reward claimed, which leaves for the menu too).
        const char* wanted = r.state == 0 ? "TryAgainButton" : r.state == 1 ? "NextLevelButton" : "CompleteSeasonButton";
        const bool toMenu = r.choice == "ExitButton" || r.choice == "RewardClaimButton";
        EXPECT_TRUE(r.choice == wanted || toMenu) << r.choice;
        EXPECT_EQ(r.racers, stagesIn(r.season) - r.stage + 1);  // one opponent fewer each stage
        // The rank's coins, plus the dial's 250 or nothing when the way on pays.
        const int earned = TLX::BonusLevelOn ? 0 : GameManager::GetEarnedGoldCountForRank(r.rank, r.racers);
        // The autopilot's shopping after the screen took what it spent.
        const int paid = r.coinsAfter + r.coinsSpent - r.coinsBefore - earned;
        if (r.state == 0 || toMenu)
            EXPECT_EQ(paid, 0);
        else
            EXPECT_TRUE(paid == 0 || paid == 250) << paid;
        seasonsCompleted += r.state == 2 ? 1 : 0;
        if (i + 1 == races.size()) break;
        const AutopilotRace& next = races[i + 1];
        EXPECT_EQ(next.coinsBefore, r.coinsAfter);
        EXPECT_EQ(next.season, r.season + (r.state == 2 ? 1 : 0));
        if (next.bonus) continue;
        EXPECT_EQ(next.stage, r.state == 1 ? r.stage + 1 : r.state == 2 ? 0 : r.stage);
        EXPECT_EQ(next.level == r.level, r.state != 2);  // a season is raced on one level
    }
    EXPECT_GE(seasonsCompleted, 1);
}

TEST(SeasonAutopilot, ASecondRunOnTheSameDataContinuesTheProgress) {
    TempDir data;
    int status = 0;
    std::string all;
    const auto first = RunAutopilot("--races 30 --seed 2 --data-dir " + data.path(), &status, &all);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << all;
    ASSERT_EQ(first.size(), 30u) << all;
    const AutopilotRace& last = first.back();
    // After a bonus round the season is where the round found it.
    const int lastState = last.bonus ? 1 : last.state;
    const int lastStage = last.bonus ? -1 : last.stage;
    EXPECT_GT(last.season + (lastState == 2 ? 1 : 0), first.front().season);
    const std::string completed = [&] {
        engine::PlayerPrefs::Open(data.path());
        std::string text = engine::PlayerPrefs::GetString("CompletedLevels", "");
        engine::PlayerPrefs::Close();
        return text;
    }();
    EXPECT_NE(completed, "");

    const auto second = RunAutopilot("--races 1 --seed 3 --data-dir " + data.path(), &status, &all);
    ASSERT_EQ(second.size(), 1u) << all;
    const AutopilotRace& resumed = second.front();
    EXPECT_EQ(resumed.season, last.season + (lastState == 2 ? 1 : 0));
    EXPECT_EQ(resumed.stage, lastState == 1 ? lastStage + 1 : lastState == 2 ? 0 : lastStage);
    EXPECT_EQ(resumed.coinsBefore, last.coinsAfter);
    // The coins went on the store's items: the three defaults and at least one bought, kept
    // with the one in use of each type.
    EXPECT_GT(last.itemsOwned, 3);
    EXPECT_GE(resumed.itemsOwned, last.itemsOwned);
    int spent = 0;
    for (const auto& r : first) spent += r.coinsSpent;
    EXPECT_GT(spent, 0);
    // The completed levels were kept: the second run only adds to them.
    engine::PlayerPrefs::Open(data.path());
    const std::string after = engine::PlayerPrefs::GetString("CompletedLevels", "");
    engine::PlayerPrefs::Close();
    EXPECT_EQ(after.rfind(completed, 0), 0u) << after;
    engine::PlayerPrefs::Open(data.path());
    const std::string shirts = engine::PlayerPrefs::GetString("PurchasedStoreItems_Shirt", "");
    const int shirtInUse = engine::PlayerPrefs::GetInt("StoreItemInUse_Shirt", 0);
    engine::PlayerPrefs::Close();
    EXPECT_NE(shirts, "");
    EXPECT_NE(shirts.find("_" + std::to_string(shirtInUse) + "_"), std::string::npos) << shirts << " " << shirtInUse;
}

}  // namespace
