// The level-completed screen end to end: races ended the way a race ends, then the screen's
// views, its timed buttons, the dial's payments, the free-skin bar and the choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/services/AdManager.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_ProgressBarScript.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using engine::LogLevel;
using engine::PlayerPrefs;
using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

bool Active(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

struct FinishScreen : ::testing::Test {
    // Booted at a season and stage (season 3 has two stages, so three racers start).
    void Boot(int season, int stage, const std::function<void()>& before = {}) {
        game.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", season);
            PlayerPrefs::SetInt("CurrentStage", stage);
            // Races of that season, not the bonus level that may open it (tested on its own).
            PlayerPrefs::SetInt("LastPlayedBonusLevel", season);
            PlayerPrefs::DeleteKey("CNT");  // one data dir serves every boot of a test
            PlayerPrefs::DeleteKey("LoadingBar");
            if (before) before();
        });
        game.Seconds(0.5f);  // past the loading screen's fade
    }
    void StartRace() {
        race().StartSearching(false);
        race().StartGame();
        game.Frames(3);
    }
    // Racers complete the final stage as at the end of a course; the screen then shows.
    void End(bool playerWins) {
        const int last = static_cast<int>(LevelManager::Instance->_stages.size()) - 1;
        for (const auto& ref : race().GetActiveActors()) {
            TLX_ActorControllerBase* racer = ref.get();
            if (racer->IsPlayer != playerWins) continue;
            racer->CurrentStageIndex = last;
            racer->StageCompleted();
        }
        ASSERT_TRUE(game.RunUntil([&] { return ui().IsShown(); }, 5));
    }
    // Won, and past the season bar's fill: the result is set up.
    void WinAndSetUp() {
        End(true);
        ASSERT_TRUE(game.RunUntil([&] { return Active(ui().win.get()); }, 3));
    }
    void Freeze(int angle) {
        ui().isspintrue = ui().isspinfalse = false;
        ui().move = angle;
    }
    TLX_LevelCompletedUi& ui() { return *TLX_LevelCompletedUi::Instance; }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    GameManager& gm() { return *GameManager::Instance; }
    // Headless nothing draws, so the screens are laid out only when asked.
    void LayOut() { engine::EventSystem::For(game.scene())->BuildDrawList(engine::Screen::width(), engine::Screen::height()); }
    void TapOn(const engine::Component* c) {
        LayOut();
        game.Tap(*c->gameObject()->GetComponent<engine::RectTransform>());
    }
    GameHarness game;
};

TEST_F(FinishScreen, AWonLevelShowsItsLivesAndTheNextButtonTwoSecondsAfterTheBar) {
    Boot(3, 0, [] { TLX::BonusLevelOn = false; });
    StartRace();
    GameManager::health = 2;
    End(true);
    TLX_ProgressBarScript& bar = *ui().progressBarScript;
    EXPECT_TRUE(bar.FillAnimRunning());
    EXPECT_FALSE(Active(ui().win.get()));  // nothing set up while the bar fills
    EXPECT_TRUE(ui().earnedGoldPanel->activeSelf());
    EXPECT_EQ(ui().earnedGoldText->text, "50");  // first of three
    ASSERT_TRUE(game.RunUntil([&] {
        LayOut();  // as a drawn frame would, so the marker reads the bar's new segment
        return !bar.FillAnimRunning();
    }, 2));
    game.Frames(2);
    LayOut();
    EXPECT_TRUE(Active(ui().win.get()));
    EXPECT_FALSE(Active(ui().lose.get()));
    EXPECT_FALSE(Active(ui().one.get()));
    EXPECT_TRUE(Active(ui().two.get()));
    EXPECT_FALSE(Active(ui().three.get()));
    EXPECT_EQ(ui().winTitle->text, "LEVEL COMPLETE!");
    // The marker sits over the bar's current end.
    ASSERT_TRUE(Active(ui().triangle.get()));
    const engine::Rect marker = ui().triangle->canvasRect();
    EXPECT_NEAR(marker.x + marker.width * 0.5f, bar.GetCurrentBarPosition().x, 0.5f);
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));
    game.Seconds(1.85f);
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));
    game.Seconds(0.2f);
    EXPECT_TRUE(Active(ui().nextLevelButton.get()));
    EXPECT_TRUE(ui().nextLevelButton->IsInteractable());
    EXPECT_FALSE(Active(ui().completeSeasonButton.get()));
    EXPECT_TRUE(Active(ui().screenspin.get()));
    EXPECT_TRUE(Active(ui().excoin.get()));
    EXPECT_EQ(PlayerPrefs::GetInt("CNT"), 1);  // counted toward the free skin

    // On to the season's last stage: its result offers the season button, again 2 s in.
    TapOn(ui().nextLevelButton.get());
    game.Seconds(2.1f);
    ASSERT_FALSE(ui().IsShown());
    race().StartGame();
    game.Frames(3);
    End(true);
    ASSERT_TRUE(game.RunUntil([&] { return Active(ui().win.get()); }, 3));
    EXPECT_EQ(ui().winTitle->text, "SEASON COMPLETE!");
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));
    EXPECT_FALSE(Active(ui().completeSeasonButton.get()));
    game.Seconds(2.05f);
    EXPECT_TRUE(Active(ui().completeSeasonButton.get()));
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));
}

TEST_F(FinishScreen, TheDialPaysByTheArrowsAngle) {
    struct Case {
        int angle;
        bool doubled;  // the doubled-coin reward, else the next-level button
        int pays;
    };
    const Case cases[] = {{-80, false, 250}, {0, false, 0}, {50, false, 0}, {-70, true, 1250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + (c.doubled ? " doubled" : " next"));
        Boot(3, 0);
        StartRace();
        std::vector<std::string> opponents;
        for (const auto& ref : race().GetActiveActors())
            if (!ref->IsPlayer) opponents.push_back(ref->playerData.name);
        WinAndSetUp();
        game.Seconds(2.1f);
        ASSERT_TRUE(Active(ui().nextLevelButton.get()));
        int searches = 0;
        race().onSearchingStarted += [&] { ++searches; };
        const int before = gm().GoldCount();
        Freeze(c.angle);
        if (c.doubled) {
            TapOn(ui().excoin.get());  // asks for the rewarded ad, which does not fill here
            EXPECT_EQ(AdManager::instance->RewardType, "NextLevel_AD");
            game.Seconds(1.1f);
            EXPECT_TRUE(game.Logged(LogLevel::Error, "AdmobRewradAdFailed"));
            EXPECT_EQ(gm().GoldCount(), before);
            ui().Collect2XCoin();  // the ad's reward
        } else {
            TapOn(ui().nextLevelButton.get());
        }
        EXPECT_EQ(gm().GoldCount(), before + c.pays);
        EXPECT_TRUE(ui().CoinEffect->isPlaying());
        EXPECT_FALSE(ui().excoin->IsInteractable());
        EXPECT_FALSE(ui().nextLevelButton->IsInteractable());
        TapOn(ui().nextLevelButton.get());  // a second press pays nothing more
        EXPECT_EQ(gm().GoldCount(), before + c.pays);
        game.Seconds(1.8f);
        EXPECT_TRUE(ui().IsShown());
        EXPECT_EQ(searches, 0);
        game.Seconds(0.3f);
        EXPECT_FALSE(ui().CoinEffect->isPlaying());
        EXPECT_TRUE(ui().nextLevelButton->interactable);  // ready for the next pass
        EXPECT_TRUE(ui().excoin->interactable);
        EXPECT_TRUE(ui().isspintrue || ui().isspinfalse);  // set back to -90: swinging again
        EXPECT_EQ(GameManager::health, 3);
        if (c.doubled) {
            EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);
            EXPECT_EQ(searches, 0);
        } else {
            EXPECT_EQ(searches, 1);
            std::vector<std::string> now;
            for (const auto& ref : race().GetActiveActors())
                if (!ref->IsPlayer) now.push_back(ref->playerData.name);
            // The same field goes on, less the racer who came last: one of the two opponents.
            ASSERT_EQ(now.size(), 1u);
            EXPECT_NE(std::find(opponents.begin(), opponents.end(), now.front()), opponents.end());
        }
        game.Shutdown();
    }
}

TEST_F(FinishScreen, TheThirdWinFillsTheSkinBarAndOffersTheSkinInsteadOfTheDial) {
    Boot(3, 0, [] {
        PlayerPrefs::SetInt("CNT", 2);
        PlayerPrefs::SetFloat("LoadingBar", 2.0f / 3.0f);
        // The full bar's reward panel has nothing to give: the screen's own offer stands alone.
        PlayerPrefs::SetString("PurchasedStoreItems_Shirt", "_19_");
    });
    EXPECT_EQ(ui().txtprogress->text, "66");
    StartRace();
    WinAndSetUp();
    EXPECT_EQ(ui().cnt, 3);
    EXPECT_FALSE(Active(ui().usenow.get()));
    ASSERT_TRUE(game.RunUntil([&] { return Active(ui().usenow.get()); }, 1.0f));
    EXPECT_FLOAT_EQ(ui().SkinFill(), 1.0f);
    EXPECT_EQ(ui().txtprogress->text, "100");
    EXPECT_FALSE(Active(ui().continuenow.get()));
    for (auto* hidden : {ui().screenspin.get(), ui().Arrow->gameObject(), ui().excoin->gameObject()})
        EXPECT_FALSE(Active(hidden)) << hidden->name;
    game.Seconds(3.4f);
    EXPECT_FALSE(Active(ui().continuenow.get()));
    game.Seconds(0.15f);
    EXPECT_TRUE(Active(ui().continuenow.get()));
    // Past the 2-second button routine: the skin's buttons stand, the dial's do not.
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));
    EXPECT_FALSE(Active(ui().completeSeasonButton.get()));
    EXPECT_FALSE(Active(ui().screenspin.get()));
    EXPECT_EQ(PlayerPrefs::GetInt("CNT"), 3);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("LoadingBar"), 1.0f);
    // Leaving and winning once more: the bar stays full, the way on comes back, the dial not.
    TapOn(ui().exitButton.get());
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);
    StartRace();
    WinAndSetUp();
    EXPECT_FALSE(Active(ui().nextLevelButton.get()));  // not left over from the last pass
    EXPECT_FALSE(Active(ui().completeSeasonButton.get()));
    game.Seconds(2.1f);
    EXPECT_EQ(ui().cnt, 4);
    EXPECT_FLOAT_EQ(ui().SkinFill(), 1.0f);
    engine::Button* onward = SeasonManager::Instance().GameFinishState == GameFinishState::SeasonCompleted
                                 ? ui().completeSeasonButton.get()
                                 : ui().nextLevelButton.get();
    ASSERT_TRUE(Active(onward));
    EXPECT_FALSE(Active(ui().screenspin.get()));
    EXPECT_FALSE(Active(ui().excoin.get()));
    // Going on without the skin empties the bar, for good, and brings the dial back.
    TapOn(onward);
    game.Seconds(2.1f);
    EXPECT_EQ(ui().cnt, 0);
    EXPECT_FLOAT_EQ(ui().SkinFill(), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("CNT"), 0);
    EXPECT_TRUE(ui().screenspin->activeSelf());
    EXPECT_TRUE(ui().excoin->gameObject()->activeSelf());
}

TEST_F(FinishScreen, ALostLevelPausesBehindTheLoseViewAndTryAgainSearchesAnew) {
    Boot(3, 0);
    StartRace();
    End(false);
    ASSERT_TRUE(game.RunUntil([&] { return Active(ui().lose.get()); }, 2));
    EXPECT_EQ(SeasonManager::Instance().GameFinishState, GameFinishState::Failed);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_FALSE(Active(ui().win.get()));
    EXPECT_TRUE(Active(ui().LAyout.get()));
    EXPECT_TRUE(Active(ui().leaderboardPanel.leaderBoard.get()));
    // The ranking: both bots, then the player, struck through while the game stands still.
    const auto finished = race().GetFinishedPlayers();
    ASSERT_EQ(finished.size(), 3u);
    const auto& rows = ui().leaderboardPanel.leaderBoardItems;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i]->playerNameText->text, finished[i]->playerData.name);
    EXPECT_EQ(rows[2]->playerNameText->text, PlayerController::Instance->playerData.name);
    game.Seconds(0.6f);
    EXPECT_FLOAT_EQ(rows[2]->strikeThrough->fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);

    int searches = 0;
    race().onSearchingStarted += [&] { ++searches; };
    GameManager::health = 1;
    TapOn(ui().tryAgainButton.get());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(GameManager::health, 3);
    EXPECT_FALSE(ui().IsShown());
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::SearchPanel);
    EXPECT_EQ(race().GetActivePlayerCount(), 3);  // the stage again, against a new field
    EXPECT_FALSE(Active(ui().leaderboardPanel.leaderBoard.get()));
    EXPECT_TRUE(ui().LAyout->activeSelf());  // ready for a lose view opened mid-race
}

TEST_F(FinishScreen, ExitBeforeTheFirstResultWaitsForItsAdAndAfterwardsLeavesAtOnce) {
    Boot(3, 0);
    StartRace();
    End(true);
    ASSERT_TRUE(ui().progressBarScript->FillAnimRunning());
    TapOn(ui().exitButton.get());  // while the season bar fills
    EXPECT_EQ(AdManager::instance->RewardType, "ExitButton_AD");
    game.Seconds(1.1f);
    EXPECT_TRUE(game.Logged(LogLevel::Error, "AdmobRewradAdFailed"));  // no ad fills here: no exit
    EXPECT_TRUE(ui().IsShown());
    ASSERT_TRUE(game.RunUntil([&] { return Active(ui().win.get()); }, 2));
    TapOn(ui().exitButton.get());
    EXPECT_FALSE(ui().IsShown());
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);
    EXPECT_EQ(GameManager::health, 3);
}

TEST_F(FinishScreen, TheRatePanelOpensOnlyAtStageFourAndLeadsToTheStorePage) {
    Boot(1, 0);
    for (int stage : {3, 4, 5, 0}) {
        ui().RatePenal->SetActive(false);
        PlayerPrefs::SetInt("CurrentStage", stage);
        ui().RatePenalOpen();
        EXPECT_EQ(ui().RatePenal->activeSelf(), stage == 4) << stage;
    }
    std::string opened;
    engine::AppSettings::openUrl = [&](const std::string& url) {
        opened = url;
        return true;
    };
    ui().RatePenal->SetActive(true);
    TLX_UiManager::Instance->ShowPanel(UiPanelType::LevelCompleted);
    game.Frames(1);
    engine::GameObject* rate = ui().RatePenal.get();
    auto find = [&](const char* name) {
        for (auto* rt : rate->GetComponentsInChildren<engine::RectTransform>())
            if (rt->gameObject()->name == name) return rt;
        return static_cast<engine::RectTransform*>(nullptr);
    };
    ASSERT_NE(find("RateButton"), nullptr);
    LayOut();
    game.Tap(*find("RateButton"));
    EXPECT_EQ(opened, TLX_UiManager::StorePageAddress());
    EXPECT_FALSE(rate->activeSelf());
    rate->SetActive(true);
    game.Frames(1);
    LayOut();
    game.Tap(*find("RateCloseButton"));
    EXPECT_FALSE(rate->activeSelf());
}

TEST_F(FinishScreen, SkinDrawsSkipTakenSkinsAndStopAfterFifteen) {
    // Every drawable skin but 19 is taken, by the reward screen or the store.
    Boot(1, 0, [] {
        for (int i = 5; i <= 17; ++i) PlayerPrefs::SetInt("RandomSkin" + std::to_string(i), 1);
        PlayerPrefs::SetInt("PurchaseSkin18", 1);
    });
    EXPECT_EQ(ui().count, 1);  // the draw at start, before the list was read
    EXPECT_EQ(ui().TakeListArray.size(), 19u);
    for (int i = 0; i < 5; ++i) {
        ui().Hit();
        EXPECT_EQ(ui().n, 19);
        EXPECT_EQ(PlayerPrefs::GetInt("Random"), 19);
    }
    EXPECT_EQ(ui().NewMan->sprite, ui().PlayerSkin[19]);
    // All taken: nothing is drawn and nothing hangs.
    ui().TakeListArray.push_back(19);
    PlayerPrefs::SetInt("Random", -1);
    const int draws = ui().count;
    ui().Hit();
    EXPECT_EQ(ui().n, 19);
    EXPECT_EQ(ui().count, draws);
    EXPECT_EQ(PlayerPrefs::GetInt("Random"), -1);

    // Free again: draws run on up to the fifteenth, then the last offer stays.
    ui().TakeListArray.resize(5);
    while (ui().count < TLX_LevelCompletedUi::kDrawLimit) {
        ui().SetPLayers();
        EXPECT_GE(ui().n, 5);
        EXPECT_LT(ui().n, 20);
    }
    ui().n = 7;
    PlayerPrefs::SetInt("Random", -1);
    ui().Hit();
    EXPECT_EQ(ui().n, 7);
    EXPECT_EQ(PlayerPrefs::GetInt("Random"), -1);
    EXPECT_EQ(ui().count, TLX_LevelCompletedUi::kDrawLimit);
}

TEST_F(FinishScreen, TheArrowSwingsTenDegreesAFrameBetweenTheEnds) {
    Boot(1, 0);
    Freeze(-90);  // an arrow stopped at an end starts again
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        game.Frames(1);
        seen.push_back(ui().move);
        EXPECT_FLOAT_EQ(ui().Arrow->rotation, static_cast<float>(ui().move));
    }
    EXPECT_EQ(seen[0], -80);
    EXPECT_EQ(seen[17], 90);
    EXPECT_EQ(seen[18], 80);
    EXPECT_EQ(seen[35], -90);
    EXPECT_EQ(seen[36], -80);
    Freeze(30);
    game.Frames(5);
    EXPECT_EQ(ui().move, 30);
}

TEST_F(FinishScreen, TheReviveOfferLivesInThePanelAndAFinishClosesIt) {
    Boot(3, 0);
    StartRace();
    PlayerController& player = *PlayerController::Instance;
    EXPECT_EQ(player.levelCom.get(), ui().gameObject());
    EXPECT_EQ(player.winPanel.get(), ui().win.get());
    EXPECT_EQ(player.losePanel.get(), ui().lose.get());
    EXPECT_EQ(player.LAyout.get(), ui().LAyout.get());
    EXPECT_EQ(player.revivePanel.get(), ui().RevivePanel.get());
    for (int i = 0; i < 2; ++i) {
        player.Fail({0, 0, 0});
        game.Seconds(1.1f);
    }
    player.Fail({0, 0, 0});
    ASSERT_TRUE(player.IsRevivePanelTrue);
    game.Frames(2);
    EXPECT_TRUE(Active(ui().RevivePanel.get()));
    EXPECT_FALSE(Active(ui().resultFrame.get()));  // no season bar or exit over the offer
    player.on_continue();
    game.Frames(2);
    EXPECT_TRUE(ui().gameObject()->activeSelf());  // hidden, still running
    const int before = ui().move;
    game.Frames(1);
    EXPECT_NE(ui().move, before);
    // The bots finish while the player stands: the lost result takes over.
    End(false);
    ASSERT_TRUE(game.RunUntil([&] { return Active(ui().lose.get()); }, 2));
    EXPECT_FALSE(Active(ui().RevivePanel.get()));
    EXPECT_TRUE(Active(ui().resultFrame.get()));
    EXPECT_EQ(player.cntyou, 0);
}

}  // namespace
