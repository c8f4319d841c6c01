// The live leader bar and the race camera during a race.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/ui/LeaderBarManager.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

struct RaceLeaderBar : ::testing::Test {
    void Start(int opponents) {
        game.BootToInitialized([&] { GamePlayManager::OpponentCount = opponents; });
        game.Seconds(0.5f);
        GamePlayManager::Instance->StartSearching(false);
    }
    LeaderBarManager& bar() { return *LeaderBarManager::Instance; }
    GameHarness game;
};

TEST_F(RaceLeaderBar, ShowsSampleValuesUntilTheFirstSearch) {
    game.BootToInitialized();
    EXPECT_FLOAT_EQ(bar().playerSlider->value(), 0.78f);
    EXPECT_FLOAT_EQ(bar().aiSlider1->value(), 0.45f);
    EXPECT_FLOAT_EQ(bar().aiSlider2->value(), 0.33f);
}

TEST_F(RaceLeaderBar, SetUpFromTheSearchWithTheRacersColours) {
    struct Case {
        int opponents;
        bool third;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.opponents);
        Start(c.opponents);
        const auto& active = GamePlayManager::Instance->_activeActors;
        EXPECT_EQ(bar().aiSlider2->gameObject()->activeSelf(), c.third);
        EXPECT_EQ(bar().playerFaceImage->color, active[0]->playerData.skinColor);
        EXPECT_EQ(bar().aiFaceImage1->color, active[1]->playerData.skinColor);
        EXPECT_EQ(bar().aiFaceImage2->color, c.third ? active[2]->playerData.skinColor : engine::Color::white());
        EXPECT_FLOAT_EQ(bar().playerSlider->value(), 0);
        game.Shutdown();
    }
}

TEST_F(RaceLeaderBar, ValuesAreClampedAndAHiddenSliderIsStillWritten) {
    Start(1);
    bar().UpdatePlayersProgres(1.2f, -0.1f, 0.5f);
    EXPECT_FLOAT_EQ(bar().playerSlider->value(), 1);
    EXPECT_FLOAT_EQ(bar().aiSlider1->value(), 0);
    EXPECT_FLOAT_EQ(bar().aiSlider2->value(), 0.5f);
}

TEST_F(RaceLeaderBar, TheRaceFeedsTheCoveredShareAndTheCameraFollows) {
    Start(1);
    GamePlayManager& race = *GamePlayManager::Instance;
    race.StartGame();
    game.PressPointer();
    game.Seconds(3.0f);
    PlayerController& player = *PlayerController::Instance;
    EXPECT_GT(player.GetCompletedPathRatio(), 0);
    EXPECT_NEAR(bar().playerSlider->value(), player.GetCompletedPathRatio(), 0.002f);
    // The bot may move after the bar was fed this frame: at most one frame behind.
    EXPECT_NEAR(bar().aiSlider1->value(), race._activeActors[1]->GetCompletedPathRatio(), 0.002f);
    EXPECT_FLOAT_EQ(bar().aiSlider2->value(), 0);
    // The rig trails the runner by the stage's camera offset.
    const engine::Transform* rig = race.gameCamera->transform().parent();
    ASSERT_NE(rig, nullptr);
    const engine::Vector3 gap = rig->position() - player.transform().position();
    EXPECT_LT(gap.magnitude(), 6.0f);
    EXPECT_GT(gap.y, 0.5f);
    EXPECT_LT(engine::Vector3::Dot(gap, player.transform().forward()), 0);
}

}  // namespace
