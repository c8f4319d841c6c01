// The main menu end to end: the tap that starts the search, the nickname field, the coin text
// and the season bar or bonus title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_ProgressBarScript.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

struct MainMenu : ::testing::Test {
    // Loaded, with the splash gone so taps reach the menu.
    void Start(const std::function<void()>& before = {}) { Ready(game, before); }
    static void Ready(GameHarness& g, const std::function<void()>& before = {}) {
        g.BootToInitialized(before);
        g.Seconds(0.5f);
        // A headless game lays the screens out only when the pointer does something: a move
        // puts every rectangle where a tap will look for it.
        engine::Input::SimulatePointerMove(1, 1);
        g.Frames(1);
    }
    TLX_MainMenuUi& menu() { return *TLX_UiManager::Instance->mainMenuUi; }
    TLX_UiManager& screens() { return *TLX_UiManager::Instance; }
    const engine::RectTransform& Rect(const char* name) {
        engine::GameObject* go = game.scene().Find(name);
        if (!go) throw std::runtime_error(std::string("no active object ") + name);
        return *go->GetComponent<engine::RectTransform>();
    }
    static void Key(GameHarness& g, int key) {
        engine::Input::SimulateKey(key, true);
        g.Frames(1);
        engine::Input::SimulateKey(key, false);
        g.Frames(1);
    }
    bool BarShown() { return menu().progressBarScript->gameObject()->activeInHierarchy(); }
    bool TitleShown() { return menu().bonusLevelTitle->activeInHierarchy(); }
    GameHarness game;
};

TEST_F(MainMenu, ATapOnTheStartAreaSearchesAtNormalSpeed) {
    Start();
    ASSERT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);
    ASSERT_TRUE(menu().IsShown());
    // A press on the nickname field edits the name and starts nothing.
    game.Tap(Rect("NickNameInputField"));
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);
    EXPECT_TRUE(menu().nickNameInputField->isFocused());

    engine::Time::SetTimeScale(0.25f);
    int searches = 0;
    GamePlayManager::Instance->onSearchingStarted += [&] { ++searches; };
    game.Tap(Rect("TapToStart"));
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::SearchPanel);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(menu().IsShown());
    EXPECT_GE(GamePlayManager::Instance->GetActivePlayerCount(), 2);  // season 1: one opponent
}

TEST_F(MainMenu, EndingTheNicknameEditStoresItAndShowsTheStoredName) {
    struct Case {
        std::string typed;
        std::string shown;
    };
    testing_support::TempDir dir;
    for (const Case& c : {Case{"", "Player1"}, Case{"   ", "Player1"}, Case{" Zed 9 ", "Zed 9"},
                          Case{"SpeedyRunnerNumberOne", "SpeedyRunnerNumb"}}) {
        SCOPED_TRACE(c.typed);
        GameHarness one({.dataDir = dir.path()});
        Ready(one, [] { engine::PlayerPrefs::SetString("Nickname", "Racer"); });
        auto* field = TLX_UiManager::Instance->mainMenuUi->nickNameInputField.get();
        ASSERT_EQ(field->text(), "Racer");
        one.Tap(*field->GetComponent<engine::RectTransform>());
        ASSERT_TRUE(field->isFocused());
        for (int i = 0; i < 5; ++i) Key(one, engine::KeyCode::Backspace);  // "Racer" away
        ASSERT_EQ(field->text(), "");
        if (!c.typed.empty()) {
            engine::Input::SimulateText(c.typed);
            one.Frames(1);
        }
        Key(one, engine::KeyCode::Return);
        EXPECT_FALSE(field->isFocused());
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(field->textComponent->text, c.shown);
        EXPECT_EQ(GameManager::Instance->Nickname(), c.shown);
        one.Shutdown();
        // The next start shows it again.
        GameHarness again({.dataDir = dir.path()});
        again.BootToInitialized();
        EXPECT_EQ(TLX_UiManager::Instance->mainMenuUi->nickNameInputField->text(), c.shown);
    }
}

TEST_F(MainMenu, TheCoinTextFollowsTheBalanceAlsoWhileHidden) {
    Start([] { engine::PlayerPrefs::SetInt("GoldCount", 777); });
    EXPECT_EQ(menu().goldText->text, "777");  // loaded before the menu listened
    GameManager& gm = *GameManager::Instance;
    gm.SetGoldCount(812);
    EXPECT_EQ(menu().goldText->text, "812");
    screens().ShowPanel(UiPanelType::Settings);
    ASSERT_FALSE(menu().IsShown());
    for (int coins : {0, 5, 123456}) {
        gm.SetGoldCount(coins);
        EXPECT_EQ(menu().goldText->text, std::to_string(coins));
    }
    screens().ShowPanel(UiPanelType::MainPanel);
    EXPECT_EQ(menu().goldText->text, "123456");
}

TEST_F(MainMenu, TheBonusTitleTakesTheBarsPlaceWheneverABonusLevelIsNext) {
    // A bonus level after season 1: due at the start of season 2.
    Start([] {
        TLX::BonusLevelSeasons = "1";
        engine::PlayerPrefs::SetInt("CurrentSeason", 2);
    });
    ASSERT_TRUE(SeasonManager::Instance().ShouldGoBonusLevel());
    EXPECT_TRUE(TitleShown());
    EXPECT_FALSE(BarShown());
    for (UiPanelType other : {UiPanelType::Settings, UiPanelType::SearchPanel}) {
        screens().ShowPanel(other);
        screens().ShowPanel(UiPanelType::MainPanel);
        EXPECT_TRUE(TitleShown());
        EXPECT_FALSE(BarShown());
    }
    // Once it has been played the bar comes back with the next level prepared.
    SeasonManager::SetLastPlayedBonusLevelSeason(2);
    EXPECT_TRUE(TitleShown());
    GameManager::Instance->SetUserActionOnFinish(qo_U_Action::Exit);
    EXPECT_FALSE(TitleShown());
    EXPECT_TRUE(BarShown());
}

TEST_F(MainMenu, TheSeasonBarShowsWhenNoBonusLevelIsNextAndTheTitleWhenOneBecomesDue) {
    Start([] { engine::PlayerPrefs::SetInt("CurrentSeason", 4); });
    EXPECT_TRUE(BarShown());
    EXPECT_FALSE(TitleShown());
    EXPECT_EQ(menu().progressBarScript->currentLevelText->text, "LEVEL 4");
    EXPECT_EQ(menu().progressBarScript->nextLevelText->text, "5");
    SeasonManager::Instance().RestartBonusLevel = true;
    // The title follows the level prepared: the bonus level is built at the next preparation.
    GamePlayManager::Instance->InitializeLevel(0, GameManager::Instance->GetCurrentLevelData());
    screens().ShowPanel(UiPanelType::Settings);  // hidden: the check runs all the same
    EXPECT_TRUE(TitleShown());
    EXPECT_FALSE(BarShown());
}

}  // namespace

namespace {

// The desktop build plays from the keyboard too: the space bar is the finger at the screen's
// middle, through the same UI routing as a press.
TEST_F(MainMenu, TheSpaceBarStartsARaceAndRunsButTypesWhileTheNicknameIsEdited) {
    Start();
    game.Tap(Rect("NickNameInputField"));
    ASSERT_TRUE(menu().nickNameInputField->isFocused());
    Key(game, engine::KeyCode::Space);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);  // a character, not a tap
    Key(game, engine::KeyCode::Return);
    ASSERT_FALSE(menu().nickNameInputField->isFocused());

    Key(game, engine::KeyCode::Space);
    ASSERT_EQ(screens()._currentPanelType, UiPanelType::SearchPanel);
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 10));
    PlayerController& player = *PlayerController::Instance;
    const float before = player.CompletedPathLength();
    engine::Input::SimulateKey(engine::KeyCode::Space, true);
    game.Seconds(1.0f);
    const float held = player.CompletedPathLength();
    EXPECT_GT(held - before, 1.0f);
    engine::Input::SimulateKey(engine::KeyCode::Space, false);
    game.Seconds(0.5f);
    const float released = player.CompletedPathLength();
    game.Seconds(0.5f);
    EXPECT_NEAR(player.CompletedPathLength(), released, 0.05f);  // let go: the runner stands
}

}  // namespace
