// The game manager's progress rules once the game runs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "game/progression/GameManager.h"
#include "game/progression/SavedRanges.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "integration/GameHarness.h"

using engine::LogLevel;
using engine::PlayerPrefs;
using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

// Each test gets a new fixture, and with it a freshly booted game. SetUp must run before gm(),
// which dereferences GameManager::Instance without a check. The harness is a member, so the game
// lives exactly as long as one test.
struct Progress : ::testing::Test {
    void SetUp() override { game.BootToInitialized(); }
    GameManager& gm() { return *GameManager::Instance; }
    GameHarness game;
};

TEST_F(Progress, WinCountFollowsTheSeasonIntervals) {
    struct Case {
        const char* points;
        std::vector<std::pair<int, int>> seasonToStages;
    };
    // The points cut the seasons into intervals that start with one stage and then alternate, and
    // a point belongs to the interval it opens. With "3,6,9", season 2 has one stage, 3 to 5 have
    // two, 6 to 8 have one and 9 onwards has two. The last point always opens a two-stage stretch:
    // with "3,10000", season 10000 stays at two although alternation would give one.
    const Case cases[] = {
        {"3,10000", {{1, 1}, {2, 1}, {3, 2}, {9999, 2}, {10000, 2}, {20000, 2}}},
        {"3,6,9", {{2, 1}, {3, 2}, {5, 2}, {6, 1}, {8, 1}, {9, 2}, {50, 2}}},
        {"5", {{4, 1}, {5, 2}}},
        {"a,b", {{1, 2}, {7, 2}}},  // nothing parses: every season has two stages
        {"", {{1, 2}}},
    };
    for (const auto& c : cases) {
        // The game isn't booted again between cases, so GetWinCount has to follow the string as it
        // is at the time of the call.
        TLX::LevelWinPoints = c.points;
        for (auto [season, stages] : c.seasonToStages)
            EXPECT_EQ(gm().GetWinCount(season), stages) << c.points << " season " << season;
    }
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "Level win point error: a"));
}

TEST(RankCoins, DependOnTheNumberOfRacers) {
    // The coins depend on how many racers were beaten: two pay 50, one pays 30 and none pays 0. So
    // the winner of a race of two gets the 30 that second place earns among three, and a lone
    // racer gets nothing.
    const int three[] = {50, 30, 0};
    for (int rank = 1; rank <= 3; ++rank) EXPECT_EQ(GameManager::GetEarnedGoldCountForRank(rank, 3), three[rank - 1]);
    EXPECT_EQ(GameManager::GetEarnedGoldCountForRank(1, 2), 30);
    EXPECT_EQ(GameManager::GetEarnedGoldCountForRank(2, 2), 0);
    EXPECT_EQ(GameManager::GetEarnedGoldCountForRank(1, 1), 0);
}

TEST_F(Progress, GoldCountWritesAndAnnouncesOnlyChanges) {
    std::vector<int> seen;
    GameManager::GoldCountChanged += [&](int v) { seen.push_back(v); };
    // Removing the key makes a write visible: had the call with the unchanged count stored
    // anything, HasKey would be true again. The listener checks the announcement in the same way.
    PlayerPrefs::DeleteKey("GoldCount");
    gm().SetGoldCount(50);  // unchanged
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(PlayerPrefs::HasKey("GoldCount"));
    gm().SetGoldCount(75);
    EXPECT_EQ(seen, std::vector<int>{75});
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCount"), 75);
}

TEST_F(Progress, EmptyNicknameBecomesTheDefault) {
    gm().SetNickname("");
    EXPECT_EQ(PlayerPrefs::GetString("Nickname"), "Player1");
    gm().SetNickname("Ace");
    EXPECT_EQ(gm().Nickname(), "Ace");
}

TEST_F(Progress, AiPowerIsClampedWhenStoredAndWhenRead) {
    struct Case {
        int written, stored, read;
    };
    // Writing clamps to 0..90 and reading to 1..90, so a stored 0 is legal but reads as 1. For
    // example, -3 is stored as 0 and read as 1, while 93 is cut to 90 already on the way in.
    for (auto c : {Case{93, 90, 90}, Case{-3, 0, 1}, Case{0, 0, 1}, Case{45, 45, 45}, Case{90, 90, 90}}) {
        GamePlayManager::SetAiPower(c.written);
        EXPECT_EQ(PlayerPrefs::GetInt("AiPower"), c.stored) << c.written;
        EXPECT_EQ(GamePlayManager::AiPower(), c.read) << c.written;
    }
    // A value stored by an older build above the maximum reads back as the maximum.
    PlayerPrefs::SetInt("AiPower", 500);
    EXPECT_EQ(GamePlayManager::AiPower(), 90);
    // With no stored value the getter falls back to the remote start value, not to the lower
    // limit.
    PlayerPrefs::DeleteKey("AiPower");
    EXPECT_EQ(GamePlayManager::AiPower(), TLX::AIStartValue);
}

TEST_F(Progress, HeartsFollowHealthEachFrame) {
    struct Case {
        int health;
        bool h1, h2, h3;
        int after;
    };
    // The rows run in order on one game. The 7 follows the 0 on purpose: all hearts must come back
    // on, and the count itself is cut to 3.
    const Case cases[] = {{3, true, true, true, 3}, {2, true, true, false, 2}, {1, true, false, false, 1},
                          {0, false, false, false, 0}, {7, true, true, true, 3}};
    for (const auto& c : cases) {
        GameManager::health = c.health;
        game.Frames(1);
        EXPECT_EQ(gm().h1->activeSelf(), c.h1) << c.health;
        EXPECT_EQ(gm().h2->activeSelf(), c.h2) << c.health;
        EXPECT_EQ(gm().h3->activeSelf(), c.h3) << c.health;
        EXPECT_EQ(GameManager::health, c.after);
    }
    GameManager::health = -1;  // a negative value changes nothing
    game.Frames(1);
    // The last row left every heart lit, so a lit first heart shows that -1 was ignored and not
    // handled like 0, which turns them off.
    EXPECT_TRUE(gm().h1->activeSelf());
}

TEST_F(Progress, TickRelaysRunOncePerFrameAndStep) {
    int updates = 0, lates = 0, fixed = 0;
    gm().onUpdate += [&] { ++updates; };
    gm().onLateUpdate += [&] { ++lates; };
    gm().onFixedUpdate += [&] { ++fixed; };
    game.Seconds(1.0f);
    EXPECT_EQ(updates, 60);
    EXPECT_EQ(lates, 60);
    // One second holds 1 / 0.02 = 50 fixed steps, but they don't line up with the 60 frames, so
    // one step may fall on either side of the end.
    EXPECT_NEAR(fixed, 50, 1);  // 0.02 s steps
}

TEST_F(Progress, DynamicSettingsRunOnceAndKeepTheVerdict) {
    TLX::PerformanceMinFPS = 30;
    // The flag lets the settings run only once, so it's cleared before a call that should take
    // effect. 20 FPS is below the minimum of 30, which gives verdict 2 and turns the water off.
    gm().isSetDynamicSettings = false;
    gm().SetDynamicSettings(20);
    EXPECT_EQ(GameManager::IsFPSCalculated(), 2);
    EXPECT_FALSE(gm().ShowWater);
    // Water is switched on by hand so that a second run would show. Had the 60 been judged, the
    // verdict would have changed as well.
    gm().ShowWater = true;
    gm().SetDynamicSettings(60);  // second call in one run: nothing
    EXPECT_EQ(GameManager::IsFPSCalculated(), 2);
    EXPECT_TRUE(gm().ShowWater);

    gm().isSetDynamicSettings = false;
    PlayerPrefs::SetInt("FPSCalculated", 0);
    // Exactly the minimum still passes: 30 against 30 gives verdict 1.
    gm().SetDynamicSettings(30);
    EXPECT_EQ(GameManager::IsFPSCalculated(), 1);
}

TEST(DynamicSettings, AStoredLowQualityVerdictIsAppliedAtStart) {
    testing_support::TempDir dir;
    {
        // The first game ends with this block, before the second one starts on the same directory.
        // The verdict can therefore reach the second game only through the saved data.
        GameHarness game({.dataDir = dir.path()});
        game.Boot([] { PlayerPrefs::SetInt("FPSCalculated", 2); });
        game.Frames(1);
    }
    GameHarness game({.dataDir = dir.path()});
    game.Boot();
    game.Frames(1);
    EXPECT_FALSE(GameManager::Instance->ShowWater);
    EXPECT_TRUE(GameManager::Instance->isSetDynamicSettings);
    EXPECT_FALSE(GameManager::Instance->lightSource->GetComponent<engine::Light>()->shadows);
}

TEST_F(Progress, LpLevelCountsAndWrapsItsLapCounter) {
    GameManager::lapCounts = 3;
    gm().LoadLpLevel();
    EXPECT_EQ(GameManager::lpCount, 1);
    EXPECT_EQ(GameManager::lapCounts, 0);
    EXPECT_TRUE(game.Logged(LogLevel::Error, "LapCount"));
}

TEST_F(Progress, BackToGameSwapsTheRoots) {
    // Both roots start in the opposite state, so each half of the swap has to do something for the
    // test to pass.
    gm().city2->SetActive(true);
    gm().ui->SetActive(false);
    gm().backtoGame();
    EXPECT_FALSE(gm().city2->activeSelf());
    EXPECT_TRUE(gm().ui->activeSelf());
}

}  // namespace

namespace {

TEST(RaceState, ScoreAnnouncesAndActorListsAreCopies) {
    GameHarness game;
    game.BootToInitialized();
    GamePlayManager& race = *GamePlayManager::Instance;
    std::vector<int> scores;
    race.onScoreChanged += [&](int s) { scores.push_back(s); };
    race.SetScore(7);
    // Unlike the gold count, an equal score is announced again, so listeners can't take a call to
    // mean a change.
    race.SetScore(7);
    EXPECT_EQ(scores, (std::vector<int>{7, 7}));
    EXPECT_EQ(race.Score(), 7);
    auto* racer = game.scene().CreateGameObject("racer")->AddComponent<TLX_ActorControllerBase>();
    const int before = race.GetActivePlayerCount();  // the player's runner after level initialisation
    race._activeActors.emplace_back(racer);
    auto copy = race.GetActiveActors();
    // If GetActiveActors handed out the live list, this would empty the race and the count below
    // would be 0.
    copy.clear();
    EXPECT_EQ(race.GetActivePlayerCount(), before + 1);
    EXPECT_EQ(race.GetFinishedPlayers().size(), 0u);
    EXPECT_FLOAT_EQ(race.actorRespawnTime, 1.0f);
    EXPECT_FLOAT_EQ(race.scorePerUnit, 5.0f);
}

}  // namespace

// An edited or damaged save holds numbers the game's sums cannot take: they are read clamped,
// and a payment on top of a full purse stays full instead of wrapping negative.
TEST(SavedNumbers, AreReadClampedAndPaymentsSaturate) {
    testing_support::TempDir dir;
    {
        GameHarness game({.dataDir = dir.path()});
        game.BootToInitialized();
        // The numbers go in through PlayerPrefs directly, past the setters and their limits. This
        // one is 47 below INT_MAX, so adding 50 to it unclamped would overflow.
        PlayerPrefs::SetInt("GoldCount", 2147483600);
        PlayerPrefs::SetInt("CurrentStage", INT_MIN);
        PlayerPrefs::SetInt("CurrentSeason", INT_MAX);
        PlayerPrefs::SetInt("LastPlayedBonusLevel", INT_MIN);
        PlayerPrefs::SetInt("FPSCalculated", -7);
        game.Frames(1);
    }
    GameHarness game({.dataDir = dir.path()});
    game.BootToInitialized();
    GameManager& gm = *GameManager::Instance;
    using namespace DataScripts::SavedRanges;
    EXPECT_EQ(gm.GoldCount(), kMaxGold);
    gm.AddGoldCount(50);
    EXPECT_EQ(gm.GoldCount(), kMaxGold);
    gm.AddGoldCount(-100);
    EXPECT_EQ(gm.GoldCount(), kMaxGold - 100);
    // The sum is bounded at both ends: a huge debt stops at 0, and INT_MAX on top of that stops at
    // kMaxGold.
    gm.AddGoldCount(INT_MIN);
    EXPECT_EQ(gm.GoldCount(), 0);
    gm.AddGoldCount(INT_MAX);
    EXPECT_EQ(gm.GoldCount(), kMaxGold);
    EXPECT_EQ(SeasonManager::CurrentStage(), 0);
    EXPECT_EQ(SeasonManager::CurrentSeason(), kMaxSeason);
    EXPECT_EQ(SeasonManager::LastPlayedBonusLevelSeason(), 0);
    EXPECT_EQ(GameManager::IsFPSCalculated(), 0);
    // The search sets the field from the season's stage count less the stages done: two bots.
    GamePlayManager::Instance->StartSearching(false);
    // The last season has two stages and the clamped stage is 0, so 2 - 0 = 2 bots join the
    // player's runner. With the raw INT_MIN that subtraction would overflow.
    EXPECT_EQ(GamePlayManager::Instance->GetActivePlayerCount(), 3);
}
