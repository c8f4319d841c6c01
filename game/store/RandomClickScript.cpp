/*
 * Runs a shirt draw: a click picks an unowned skin at random, a timed spin plays, and the shirt is
 * then paid for, recorded as owned and worn. The winner is fixed at the click; the running light
 * is show and has no say in it. RandomClickUnlock hands the skin and its price to the Spin
 * coroutine, and setbool stays true meanwhile to hold off a second click and to drive the light in
 * Update. Start also registers the handler that grants the advertisement's coins and listens for
 * gold changes, which refresh the owned marks.
 */
#include "game/store/RandomClickScript.h"

#include <string>

#include "game/services/AdManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/store/CoinEffects.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_LevelCompletedUi.h"

namespace GameUI {
namespace {
const bool kReset = engine::StaticResets::Register([] { RandomClickScript::Instances.reset(); });

// Null is skipped here and in both SetShown helpers, so a reference left unset loses its own
// effect and nothing else.
void SetInteractable(engine::Button* b, bool on) {
    if (b) b->interactable = on;
}
void SetShown(engine::Button* b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
void SetShown(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
// Without a GameManager the balance counts as 0, which keeps a spin from starting at any price
// from 0 up.
int Coins() { return GameManager::Instance ? GameManager::Instance->GoldCount() : 0; }
}  // namespace

void RandomClickScript::Start() {
    if (!Instances) Instances = engine::Ref<RandomClickScript>(this);
    if (auto* burst = CoinEffectss.get()) burst->Stop();
    if (RandomSkin >= 0 && RandomSkin < static_cast<int>(storeItem.size()))
        if (TLX_StoreItemScript* item = storeItem[static_cast<std::size_t>(RandomSkin)].get()) item->price = 0;
    coin = Coins();
    // Switched on before the RefreshWheel call at the end of Start, which can switch it off again
    // but not on.
    SetInteractable(rand.get(), true);
    engine::Ref<RandomClickScript> self(this);
    AdManager::SetGrant(kCoinsPlacement, [self] {
        if (auto* s = self.get()) s->GrantSpinnerCoins();
    });
    // The token is kept so OnDestroy can take this handler off the event again.
    goldToken_ = GameManager::GoldCountChanged.Add([self](int) {
        if (auto* s = self.get()) s->RefreshWheel();
    });
    RefreshWheel();
}

void RandomClickScript::OnDestroy() {
    GameManager::GoldCountChanged -= goldToken_;
    // Another component of this type may have started first and hold Instances; its registration
    // must survive this one's end.
    if (Instances.get() == this) Instances.reset();
}

// Collects the free skins first and draws once among them, so each has one place in the draw and
// owned ones cost no retries. Candidates run from 5 to 19, cut short by the length of storeItem,
// and empty slots are passed over.
int RandomClickScript::PickSkin() const {
    std::vector<int> free;
    for (int n = kFirstSkin; n < kSkinCount && n < static_cast<int>(storeItem.size()); ++n)
        if (const TLX_StoreItemScript* item = storeItem[static_cast<std::size_t>(n)].get())
            if (!TLX_StoreManager::IsItemPurchased(*item)) free.push_back(n);
    if (free.empty()) return -1;
    return free[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(free.size())))];
}

// Mark i stands for skin 5 + i, so mark 7 shows skin 12. A skin without a store item counts as
// owned, since it cannot be won. The search for a free skin walks wheelOwnedMarks, so that list
// has to cover the wheel's skins. Buttons are only switched off here; SetButtons is what switches
// them on.
void RandomClickScript::RefreshWheel() {
    bool anyFree = false;
    for (std::size_t i = 0; i < wheelOwnedMarks.size(); ++i) {
        const int n = kFirstSkin + static_cast<int>(i);
        const TLX_StoreItemScript* item = n < static_cast<int>(storeItem.size()) ? storeItem[static_cast<std::size_t>(n)].get() : nullptr;
        const bool owned = !item || TLX_StoreManager::IsItemPurchased(*item);
        anyFree = anyFree || !owned;
        if (auto* mark = wheelOwnedMarks[i].get()) mark->SetActive(owned);
    }
    // During a spin the buttons belong to SetButtons, so this step waits until setbool is false.
    if (!anyFree && !setbool) {
        SetInteractable(rand.get(), false);
        SetInteractable(BuyBTn.get(), false);
        if (auto* t = priceText.get()) t->text = "ALL OWNED";
    }
}

void RandomClickScript::SetButtons(bool on) {
    SetInteractable(rand.get(), on);
    SetInteractable(cbtn.get(), on);
    SetInteractable(BuyBTn.get(), on);
    SetShown(BuyBTn.get(), on);
    SetShown(closebtn.get(), on);
}

void RandomClickScript::RandomClickUnlock() {
    if (setbool) return;  // one spin at a time
    coin = Coins();
    const int skin = PickSkin();
    if (skin < 0) {
        engine::Log::Warning("RandomClickScript: every shirt is owned; nothing to spin for");
        RefreshWheel();
        return;
    }
    RandomSkin = skin;
    if (auto* finish = TLX_LevelCompletedUi::Instance.get()) finish->n = skin;
    // PickSkin returns filled slots only, so the item can be used without a null check.
    TLX_StoreItemScript* item = storeItem[static_cast<std::size_t>(skin)].get();
    const int price = item->price;
    if (price < coin) {
        setbool = true;
        spinAge_ = 0;
        SetButtons(false);
        StartCoroutine(Spin(skin, price));
        return;
    }
    // The close button hidden here comes back through closeBTnClick or, after an advertisement,
    // CoinsShown.
    SetShown(InsufiicentBalance.get(), true);
    SetShown(closebtn.get(), false);
}

// Takes the price as it stood at the click, and spends nothing until the wait is over. Balance and
// item are read again after the wait because both can change in two seconds.
engine::Routine RandomClickScript::Spin(int skin, int price) {
    co_await engine::WaitSeconds(kSpinSeconds);
    setbool = false;
    coin = Coins();
    TLX_StoreItemScript* item = storeItem[static_cast<std::size_t>(skin)].get();
    // The coins may have gone elsewhere during the spin: then nothing is unlocked.
    if (!item || coin < price || !TLX_StoreManager::SpendCoins(price)) {
        SetButtons(true);
        SetShown(InsufiicentBalance.get(), true);
        SetShown(closebtn.get(), false);
        co_return;
    }
    // Must come before the closing RefreshWheel: if this was the last free shirt, that call turns
    // the buttons off again.
    SetButtons(true);
    if (auto* pic = man.get())
        if (skin < static_cast<int>(randonskin.size())) pic->sprite = randonskin[static_cast<std::size_t>(skin)];
    SetShown(RandomSkinPanel.get(), true);
    if (auto* finish = TLX_LevelCompletedUi::Instance.get()) finish->TakeListArray.push_back(skin);
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::RandomSkinPrefix + std::to_string(skin), skin);
    TLX_StoreManager::AddOwned(item->itemType, item->itemId);
    item->price = 0;
    if (TLX_StoreManager* store = storeManager.get()) {
        store->SelectItem(*item);
        store->UseItem(*item);
        store->UpdateUi();
    }
    RefreshWheel();
}

void RandomClickScript::Update() {
    // The wheel's light runs round while the spin plays, slowing toward its end.
    if (wheelCells.empty()) return;
    int lit = -1;
    if (setbool) {
        spinAge_ += engine::Time::deltaTime();
        const float t = std::min(spinAge_ / kSpinSeconds, 1.0f);
        // An ease-out over three turns. With 15 cells, halfway through the spin t is 0.5, turns is
        // 2.25 and 33.75 cells have passed, which lights cell 3; the second half covers just 0.75
        // of a turn. At t = 1 the count is 45, and the remainder brings it back to cell 0 instead
        // of past the end.
        const float turns = 3.0f * (1.0f - (1.0f - t) * (1.0f - t));
        lit = static_cast<int>(turns * static_cast<float>(wheelCells.size())) % static_cast<int>(wheelCells.size());
    } else if (RandomSkin >= kFirstSkin && RandomSkinPanel && RandomSkinPanel->activeSelf()) {
        // After a win the light rests on the won skin while its panel is open: skin 12 lights cell
        // 7.
        lit = RandomSkin - kFirstSkin;
    }
    for (std::size_t i = 0; i < wheelCells.size(); ++i)
        if (auto* cell = wheelCells[i].get())
            cell->color = static_cast<int>(i) == lit ? engine::Color{1.0f, 0.86f, 0.2f, 1} : engine::Color{0.24f, 0.32f, 0.60f, 1};
}

void RandomClickScript::ClosePanel() {
    setbool = false;
    SetShown(RandomSkinPanel.get(), false);
}

void RandomClickScript::closeBTnClick() {
    SetShown(InsufiicentBalance.get(), false);
    SetShown(RandomSkinPanel.get(), false);
    SetShown(closebtn.get(), true);
}

void RandomClickScript::ClickOnVideoCoin() {
    // The coins come only with a watched advertisement: the facade's reward runs GrantSpinnerCoins.
    if (AdManager* ads = AdManager::instance.get()) {
        ads->ShowRewardAd(kCoinsPlacement);
        return;
    }
    engine::Log::Warning(std::string("RandomClickScript: no advertisement available for \"") + kCoinsPlacement +
                         "\"; no coins are granted");
}

void RandomClickScript::GrantSpinnerCoins() {
    if (auto* burst = CoinEffectss.get()) burst->Play();
    // Both buttons stay out of use while the burst plays; CoinsShown gives them back after the
    // wait.
    SetShown(cbtn.get(), false);
    SetInteractable(GetCoin.get(), false);
    if (GameManager* gm = GameManager::Instance.get()) gm->SetGoldCount(gm->GoldCount() + kAdCoins);
    StartCoroutine(CoinsShown());
}

engine::Routine RandomClickScript::CoinsShown() {
    co_await engine::WaitSeconds(kSpinSeconds);
    SetShown(closebtn.get(), true);
    if (auto* burst = CoinEffectss.get()) burst->Stop();
    SetShown(cbtn.get(), true);
    SetInteractable(GetCoin.get(), true);
    SetShown(InsufiicentBalance.get(), false);
}

}  // namespace GameUI
