// The colour themes, the store's tab order rule, and the tuning panel end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Ui.h"
#include "game/services/AdManager.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/QORobortControl.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/store/Theam_Manager.h"
#include "game/store/Themes.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_SettingsPanel.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using GameUI::TLX_StoreItemScript;
using testing_support::GameHarness;
using TLX = TLX_FirebaseController;

namespace {

// Boots the game and lets it run for half a second before any test touches its singletons. The
// pointer is parked at (1, 1) and one more frame is run so that the move is taken in before the
// test acts. The optional callback is handed on to the boot; left empty, nothing extra is passed.
void Ready(GameHarness& g, const std::function<void()>& before = {}) {
    g.BootToInitialized(before);
    g.Seconds(0.5f);
    engine::Input::SimulatePointerMove(1, 1);
    g.Frames(1);
}

// Reads the live skybox material at each call, so a value kept from before a theme change can be
// compared with one read after it.
engine::Color SkyTop() { return engine::RenderSettings::skybox->GetColor("_SkyColor"); }

TEST(Themes, WithoutDynamicThemesEveryChangeAppliesTheFirstSetAndWithThemItTakesTheNextInTurn) {
    GameHarness game;
    Ready(game);
    qo_theam_m& themes = *qo_theam_m::Instance;
    // The resize to 3 further down must only cut the list. With fewer themes it would append
    // default-made ones, and the comparison with set 2 would prove nothing.
    ASSERT_GE(themes.themes.size(), 3u);
    ASSERT_FALSE(TLX::DynamicThemeOn);
    const engine::Color first = themes.themes[0].themeColorSet.skyBoxTop;
    for (int i = 0; i < 3; ++i) {
        themes.ChangeTheme();
        EXPECT_EQ(themes.appliedSet(), 0);
        EXPECT_EQ(SkyTop(), first);
        EXPECT_EQ(engine::RenderSettings::skybox->GetColor("_CloudsShadowColor"), first);
    }
    // A completed season changes the theme again.
    const int index = themes.themeIndex;
    // The index moves on even while the flag is off and set 0 is what gets applied, so a finished
    // season shows up as exactly one step of themeIndex.
    GameManager::Instance->SetUserActionOnFinish(qo_U_Action::CompleteSeason);
    EXPECT_EQ(themes.themeIndex, index + 1);

    TLX::DynamicThemeOn = true;
    themes.themes.resize(3);
    // With three sets an index of 5 wraps to 5 % 3 = 2, so set 2 is applied. The index itself is
    // not wrapped: it goes on to 6, which would select set 0 at the following change.
    themes.themeIndex = 5;
    themes.ChangeTheme();
    EXPECT_EQ(themes.appliedSet(), 2);
    EXPECT_EQ(themes.themeIndex, 6);
    EXPECT_EQ(SkyTop(), themes.themes[2].themeColorSet.skyBoxTop);
    EXPECT_EQ(themes.waterMaterial->GetColor("_DeepColor"), themes.themes[2].themeColorSet.waterMain);

    // An empty list changes nothing and says so once.
    themes.themes.clear();
    const engine::Color before = SkyTop();
    themes.ChangeTheme();
    themes.ChangeTheme();
    EXPECT_EQ(SkyTop(), before);
    // Two changes were asked for on the empty list, yet one warning is expected, so the message
    // must not repeat with every call.
    EXPECT_EQ(game.CountLogged(engine::LogLevel::Warning, "qo_theam_m: the theme list is empty; the sky and water keep their colours"), 1);
}

TEST(StoreTabs, OwnedItemsComeFirstCheapestFirstWithTheDefaultLeading) {
    GameHarness game;
    Ready(game);
    engine::GameObject* container = game.scene().CreateGameObject("Container");
    struct Row {
        const char* name;
        int id, price;
        bool isDefault;
    };
    // A and D both cost 0, so price alone can't separate them; the default flag puts A in front.
    // The rest follow by rising price, D at 0, C at 50 and B at 100, which gives "ADCB".
    const Row rows[] = {{"A", 40, 0, true}, {"B", 41, 100, false}, {"C", 42, 50, false}, {"D", 43, 0, false}};
    for (const Row& s : rows) {
        auto* item = game.scene().CreateGameObject(s.name, &container->transform())->AddComponent<TLX_StoreItemScript>();
        item->itemId = s.id;
        item->price = s.price;
        item->defaultItem = s.isDefault;
    }
    GameUI::TLX_ItemTypeData data;
    data.itemContainer = container;
    // The items must already hang under the container, with id, price and default flag set,
    // because the container is all that Initialize is given to find and sort them by.
    data.Initialize(0, *GameUI::TLX_StoreManager::Instance);
    std::string order;
    for (const auto& item : data.Items) order += item->gameObject()->name;
    EXPECT_EQ(order, "ADCB");
    // D was created last, as child 3. Finding it at child 1 shows that the scene's sibling order
    // was rearranged too, and not just the Items list.
    EXPECT_EQ(container->transform().GetChild(1)->gameObject()->name, "D");  // the buttons follow
    EXPECT_EQ(data.DefaultItemId, 40);
}

// GoogleTest builds a new fixture for each test, so each one gets its own booted game. The two
// accessors look the manager up at every call and are valid only once SetUp has run.
struct Settings : ::testing::Test {
    void SetUp() override { Ready(game); }
    TLX_SettingsPanel& panel() { return *TLX_UiManager::Instance->settingsPanel; }
    TLX_UiManager& screens() { return *TLX_UiManager::Instance; }
    GameHarness game;
};

TEST_F(Settings, HoldingTheCoinsOrF2OpensItAndBothClosesReturnToTheMenu) {
    engine::GameObject* coins = TLX_UiManager::Instance->mainMenuUi->goldText->transform().parent()->gameObject();
    // The layout is forced here because the rectangle is read straight afterwards to work out
    // where to press.
    engine::Canvas::LayoutNow(*coins->GetComponent<engine::RectTransform>());
    const engine::Rect r = coins->GetComponent<engine::RectTransform>()->screenRect();
    // A short press is nothing; two seconds' hold opens the panel.
    game.PressPointer(r.center().x, r.center().y);
    game.Seconds(1.0f);
    game.ReleasePointer(r.center().x, r.center().y);
    // The press lasted 1 second and this wait adds 1.5, which makes 2.5 in total. A hold timer
    // that went on counting after the release would pass two seconds here and open the panel.
    game.Seconds(1.5f);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);
    game.PressPointer(r.center().x, r.center().y);
    game.Seconds(2.1f);
    game.ReleasePointer(r.center().x, r.center().y);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::Settings);
    panel().Close(false);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);

    engine::Input::SimulateKey(0x40000000 | 59, true);
    // A frame runs between key down and key up so that the game sees the key held before it is let
    // go.
    game.Frames(1);
    engine::Input::SimulateKey(0x40000000 | 59, false);
    game.Frames(1);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::Settings);
    panel().Close(true);
    EXPECT_EQ(screens()._currentPanelType, UiPanelType::MainPanel);
    EXPECT_TRUE(AdManager::instance->LoadingAds->activeSelf());  // the interstitial's overlay; closing did not wait
}

TEST_F(Settings, SlidersAndFieldsSetTheGamesValues) {
    panel().Open();
    panel().aiSlider->SetValue(7);
    EXPECT_EQ(panel().aiInfo->text, "Current AI Level: 7");
    EXPECT_EQ(GamePlayManager::AiPower(), 7);
    panel().globalSpeedMultiplier->SetValue(1.5f);
    EXPECT_FLOAT_EQ(GamePlayManager::GlobalSpeedMultiplier, 1.5f);
    EXPECT_EQ(panel().globalSpeedMultiplierValue->text, "1.50");
    panel().opponentCountSlider->SetValue(1);
    EXPECT_EQ(GamePlayManager::OpponentCount, 1);
    panel().stageSlider->SetValue(2);
    EXPECT_EQ(GamePlayManager::StartStageFrom, 2);
    // A number is taken, anything else leaves the value as it was.
    panel().defaultAiMistakeRate->SetText("0.25");
    // The end of editing is raised by hand, since no one is typing into the field; the handler
    // parses the string passed with the event.
    panel().defaultAiMistakeRate->onEndEdit.Raise("0.25");
    EXPECT_FLOAT_EQ(AI::QORobortControl::DefaultAiMistakeRate, 0.25f);
    panel().minAiMistakeRate->onEndEdit.Raise("lots");
    EXPECT_FLOAT_EQ(AI::QORobortControl::MinAiMistakeRate, 0.1f);
    // A refused entry also rewrites the field from the kept value with two decimals, so 0.1 shows
    // as "0.10" and the typed word is gone.
    EXPECT_EQ(panel().minAiMistakeRate->text(), "0.10");
    panel().isFormerAi->SetIsOn(true);
    EXPECT_TRUE(TLX::UseFormerAiSystem);
    // The catalogue stepper stops at the last level.
    const int last = static_cast<int>(GameManager::Instance->allLevels.size()) - 1;
    panel().currentSelectedLevel = last;
    panel().StepLevel(1);
    EXPECT_EQ(panel().currentSelectedLevel, last);
    EXPECT_EQ(GamePlayManager::Instance->currentLevelForSettingsPanel, last);
    // Levels count from 0 inside and from 1 on the label, hence last + 1.
    EXPECT_EQ(panel().levelText->text, "Level " + std::to_string(last + 1));
    // A step far past the start is clamped to level 0, not wrapped round or ignored.
    panel().StepLevel(-1000);
    EXPECT_EQ(panel().currentSelectedLevel, 0);
    // The colour picker edits the colour of the toggle that is on.
    panel().waterMain->SetIsOn(true);
    panel().colorPicker->SetColor({1, 0, 0, 1});
    EXPECT_EQ(qo_theam_m::Instance->waterMaterial->GetColor("_DeepColor"), (engine::Color{1, 0, 0, 1}));
}

TEST_F(Settings, TypedObstacleIdsBuildALevelAndBadPiecesAreReportedAndSkipped) {
    struct Case {
        std::string typed;
        std::vector<int> built;  // empty: nothing is built
        std::string reported;
    };
    // Pieces are split at commas and numbered from 1 in the messages. "12,,5" gives 12, an empty
    // piece 2 and 5, so the level is built from {12, 5}. Nothing is built only when no piece
    // survives.
    const Case cases[] = {
        {"12,5,30", {12, 5, 30}, ""},
        {"12,,5", {12, 5}, "piece 2 is empty"},
        {"12,x,5", {12, 5}, "\"x\" is not a whole number"},
        {"12,999,5", {12, 5}, "no obstacle stage has id 999"},
        {"", {}, "piece 1 is empty"},
        {"abc", {}, "\"abc\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Kept so that a rejected input can be shown to leave the current level in place. The
        // manager may not exist before the first build, which counts as having no level.
        const LevelRef before = LevelManager::Instance ? LevelManager::Instance->CurrentLevel : nullptr;
        panel().levelDataInputField->SetText(c.typed);
        EXPECT_EQ(panel()._levelText, c.typed);
        // The result tells whether a level was built, not whether the input was free of mistakes:
        // "12,x,5" reports a bad piece and still returns true.
        EXPECT_EQ(panel().CreateCustomLevel(), !c.built.empty());
        const LevelRef now = LevelManager::Instance->CurrentLevel;
        if (c.built.empty()) {
            EXPECT_EQ(now, before);
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->obstacleIds, c.built);
            // Levels made from typed ids take their own id from -1000 to -501, both ends included.
            EXPECT_GE(now->levelId, -1000);
            EXPECT_LE(now->levelId, -501);
        }
        if (!c.reported.empty()) {
            bool found = false;
            // The search covers all logged lines and not just this case's, so each expected text
            // has to be one that no other case produces.
            for (const auto& line : game.logLines()) found = found || line.text.find(c.reported) != std::string::npos;
            EXPECT_TRUE(found) << c.reported;
        }
    }
}

}  // namespace

namespace {

// Returns the last match if there are several. It throws when there is none, because a reference
// can't be null, and GoogleTest reports the exception as a failure of the calling test.
Theam_Manager& Sea(GameHarness& g) {
    Theam_Manager* found = nullptr;
    for (auto* t : g.scene().FindObjectsOfType<Theam_Manager>(true)) found = t;
    if (!found) throw std::runtime_error("no Theam_Manager");
    return *found;
}

TEST(SeaThemes, AFreshInstallWearsThemeZeroAndAnAdRewardUnlocksWithoutEquipping) {
    GameHarness game;
    Ready(game);
    Theam_Manager& sea = Sea(game);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SelectedFrame", 0), 0);
    EXPECT_FALSE(sea.Black_obj[0]->activeSelf());
    // An active cover means a locked theme. Theme 0 starts without one, so the loop begins at 1.
    for (int k = 1; k < Theam_Manager::kThemes; ++k) EXPECT_TRUE(sea.Black_obj[static_cast<std::size_t>(k)]->activeSelf()) << k;
    EXPECT_TRUE(sea.EquipEquipped[0]->activeSelf());
    EXPECT_EQ(sea.Mat->GetTexture("_MainTex"), sea.tx[0]);

    // The unlock button asks for a video; without one watched the theme stays locked.
    sea.Striker(3);
    game.Seconds(1.2f);
    // The reward name counts from 1 while the themes count from 0, so asking for theme 3 requests
    // "Striker4".
    EXPECT_EQ(AdManager::instance->RewardType, "Striker4");
    EXPECT_TRUE(sea.Black_obj[3]->activeSelf());
    // The reward: the cover goes and the sea deepens at once; the pattern waits for the equip.
    AdManager::instance->HandleShowResult();
    EXPECT_FALSE(sea.Black_obj[3]->activeSelf());
    EXPECT_EQ(sea.water->GetColor("_DeepColor"), Theam_Manager::UnlockColor(3));
    EXPECT_EQ(sea.Mat->GetTexture("_MainTex"), sea.tx[0]);
    // The save key and the value stored under it both carry the theme's own number; 0 is what an
    // unsaved key reads as here.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("StrikerSave3", 0), 3);
    sea.EquipPlay(3);
    EXPECT_EQ(sea.Mat->GetTexture("_MainTex"), sea.tx[3]);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SelectedFrame", 0), 3);
    EXPECT_TRUE(sea.EquipEquipped[3]->activeSelf());
    EXPECT_FALSE(sea.EquipEquipped[0]->activeSelf());
    // Equipping a locked theme counts as unlocking it.
    sea.EquipPlay(7);
    EXPECT_TRUE(Theam_Manager::IsUnlocked(7));
}

TEST(SeaThemes, ARestartLeavesTheHighestUnlockedThemesPatternWhicheverIsEquipped) {
    testing_support::TempDir dir;
    {
        // Both runs use the same directory, which is how the second finds what the first saved.
        // The inner scope ends the first game before the second is made.
        GameHarness first(GameHarness::Options{1, dir.path()});
        Ready(first);
        Theam_Manager& sea = Sea(first);
        sea.Theam(5);
        sea.Theam(2);
        sea.EquipPlay(2);
        first.Shutdown();
    }
    GameHarness game(GameHarness::Options{2, dir.path()});
    Ready(game);
    Theam_Manager& sea = Sea(game);
    // Themes 5 and 2 were unlocked and 2 was equipped last. After the restart the pattern is that
    // of 5, the highest unlocked, while the equipped mark stays on 2, so the two are restored by
    // separate rules.
    EXPECT_EQ(sea.Mat->GetTexture("_MainTex"), sea.tx[5]);
    EXPECT_TRUE(sea.EquipEquipped[2]->activeSelf());
    EXPECT_FALSE(sea.Black_obj[2]->activeSelf());
    EXPECT_FALSE(sea.Black_obj[5]->activeSelf());
    EXPECT_TRUE(sea.Black_obj[4]->activeSelf());
    sea.GetStriker();
    // The water also follows the highest unlocked theme, and its colour comes from RestoreColor,
    // not from the UnlockColor used when a reward is granted.
    EXPECT_EQ(sea.water->GetColor("_DeepColor"), Theam_Manager::RestoreColor(5));
}

}  // namespace
