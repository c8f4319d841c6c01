// The race HUD end to end: the countdown on every show and what starts the race, the bonus
// timing, the hint and the control mode, the course bar and score, the hearts, and presses
// that must reach the race's touch area through the HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/PlayerControllerInputSystem.h"
#include "game/ui/LeaderBarManager.h"
#include "game/ui/TLX_GamePlayUi.h"
#include "game/ui/TLX_SearchingUi.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

struct RaceHud : ::testing::Test {
    // Initialised and past the loading screen's fade, opponents searched.
    void Boot(const std::function<void()>& before = {}) {
        game.BootToInitialized(before);
        game.Seconds(0.5f);
        race().StartSearching(false);
        // The tests show the HUD themselves: the search screen does not hand over.
        TLX_UiManager::Instance->searchingUi->_searchCompletedAction = nullptr;
        hud().onCountDownCompleted += [this] { completedAt.push_back(engine::Time::time()); };
    }
    void ShowHud() { TLX_UiManager::Instance->ShowPanel(UiPanelType::GamePlay); }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    TLX_GamePlayUi& hud() { return *TLX_UiManager::Instance->gamePlayUi; }
    PlayerController& player() { return *PlayerController::Instance; }
    engine::Image& image() { return *hud().countDownImage; }
    bool imageShown() { return image().gameObject()->activeInHierarchy(); }
    int ShownPicture() {
        const auto& pictures = hud().countDownSprites;
        return static_cast<int>(std::find(pictures.begin(), pictures.end(), image().sprite) - pictures.begin());
    }
    // Keeps each picture's largest scale in `largest`.
    void Sample() {
        largest.resize(hud().countDownSprites.size(), 0.0f);
        const int i = ShownPicture();
        if (imageShown() && i < static_cast<int>(largest.size()))
            largest[static_cast<std::size_t>(i)] = std::max(largest[static_cast<std::size_t>(i)], image().transform().localScale().x);
    }
    void Run(float seconds) {
        game.RunUntil([&] { return Sample(), false; }, seconds);
    }
    // Runs until one more countdown has ended.
    void RunToCompletion(float maxSeconds) {
        const std::size_t before = completedAt.size();
        game.RunUntil([&] { return Sample(), completedAt.size() > before; }, maxSeconds);
    }
    GameHarness game;
    std::vector<float> completedAt;
    std::vector<float> largest;
};

TEST_F(RaceHud, CountDownShowsEachPictureGrowingThenStartsTheRace) {
    struct Case {
        bool bonus;
        float delay;
        float grownTo;
    };
    for (const Case c : {Case{false, 0.75f, 1.375f}, Case{true, 0.4f, 1.2f}}) {
        SCOPED_TRACE(c.bonus);
        completedAt.clear();
        largest.clear();
        Boot();
        if (c.bonus) {
            // No bonus course is built yet: the level and the race are marked as one directly.
            auto level = std::make_shared<Level>(*LevelManager::Instance->CurrentLevel);
            level->levelType = LevelType::BonusLevel;
            LevelManager::Instance->CurrentLevel = level;
            race().IsBonusLevel = true;
        }
        ASSERT_EQ(hud().countDownSprites.size(), 4u);
        const float shownAt = engine::Time::time();
        ShowHud();
        ASSERT_TRUE(imageShown());
        EXPECT_EQ(ShownPicture(), 0);
        EXPECT_FLOAT_EQ(image().transform().localScale().x, 1.0f);
        const engine::Texture& first = *hud().countDownSprites[0];
        EXPECT_EQ(image().rectTransform()->sizeDelta, engine::Vector2(static_cast<float>(first.width()), static_cast<float>(first.height())));
        // Headless draws nothing, so showing a picture never paints it.
        for (const auto& picture : hud().countDownSprites) EXPECT_FALSE(picture->painted());
        EXPECT_EQ(hud().leaderboardGo->activeSelf(), !c.bonus);
        // Part of the HUD, so it is seen only while the HUD is.
        EXPECT_EQ(hud().leaderboardGo->GetComponentInParent<TLX_GamePlayUi>(), &hud());
        EXPECT_EQ(hud().leaderboardGo->GetComponent<LeaderBarManager>(), LeaderBarManager::Instance.get());

        // Halfway through the second picture: half grown, the race not yet started.
        Run(c.delay * 1.5f);
        EXPECT_EQ(ShownPicture(), 1);
        EXPECT_NEAR(image().transform().localScale().x, 1.0f + 0.25f * c.delay, 0.01f);
        EXPECT_FALSE(race().isGameStarted);

        RunToCompletion(3.0f);
        ASSERT_EQ(largest.size(), 4u);
        for (float s : largest) EXPECT_NEAR(s, c.grownTo, 0.01f);
        ASSERT_EQ(completedAt.size(), 1u);
        EXPECT_NEAR(completedAt[0] - shownAt, 4 * c.delay, 1.5f / 60.0f);
        EXPECT_FALSE(imageShown());
        EXPECT_TRUE(race().isGameStarted);
        game.Shutdown();
    }
}

TEST_F(RaceHud, ShowingTheShownHudAgainRunsASecondCountDown) {
    Boot();
    const float firstAt = engine::Time::time();
    ShowHud();
    game.Seconds(1.0f);
    EXPECT_EQ(ShownPicture(), 1);
    const float secondAt = engine::Time::time();
    ShowHud();
    EXPECT_EQ(TLX_UiManager::Instance->_previousPanelType, UiPanelType::GamePlay);
    EXPECT_EQ(hud().RunningCountDowns(), 2);
    EXPECT_EQ(ShownPicture(), 0);  // the newest countdown draws
    EXPECT_FLOAT_EQ(image().transform().localScale().x, 1.0f);
    // The first would be on its third picture by now; the image stays with the newest.
    Run(0.6f);
    EXPECT_EQ(ShownPicture(), 0);
    EXPECT_NEAR(image().transform().localScale().x, 1.3f, 0.01f);

    RunToCompletion(3.0f);
    ASSERT_EQ(completedAt.size(), 1u);
    EXPECT_NEAR(completedAt[0] - firstAt, 3.0f, 1.5f / 60.0f);
    EXPECT_TRUE(imageShown());  // the second is still counting
    largest.clear();
    RunToCompletion(3.0f);
    ASSERT_EQ(completedAt.size(), 2u);
    EXPECT_NEAR(completedAt[1] - secondAt, 3.0f, 1.5f / 60.0f);
    EXPECT_NEAR(largest.back(), 1.375f, 0.01f);
    EXPECT_FALSE(imageShown());
    EXPECT_EQ(hud().RunningCountDowns(), 0);
}

TEST_F(RaceHud, NoPicturesCompletesWithinTheShow) {
    Boot();
    hud().countDownSprites.clear();
    ShowHud();
    EXPECT_EQ(completedAt.size(), 1u);
    EXPECT_FALSE(imageShown());
    EXPECT_TRUE(race().isGameStarted);
}

TEST_F(RaceHud, HintUntilTheFirstMoveAndHiddenWhenShownMidRace) {
    Boot();
    engine::Text& hint = *hud().holdToRunText;
    ShowHud();
    EXPECT_TRUE(hint.gameObject()->activeSelf());
    EXPECT_EQ(hint.text, "Hold to Run");
    RunToCompletion(4.0f);
    game.Seconds(0.5f);
    EXPECT_TRUE(hint.gameObject()->activeSelf());  // the race runs, the runner has not moved
    game.PressPointer();
    game.Frames(3);
    EXPECT_GT(player().CurrentDistanceInStage, 0);
    EXPECT_FALSE(hint.gameObject()->activeSelf());

    // A show after the start leaves it hidden, even with the runner back at the start line.
    game.ReleasePointer();
    game.Frames(2);
    hint.gameObject()->SetActive(true);
    ShowHud();
    EXPECT_FALSE(hint.gameObject()->activeSelf());
}

TEST_F(RaceHud, InverseModeSaysHoldToStopAndAPressStops) {
    Boot([] { TLX_FirebaseController::IsReverseControl = true; });
    engine::Text& hint = *hud().holdToRunText;
    ShowHud();
    EXPECT_EQ(hint.text, "Hold to Stop");
    EXPECT_TRUE(hint.gameObject()->activeSelf());
    RunToCompletion(4.0f);
    game.Seconds(1.0f);
    const float ran = player().CurrentDistanceInStage;
    EXPECT_GT(ran, 0.5f);  // runs untouched
    EXPECT_FALSE(hint.gameObject()->activeSelf());
    game.PressPointer();
    game.Frames(2);
    const float pressedAt = player().CurrentDistanceInStage;
    game.Seconds(1.0f);
    EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, pressedAt);
}

TEST_F(RaceHud, BarStartsEmptyAndFollowsTheScore) {
    Boot();
    const TLX_GamePlayUi& ui = hud();
    const LevelManager& course = *LevelManager::Instance;
    ASSERT_GT(course.TotalLevelLength, 0);
    EXPECT_FLOAT_EQ(ui.levelBarImage->fillAmount, 0);
    EXPECT_EQ(ui.currentLevelText->text, std::to_string(SeasonManager::CurrentSeason()));
    EXPECT_EQ(ui.nextLevelText->text, std::to_string(SeasonManager::CurrentSeason() + 1));

    ShowHud();
    RunToCompletion(4.0f);
    game.PressPointer();
    game.Seconds(2.0f);
    ASSERT_GT(race().Score(), 5);
    EXPECT_EQ(ui.scoreText->text, std::to_string(race().Score()));
    // Fed at the last point scored: at most a point's run behind the runner.
    const float ratio = player().CompletedPathLength() / course.TotalLevelLength;
    EXPECT_GT(ui.levelBarImage->fillAmount, 0);
    EXPECT_LE(ui.levelBarImage->fillAmount, ratio + 1e-5f);
    EXPECT_NEAR(ui.levelBarImage->fillAmount, ratio, 0.5f / course.TotalLevelLength);

    // The same course laid again: back to an empty bar, the score keeps counting.
    game.ReleasePointer();
    const int score = race().Score();
    race().InitializeLevel(0, course.CurrentLevel);
    EXPECT_FLOAT_EQ(ui.levelBarImage->fillAmount, 0);
    EXPECT_EQ(ui.scoreText->text, std::to_string(score));
}

TEST_F(RaceHud, HeartsAreTheGameManagersMarkers) {
    Boot();
    GameManager& gm = *GameManager::Instance;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(hud().hearts[i].get(), nullptr);
        auto* heart = hud().hearts[i]->GetComponent<engine::Image>();
        ASSERT_NE(heart, nullptr);
        ASSERT_NE(heart->sprite, nullptr);
        EXPECT_GT(heart->sprite->width(), 16);
    }
    EXPECT_EQ(gm.h1.get(), hud().hearts[0].get());
    EXPECT_EQ(gm.h2.get(), hud().hearts[1].get());
    EXPECT_EQ(gm.h3.get(), hud().hearts[2].get());
    GameManager::health = 1;
    game.Frames(1);
    EXPECT_TRUE(hud().hearts[0]->activeSelf());
    EXPECT_FALSE(hud().hearts[1]->activeSelf());
    EXPECT_FALSE(hud().hearts[2]->activeSelf());
}

TEST_F(RaceHud, PressesOnTheHudReachTheTouchArea) {
    Boot();
    ShowHud();
    race().StartGame();  // the countdown picture stays up over the road meanwhile
    game.Frames(12);
    ASSERT_TRUE(imageShown());
    // The UI lays itself out on pointer events; place it now to aim at it.
    for (engine::Canvas* canvas : game.scene().FindObjectsOfType<engine::Canvas>())
        canvas->Layout(engine::Screen::width(), engine::Screen::height());
    TLX_GamePlayUi& ui = hud();
    auto* input = game.scene().FindObjectOfType<PlayerControllerInputSystem>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(ui.moveButton.get(), input->playerControllerEventTrigger.get());
    const engine::RectTransform* targets[] = {ui.holdToRunText->rectTransform(), image().rectTransform(),
                                              ui.levelBarImage->rectTransform(), ui.scoreText->rectTransform(),
                                              LeaderBarManager::Instance->playerSlider->GetComponent<engine::RectTransform>(),
                                              ui.hearts[0]->GetComponent<engine::RectTransform>()};
    for (const engine::RectTransform* target : targets) {
        SCOPED_TRACE(target->gameObject()->name);
        const engine::Rect r = target->screenRect();
        ASSERT_GT(r.width, 0);
        const float before = player().CompletedPathLength();
        game.PressPointer(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        game.Seconds(0.4f);
        EXPECT_GT(player().CompletedPathLength(), before + 0.2f);
        game.ReleasePointer(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        game.Seconds(1.0f);
    }
}

}  // namespace
