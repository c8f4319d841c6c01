/*
 * Shows the outcome of a bonus level and offers the ways out of it. Init subscribes to the gold
 * balance and to the race's completion event, whose runner count fills the result card, and it
 * wires the three buttons. Start registers what the two advertisement rewards do. A press on exit
 * or race again therefore only asks for an advertisement, and the action runs later through the
 * grant registered under the same name, while continue acts at once. The builder at the end
 * creates the panel and hands the component its texts and buttons.
 */
#include "game/ui/TLX_BonusFinishUi.h"

#include <string>

#include "game/services/AdManager.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"

namespace {
// The constant exists for the side effect of its initializer, which registers the clearing of the
// static Instance.
const bool kReset = engine::StaticResets::Register([] { TLX_BonusFinishUi::Instance.reset(); });
}

void TLX_BonusFinishUi::Start() {
    // The first panel to start keeps the slot and a later one leaves it alone; OnDestroy clears it
    // only for the panel that holds it.
    if (!Instance) Instance = this;
    engine::Ref<TLX_BonusFinishUi> self(this);
    // The name must match the one given to ShowRewardAd. OnDestroy does not withdraw the grant, so
    // the callback goes through a Ref and does nothing once that no longer yields the panel.
    AdManager::SetGrant("BonusExitButton_AD", [self] {
        if (auto* p = self.get()) p->Shop_ExitBonusLevel();
    });
    AdManager::SetGrant("Fail_restsrt_btn", [self] {
        if (auto* p = self.get()) p->Restat_Btn();
    });
}

void TLX_BonusFinishUi::OnDestroy() {
    // GoldCountChanged is static and does not end with the panel, so the subscription is taken
    // back by the token Init kept.
    GameManager::GoldCountChanged -= goldToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onBonusLevelCompleted -= bonusToken_;
    if (Instance.get() == this) Instance.reset();
}

void TLX_BonusFinishUi::Init() {
    // A second pass would add every handler again, so one press would ask for two advertisements,
    // and it would overwrite the tokens OnDestroy needs to unsubscribe.
    if (initialized_) return;
    initialized_ = true;
    engine::Ref<TLX_BonusFinishUi> self(this);
    goldToken_ = GameManager::GoldCountChanged.Add([self](int goldCount) {
        if (auto* p = self.get())
            if (engine::Text* t = p->goldText.get()) t->text = std::to_string(goldCount);
    });
    // The event reports changes only, so the balance of the moment is written once by hand.
    if (const GameManager* gm = GameManager::Instance.get())
        if (engine::Text* t = goldText.get()) t->text = std::to_string(gm->GoldCount());
    // The race must exist by now: without it no subscription is made, and the guard above keeps a
    // later Init from making up for it.
    if (GamePlayManager* race = GamePlayManager::Instance.get())
        bonusToken_ = race->onBonusLevelCompleted.Add([self](int count) {
            if (auto* p = self.get()) p->ShowResult(count);
        });
    if (engine::Button* b = exitButton.get())
        b->onClick += [] {
            // Its reward (a video watched to the end) runs Shop_ExitBonusLevel.
            if (AdManager* ads = AdManager::instance.get()) {
                ads->ShowRewardAd("BonusExitButton_AD");
                return;
            }
            engine::Log::Warning("TLX_BonusFinishUi: no advertisement available for \"BonusExitButton_AD\"; exit is not taken");
        };
    if (engine::Button* b = raceAgainButton.get()) b->onClick += [self] {
        if (auto* p = self.get()) p->restartButton();
    };
    if (engine::Button* b = continueButton.get()) b->onClick += [self] {
        if (auto* p = self.get()) p->Shop_ExitBonusLevel();
    };
}

// Shared end of two paths, the exit advertisement's reward and the plain continue button. It only
// tells the game manager the choice.
void TLX_BonusFinishUi::Shop_ExitBonusLevel() {
    if (GameManager* gm = GameManager::Instance.get()) gm->SetUserActionOnFinish(qo_U_Action::Exit);
}

void TLX_BonusFinishUi::restartButton() {
    // Its reward (a video watched to the end) runs Restat_Btn.
    if (AdManager* ads = AdManager::instance.get()) {
        ads->ShowRewardAd("Fail_restsrt_btn");
        return;
    }
    engine::Log::Warning("TLX_BonusFinishUi: no advertisement available for \"Fail_restsrt_btn\"; the restart is not taken");
}

void TLX_BonusFinishUi::Restat_Btn() {
    // The arena mini-game's routine; the game has no arena scene behind it yet.
    if (GameManager* gm = GameManager::Instance.get()) gm->LoadLpLevel();
}

// Displays the result and credits nothing. One runner reads "1 RUNNER MADE IT", three read "3
// RUNNERS MADE IT" with a total of three times the per-runner amount, and none gives "NOBODY MADE
// IT" with "+0".
void TLX_BonusFinishUi::ShowResult(int completedActorCount) {
    const int per = TLX_FirebaseController::BonusLevelGoldPerActor;
    if (engine::Text* t = actorCountText.get())
        t->text = completedActorCount == 0 ? "NOBODY MADE IT"
                                           : std::to_string(completedActorCount) + (completedActorCount == 1 ? " RUNNER MADE IT" : " RUNNERS MADE IT");
    if (engine::Text* t = goldPerActorText.get()) t->text = std::to_string(per) + " COINS EACH";
    if (engine::Text* t = goldCountText.get()) t->text = "+" + std::to_string(completedActorCount * per);
}

namespace GameUI {

TLX_BonusFinishUi* BuildBonusFinishUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    using engine::RectTransform;
    using engine::UiFactory::Label;
    using engine::UiFactory::Object;
    engine::GameObject* panelObject = CreatePanelObject(canvas, "BonusCompleted");
    engine::Transform& panel = panelObject->transform();
    auto* ui = panelObject->AddComponent<TLX_BonusFinishUi>();

    RectTransform* back = Object("Backdrop", panel);
    back->Stretch();
    auto* shade = back->gameObject()->AddComponent<engine::Image>();
    shade->color = {0.06f, 0.08f, 0.24f, 0.45f};

    engine::Text* coins = engine::UiFactory::CoinCounter(panel, 0);
    coins->gameObject()->name = "GoldText";
    // CoinCounter returns the text inside the counter, so the counter as a whole is placed through
    // the text's parent.
    coins->transform().parent()->gameObject()->GetComponent<RectTransform>()->SetPoint({1, 1}, {-44, -56}, {320, 116});
    ui->goldText = coins;

    engine::Image* card = engine::UiFactory::Panel(panel, {900, 760});
    card->gameObject()->name = "ResultCard";
    card->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 260}, {900, 760});
    engine::Transform& c = card->transform();
    engine::Text* title = Label(c, "BONUS COMPLETE", 100);
    title->rectTransform()->SetPoint({0.5f, 1}, {0, -50}, {820, 140});
    title->outlineThickness = 8;
    engine::Text* actors = Label(c, "", 72);
    actors->gameObject()->name = "ActorCountText";
    actors->rectTransform()->SetPoint({0.5f, 1}, {0, -240}, {820, 110});
    ui->actorCountText = actors;
    engine::Text* per = Label(c, "", 56);
    per->gameObject()->name = "GoldPerActorText";
    per->rectTransform()->SetPoint({0.5f, 1}, {0, -360}, {820, 90});
    ui->goldPerActorText = per;
    engine::Text* earned = Label(c, "", 150);
    earned->gameObject()->name = "GoldCountText";
    earned->color = {1.0f, 0.84f, 0.25f, 1};
    earned->outlineThickness = 10;
    earned->rectTransform()->SetPoint({0.5f, 1}, {0, -480}, {820, 200});
    ui->goldCountText = earned;

    auto place = [](engine::Button* b, const char* name, engine::Vector2 at) {
        b->gameObject()->name = name;
        b->gameObject()->AddComponent<engine::UiScaleInAnimation>();
        auto* rt = b->gameObject()->GetComponent<RectTransform>();
        // SetPoint wants a size as well, so the one the factory gave the button is read and passed
        // back unchanged.
        rt->SetPoint({0.5f, 0.5f}, at, rt->sizeDelta);
        return b;
    };
    ui->continueButton = place(engine::UiFactory::PrimaryButton(panel, "CONTINUE", {640, 170}), "BonusContinueButton", {0, -300});
    ui->raceAgainButton = place(engine::UiFactory::SecondaryButton(panel, "\xE2\x96\xB6 RACE AGAIN", {640, 150}), "BonusRaceAgainButton", {0, -500});
    ui->exitButton = place(engine::UiFactory::SecondaryButton(panel, "\xE2\x96\xB6 EXIT", {420, 130}), "BonusExitButton", {0, -680});
    return ui;
}

}  // namespace GameUI
