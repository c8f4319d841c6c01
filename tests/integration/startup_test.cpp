// Start-up end to end: loading time, level list, saved progress, tunables.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using engine::LogLevel;
using engine::PlayerPrefs;
using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

// Keeps list order and repeated ids, so one vector comparison checks content, order and length
// together.
std::vector<int> Ids(const std::vector<LevelRef>& levels) {
    std::vector<int> ids;
    for (const auto& l : levels) ids.push_back(l->levelId);
    return ids;
}

std::string FixtureAssets() { return std::string(DD_TEST_FIXTURES) + "/assets"; }

TEST(Startup, FreshInstallInitialisesAfterTheLoadingTime) {
    GameHarness game;
    game.Boot();
    // goldSeen starts at -1, a value no balance here takes, so a handler that never ran can't pass
    // for one that reported 0. The handler is added before the loading time is over, early enough
    // to catch the event raised by start-up.
    int goldEvents = 0, goldSeen = -1;
    GameManager::GoldCountChanged += [&](int v) {
        ++goldEvents;
        goldSeen = v;
    };
    // 2.9 s and then 0.2 s bracket the moment of initialisation: not yet at 2.9, done by 3.1.
    game.Seconds(2.9f);
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_FALSE(GameManager::Instance->gameInitialized());
    EXPECT_EQ(GameManager::Instance->GoldCount(), 0);
    game.Seconds(0.2f);
    GameManager& gm = *GameManager::Instance;
    ASSERT_TRUE(gm.gameInitialized());

    EXPECT_EQ(gm.GoldCount(), 50);
    // One event means the balance goes from 0 to 50 in a single step, with no intermediate value
    // announced.
    EXPECT_EQ(goldEvents, 1);
    EXPECT_EQ(goldSeen, 50);
    EXPECT_EQ(PlayerPrefs::GetInt("GoldCount"), 50);
    EXPECT_EQ(gm.Nickname(), "Player1");
    EXPECT_EQ(GamePlayManager::AiPower(), 10);
    // A new player's list is not empty: it holds the entry -1, which is also written at the head
    // of the saved string.
    EXPECT_EQ(gm._completedLevelIds, std::vector<int>{-1});
    EXPECT_EQ(gm.LevelWinPoints, (std::vector<int>{3, 10000}));
    EXPECT_EQ(TLX::ExcludedLevelIds, "-1");
    // The 32 built-in levels open the list in their order, then the catalogue's two-stage list.
    std::vector<int> expected;
    // 101 to 132 are 32 ids and 0 to 99 are 100 more, so 132 in all. Index 32 below is therefore
    // level 0, the first from the catalogue.
    for (int id = 101; id <= 132; ++id) expected.push_back(id);
    for (int id = 0; id < 100; ++id) expected.push_back(id);
    EXPECT_EQ(Ids(gm.allLevels), expected);
    ASSERT_TRUE(gm.levelData);
    EXPECT_EQ(gm.allLevels[32]->obstacleIds.size(), 2u);
    EXPECT_EQ(gm.GetLevelWithID(103)->obstacleIds, (std::vector<int>{15, 10, 27}));
    EXPECT_EQ(gm.GetLevelWithID(102)->obstacleIds, (std::vector<int>{13, 13}));
    // The current level is the first in list order that is not completed. Nothing is completed
    // yet, so it is the head of the list.
    EXPECT_EQ(gm.GetCurrentLevelData()->levelId, 101);
    // The plain log lines of start-up are filtered out; warnings stay.
    EXPECT_EQ(engine::Log::Filter(), LogLevel::Warning);
}

TEST(Startup, ProgressSurvivesARestart) {
    // Declared outside the inner block so that the directory outlives the first game and is still
    // there for the second.
    testing_support::TempDir dir;
    {
        GameHarness game({.seed = 3, .dataDir = dir.path()});
        game.BootToInitialized();
        GameManager& gm = *GameManager::Instance;
        gm.SetGoldCount(120);
        gm.SetNickname("Zed");
        gm.AddLevelToCompletedLevels(101);
        gm.AddLevelToCompletedLevels(102);
        // The saved string follows each addition at once, before another frame has run.
        EXPECT_EQ(PlayerPrefs::GetString("CompletedLevels"), "-1,101,102");
        game.Frames(1);
    }
    GameHarness game({.seed = 3, .dataDir = dir.path()});
    game.BootToInitialized();
    GameManager& gm = *GameManager::Instance;
    EXPECT_EQ(gm.GoldCount(), 120);
    EXPECT_EQ(gm.Nickname(), "Zed");
    EXPECT_EQ(gm._completedLevelIds, (std::vector<int>{-1, 101, 102}));
    // 101 and 102 are completed, so the search passes both and stops at 103.
    EXPECT_EQ(gm.GetCurrentLevelData()->levelId, 103);
}

// One row of the table below. In levelInfo, commas separate levels and dots separate fields, the
// id first and then its stages: "201.1.2" is level 201 with stages 1 and 2. levelList gives the
// order of those levels, and excluded names ids to leave out.
struct LevelListCase {
    const char* name;
    std::string levelInfo, levelList, excluded;
    // When false, the harness gets an asset directory that does not exist, so the list is built
    // from the remote levels alone.
    bool catalogue;
    bool startFromRandom;
    std::vector<int> expectedIds;
    // Each of these must be logged; further warnings do not fail the case.
    std::vector<std::string> expectedWarnings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const LevelListCase& c, std::ostream* os) { *os << c.name; }

class LevelListTest : public ::testing::TestWithParam<LevelListCase> {};

TEST_P(LevelListTest, BuildsTheListFromCatalogueAndTunables) {
    const LevelListCase& c = GetParam();
    GameHarness game({.seed = 1, .assetDir = c.catalogue ? FixtureAssets() : std::string("/nonexistent")});
    // The tunables are set in the callback because the list is built during start-up. Set after
    // this call, they would come too late to shape allLevels.
    game.BootToInitialized([&] {
        TLX::LevelInfo = c.levelInfo;
        TLX::LevelList = c.levelList;
        TLX::ExcludedLevelIds = c.excluded;
        TLX::StartFromRandomLevels = c.startFromRandom;
    });
    EXPECT_EQ(Ids(GameManager::Instance->allLevels), c.expectedIds);
    for (const auto& w : c.expectedWarnings) EXPECT_TRUE(game.Logged(LogLevel::Warning, w)) << w;
}

// The fixture catalogue contributes levels 0 to 4. A level's position in levelList is the index it
// is inserted at: in "201,999,203", 201 goes to index 0, giving 201,0,1,2,3,4, and 203 goes to
// index 2, giving 201,0,203,1,2,3,4. An index past the end appends. Exclusion applies to remote
// and catalogue levels alike, so "202,zz,0" removes one of each and reports zz.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelListTest,
    ::testing::Values(
        // The catalogue's list first, remote levels inserted at their slots.
        LevelListCase{"CatalogueThenRemote", "201.1.2,202.3.4", "201,202", "", true, false, {201, 202, 0, 1, 2, 3, 4}, {}},
        // An id LevelInfo lacks leaves a gap: later levels go one place further down.
        LevelListCase{"Gap", "201.1.2,203.5.6", "201,999,203", "", true, false, {201, 0, 203, 1, 2, 3, 4}, {}},
        // Without a catalogue the gap would point past the end; the level goes last.
        LevelListCase{"GapWithoutCatalogue", "201.1.2,203.5.6", "201,999,203", "", false, false, {201, 203}, {}},
        LevelListCase{"NoOrderNoRemoteLevels", "201.1.2", "", "", true, false, {0, 1, 2, 3, 4}, {}},
        LevelListCase{"BadOrderEntry", "201.1.2,202.3", "201, x ,,202", "", false, false, {201, 202},
                      {"LevelList parse error:  x ", "LevelList parse error: "}},
        LevelListCase{"Excluded", "201.1.2,202.3", "201,202", "202,zz,0", true, false, {201, 1, 2, 3, 4},
                      {"Excluded level id error : zz"}},
        // Remote levels start 100 places down, or last when the list is shorter.
        LevelListCase{"StartFromRandomLevels", "201.1.2,202.3", "201,202", "", true, true, {0, 1, 2, 3, 4, 201, 202}, {}},
        // A single field is no id: the level keeps the default id and has no stages.
        LevelListCase{"SingleField", "42,7.1", "-1000000,7", "", false, false, {-1000000, 7}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, LevelInfoFieldsThatDoNotParseAreSkipped) {
    GameHarness game({.assetDir = "/nonexistent"});
    game.BootToInitialized([] {
        // In the first entry x is dropped and stages 4 and 5 stay. Both "bad.6.7" and the lone
        // "42" end up with the default id -1000000, so the second entry of the order has two
        // candidates: one with stages 6 and 7, and one with none.
        TLX::LevelInfo = "300.4.x.5,bad.6.7,42";
        TLX::LevelList = "300,-1000000";
    });
    GameManager& gm = *GameManager::Instance;
    ASSERT_EQ(Ids(gm.allLevels), (std::vector<int>{300, -1000000}));
    EXPECT_EQ(gm.allLevels[0]->obstacleIds, (std::vector<int>{4, 5}));
    // "bad" is no id: the entry keeps the default id, and the first level of that id is taken.
    EXPECT_EQ(gm.allLevels[1]->obstacleIds, (std::vector<int>{6, 7}));
    EXPECT_EQ(gm.allLevels[1]->levelType, LevelType::NormalLevel);
}

TEST(Startup, CatalogueListFollowsStageCountInLevel) {
    // Counts 2 and 3 each select a list of five levels with that many stages. 4 and 1 have no list
    // of their own and both end with the same four two-stage levels.
    for (auto [count, expectedSize, expectedStages] : {std::tuple{2, 5u, 2u}, {3, 5u, 3u}, {4, 4u, 2u}, {1, 4u, 2u}}) {
        GameHarness game({.assetDir = FixtureAssets()});
        // The init-capture copies the structured binding into the lambda, which also suits
        // compilers that refuse to capture one directly.
        game.BootToInitialized([count = count] {
            TLX::LevelInfo = "1.1";  // a remote table without an order: no remote level
            TLX::StageCountInLevel = count;
        });
        const auto& levels = GameManager::Instance->allLevels;
        ASSERT_EQ(levels.size(), expectedSize) << count;
        EXPECT_EQ(levels[0]->obstacleIds.size(), expectedStages) << count;
    }
}

TEST(Startup, CompletedLevelsAndWinPointsSkipBadEntries) {
    GameHarness game;
    game.BootToInitialized([] {
        PlayerPrefs::SetString("CompletedLevels", "-1,abc,101");
        TLX::LevelWinPoints = "";
    });
    GameManager& gm = *GameManager::Instance;
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "Completed level id error : abc"));
    EXPECT_EQ(gm._completedLevelIds, (std::vector<int>{-1, 101}));
    EXPECT_EQ(gm.GetCurrentLevelData()->levelId, 102);
    // An empty tunable is replaced by the default, and the default is written back to the tunable
    // itself.
    EXPECT_EQ(TLX::LevelWinPoints, "3,10000");
}

TEST(Startup, EveryLevelCompletedPicksRandomOnesAndNoLevelWarns) {
    GameHarness game({.assetDir = "/nonexistent"});
    game.BootToInitialized([] {
        TLX::LevelInfo = "201.1,202.2";
        TLX::LevelList = "201,202";
        PlayerPrefs::SetString("CompletedLevels", "-1,201,202");
    });
    GameManager& gm = *GameManager::Instance;
    std::set<int> seen;
    // If the two levels are drawn evenly, 40 draws miss one of them about once in 2^39 runs, so
    // the set check is stable.
    for (int i = 0; i < 40; ++i) seen.insert(gm.GetCurrentLevelData()->levelId);
    EXPECT_EQ(seen, (std::set<int>{201, 202}));
    // An empty list has nothing to draw from: the call returns null and warns, so callers must be
    // ready for a null level.
    gm.allLevels.clear();
    EXPECT_EQ(gm.GetCurrentLevelData(), nullptr);
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "There is no levels"));
}

TEST(Startup, AiStartValueIsStoredOnceWhenTheGateIsOpen) {
    GameHarness game;
    game.BootToInitialized([] {
        TLX::ValueTaken = true;
        TLX::AIStartValue = 25;
        GamePlayManager::SetAiPower(60);
    });
    // The tunables component's Start closes the gate on the first frame, before start-up runs.
    EXPECT_EQ(GamePlayManager::AiPower(), 60);
    EXPECT_FALSE(GamePlayManager::AiStartValueTaken());

    GameHarness second;
    second.Boot([] { GamePlayManager::SetAiPower(60); });
    // This frame lets the component's Start run first. The gate opened after it stays open until
    // start-up reads it, whereas the first game set it too early.
    second.Frames(1);
    TLX::ValueTaken = true;
    TLX::AIStartValue = 25;
    ASSERT_TRUE(second.RunUntil([] { return GameManager::Instance->gameInitialized(); }, 5));
    // The start value replaces the 60 stored before, and the flag now records that it has been
    // taken.
    EXPECT_EQ(GamePlayManager::AiPower(), 25);
    EXPECT_TRUE(GamePlayManager::AiStartValueTaken());
}

}  // namespace
