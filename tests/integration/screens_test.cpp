// The screen manager's switching rules and the season progress bar's layout and animation.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/ui/TLX_ProgressBarScript.h"
#include "game/ui/TLX_UiManager.h"
#include "game/ui/TLX_UiPanelBase.h"
#include "integration/GameHarness.h"

using testing_support::GameHarness;

namespace {

// Boots the whole game for each test and drives it through the UI manager singleton, then reads
// the panels' canvas groups to see which screen is up. The bar tests extend the same fixture with
// a progress bar on a canvas of their own. They store the stage or season in the preferences
// first, then call the bar or raise a season event, and let game time pass for the fill. Widths,
// marker position, fill amounts and labels are compared with worked numbers.
struct Screens : ::testing::Test {
    void SetUp() override { game.BootToInitialized(); }
    TLX_UiManager& ui() { return *TLX_UiManager::Instance; }
    // A panel counts as visible only when its group is fully opaque, interactable and blocking
    // raycasts, so one caught halfway is left out. The results are list positions that tests
    // compare with UiPanelType values, so the panel list must stay in enum order.
    std::vector<int> Visible() {
        std::vector<int> shown;
        for (std::size_t i = 0; i < ui()._uiPanels.size(); ++i) {
            auto* group = ui()._uiPanels[i]->GetComponent<engine::CanvasGroup>();
            if (group->alpha == 1.0f && group->interactable && group->blocksRaycasts) shown.push_back(static_cast<int>(i));
        }
        return shown;
    }
    GameHarness game;
};

TEST_F(Screens, EveryRequestShowsExactlyThePanelOfItsType) {
    ASSERT_EQ(ui()._uiPanels.size(), 7u);
    EXPECT_EQ(Visible(), std::vector<int>{static_cast<int>(UiPanelType::MainPanel)});
    // Types 0 to 6 match the seven panels asserted above. Type 3, for example, must give exactly
    // {3}, which also proves that the panel shown before it was put away.
    for (int t = 0; t < 7; ++t) {
        ui().ShowPanel(static_cast<UiPanelType>(t));
        EXPECT_EQ(Visible(), std::vector<int>{t}) << ToString(static_cast<UiPanelType>(t));
        EXPECT_EQ(ui()._currentPanelType, static_cast<UiPanelType>(t));
    }
}

TEST_F(Screens, PreviousReturnsToTheLastPanelAndTwiceSwaps) {
    // Both remembered types start at the main panel.
    ui().ShowPanel(UiPanelType::Previous);
    // Going back with nothing visited stays on the main panel.
    EXPECT_EQ(ui()._currentPanelType, UiPanelType::MainPanel);

    ui().ShowPanel(UiPanelType::Settings);
    // Before this call the current type is Settings and the previous one MainPanel. Going back
    // swaps the two, which is why repeating it toggles between them.
    ui().ShowPanel(UiPanelType::Previous);
    EXPECT_EQ(ui()._currentPanelType, UiPanelType::MainPanel);
    EXPECT_EQ(ui()._previousPanelType, UiPanelType::Settings);
    EXPECT_EQ(Visible(), std::vector<int>{0});

    ui().ShowPanel(UiPanelType::Previous);
    EXPECT_EQ(ui()._currentPanelType, UiPanelType::Settings);
    ui().ShowPanel(UiPanelType::Previous);
    EXPECT_EQ(ui()._currentPanelType, UiPanelType::MainPanel);

    // A remembered Previous cannot happen through ShowPanel, but saved state might say so.
    ui()._previousPanelType = UiPanelType::Previous;
    // Following the remembered value literally would lead to no panel, so the main panel is the
    // fallback and both types are reset to it.
    ui().ShowPanel(UiPanelType::Previous);
    EXPECT_EQ(ui()._currentPanelType, UiPanelType::MainPanel);
    EXPECT_EQ(ui()._previousPanelType, UiPanelType::MainPanel);
}

TEST_F(Screens, ASecondManagerRemovesItselfAndTheFirstStays) {
    TLX_UiManager* first = &ui();
    engine::GameObject* extra = game.scene().CreateGameObject("SecondUiManager");
    extra->AddComponent<TLX_UiManager>();
    // The frames let the duplicate start and be removed. Its whole game object has to go, as the
    // lookup by name shows.
    game.Frames(2);
    EXPECT_EQ(TLX_UiManager::Instance.get(), first);
    EXPECT_EQ(game.scene().Find("SecondUiManager"), nullptr);
}

TEST_F(Screens, StorePageAddressCarriesThePackageEncoded) {
    const std::string saved = TLX_UiManager::packageIdentifier;
    TLX_UiManager::storeWebAddress = "https://apps.store.example/";
    TLX_UiManager::packageIdentifier = "games.dash derby&x=1";
    // The space, ampersand and equals sign become %20, %26 and %3D, so the package stays one query
    // value and cannot add a parameter. The dot is left alone.
    EXPECT_EQ(TLX_UiManager::StorePageAddress(), "https://apps.store.example/store/apps/details?id=games.dash%20derby%26x%3D1");
    // The identifier is static and would outlive this fixture. The example address stays set for
    // the request below, so the log search has something it could find.
    TLX_UiManager::packageIdentifier = saved;
    // Headless there is no browser: the request is reported, nothing runs.
    ui().GoToStorePage();
    EXPECT_TRUE(game.Logged(engine::LogLevel::Warning, "TLX_UiManager: the store page cannot be opened here (no desktop to open it)"));
    // The address is a setting: never in the log.
    for (const auto& line : game.logLines()) EXPECT_EQ(line.text.find("store.example"), std::string::npos) << line.text;
}

struct Bar : Screens {
    void SetUp() override {
        // The base set-up comes first because the canvas is created in the booted scene.
        Screens::SetUp();
        engine::Canvas* canvas = engine::UiFactory::CreateCanvas(game.scene(), "BarCanvas");
        bar = GameUI::BuildProgressBar(canvas->transform(), {0, 0}, 400);
        game.Frames(2);  // started: the total width is read
    }
    // Lays the segment out before reading it, so the rectangle is current. The index must be below
    // the number of filled segments, which callers assert first.
    float SegmentLeft(int i) {
        auto* rt = bar->_activeBars[static_cast<std::size_t>(i)]->gameObject()->GetComponent<engine::RectTransform>();
        engine::Canvas::LayoutNow(*rt);
        return rt->canvasRect().x;
    }
    TLX_ProgressBarScript* bar = nullptr;
};

TEST_F(Bar, FiveStagesOnFourHundredUnits) {
    bar->SetStageCountInSeason(5);
    // The numbers add up to the full width: 5 * 70 + 4 * 12 = 398, plus an inset of 1 at both
    // ends, makes 400.
    EXPECT_FLOAT_EQ(bar->_barWidth, 70);
    EXPECT_FLOAT_EQ(bar->_gapBetweenBars, 12);
    EXPECT_FLOAT_EQ(bar->LeftInset(), 1);
    EXPECT_EQ(bar->emptyBarParent->transform().childCount(), 5);

    // The same count again leaves the layout as it is.
    bar->_filledProgressBarLayout->padding.left = 33;
    // The odd padding of 33 survives only if this call skips the layout work.
    bar->SetStageCountInSeason(5);
    EXPECT_FLOAT_EQ(bar->_filledProgressBarLayout->padding.left, 33);
}

TEST_F(Bar, MarkerSitsAfterTheLastFilledSegment) {
    bar->SetStageCountInSeason(5);
    engine::Canvas::LayoutNow(*bar);
    const float left = bar->GetComponent<engine::RectTransform>()->canvasRect().x;
    EXPECT_NEAR(bar->GetCurrentBarPosition().x, left + 1, 1e-3);  // the row's left end

    // The filled count follows the stored stage: one call takes the bar from no segments to two.
    engine::PlayerPrefs::SetInt("CurrentStage", 2);
    bar->IncreaseCompletedStageCount();
    // Longer than the one-second fill, so the marker is read at rest.
    game.Seconds(1.2f);
    ASSERT_EQ(bar->FilledSegmentCount(), 2);
    EXPECT_NEAR(SegmentLeft(0), left + 1, 1e-3);
    EXPECT_NEAR(SegmentLeft(1), left + 1 + 70 + 12, 1e-3);
    // Two segments, the gap between them and half of the next gap: 1 + 140 + 12 + 6 = 159 from the
    // left edge.
    EXPECT_NEAR(bar->GetCurrentBarPosition().x, left + 1 + 2 * 70 + 12 + 6, 1e-3);
}

TEST_F(Bar, AWonStageFillsItsSegmentOverASecond) {
    bar->SetStageCountInSeason(5);
    int completedEvents = 0;
    bar->onFillAnimCompleted += [&] { ++completedEvents; };
    engine::PlayerPrefs::SetInt("CurrentStage", 3);
    bar->IncreaseCompletedStageCount();
    EXPECT_TRUE(bar->FillAnimRunning());
    ASSERT_EQ(bar->FilledSegmentCount(), 3);
    // Stages won earlier are full at once; only the newest segment animates.
    EXPECT_EQ(bar->_activeBars[0]->fillAmount, 1.0f);
    EXPECT_EQ(bar->_activeBars[1]->fillAmount, 1.0f);
    game.Seconds(0.5f);
    const float half = bar->_activeBars[2]->fillAmount;
    // The wide limits prove the fill is under way without fixing its curve.
    EXPECT_GT(half, 0.1f);
    EXPECT_LT(half, 0.9f);
    EXPECT_TRUE(bar->FillAnimRunning());
    // Brings the total to 1.05 s, just past the end of the fill.
    game.Seconds(0.55f);
    EXPECT_FALSE(bar->FillAnimRunning());
    EXPECT_EQ(bar->_activeBars[2]->fillAmount, 1.0f);
    // The event is raised once for the whole call, not once for each of the three segments.
    EXPECT_EQ(completedEvents, 1);
}

TEST_F(Bar, AFailedSeasonEmptiesTheBarOnlyWhenItStartsOver) {
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded);
        TLX_FirebaseController::SeasonRewardedStatus = rewarded;
        bar->SetStageCountInSeason(4);
        engine::PlayerPrefs::SetInt("CurrentStage", 2);
        // On the second pass the bar still holds the two segments kept by the first, and the call
        // must leave two rather than add more.
        bar->IncreaseCompletedStageCount();
        game.Seconds(1.1f);
        ASSERT_EQ(bar->FilledSegmentCount(), 2);
        SeasonManager::Instance().OnSeasonFailed.Raise(3);
        // Without the rewarded status the two segments stay after a failure; with it the bar is
        // emptied.
        EXPECT_EQ(bar->FilledSegmentCount(), rewarded ? 0 : 2);
    }
}

TEST_F(Bar, LabelsNameThisSeasonAndTheNext) {
    engine::PlayerPrefs::SetInt("CurrentSeason", 7);
    // The stored season and the raised value are both 7. The next season's label is the bare
    // number, without the "LEVEL" prefix.
    SeasonManager::Instance().OnSeasonCompleted.Raise(7);
    EXPECT_EQ(bar->currentLevelText->text, "LEVEL 7");
    EXPECT_EQ(bar->nextLevelText->text, "8");
}

}  // namespace
