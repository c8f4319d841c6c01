// The headless autopilot run as a user would start it.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "support/Command.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using testing_support::GameHarness;
using testing_support::TempDir;

namespace {

using RunResult = testing_support::CommandRun;

RunResult Autoplay(const std::string& args) {
    TempDir data;  // every run starts from fresh saved data
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby --headless --autoplay --data-dir " + data.path() + " " + args + " 2>/dev/null";
    return testing_support::RunCommand(cmd);
}

TEST(RaceAutopilot, TwentyRacesFinishAndTheSameSeedGivesTheSameRun) {
    const RunResult a = Autoplay("--races 20 --seed 1");
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(a.lines.size(), 21u);
    const std::regex race(
        R"(\{"race":(\d+),"level":-?\d+,"racers":[1-3],"rank":([1-3]),"seconds":\d+\.\d,"player_falls":\d+,"bot_falls":\d+,)"
        R"("ai_power_before":\d+,"ai_power_after":\d+,"season":\d+,"stage":\d+,"finish_state":[0-2],"coins_before":\d+,"coins_after":\d+,"coins_spent":\d+,"items_owned":\d+,)"
        R"re("choice":"[A-Za-z]+"(,"abandoned":"[a-z]+")?,"ads_shown":\[[^\]]*\],"rewards":\[[^\]]*\]\})re");
    // A round of the bonus crowd: no ranking, the crowd's size and survivors instead.
    const std::regex bonus(
        R"(\{"race":(\d+),"level":1[0-4]\d\d,"racers":(\d+),"rank":0,"seconds":\d+\.\d,"player_falls":0,"bot_falls":0,.*)"
        R"re("choice":"BonusContinueButton","bonus":true,"members":(\d+),"survivors":\d+,"coins_paid":\d+,"ads_shown":\[[^\]]*\],"rewards":\[[^\]]*\]\})re");
    int wins = 0, ranked = 0;
    for (int i = 0; i < 20; ++i) {
        std::smatch m;
        const std::string& line = a.lines[static_cast<std::size_t>(i)];
        if (std::regex_match(line, m, bonus)) {
            EXPECT_EQ(std::stoi(m[1]), i + 1);
            EXPECT_EQ(m[2], m[3]);
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, m, race)) << line;
        ++ranked;
        EXPECT_EQ(std::stoi(m[1]), i + 1);
        wins += std::stoi(m[2]) == 1 && !m[3].matched ? 1 : 0;
    }
    const std::regex summary(R"(\{"races":20,"wins":(\d+),"mean_rank":\d+\.\d\d,"sim_frames":\d+,"sim_seconds":\d+\.\d\})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(a.lines.back(), m, summary)) << a.lines.back();
    EXPECT_EQ(std::stoi(m[1]), wins);
    // It plays like a strong bot: three of four ranked races or more (13 of 17 today, between
    // three bonus rounds, which leave the AI power as it was).
    EXPECT_GE(ranked, 15);
    EXPECT_GE(wins * 4, ranked * 3);
    const RunResult b = Autoplay("--races 20 --seed 1");
    EXPECT_EQ(b.exitCode, 0);
    EXPECT_EQ(a.lines, b.lines);
}

TEST(RaceAutopilot, ARaceThatCannotFinishEndsTheRunAtTheTimeLimitAsAFailure) {
    GameHarness game;
    game.Boot([&] {
        TLX_FirebaseController::GlobalSpeedMultiplier = 0;  // nobody can move
        game.scene().CreateGameObject("Autopilot")->AddComponent<Autopilot>()->races = 1;
    });
    testing::internal::CaptureStdout();
    const bool ended = game.RunUntil([] { return engine::AppSettings::quitRequested; }, Autopilot::kRaceTimeLimit + 30);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(engine::AppSettings::exitCode, 1);
    EXPECT_NE(out.find(R"("rank":2,"seconds":300.0,)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("finish_state":0,"coins_before":50,"coins_after":50,"coins_spent":0,"items_owned":3,"choice":"","abandoned":"timeout","ads_shown":[],"rewards":[]})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"({"races":1,"wins":0,"mean_rank":2.00,)"), std::string::npos) << out;
    bool warned = false;
    for (const auto& line : game.logLines())
        warned = warned || (line.level == engine::LogLevel::Warning && line.text.find("did not finish within 300 s") != std::string::npos);
    EXPECT_TRUE(warned);
}

// SIGTERM mid-run (a CI timeout, a user's kill): the summary of the races done still comes,
// and the exit code says the run was cut short.
TEST(RaceAutopilot, ASignalEndsTheRunWithTheSummarySoFar) {
    TempDir data;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string binary = std::string(DD_BINARY_DIR) + "/dashderby";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        close(out[0]);
        execl(binary.c_str(), binary.c_str(), "--headless", "--autoplay", "--races", "1000", "--data-dir", data.path().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    ASSERT_NE(stream, nullptr);
    std::array<char, 4096> buffer{};
    std::vector<std::string> lines;
    // The first race's line, then the signal.
    if (fgets(buffer.data(), buffer.size(), stream)) lines.emplace_back(buffer.data());
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    while (fgets(buffer.data(), buffer.size(), stream)) lines.emplace_back(buffer.data());
    fclose(stream);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(lines.size() >= 2, true) << (lines.empty() ? "no output" : lines[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const std::regex summary(R"(\{"races":(\d+),"wins":\d+,"mean_rank":\d+\.\d\d,"sim_frames":\d+,"sim_seconds":\d+\.\d,"interrupted_by_signal":15\}\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, summary)) << lines.back();
    EXPECT_EQ(std::stoul(m[1]), lines.size() - 1);  // one line per race done, then the summary
}

TEST(RaceAutopilot, ABadRaceCountIsRefused) {
    for (const char* bad : {"--races 0", "--races x"}) EXPECT_EQ(Autoplay(bad).exitCode, 2) << bad;
}

}  // namespace

namespace {

// A third fall brings the revive offer: without an advertisement the autopilot declines it by
// its button, the race runs out behind the lose view and the finish screen's try again follows.
TEST(RaceAutopilot, DeclinesTheReviveOfferAndRetriesFromTheFinishScreen) {
    GameHarness game;
    game.Boot([&] { game.scene().CreateGameObject("Autopilot")->AddComponent<Autopilot>()->races = 1; });
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance && GamePlayManager::Instance->isGameStarted; }, 20));
    PlayerController& player = *PlayerController::Instance;
    for (int fall = 0; fall < 3; ++fall) {
        ASSERT_TRUE(game.RunUntil([&] { return player.IsActive; }, 5));
        player.Fail({0, 0, 0});
    }
    ASSERT_TRUE(player.IsRevivePanelTrue);
    // Declined by its button within a few frames, long before the offer's ring runs out.
    EXPECT_TRUE(game.RunUntil([&] { return !player.IsRevivePanelTrue; }, 0.25f));
    testing::internal::CaptureStdout();
    const bool ended = game.RunUntil([] { return engine::AppSettings::quitRequested; }, Autopilot::kRaceTimeLimit);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << out;
    EXPECT_EQ(engine::AppSettings::exitCode, 0) << out;
    EXPECT_NE(out.find(R"("rank":2,)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("finish_state":0,)"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("choice":"TryAgainButton",)"), std::string::npos) << out;
}

}  // namespace
