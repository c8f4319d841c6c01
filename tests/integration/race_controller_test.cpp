// The race controller and the bots end to end: finishing, ranking, AI strength, shirts and
// decision points.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/QORobortControl.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qo_D_Point.h"
#include "game/scene/Characters.h"
#include "game/tools/ColliderListener.h"
#include "game/traversal/qo_Anim_M.h"
#include "integration/GameHarness.h"

using engine::LogLevel;
using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

// Runs whole races through the game harness and checks finishing order, rank callbacks, AI power,
// shirts and how bots treat decision points. Start boots the game, searches for bots and starts
// the race; a test then forces progress by hand with Finish, or feeds a bot a point through
// PointFixture, and reads the controller's lists. The race, player and bot accessors look up the
// static instances on each call, so they stay usable after a reboot. Tests that loop over cases
// end each pass with game.Shutdown(), because the next pass boots again in the same fixture.
struct RaceController : ::testing::Test {
    // Booted with `opponents` bots searched and the race started.
    void Start(int opponents, const std::function<void()>& before = {}) {
        game.BootToInitialized([&] {
            GamePlayManager::OpponentCount = opponents;
            // Normal races only: a won season would open the bonus level (tested on its own).
            TLX_FirebaseController::BonusLevelSeasons = "";
            // Runs after the defaults above, so a test's own settings win over them.
            if (before) before();
        });
        game.Seconds(0.5f);
        // The search must come before the start: it is what brings bots into the active racers. In
        // the finish screen test below, the choice without a search leaves only the player active.
        race().StartSearching(false);
        race().StartGame();
        game.Frames(12);
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    PlayerController& player() { return *PlayerController::Instance; }
    // Bots sit at index 1 and up in actors. The cast result is dereferenced unchecked, so an index
    // that holds no bot is undefined behaviour.
    AI::QORobortControl& bot(int i) { return *dynamic_cast<AI::QORobortControl*>(race().actors[static_cast<std::size_t>(i)].get()); }
    int LastStage() { return static_cast<int>(LevelManager::Instance->_stages.size()) - 1; }
    // The racer reaches the finish line.
    void Finish(TLX_ActorControllerBase& r) {
        // Without the jump to the last stage, StageCompleted would only move the racer on to the
        // next stage.
        r.CurrentStageIndex = LastStage();
        r.StageCompleted();
    }
    // Reads the dance from the animator's parameter, not from the racer's data, so the tests see
    // what the model was really told to play.
    static float Dance(TLX_ActorControllerBase& r) {
        return r.SelectedCharacter->ModelStateMachine()->GetFloat(AnimParams::DanceId);
    }
    GameHarness game;
};

// An override of -1 leaves the count to the season, while 0 is a real value and gives a race with
// no opponents. The lanes depend on the number of racers: one stands at 0, two at 1 and -1, three
// at 0, -1 and 1.
TEST_F(RaceController, OpponentsAndLanesFollowTheSeasonAndTheOverride) {
    struct Case {
        int override_;
        int active;
        std::vector<float> lanes;  // player first
    };
    // Season 1 has one stage: one opponent.
    for (const Case& c : {Case{-1, 2, {1, -1}}, Case{0, 1, {0}}, Case{2, 3, {0, -1, 1}}}) {
        SCOPED_TRACE(c.override_);
        Start(c.override_);
        ASSERT_EQ(race().GetActivePlayerCount(), c.active);
        for (int i = 0; i < c.active; ++i)
            EXPECT_FLOAT_EQ(race()._activeActors[static_cast<std::size_t>(i)]->SelectedCharacter->PositionOffset(), c.lanes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(race()._activeActors.front().get(), &player());
        game.Shutdown();
    }
}

// The bots arrive first and second and keep the dances 4 and 7 they chose. The player chose 2 but
// arrives last, so his choice is replaced by one from 15 to 19.
TEST_F(RaceController, WinnersDanceTheirFinishAndTheLastArrivalALoseDance) {
    // Switched off so that the player can arrive on his own; otherwise a lone remaining racer is
    // ranked as soon as the others are in.
    Start(2, [] { TLX::FinishLevelWhenLast = false; });
    bot(1).SetAnimation(4);
    bot(2).SetAnimation(7);
    player().SetAnimation(2);
    Finish(bot(1));
    Finish(bot(2));
    Finish(player());
    EXPECT_FLOAT_EQ(Dance(bot(1)), 4);
    EXPECT_FLOAT_EQ(Dance(bot(2)), 7);
    EXPECT_GE(Dance(player()), 15);
    EXPECT_LE(Dance(player()), 19);
    EXPECT_EQ(race().RankOf(&player()), 3);
}

// The player's finish fills all three places at once. Bot 2 crosses the line afterwards and still
// gets its own dance 6, not one of the lose dances from 15 to 19.
TEST_F(RaceController, ARacerRankedWithoutReachingTheLineLetsTheLastArrivalWin) {
    Start(2);
    bot(2).SetAnimation(6);
    Finish(player());  // ranks both bots, unfinished
    ASSERT_EQ(race()._finishedActors.size(), 3u);
    Finish(bot(2));
    EXPECT_FLOAT_EQ(Dance(bot(2)), 6);
}

// The bot further along its stage is placed first: distances 1 and 3 give bot 2 before bot 1. On a
// tie, as with 2 and 2, bot 1 stays ahead because the order in the race is kept.
TEST_F(RaceController, TheRankingSortsByPathAndKeepsEqualLengthsInRaceOrder) {
    struct Case {
        float d1, d2;
        std::vector<int> order;  // actor indices after the player
    };
    for (const Case& c : {Case{2, 2, {1, 2}}, Case{1, 3, {2, 1}}, Case{3, 1, {1, 2}}}) {
        SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2);
        Start(2);
        // No frame runs between setting the distances and the finish, so the bots' own running
        // cannot change them.
        bot(1).CurrentDistanceInStage = c.d1;
        bot(2).CurrentDistanceInStage = c.d2;
        Finish(player());
        ASSERT_EQ(race()._finishedActors.size(), 3u);
        EXPECT_EQ(race()._finishedActors[0].get(), &player());
        EXPECT_EQ(race()._finishedActors[1].get(), &bot(c.order[0]));
        EXPECT_EQ(race()._finishedActors[2].get(), &bot(c.order[1]));
        game.Shutdown();
    }
}

// With two racers, the bot's finish settles the player's place too. The rank is known at once, but
// the callback comes about half a second later: not yet after 0.45 s, there after 0.55 s.
TEST_F(RaceController, TheLastOfTwoIsRankedAtOnceWhenTheBotFinishes) {
    Start(-1);
    ASSERT_EQ(race().GetActivePlayerCount(), 2);
    // Read before the finish, since losing lowers the stored power.
    const int power = GamePlayManager::AiPower();
    std::vector<int> ranks;
    // Collecting the ranks in a list also shows that the callback came exactly once.
    race().onLevelCompleted += [&](LevelRef, int rank) { ranks.push_back(rank); };
    Finish(bot(1));
    EXPECT_TRUE(player().IsLevelCompleted);
    EXPECT_EQ(race().RankOf(&player()), 2);
    EXPECT_TRUE(race()._opponentsForNextTour.empty());  // the player was last
    game.Seconds(0.45f);
    EXPECT_TRUE(ranks.empty());
    game.Seconds(0.1f);
    EXPECT_EQ(ranks, std::vector<int>{2});
    EXPECT_EQ(GamePlayManager::AiPower(), power - GamePlayManager::LevelFailedPoint());
    EXPECT_FALSE(race()._isLevelInitialized);
}

// The only opponent is also the last racer, so nobody is carried over. After a win the callback
// comes at about three seconds, between 2.9 and 3.1, instead of the half second after a loss.
TEST_F(RaceController, AWinnerOfTwoLeavesNoOpponentAndWaitsThreeSeconds) {
    Start(-1);
    std::vector<int> ranks;
    race().onLevelCompleted += [&](LevelRef, int rank) { ranks.push_back(rank); };
    Finish(player());
    EXPECT_EQ(race().RankOf(&player()), 1);
    EXPECT_TRUE(race()._opponentsForNextTour.empty());
    game.Seconds(2.9f);
    EXPECT_TRUE(ranks.empty());
    game.Seconds(0.2f);
    EXPECT_EQ(ranks, std::vector<int>{1});
}

// A win at 90 stays at 90, and one at 50 gives 53. A loss at 1 stores 0, but AiPower() reads it
// back as 1, so the stored and the read value are checked separately.
TEST_F(RaceController, AiPowerClampsAtTheTopAndTheBottom) {
    struct Case {
        int before;
        bool win;
        int stored;
        int read;
    };
    for (const Case& c : {Case{90, true, 90, 90}, Case{1, false, 0, 1}, Case{50, true, 53, 53}}) {
        SCOPED_TRACE(c.before);
        Start(-1);
        GamePlayManager::SetAiPower(c.before);
        // The two branches have unrelated reference types; casting one to the shared base lets the
        // conditional yield a racer of either kind.
        Finish(c.win ? static_cast<TLX_ActorControllerBase&>(player()) : bot(1));
        // Long enough for the three second wait after a win as well as the shorter one after a
        // loss.
        game.Seconds(3.1f);
        // The default of -7 cannot be mistaken for a stored power, so a missing key would show up
        // here.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("AiPower", -7), c.stored);
        EXPECT_EQ(GamePlayManager::AiPower(), c.read);
        game.Shutdown();
    }
}

// Shirts are drawn again on each of 30 searches, so a clash that depends on the draw has many
// chances to appear.
TEST_F(RaceController, BotShirtsDifferAndNeverMatchThePlayers) {
    Start(2);
    for (int round = 0; round < 30; ++round) {
        race().StartSearching(false);
        const auto a = bot(1).playerData.skinTexture, b = bot(2).playerData.skinTexture;
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, b);
        EXPECT_NE(a, player().playerData.skinTexture);
        EXPECT_NE(b, player().playerData.skinTexture);
        // Stays at one entry per bot; textures left over from an earlier search would make the set
        // grow and use up the free shirts.
        EXPECT_EQ(AI::QORobortControl::TexturesInUse.size(), 2u);
    }
    EXPECT_FALSE(game.Logged(LogLevel::Warning, "GenerateRandomSkin on 'Bot1': no free shirt left; one is worn twice"));
}

TEST_F(RaceController, WithNoFreeShirtABotFallsBackThenRepeatsWithAWarning) {
    Start(2);
    const auto mine = player().playerData.skinTexture;
    const auto other = Characters::ShirtColors()[3].texture;
    const auto pattern = Characters::ShirtPatterns()[0].texture;
    // The player wears one of the two colours, so a single colour is free for two bots and the
    // pattern is the only way out for the other.
    for (int i : {1, 2}) {
        bot(i).colors = {mine, other};
        bot(i).skins = {pattern};
    }
    race().StartSearching(false);
    // Compared as a set, because it does not matter which bot got the colour and which the
    // pattern.
    std::set<std::shared_ptr<engine::Texture>> worn = {bot(1).playerData.skinTexture, bot(2).playerData.skinTexture};
    EXPECT_EQ(worn, (std::set<std::shared_ptr<engine::Texture>>{other, pattern}));  // the second fell back
    // Without patterns one free colour is left for two bots. The second one must repeat a shirt
    // and log it, but never end up with none.
    for (int i : {1, 2}) bot(i).skins.clear();
    race().StartSearching(false);
    EXPECT_NE(bot(1).playerData.skinTexture, nullptr);
    EXPECT_TRUE(game.Logged(LogLevel::Warning, "GenerateRandomSkin on 'Bot2': no free shirt left; one is worn twice"));
}

// A decision point volume inside a stage; the bot hears it through its contact relay.
struct PointFixture {
    engine::GameObject* go = nullptr;
    AI::qo_D_Point* point = nullptr;
    engine::BoxCollider* box = nullptr;
    PointFixture(engine::Scene& scene, qo_stage& stage, std::vector<engine::Vector2> windows, bool canWait) {
        scene.BeginBuild();
        // The parent ties the point to its stage, which decides whether a bot forgets it after a
        // fail.
        go = scene.CreateGameObject("Point", &stage.transform());
        go->tag = "AiDecisionPoint";
        box = go->AddComponent<engine::BoxCollider>();
        box->SetSize({2, 2, 1});
        point = go->AddComponent<AI::qo_D_Point>();
        point->properTimeIntervalToMove = std::move(windows);
        point->actorCanWaitHere = canWait;
        scene.EndBuild();
    }
    // Raises the trigger event by hand, so no physics step or real overlap is needed.
    void Enter(AI::QORobortControl& bot) { bot.ColliderListener->onTriggerEnter.Raise(*box); }
};

// A handled point goes into the completed list, and entering it again is ignored. A fail removes
// the points of the bot's current stage, since it has to run that stage again, and leaves those of
// other stages alone.
TEST_F(RaceController, ABotHandlesAPointOnceAndAgainAfterFailingOnItsStage) {
    Start(1);
    GamePlayManager::SetAiPower(90);
    AI::QORobortControl& b = bot(1);
    // Start has already worked out the mistake rates from the former power, so they must be
    // calculated again after the change.
    b.CalculateMistakeRates();
    qo_stage* stage = b.CurrentStage();
    // An open window: the bot goes as soon as the strength gate lets it.
    PointFixture here(game.scene(), *stage, {{-100, 100}}, true);
    PointFixture earlier(game.scene(), *LevelManager::Instance->GetStage(1), {{-100, 100}}, true);
    // Entered as completed directly; it serves as the control that has to survive the fail.
    b._completedDecisionPoints.emplace_back(earlier.point);
    here.Enter(b);
    EXPECT_EQ(b._currentDecisionPoint.get(), here.point);
    ASSERT_TRUE(game.RunUntil([&] { return !b._currentDecisionPoint && !b._waitingObstacle; }, 3.0f));
    EXPECT_EQ(std::count(b._completedDecisionPoints.begin(), b._completedDecisionPoints.end(), here.point), 1);
    here.Enter(b);
    EXPECT_EQ(b._currentDecisionPoint.get(), nullptr);  // passed already
    b.Fail({0, 0, 0});
    // Covers the respawn, after which the bot is active again and can take the point anew.
    game.Seconds(1.1f);
    ASSERT_TRUE(b.IsActive);
    EXPECT_EQ(std::count(b._completedDecisionPoints.begin(), b._completedDecisionPoints.end(), here.point), 0);
    EXPECT_EQ(std::count(b._completedDecisionPoints.begin(), b._completedDecisionPoints.end(), earlier.point), 1);
    here.Enter(b);
    EXPECT_EQ(b._currentDecisionPoint.get(), here.point);
}

TEST_F(RaceController, AWaitingBotStandsUntilTheWindowOpens) {
    Start(1);
    GamePlayManager::SetAiPower(90);
    AI::QORobortControl& b = bot(1);
    game.Seconds(0.5f);
    // The stage's obstacle time never enters this window: the bot stops and keeps waiting.
    PointFixture shut(game.scene(), *b.CurrentStage(), {{5000, 5001}}, false);
    shut.Enter(b);
    ASSERT_TRUE(game.RunUntil([&] { return b._waitingObstacle; }, 2.0f));
    // Gives the bot time to come to a halt before its position is taken; the next second then has
    // to leave it unchanged.
    game.Seconds(1.0f);
    const float at = b.CurrentDistanceInStage;
    game.Seconds(1.0f);
    EXPECT_FLOAT_EQ(b.CurrentDistanceInStage, at);
    EXPECT_TRUE(b._waitingObstacle);
    shut.point->properTimeIntervalToMove = {{-10000, 10000}};
    game.Frames(2);
    EXPECT_FALSE(b._waitingObstacle);
    game.Seconds(0.5f);
    // The distance starts again on each stage, so 100 is added per stage index. A bot that is 1
    // into stage 1 counts as 101 and not as having fallen back.
    EXPECT_GT(b.CurrentDistanceInStage + static_cast<float>(b.CurrentStageIndex) * 100.0f, at);
}

// Measures the pass rate of the random gate over 20000 draws. At a rate of 0.83 the standard
// deviation is about 0.0027, so the tolerance of 0.01 leaves room for chance but not for a wrong
// formula. In the first case the time -2 is the exact middle of the window; in the second it lies
// 0.75 from the middle -1.25, which is half plus 0.25.
TEST_F(RaceController, TheStrengthGatePassesAsOftenAsTheAiPowerSays) {
    game.BootToInitialized();
    struct Case {
        int power;
        bool mistake;
        engine::Vector2 window;  // the obstacle time here is -2 (no animated obstacle)
        double expected;
    };
    // Inside 0.99 x half of the middle; and for a planned mistake half + 0.25 from the middle,
    // between half + 0.1245 and half + 0.415 (e = 0.415 at P = 10).
    const Case cases[] = {{90, false, {-2.5f, -1.5f}, 0.83}, {10, true, {-1.75f, -0.75f}, 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        GamePlayManager::SetAiPower(c.power);
        engine::GameObject* go = game.scene().CreateGameObject("Point");
        auto* point = go->AddComponent<AI::qo_D_Point>();
        point->properTimeIntervalToMove = {c.window};
        const int n = 20000;
        int passed = 0;
        for (int i = 0; i < n; ++i) passed += point->IsCurrentTimeProper(0.0f, c.mistake, false) ? 1 : 0;
        EXPECT_NEAR(static_cast<double>(passed) / n, c.expected, 0.01);
        // Just outside the band no draw passes.
        point->properTimeIntervalToMove = {{c.window.x + 0.6f, c.window.y + 0.6f}};
        // The shift puts the time -2 at 0.6 from the middle in the first case, beyond 0.495, and
        // at 1.35 in the second, beyond 0.915.
        for (int i = 0; i < 200; ++i) EXPECT_FALSE(point->IsCurrentTimeProper(0.0f, c.mistake, false));
    }
}

}  // namespace

namespace {

// Bot 1 is ahead of bot 2 when the player wins, so only bot 1 is kept for the next tour. Its name,
// character, dance and shirt must come through the new search, while bot 2 is drawn afresh and may
// not take the kept shirt.
TEST_F(RaceController, TheNextLevelCarriesTheOpponentsWhoFinishedAheadOfTheLast) {
    Start(2);
    bot(1).CurrentDistanceInStage = 3;
    bot(2).CurrentDistanceInStage = 1;
    bot(1).playerData.name = "Ahead";
    bot(1).SetCharacterType(2);
    bot(1).SetAnimation(8);
    const auto shirt = bot(1).playerData.skinTexture;
    Finish(player());
    ASSERT_EQ(race()._opponentsForNextTour.size(), 1u);  // the last one stays behind
    EXPECT_EQ(race()._opponentsForNextTour[0].name, "Ahead");
    // The choice is made after the winner's three second wait, once the level has been completed.
    game.Seconds(3.1f);
    GameManager::Instance->SetUserActionOnFinish(qo_U_Action::NextLevel);
    EXPECT_EQ(GameManager::Instance->UserActionOnFinish, qo_U_Action::NextLevel);
    EXPECT_EQ(bot(1).playerData.name, "Ahead");
    EXPECT_EQ(bot(1).playerData.characterTypeId, 2);
    // Checked besides the stored type, because the model shown has to follow the data.
    EXPECT_EQ(bot(1).SelectedCharacter->characterId, 2);
    EXPECT_EQ(bot(1).playerData.finishAnimationId, 8);
    EXPECT_EQ(bot(1).playerData.skinTexture, shirt);
    EXPECT_NE(bot(2).playerData.skinTexture, shirt);
    EXPECT_TRUE(race()._isLevelInitialized);
    EXPECT_FALSE(race().isGameStarted);
}

TEST_F(RaceController, TheFormerMethodAlsoWaitsForTheWindowAndGoesOn) {
    Start(1, [] { TLX::UseFormerAiSystem = true; });
    GamePlayManager::SetAiPower(90);
    AI::QORobortControl& b = bot(1);
    b.CalculateMistakeRates();
    PointFixture open(game.scene(), *b.CurrentStage(), {{-3, -1}}, true);
    open.Enter(b);
    ASSERT_TRUE(game.RunUntil([&] { return b._waitingObstacle; }, 2.0f));
    // Both conditions are needed: the bot has stopped waiting and has also let go of the point.
    ASSERT_TRUE(game.RunUntil([&] { return !b._waitingObstacle && !b._currentDecisionPoint; }, 20.0f));
    EXPECT_EQ(std::count(b._completedDecisionPoints.begin(), b._completedDecisionPoints.end(), open.point), 1);
}

// The expected values fit 0.2 - P/1000 for the current rate and 1 - P/100 for the former one:
// power 10 gives 0.19 and 0.9, power 90 gives 0.11 and 0.1. One fail halves both, for example to
// 0.095 and 0.45.
TEST_F(RaceController, MistakeRatesFollowThePowerAndHalveOnAFail) {
    struct Case {
        int power;
        float current, former;
    };
    for (const Case& c : {Case{10, 0.19f, 0.9f}, Case{90, 0.11f, 0.1f}}) {
        SCOPED_TRACE(c.power);
        // Set during the boot, because the rates are worked out from the power by the time Start
        // returns.
        Start(1, [&] { GamePlayManager::SetAiPower(c.power); });
        AI::QORobortControl& b = bot(1);
        EXPECT_NEAR(b._aiMistakeRate, c.current, 1e-6f);
        EXPECT_NEAR(b._formerAiMistakeRate, c.former, 1e-6f);
        b.Fail({0, 0, 0});
        b.Fail({0, 0, 0});  // down already: no second halving
        EXPECT_NEAR(b._aiMistakeRate, c.current / 2, 1e-6f);
        EXPECT_NEAR(b._formerAiMistakeRate, c.former / 2, 1e-6f);
        game.Shutdown();
    }
}

}  // namespace

namespace {

// Each choice except Nothing prepares a level and resets the player; only TryAgain and NextLevel
// also search for opponents.
TEST_F(RaceController, FinishScreenChoicesPrepareTheLevelAndSearchAsAsked) {
    struct Case {
        qo_U_Action choice;
        bool initialised;
        int searches;
    };
    const Case cases[] = {{qo_U_Action::TryAgain, true, 1}, {qo_U_Action::NextLevel, true, 1},
                          {qo_U_Action::Exit, true, 0}, {qo_U_Action::Nothing, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        Start(-1);
        Finish(player());
        game.Seconds(3.1f);
        ASSERT_FALSE(race()._isLevelInitialized);
        int searches = 0;
        // Subscribed after Start has done its own search, so only a search caused by the choice is
        // counted.
        race().onSearchingStarted += [&] { ++searches; };
        GameManager::Instance->SetUserActionOnFinish(c.choice);
        EXPECT_EQ(GameManager::Instance->UserActionOnFinish, c.choice);
        EXPECT_EQ(race()._isLevelInitialized, c.initialised);
        EXPECT_EQ(searches, c.searches);
        EXPECT_EQ(race().isGameStarted, !c.initialised);  // it runs on until a level is prepared
        if (c.initialised) {
            EXPECT_FALSE(player().IsLevelCompleted);
            EXPECT_EQ(player().CurrentStageIndex, 0);
            // The won race moved the season on: the search follows its stage count.
            const int opponents = SeasonManager::StageCountInCurrentSeason() - SeasonManager::CurrentStage();
            // The extra one is the player. Exit runs no search, so he is the only active racer.
            EXPECT_EQ(race().GetActivePlayerCount(), c.searches ? opponents + 1 : 1);
        }
        game.Shutdown();
    }
}

}  // namespace

namespace {

// A bot that plans a mistake waits for it at most two cycles of the obstacle, then goes as a
// bot without one. The rotating bar's point gets windows with a gap of 0.12 between them: at
// power 10 the mistake band (0.1245 to 0.415 past a window's edge) never occurs, so the mistake
// never comes; at power 90 the band (0.0405 to 0.135) fits in the gap and the bot goes with its
// mistake inside the bound.
TEST_F(RaceController, APlannedMistakeThatNeverComesIsGivenUpAfterTwoCycles) {
    struct Case {
        int power;
        bool mistakeKept;
    };
    for (const Case& c : {Case{10, false}, Case{90, true}}) {
        SCOPED_TRACE(c.power);
        // Boots without Start, since the race has to run on a level of its own instead of the
        // season's.
        game.BootToInitialized([&] {
            GamePlayManager::OpponentCount = 1;
            GamePlayManager::SetAiPower(c.power);
            AI::QORobortControl::MinAiMistakeRate = 2;  // every point plans a mistake
        });
        auto level = std::make_shared<Level>();
        level->levelId = 4022;
        level->obstacleIds = {22};
        // The level is replaced before the search and the start, so the bots are set up on the new
        // course.
        race().InitializeLevel(0, level);
        game.Frames(1);
        race().StartSearching(false);
        race().StartGame();
        AI::QORobortControl& b = bot(1);
        qo_stage* bar = LevelManager::Instance->GetStage(1);
        ASSERT_EQ(bar->stageId, 22);
        auto* point = bar->gameObject()->GetComponentInChildren<AI::qo_D_Point>();
        ASSERT_NE(point, nullptr);
        // At power 10 the band would begin at 0.44 + 0.1245 = 0.5645, already inside the second
        // window that opens at 0.56. At power 90 it begins at 0.4805, which leaves room before
        // 0.56.
        point->properTimeIntervalToMove = {{0, 0.44f}, {0.56f, 1}};
        const float cycle = bar->GetAnimCycleSeconds();
        EXPECT_NEAR(cycle, 3.003f, 0.01f);
        ASSERT_TRUE(game.RunUntil([&] { return b._waitingObstacle; }, 20.0f));
        ASSERT_TRUE(b._aiWillMakeMistake);
        const float stopped = engine::Time::time();
        // Two cycles are about 6 s; the 6 s on top give the bot time to go normally once it has
        // dropped the mistake.
        ASSERT_TRUE(game.RunUntil([&] { return !b._waitingObstacle; }, 2 * cycle + 6.0f)) << "still waiting";
        const float waited = engine::Time::time() - stopped;
        EXPECT_EQ(b._aiWillMakeMistake, c.mistakeKept);
        // The kept mistake has to happen inside the two cycles, and the dropped one may not be
        // given up before them. The 0.05 s allows for the wait being measured in whole frames.
        if (c.mistakeKept)
            EXPECT_LT(waited, 2 * cycle);
        else
            EXPECT_GE(waited, 2 * cycle - 0.05f);
        game.Shutdown();
    }
}

}  // namespace
