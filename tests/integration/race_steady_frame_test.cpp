// A steady race frame (runners, physics, animation, UI, race logic) takes nothing from the heap:
// allocations there would show up as hitches on phones. Counted over malloc as well as new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/physics/World.h"
#include "engine/services/Services.h"
#include "engine/services/TestDoubles.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "integration/GameHarness.h"
#include "support/AllocationCounter.h"

using testing_support::AllocationCounter;
using testing_support::GameHarness;

namespace {

// Boots, builds the course and starts the race as in play: the search screen and the countdown
// come first, the finger held, the race starts itself. The ad networks fill every request, as
// online: a network without fill retries and logs its failures now and then, and a log line is
// never free.
void StartRace(GameHarness& game, std::vector<int> stages) {
    game.BootToInitialized([] {
        GamePlayManager::OpponentCount = 2;
        for (auto* slot : {&engine::services::Services::firstAds, &engine::services::Services::secondAds}) {
            auto ads = std::make_unique<engine::services::TestAdNetwork>();
            ads->autoFill = true;
            *slot = std::move(ads);
        }
    });
    game.Seconds(0.5f);
    auto level = std::make_shared<Level>();
    level->levelId = 900;
    level->obstacleIds = std::move(stages);
    GamePlayManager::Instance->InitializeLevel(0, level);
    GamePlayManager::Instance->StartSearching(false);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 10));
    ASSERT_EQ(GamePlayManager::Instance->GetActivePlayerCount(), 3);
}

TEST(RaceSteadyFrame, AllocationCounterSeesMallocAndNew) {
    static void* volatile sink = nullptr;  // the compiler may not drop a call whose result escapes
    static int* volatile intSink = nullptr;
    AllocationCounter::Start();
    sink = std::malloc(24);
    std::free(sink);
    intSink = new int(1);
    delete intSink;
    const long allocs = AllocationCounter::Stop();
    if (AllocationCounter::CountsMalloc()) {
        EXPECT_EQ(allocs, 2);
        EXPECT_EQ(AllocationCounter::Frees(), 2);
    } else {
        EXPECT_EQ(allocs, 1);
    }
}

TEST(RaceSteadyFrame, AllocatesNothingOnAStraight) {
    GameHarness game;
    StartRace(game, {1});  // a plain straight between start and finish
    game.Seconds(2.0f);   // up to speed, past the first stage change
    AllocationCounter::Start();
    game.Seconds(1.0f);
    EXPECT_EQ(AllocationCounter::Stop(), 0);
    EXPECT_EQ(AllocationCounter::Frees(), 0);
    EXPECT_FALSE(LevelManager::Instance->_stages.empty());
}

// Among the hammers: racers are struck, fall as ragdolls and respawn, contacts begin and end,
// impact effects play. Falls and respawns happen before counting too, so pools have grown.
TEST(RaceSteadyFrame, AllocatesNothingAmongHammersWithAFallAndARespawn) {
    GameHarness game;
    StartRace(game, {5, 5, 5, 5});
    int falls = 0, playerFalls = 0;
    for (const auto& ref : GamePlayManager::Instance->_activeActors) {
        const bool isPlayer = ref->IsPlayer;
        ref->onStageFailed += [&, isPlayer](qo_stage*) {
            ++falls;
            if (isPlayer) ++playerFalls;
        };
    }
    // The player lifts the finger after a fall and holds again once back on the road; it never
    // reaches the revive offer.
    int seenPlayerFalls = 0, liftedFor = -1;
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            if (playerFalls != seenPlayerFalls) {
                seenPlayerFalls = playerFalls;
                game.ReleasePointer();
                liftedFor = 0;
            } else if (liftedFor >= 0 && ++liftedFor > 90) {
                game.PressPointer();
                liftedFor = -1;
            }
            game.Frames(1);
            if (PlayerController* p = PlayerController::Instance.get(); p && p->cntyou >= 2) p->cntyou = 0;
        }
    };
    auto playUntil = [&](const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) play(1);
        return done();
    };
    PlayerController* player = PlayerController::Instance.get();
    // Two falls and respawns first, so every pool and list has grown to what a fall needs.
    ASSERT_TRUE(playUntil([&] { return playerFalls >= 2 && player->IsActive; }, 60 * 40));
    // Counting starts as the runner nears the hammers again: the window holds a fall and a respawn.
    ASSERT_TRUE(playUntil([&] { return player->CurrentDistanceInStage >= 10 && player->IsActive; }, 60 * 20));
    const int before = playerFalls;
    bool down = false, respawned = false;
    // Not from the kept heap either: the ragdolls' and racers' bodies, shapes and joints are
    // the ones made before, taken out of the world and put back.
    const engine::physics_detail::BackendObjectCounts madeBefore = engine::physics_detail::BackendObjectsMade();
    AllocationCounter::Start();
    for (int i = 0; i < 600; ++i) {
        play(1);
        if (!player->IsActive) down = true;
        if (down && player->IsActive) respawned = true;
    }
    const long allocs = AllocationCounter::Stop();
    const engine::physics_detail::BackendObjectCounts made = engine::physics_detail::BackendObjectsMade();
    EXPECT_EQ(allocs, 0);
    EXPECT_EQ(AllocationCounter::Frees(), 0);
    EXPECT_EQ(made.bodies - madeBefore.bodies, 0);
    EXPECT_EQ(made.shapes - madeBefore.shapes, 0);
    EXPECT_EQ(made.constraints - madeBefore.constraints, 0);
    EXPECT_GT(playerFalls, before) << "the runner did not fall while counting";
    EXPECT_TRUE(respawned) << "the runner did not respawn while counting";
    EXPECT_TRUE(GamePlayManager::Instance->isGameStarted);
}

}  // namespace
