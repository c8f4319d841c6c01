// The main menu after each way off the finish screen shows the course and season now current:
// its picture matches the menu a fresh start with the same saved progress shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using engine::Color32;
using engine::PlayerPrefs;
using testing_support::GameHarness;

namespace {

GameHarness::Options Offscreen() {
    GameHarness::Options o;
    o.offscreen = true;
    o.width = 180;
    o.height = 320;
    o.frameTime = 0.2f;  // coarse frames: the pictures, not the motion, are checked
    return o;
}

struct Picture {
    std::vector<Color32> px;
    int w = 0, h = 0;
};

// The mean difference per channel over the band between the coins and the tap text: the
// course behind the menu and the season bar (the coins and the pulsing tap text differ by run).
double BandDifference(const Picture& a, const Picture& b) {
    if (a.w != b.w || a.h != b.h || a.px.empty()) return 255;
    double sum = 0;
    long n = 0;
    for (int y = a.h * 12 / 100; y < a.h * 62 / 100; ++y)
        for (int x = 0; x < a.w; ++x) {
            const Color32 p = a.px[static_cast<std::size_t>(y * a.w + x)], q = b.px[static_cast<std::size_t>(y * b.w + x)];
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            n += 3;
        }
    return sum / static_cast<double>(n);
}

bool OnMenu() {
    const TLX_UiManager* ui = TLX_UiManager::Instance.get();
    return ui && ui->_currentPanelType == UiPanelType::MainPanel;
}

struct MenuAfterFinish : ::testing::Test {
    GameHarness game{Offscreen()};
    TLX_LevelCompletedUi& finish() { return *TLX_LevelCompletedUi::Instance; }
    GamePlayManager& race() { return *GamePlayManager::Instance; }

    // False (and the test skipped) without offscreen GL.
    // Season and stage set before the first frame; -1 keeps what is saved.
    bool BootAt(GameHarness& g, int season, int stage) {
        g.Boot([&] {
            TLX_FirebaseController::BonusLevelSeasons = "";  // normal races only, in every season
            if (season >= 0) PlayerPrefs::SetInt("CurrentSeason", season);
            if (stage >= 0) PlayerPrefs::SetInt("CurrentStage", stage);
        });
        if (!g.booted()) return false;
        EXPECT_TRUE(g.RunUntil([] { return GameManager::Instance->gameInitialized(); }, 5));
        g.Seconds(0.6f);  // past the splash's fade
        return true;
    }
    // A race to the finish screen's buttons, ended on the course's last stage with the player
    // near its end (so the camera stands at the finish): the player wins or the bots do.
    void Race(bool playerWins, bool fromMenu = true) {
        if (fromMenu) {
            // Through the search and the countdown: a search still running would bring its
            // race screen back over the finish.
            race().StartSearching(false);
            ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 15));
        }
        game.Frames(2);
        PlayerController* player = PlayerController::Instance.get();
        const int last = static_cast<int>(LevelManager::Instance->_stages.size()) - 1;
        player->SetCurrentStage(last);
        player->CurrentDistanceInStage = LevelManager::Instance->_stages[static_cast<std::size_t>(last)]->StageLength() - 3.0f;
        game.Frames(1);
        if (!playerWins)
            for (const auto& ref : race().GetActiveActors())
                if (TLX_ActorControllerBase* bot = ref.get(); bot && !bot->IsPlayer) {
                    bot->CurrentStageIndex = last;
                    bot->StageCompleted();
                }
        game.PressPointer();
        const bool ended = game.RunUntil([&] { return finish().IsShown(); }, 8);
        game.ReleasePointer();
        ASSERT_TRUE(ended);
        ASSERT_TRUE(game.RunUntil([&] {
            if (!playerWins) return finish().tryAgainButton->gameObject()->activeInHierarchy();
            return finish().nextLevelButton->gameObject()->activeInHierarchy() ||
                   finish().completeSeasonButton->gameObject()->activeInHierarchy();
        }, 8)) << "won " << playerWins << " state " << static_cast<int>(SeasonManager::Instance().GameFinishState);
    }
    void Tap(engine::Button* button) {
        engine::EventSystem::For(game.scene())->BuildDrawList(engine::Screen::width(), engine::Screen::height());
        game.Tap(*button->gameObject()->GetComponent<engine::RectTransform>());
    }
    // The first menu frame after the choice, against a fresh start at the same progress.
    void ExpectMenuAsAFreshStart() {
        ASSERT_TRUE(game.RunUntil(OnMenu, 6));
        game.Seconds(1.2f);  // past the interstitial's "ad coming" overlay the choice asked for
        game.Frames(1);  // drawn once with the menu up
        Picture now;
        ASSERT_TRUE(game.Picture(now.px, now.w, now.h));
        if (const char* dir = std::getenv("DD_TEST_PICTURES")) game.app().renderer()->Screenshot(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-menu.png");
        const int season = SeasonManager::CurrentSeason(), stage = SeasonManager::CurrentStage();
        game.Shutdown();  // saves; the data dir stays for the fresh start
        // The same saved progress (season, stage, completed levels, coins), read anew.
        GameHarness::Options o = Offscreen();
        o.dataDir = game.dataDir();
        GameHarness fresh(o);
        ASSERT_TRUE(BootAt(fresh, -1, -1));
        EXPECT_EQ(SeasonManager::CurrentSeason(), season);
        EXPECT_EQ(SeasonManager::CurrentStage(), stage);
        ASSERT_TRUE(OnMenu());
        Picture reference;
        ASSERT_TRUE(fresh.Picture(reference.px, reference.w, reference.h));
        if (const char* dir = std::getenv("DD_TEST_PICTURES")) fresh.app().renderer()->Screenshot(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-fresh.png");
        const double d = BandDifference(now, reference);
        EXPECT_LT(d, 4.0) << "season " << season << " stage " << stage;
    }
};

#define BOOT_OR_SKIP(season, stage) \
    if (!BootAt(game, season, stage)) GTEST_SKIP() << "no offscreen GL here"

// Each path: without the camera's jump to the new start the first menu frame shows the last
// course's finish (a band difference near 57; the same menu differs by about 2, the moving
// scenery's phase).
TEST_F(MenuAfterFinish, CompleteSeason) {
    BOOT_OR_SKIP(1, 0);
    Race(true);
    Tap(finish().completeSeasonButton.get());
    ExpectMenuAsAFreshStart();
}

TEST_F(MenuAfterFinish, ExitAfterTheFirstStageOfTwo) {
    BOOT_OR_SKIP(3, 0);
    Race(true);
    Tap(finish().exitButton.get());
    ExpectMenuAsAFreshStart();
}

TEST_F(MenuAfterFinish, NextLevelThenExit) {
    BOOT_OR_SKIP(3, 0);
    Race(true);
    Tap(finish().nextLevelButton.get());
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 10));
    Race(true, false);
    Tap(finish().exitButton.get());
    ExpectMenuAsAFreshStart();
}

TEST_F(MenuAfterFinish, TryAgainThenExitFromALoss) {
    BOOT_OR_SKIP(1, 0);
    Race(false);
    Tap(finish().tryAgainButton.get());
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 10));
    Race(false, false);
    Tap(finish().exitButton.get());
    ExpectMenuAsAFreshStart();
}

}  // namespace
