// The live leader bar and the race camera during a race.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Ui.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/ui/LeaderBarManager.h"
#include "game/ui/PlayerMarker.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/Texture.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

// Each test boots a game through the harness, drives it by frames, seconds and a held pointer,
// then reads back what the leader bar, the race camera or the player marker shows. Start fixes the
// opponent count while the game boots, lets half a second pass and begins a search, which sets up
// the bar's rows for that race's racers. The bar and the race are reached through their
// singletons, so a boot must come before any look at them. One test needs no game and checks the
// shirt colour the rows are compared with.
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
    // The third row has a racer only with two opponents, so the loop covers it both hidden and
    // shown.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.opponents);
        Start(c.opponents);
        const auto& active = GamePlayManager::Instance->_activeActors;
        EXPECT_EQ(bar().aiSlider2->gameObject()->activeSelf(), c.third);
        // The racers' colours are their shirts': the bots are dressed anew at every search.
        EXPECT_EQ(bar().playerFaceImage->color, GameUI::ShirtColor(active[0]->playerData));
        EXPECT_EQ(bar().aiFaceImage1->color, GameUI::ShirtColor(active[1]->playerData));
        // The player is at index 0 and the bots follow, so active[2] exists only with two
        // opponents; the condition keeps it from being read otherwise.
        EXPECT_EQ(bar().aiFaceImage2->color, c.third ? GameUI::ShirtColor(active[2]->playerData) : engine::Color::white());
        EXPECT_NE(bar().aiFaceImage1->color, engine::Color::white());
        // Each row's fill wears its face's colour.
        EXPECT_EQ(bar().fillImages[0]->color, bar().playerFaceImage->color);
        EXPECT_EQ(bar().fillImages[1]->color, bar().aiFaceImage1->color);
        EXPECT_FLOAT_EQ(bar().playerSlider->value(), 0);
        // Ends this game so that the next pass boots afresh with its own opponent count.
        game.Shutdown();
    }
}

TEST_F(RaceLeaderBar, ValuesAreClampedAndAHiddenSliderIsStillWritten) {
    Start(1);
    // 1.2 is cut to 1 and -0.1 is raised to 0. With one opponent the third slider is hidden, yet
    // it must still take its 0.5.
    bar().UpdatePlayersProgres(1.2f, -0.1f, 0.5f);
    EXPECT_FLOAT_EQ(bar().playerSlider->value(), 1);
    EXPECT_FLOAT_EQ(bar().aiSlider1->value(), 0);
    EXPECT_FLOAT_EQ(bar().aiSlider2->value(), 0.5f);
}

TEST_F(RaceLeaderBar, TheRaceFeedsTheCoveredShareAndTheCameraFollows) {
    Start(1);
    GamePlayManager& race = *GamePlayManager::Instance;
    // Started directly, without waiting for the search to run out.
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
    // A negative dot product means behind: with forward (0, 0, 1), a gap of (0, 2, -4) gives -4,
    // and its length of about 4.5 is under the limit of 6.
    EXPECT_LT(engine::Vector3::Dot(gap, player.transform().forward()), 0);
}

TEST(ShirtColorTest, IsTheShirtTexturesMeanOrTheRacersOwnColour) {
    PlayerData d;
    d.skinColor = {0.2f, 0.4f, 0.6f, 1};
    EXPECT_EQ(GameUI::ShirtColor(d), d.skinColor);
    d.skinTexture = std::make_shared<engine::Texture>(2, 1, std::vector<engine::Color32>{{255, 0, 0, 255}, {255, 0, 0, 255}});
    // The racer's own colour is still set and has 0.6 of blue, so a result this red can only come
    // from the texture.
    const engine::Color c = GameUI::ShirtColor(d);
    EXPECT_GT(c.r, 0.95f);
    EXPECT_LT(c.g, 0.2f);
    EXPECT_LT(c.b, 0.2f);
}

TEST_F(RaceLeaderBar, SitsInTheTopBandBetweenHeartsAndScoreAndTheArrowMarksThePlayer) {
    Start(2);
    ASSERT_TRUE(game.RunUntil([] { return PlayerController::Instance->IsActive; }, 15.0f));
    game.PressPointer();
    game.Seconds(1.0f);
    auto rectOf = [&](const char* name) {
        engine::GameObject* go = game.scene().Find(name);
        EXPECT_NE(go, nullptr) << name;
        auto* rt = go->GetComponent<engine::RectTransform>();
        // Headless nothing draws, so the rect is laid out here before it is read.
        engine::Canvas::LayoutNow(*rt);
        return rt->screenRect();
    };
    const engine::Rect barRect = rectOf("LeaderBar");
    const engine::Rect heart = rectOf("h3");
    const engine::Rect row = rectOf("StatusRow");
    // Inside the band of the hearts and the score, right of the last heart: the road ahead
    // below that band stays clear.
    EXPECT_GE(barRect.y, row.y - 2);
    // Screen y grows upwards. With a row at 1200 and 60 high, the bar must lie between 1198 and
    // 1300.
    EXPECT_LE(barRect.y + barRect.height, row.y + row.height + 40);
    EXPECT_GE(barRect.x, heart.x + heart.width);
    EXPECT_GT(barRect.y, engine::Screen::height() * 0.75f);

    const PlayerMarker* marker = game.scene().FindObjectOfType<PlayerMarker>(true);
    ASSERT_NE(marker, nullptr);
    const engine::Vector3 head = engine::Camera::main()->WorldToViewportPoint(PlayerMarker::HeadOf(*PlayerController::Instance));
    // Over the runner the player sees, not the path's middle line.
    const engine::Vector3 feet = engine::Camera::main()->WorldToViewportPoint(PlayerController::Instance->SelectedCharacter->InnerObject->transform().position());
    EXPECT_NEAR(head.x, feet.x, 0.03f);
    EXPECT_GT(head.y, feet.y + 0.1f);
    ASSERT_TRUE(marker->visible());
    EXPECT_NEAR(marker->viewportPosition().x, head.x, 0.02f);
    EXPECT_NEAR(marker->viewportPosition().y, head.y, 0.02f);
    // Given a new arrow, the marker places that one from the next frame on, not the old one.
    auto* watcher = game.scene().FindObjectOfType<PlayerMarker>(true);
    // The old arrow is kept by plain pointer, because the marker's own reference is about to
    // change.
    engine::GameObject* old = watcher->arrow.get();
    // Made under the same parent, so both arrows' anchors are measured in the same rect.
    engine::RectTransform* fresh = engine::UiFactory::Object("PlayerMarker2", *old->transform().parent(), {56, 56});
    watcher->arrow = fresh->gameObject();
    // Copied before the frames run, to show afterwards that the old arrow was left where it was.
    const engine::Vector2 oldAnchor = old->GetComponent<engine::RectTransform>()->anchorMin;
    game.Frames(2);
    ASSERT_TRUE(watcher->visible());
    EXPECT_EQ(fresh->anchorMin.get(), watcher->viewportPosition());
    EXPECT_EQ(old->GetComponent<engine::RectTransform>()->anchorMin.get(), oldAnchor);
    game.ReleasePointer();
}

}  // namespace
