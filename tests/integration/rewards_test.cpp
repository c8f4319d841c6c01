// The rewards around the finish screen and the store, end to end: the full bar's reward panel
// (its timing, claiming, declining, a shirt already owned), the coin flights to a balance, the
// spinner's coin burst drawn in to its label, and the label of the saved coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/services/AdManager.h"
#include "game/services/DailyRewardPopup.h"
#include "game/store/CoinEffects.h"
#include "game/store/RandomClickScript.h"
#include "game/store/RewardPAnelSpeed.h"
#include "game/store/StoreCatalogue.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"
#include "support/AllocationCounter.h"

using engine::PlayerPrefs;
using GameUI::AnimatedCoin;
using GameUI::ParticleMoveAnimation;
using GameUI::RewardPAnelSpeed;
using GameUI::TLX_StoreItemType;
using GameUI::TLX_StoreManager;
using testing_support::GameHarness;

namespace {

bool Active(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
bool Active(const engine::GameObject* go) { return go && go->activeInHierarchy(); }

struct Rewards : ::testing::Test {
    // Season 3, its first stage, with the free-skin bar one win short of full.
    void Boot(const std::function<void()>& before = {}) {
        game.BootToInitialized([&] {
            PlayerPrefs::SetInt("CurrentSeason", 3);
            PlayerPrefs::SetInt("CurrentStage", 0);
            PlayerPrefs::SetInt("LastPlayedBonusLevel", 3);
            PlayerPrefs::SetInt("CNT", 2);
            PlayerPrefs::SetFloat("LoadingBar", 2.0f / 3.0f);
            if (before) before();
        });
        game.Seconds(0.5f);
    }
    // A race won the way a course ends; the result is set up once the season bar has filled.
    void Win() {
        GamePlayManager& race = *GamePlayManager::Instance;
        race.StartSearching(false);
        race.StartGame();
        game.Frames(3);
        const int last = static_cast<int>(LevelManager::Instance->_stages.size()) - 1;
        for (const auto& ref : race.GetActiveActors())
            if (TLX_ActorControllerBase* racer = ref.get(); racer->IsPlayer) {
                racer->CurrentStageIndex = last;
                racer->StageCompleted();
            }
        ASSERT_TRUE(game.RunUntil([&] { return Active(finish().win.get()); }, 5));
    }
    // Headless nothing draws, so the screens are laid out only when asked.
    void LayOut() { engine::EventSystem::For(game.scene())->BuildDrawList(engine::Screen::width(), engine::Screen::height()); }
    void TapOn(const engine::Component* c) {
        LayOut();
        game.Tap(*c->gameObject()->GetComponent<engine::RectTransform>());
    }
    static TLX_LevelCompletedUi& finish() { return *TLX_LevelCompletedUi::Instance; }
    static RewardPAnelSpeed& reward() { return *RewardPAnelSpeed::Instance; }
    static TLX_StoreManager& store() { return *TLX_StoreManager::Instance; }
    static int Coins() { return GameManager::Instance->GoldCount(); }
    // The spinner registers itself once first shown; found here before that.
    GameUI::RandomClickScript& Spinner() { return *game.scene().FindObjectsOfType<GameUI::RandomClickScript>(true).front(); }
    static std::string OwnedShirts() { return PlayerPrefs::GetString("PurchasedStoreItems_Shirt", ""); }
    GameHarness game;
};

TEST_F(Rewards, TheFullBarOpensThePanelWhoseClaimWaitsItsEntranceAndWhoseDeclineComesAfterThreeAndAHalfSeconds) {
    Boot();
    Win();
    ASSERT_TRUE(game.RunUntil([&] { return reward().IsOpen(); }, 1.5f));
    const float opened = engine::Time::unscaledTime();
    EXPECT_FLOAT_EQ(finish().SkinFill(), 1.0f);
    EXPECT_EQ(reward().shirtName->text, GameUI::SkinShirtName(reward().RewardSkinCollect));
    EXPECT_FALSE(reward().claimBtn->interactable);
    EXPECT_FALSE(Active(reward().nothnk.get()));
    // The panel is modal: the finish screen's exit below it takes no tap.
    TapOn(finish().exitButton.get());
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::LevelCompleted);
    game.RunUntil([&] { return engine::Time::unscaledTime() - opened >= 0.9f; }, 2);
    EXPECT_FALSE(reward().claimBtn->interactable);
    game.RunUntil([&] { return engine::Time::unscaledTime() - opened >= 1.05f; }, 2);
    EXPECT_TRUE(reward().claimBtn->interactable);
    game.RunUntil([&] { return engine::Time::unscaledTime() - opened >= 3.4f; }, 4);
    EXPECT_FALSE(Active(reward().nothnk.get()));
    game.RunUntil([&] { return engine::Time::unscaledTime() - opened >= 3.55f; }, 2);
    ASSERT_TRUE(Active(reward().nothnk.get()));

    // Declining leaves the finish screen's own offer, the bar still full, the shirt not owned.
    TapOn(reward().nothnk.get());
    EXPECT_FALSE(reward().IsOpen());
    EXPECT_TRUE(Active(finish().usenow.get()));
    EXPECT_FLOAT_EQ(finish().SkinFill(), 1.0f);
    EXPECT_EQ(OwnedShirts().find("_19_"), std::string::npos);
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::LevelCompleted);
    // Opened again, the claim waits again: the entrance starts over.
    ASSERT_TRUE(reward().Open());
    EXPECT_FALSE(reward().claimBtn->interactable);
    EXPECT_FALSE(Active(reward().nothnk.get()));
}

TEST_F(Rewards, ClaimingGivesTheShirtThroughTheStoreOrWithTheShirtOwnedLogsFinishSkinAndBothOpenTheStore) {
    enum class Owned { Never, WhileOpen, BeforeTheBarFills };
    for (const Owned owned : {Owned::Never, Owned::WhileOpen, Owned::BeforeTheBarFills}) {
        SCOPED_TRACE(static_cast<int>(owned));
        game.Shutdown();  // each case boots afresh on the one data dir
        Boot([&] {
            PlayerPrefs::SetString("PurchasedStoreItems_Shirt", owned == Owned::BeforeTheBarFills ? "_19_" : "");
            PlayerPrefs::DeleteKey("StoreItemInUse_Shirt");
        });
        Win();
        if (owned == Owned::BeforeTheBarFills) {
            // No panel offers what the player has: the finish screen's own offer stands alone.
            ASSERT_TRUE(game.RunUntil([&] { return Active(finish().usenow.get()); }, 1.5f));
            game.Seconds(0.5f);
            EXPECT_FALSE(reward().IsOpen());
            EXPECT_FALSE(reward().Open());
            continue;
        }
        ASSERT_TRUE(game.RunUntil([&] { return reward().IsOpen() && reward().claimBtn->interactable; }, 3));
        engine::Log::SetFilter(engine::LogLevel::Log);  // plain lines are filtered after start-up
        if (owned == Owned::WhileOpen) TLX_StoreManager::AddOwned(TLX_StoreItemType::Shirt, 19);  // restored meanwhile
        const std::string shirtsBefore = OwnedShirts();
        const int coinsBefore = Coins();
        TapOn(reward().claimBtn.get());

        EXPECT_FALSE(reward().IsOpen());
        EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);
        EXPECT_TRUE(store().IsShown());
        EXPECT_EQ(store().selectedTab(), 0);
        EXPECT_EQ(Coins(), coinsBefore);  // a reward costs nothing
        const bool given = owned == Owned::Never;
        EXPECT_EQ(game.CountLogged(engine::LogLevel::Log, "Finish Skin"), given ? 0 : 1);
        if (given) {
            EXPECT_EQ(OwnedShirts(), shirtsBefore + "_19_");
            EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Shirt), 19);
            ASSERT_NE(store()._selectedStoreItem.get(), nullptr);
            EXPECT_EQ(store()._selectedStoreItem->itemId, 19);
            EXPECT_FALSE(store().buyButton->gameObject()->activeSelf());
            EXPECT_NE(std::find(finish().TakeListArray.begin(), finish().TakeListArray.end(), 19), finish().TakeListArray.end());
            EXPECT_EQ(finish().cnt, 0);
            EXPECT_FLOAT_EQ(finish().SkinFill(), 0.0f);
            EXPECT_EQ(PlayerPrefs::GetInt("CNT"), 0);
            EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("LoadingBar"), 0.0f);
            EXPECT_TRUE(finish().screenspin->activeSelf());  // the dial is back for the next result
        } else {
            EXPECT_EQ(OwnedShirts(), shirtsBefore);  // nothing changes but the way on
            EXPECT_EQ(PlayerPrefs::GetInt("CNT"), 3);
            EXPECT_FLOAT_EQ(finish().SkinFill(), 1.0f);
        }
        // The claim of the screen's own video does not come up later over an emptied bar.
        game.Seconds(3.6f);
        EXPECT_EQ(finish().continuenow->gameObject()->activeSelf(), !given);
    }
}

TEST_F(Rewards, ACoinFlightCountsArrivalsEndsExactlyOnItsTargetAndNeverFliesMoreThanItsCoins) {
    Boot();
    LayOut();
    AnimatedCoin& flight = *finish().coinFlight;
    ASSERT_NE(flight.target.get(), nullptr);
    EXPECT_EQ(flight.maxCoins, 100);
    EXPECT_EQ(flight.queued(), 100);
    flight.countFrom = 40;
    flight.countTo = 540;
    EXPECT_EQ(flight.Animate(250), 100);  // asked for more than it holds
    EXPECT_EQ(flight.Animate(), 0);        // every coin is out already
    EXPECT_EQ(flight.Coins, 0);
    EXPECT_EQ(flight.counter->text, "40");
    ASSERT_NE(flight.particle.get(), nullptr);
    EXPECT_TRUE(flight.particle->activeSelf());  // the balance glows while coins come in
    const engine::Vector2 to{flight.targetPosition.x, flight.targetPosition.y};
    EXPECT_GT(to.magnitude(), 100.0f);  // the balance sits far from the screen's middle
    // None arrives before the shortest flight, every one by the longest.
    game.Seconds(flight.minAnimDuration - 0.05f);
    EXPECT_EQ(flight.Coins, 0);
    EXPECT_EQ(flight.flying(), 100);
    game.RunUntil([&] { return flight.flying() == 0; }, flight.maxAnimDuration + 0.1f);
    EXPECT_EQ(flight.Coins, 100);
    EXPECT_EQ(flight.counter->text, "540");
    EXPECT_FALSE(flight.particle->activeSelf());
    for (int i = 0; i < 100; ++i) {
        const engine::RectTransform* coin = flight.CoinImage(i);
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(coin->anchoredPosition.x, to.x);
        EXPECT_EQ(coin->anchoredPosition.y, to.y);
    }
    // Arrived coins stay 3 s, then their images go and the queue has them back.
    EXPECT_EQ(flight.shown(), 100);
    EXPECT_EQ(flight.Animate(10), 0);
    game.Seconds(AnimatedCoin::kRemoveAfter - flight.maxAnimDuration);
    EXPECT_GT(flight.shown(), 0);  // the late arrivals are still there
    game.Seconds(flight.maxAnimDuration + 0.05f);
    EXPECT_EQ(flight.shown(), 0);
    EXPECT_EQ(flight.queued(), 100);
    EXPECT_EQ(flight.Animate(30), 30);
    EXPECT_EQ(flight.Coins, 0);
    game.Seconds(flight.maxAnimDuration + 0.05f);
    EXPECT_EQ(flight.Coins, 30);
    EXPECT_EQ(flight.queued(), 70);
}

TEST_F(Rewards, TheFinishScreensPayoutsFlyIntoItsBalanceWhichCountsThemIn) {
    Boot([] {
        TLX_FirebaseController::BonusLevelOn = false;  // the rank pays coins
        PlayerPrefs::SetInt("CNT", 0);
        PlayerPrefs::SetFloat("LoadingBar", 0.0f);
    });
    Win();
    AnimatedCoin& flight = *finish().coinFlight;
    engine::Text& balance = *finish().coinFlight->counter;
    // The rank's coins, booked at the finish, fly in as the result appears.
    const int earned = std::stoi(finish().earnedGoldText->text);
    ASSERT_GT(earned, 0);
    EXPECT_GT(flight.flying(), 0);
    EXPECT_EQ(balance.text, std::to_string(Coins() - earned));
    game.Seconds(flight.maxAnimDuration + 0.05f);
    EXPECT_EQ(balance.text, std::to_string(Coins()));
    // The next level's 250 from a coloured sector.
    ASSERT_TRUE(game.RunUntil([&] { return Active(finish().nextLevelButton.get()); }, 3));
    finish().isspintrue = finish().isspinfalse = false;
    finish().move = -80;
    game.Seconds(AnimatedCoin::kRemoveAfter);  // the last flight's coins are back in the queue
    const int beforeNext = Coins();
    TapOn(finish().nextLevelButton.get());
    EXPECT_EQ(Coins(), beforeNext + 250);
    EXPECT_EQ(flight.flying(), 25);
    EXPECT_EQ(balance.text, std::to_string(beforeNext));
    game.Seconds(flight.maxAnimDuration + 0.05f);
    EXPECT_EQ(flight.Coins, 25);
    EXPECT_EQ(balance.text, std::to_string(beforeNext + 250));
}

TEST_F(Rewards, TheSpinnersCoinBurstIsDrawnInToTheBalanceStoppingExactlyOnItAndPulsingIt) {
    Boot();
    GameUI::RandomClickScript& spinner = Spinner();
    TLX_MainMenuUi::Instance->OpenStore();
    spinner.gameObject()->SetActive(true);
    spinner.InsufiicentBalance->SetActive(true);
    game.Frames(1);
    LayOut();
    GameUI::UiCoinParticles& burst = *spinner.CoinEffectss;
    ParticleMoveAnimation& pull = *burst.GetComponent<ParticleMoveAnimation>();
    for (float s : pull.particleMoveSpeed) {
        EXPECT_GE(s, pull.minParticleMoveSpeed);
        EXPECT_LE(s, pull.maxParticleMoveSpeed);
    }
    const engine::Vector3 target = pull.TargetPoint();
    EXPECT_GT(target.magnitude(), 100.0f);

    // Two particles set by hand: one a short step from the target, one already within 0.1.
    engine::Particle near;
    near.position = target + engine::Vector3{3, 4, 0};  // 5 away: less than a frame's step
    near.lifetime = 5;
    engine::Particle there = near;
    there.position = target + engine::Vector3{0.06f, 0, 0};
    const engine::Particle both[2] = {near, there};
    burst.SetParticles(both, 2);
    game.Frames(1);
    engine::Particle out[ParticleMoveAnimation::kSlots];
    ASSERT_EQ(burst.GetParticles(out, ParticleMoveAnimation::kSlots), 2);
    EXPECT_EQ(out[0].position.x, target.x);  // exactly on it, not past it
    EXPECT_EQ(out[0].position.y, target.y);
    EXPECT_EQ(out[1].lifetime, out[1].age);  // none left
    EXPECT_FLOAT_EQ(pull.target->transform().localScale().x, ParticleMoveAnimation::kPulseScale);
    game.Frames(1);
    EXPECT_EQ(burst.particleCount(), 1);  // the second went; the first is now within 0.1
    game.Frames(1);
    EXPECT_EQ(burst.particleCount(), 0);
    game.Seconds(ParticleMoveAnimation::kPulseSeconds + 0.02f);
    EXPECT_FLOAT_EQ(pull.target->transform().localScale().x, 1.0f);

    // The video's coins: the burst plays, every coin reaches the balance, which shows them.
    engine::Text* label = pull.target->transform().parent()->gameObject()->GetComponentInChildren<engine::Text>(true);
    ASSERT_NE(label, nullptr);
    const int before = Coins();
    EXPECT_EQ(label->text, std::to_string(before));
    const int arrivedBefore = pull.arrived;
    spinner.ClickOnVideoCoin();
    game.Seconds(1.2f);
    AdManager::instance->HandleShowResult();
    EXPECT_EQ(burst.particleCount(), burst.burstCount);
    EXPECT_EQ(label->text, std::to_string(before));  // nothing has landed yet
    ASSERT_TRUE(game.RunUntil([&] { return burst.particleCount() == 0; }, GameUI::RandomClickScript::kSpinSeconds));
    EXPECT_EQ(pull.arrived - arrivedBefore, burst.burstCount);  // none faded out on the way
    EXPECT_EQ(label->text, std::to_string(before + GameUI::RandomClickScript::kAdCoins));
}

TEST_F(Rewards, TheCoinLabelShowsTheSavedCoinsWheneverItIsShown) {
    Boot();
    engine::GameObject* card = Spinner().InsufiicentBalance.get();
    auto* label = card->GetComponentInChildren<GameUI::OnenaleCoinSave>(true);
    ASSERT_NE(label, nullptr);
    Spinner().gameObject()->SetActive(true);
    struct Case {
        int saved;
        std::string shown;
    };
    for (const Case& c : {Case{777, "777"}, Case{1234, "1234"}, Case{-5, "0"}, Case{0, "0"}}) {
        card->SetActive(false);
        PlayerPrefs::SetInt("GoldCount", c.saved);  // changed while hidden: read when shown
        card->SetActive(true);
        EXPECT_EQ(label->CoinText->text, c.shown) << c.saved;
    }
}

TEST_F(Rewards, TheDailyRewardFliesToTheMenusBalance) {
    Boot();
    DailyRewardPopup& daily = *DailyRewardPopup::Instance;
    DailyRewardPopup::today = [] { return 20000; };
    LayOut();
    const int before = Coins();
    ASSERT_TRUE(daily.Claim(1));
    AnimatedCoin& flight = *daily.coinFlight;
    engine::Text& balance = *TLX_MainMenuUi::Instance->goldText;
    EXPECT_EQ(flight.counter.get(), &balance);
    EXPECT_GT(flight.flying(), 0);
    EXPECT_EQ(balance.text, std::to_string(before));
    game.Seconds(flight.maxAnimDuration + 0.05f);
    EXPECT_EQ(balance.text, std::to_string(before + DailyRewardPopup::kRewards[0]));
}

}  // namespace

namespace {

// Flights and bursts keep their coins from the start: their frames take nothing from the heap.
TEST_F(Rewards, CoinFlightAndBurstFramesAllocateNothing) {
    Boot();
    LayOut();
    GameUI::RandomClickScript& spinner = Spinner();
    spinner.gameObject()->SetActive(true);
    spinner.InsufiicentBalance->SetActive(true);
    game.Frames(2);
    AnimatedCoin& flight = *finish().coinFlight;
    ASSERT_EQ(flight.Animate(), 100);
    spinner.CoinEffectss->Play();
    game.Frames(2);  // the first frames of a flight may lay out
    // Through the whole flight, every arrival counted on the balance, and the burst's pull.
    testing_support::AllocationCounter::Start();
    game.Seconds(flight.maxAnimDuration + 0.05f);
    const long allocations = testing_support::AllocationCounter::Stop();
    EXPECT_EQ(flight.Coins, 100);
    EXPECT_GT(spinner.CoinEffectss->GetComponent<ParticleMoveAnimation>()->arrived, 0);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
