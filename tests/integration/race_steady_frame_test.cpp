// A steady race frame (three runners, physics, animation, UI, race logic) takes nothing from the
// heap: allocations there would show up as hitches on phones.
#include <gtest/gtest.h>

#include <memory>

#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "integration/GameHarness.h"
#include "support/AllocationCounter.h"

using testing_support::AllocationCounter;
using testing_support::GameHarness;

namespace {

TEST(RaceSteadyFrame, AllocatesNothing) {
    GameHarness game;
    game.BootToInitialized([] { GamePlayManager::OpponentCount = 2; });
    game.Seconds(0.5f);
    // A plain straight between start and finish: no decision point asks for a delayed call.
    auto level = std::make_shared<Level>();
    level->levelId = 900;
    level->obstacleIds = {1};
    GamePlayManager::Instance->InitializeLevel(0, level);
    // As in play: the search screen and the countdown come first, the race starts itself.
    GamePlayManager::Instance->StartSearching(false);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 10));
    game.Seconds(2.0f);  // up to speed, past the first stage change
    ASSERT_EQ(GamePlayManager::Instance->GetActivePlayerCount(), 3);
    AllocationCounter::Start();
    game.Seconds(1.0f);
    EXPECT_EQ(AllocationCounter::Stop(), 0);
    EXPECT_FALSE(LevelManager::Instance->_stages.empty());
}

}  // namespace
