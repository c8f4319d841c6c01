/*
 * Takes requests for advertisements, sends them to one of two network adapters and pays out
 * rewards. A full-screen request puts up the overlay, waits a second in a coroutine, then takes
 * the overlay down and asks the adapter chosen by FirebaseManager::IsApplovin. For a rewarded
 * video the placement waits in RewardType until an adapter calls HandleShowResult, which looks up
 * the registered grant and runs it. Grants and logs are static, so they outlive a single manager
 * and are cleared by the registered reset.
 */
#include "game/services/AdManager.h"

#include <map>

#include "engine/platform/Events.h"
#include "engine/services/Services.h"
#include "game/progression/GameManager.h"
#include "game/services/ApplovinManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/NewAdmob.h"

namespace {

// Every rewarded placement and what its reward is; the receivers register the grants.
const std::vector<std::string> kPlacements = {
    "oncontinus",          // the player's racer continues (revive)
    "NextLevel_AD",        // the finish screen's double-coin collection
    "ContinuePlayButton_ADS",  // the finish screen's continue (takes the free skin)
    "ExitButton_AD",       // the finish screen's exit
    "SeasonLevel_AD",      // the finish screen's season action
    "Fail_restsrt_btn",    // the bonus finish screen's restart
    "BonusExitButton_AD",  // the bonus finish screen's exit
    "Striker1", "Striker2", "Striker3", "Striker4", "Striker5", "Striker6", "Striker7", "Striker8", "Striker9",
    "FreeCoins",           // 75 coins
    "Daily_reaward_two_x", // the daily popup's double reward
    "PlayNewBounsLevel",   // the mini-game's next level
    "RetryBounsLevel",     // the mini-game's retry
    "SpinnerCoins",        // the unlock spinner's 500 coins, paid only for a video watched to its end
};

constexpr int kFreeCoins = 75;

// The map is created on first use, so it does not depend on the order in which globals are
// initialised.
std::map<std::string, std::function<void()>>& Grants() {
    static std::map<std::string, std::function<void()>> grants;
    return grants;
}

void InstallBuiltInGrants() {
    Grants()["FreeCoins"] = [] {
        // GameManager is looked up when the reward is paid, not when the grant is registered;
        // without one no coins are added.
        if (GameManager* gm = GameManager::Instance.get()) gm->SetGoldCount(gm->GoldCount() + kFreeCoins);
    };
}

const bool kReset = engine::StaticResets::Register([] {
    AdManager::instance.reset();
    AdManager::loaded = false;
    AdManager::shownLog.clear();
    AdManager::grantedLog.clear();
    Grants().clear();
    // This has to follow the clear, which would otherwise wipe the FreeCoins grant too. Other
    // receivers must register again after a reset.
    InstallBuiltInGrants();
});

}  // namespace

const std::vector<std::string>& AdManager::Placements() { return kPlacements; }

void AdManager::NoteShown(const std::string& what) {
    shownLog.push_back(what);
    if (auto* backEnd = engine::services::Services::backEnd.get()) backEnd->LogEvent("ad_shown", {{"placement", what}});
}

bool AdManager::IsPlacement(const std::string& name) {
    for (const auto& p : kPlacements)
        if (p == name) return true;
    return false;
}

// A later grant for the same placement replaces the earlier one. Names must match the table
// exactly, odd spellings included.
void AdManager::SetGrant(const std::string& placement, std::function<void()> grant) {
    if (!IsPlacement(placement)) {
        engine::Log::Warning("AdManager: \"" + placement + "\" is no rewarded placement; its grant is ignored");
        return;
    }
    Grants()[placement] = std::move(grant);
}

void AdManager::SetThemeUnlockGrant(std::function<void(int)> unlock) {
    for (int digit = 1; digit <= 9; ++digit)
        SetGrant("Striker" + std::to_string(digit), [unlock, digit] {
            // Placements count from 1 and frames from 0, so "Striker3" unlocks frame 2.
            if (unlock) unlock(digit - 1);
        });
}

// An entry holding an empty function does not count as a grant, the same test HandleShowResult
// makes before paying.
bool AdManager::HasGrant(const std::string& placement) {
    auto it = Grants().find(placement);
    return it != Grants().end() && it->second;
}

void AdManager::Awake() {
    if (instance && instance.get() != this) {
        engine::Log::Warning("AdManager: an ad facade is already registered; this one removes itself");
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void AdManager::OnDestroy() {
    // A duplicate that removed itself in Awake also ends up here and must not unregister the
    // manager that stayed.
    if (instance.get() == this) instance.reset();
}

void AdManager::Update() {
    // Events are handled in queue order, so a loss and a gain within one update still count as a
    // return to the app.
    for (const engine::PlatformEvent& e : engine::EventQueue::Current()) {
        if (e.type == engine::PlatformEventType::FocusGained) OnApplicationFocus(true);
        if (e.type == engine::PlatformEventType::FocusLost) OnApplicationFocus(false);
    }
}

// The function is taken by value because the coroutine resumes long after the caller's temporary
// is gone.
engine::Routine AdManager::After(float seconds, std::function<void()> then) {
    // Real time: an ad asked for under a paused game still comes.
    co_await engine::WaitSecondsRealtime(seconds);
    then();
}

void AdManager::SetOverlay(bool on) {
    // The overlay is optional: without one the waits and the ads go on as usual.
    if (auto* overlay = LoadingAds.get()) overlay->SetActive(on);
}

bool AdManager::overlayShown() const { return LoadingAds && LoadingAds->activeSelf(); }

void AdManager::AllAdnetworkLoad() {
    if (FirebaseManager::IsApplovin) {
        if (auto* a = ApplovinManager::Instance.get()) a->InitAppLovin();
        else engine::Log::Warning("AdManager: no first network adapter in the scene");
    } else {
        if (auto* a = NewAdmob::Instance.get()) a->InitAdmobNetwork();
        else engine::Log::Warning("AdManager: no second network adapter in the scene");
    }
}

void AdManager::AllAdnetworkLoadBack() {
    engine::Ref<AdManager> self(this);
    StartCoroutine(After(kBackupNetworkDelay, [self] {
        // The switch is read when the 12 seconds are over, not when the wait begins. An adapter
        // that is not in the scene is passed over silently here.
        if (!self) return;
        // The other network as a backup, so both end up initialised.
        if (FirebaseManager::IsApplovin) {
            if (auto* a = NewAdmob::Instance.get()) a->InitAdmobNetwork();
        } else if (auto* a = ApplovinManager::Instance.get()) {
            a->InitAppLovin();
        }
    }));
}

void AdManager::ShowInterstitial() {
    SetOverlay(true);
    // The manager can be destroyed during the wait, so the callback holds a Ref and checks it
    // before use.
    engine::Ref<AdManager> self(this);
    StartCoroutine(After(kOverlaySeconds, [self] {
        if (auto* m = self.get()) m->FinalInterstitialAdsShow();
    }));
}

void AdManager::FinalInterstitialAdsShow() {
    SetOverlay(false);
    bool shown = false;
    if (FirebaseManager::IsApplovin) {
        if (auto* a = ApplovinManager::Instance.get()) shown = a->ShowAppLovinInterstial();
    } else if (auto* a = NewAdmob::Instance.get()) {
        shown = a->ShowInterstitial();
    }
    if (shown) NoteShown("interstitial");
}

void AdManager::ShowRewardAd(const std::string& rt) {
    // RewardType carries the placement through the wait and the whole video to HandleShowResult,
    // so it must not change until the video has closed.
    RewardType = rt;
    SetOverlay(true);
    engine::Ref<AdManager> self(this);
    StartCoroutine(After(kOverlaySeconds, [self] {
        if (auto* m = self.get()) m->FinalShowRewardAd();
    }));
}

void AdManager::FinalShowRewardAd() {
    SetOverlay(false);
    bool shown = false;
    if (FirebaseManager::IsApplovin) {
        if (auto* a = ApplovinManager::Instance.get()) shown = a->ShowAppLovinRewardAd();
    } else if (auto* a = NewAdmob::Instance.get()) {
        shown = a->ShowRewardedAd();
    }
    // Only an ad the adapter reports as shown is logged; a failed attempt leaves no entry.
    if (shown) NoteShown(RewardType);
}

// Called by the network adapter once a rewarded video was watched to its end. The payout is logged
// before the grant runs, and an unknown placement or a missing receiver ends with a warning and no
// log entry.
void AdManager::HandleShowResult() {
    if (!IsPlacement(RewardType)) {
        engine::Log::Warning("AdManager: \"" + RewardType + "\" is no rewarded placement; nothing is granted");
        return;
    }
    auto it = Grants().find(RewardType);
    if (it == Grants().end() || !it->second) {
        engine::Log::Warning("AdManager: no receiver for the reward of \"" + RewardType + "\"; nothing is granted");
        return;
    }
    grantedLog.push_back(RewardType);
    if (auto* backEnd = engine::services::Services::backEnd.get()) backEnd->LogEvent("ad_reward", {{"placement", RewardType}});
    // A copy: the grant may register grants again.
    auto grant = it->second;
    grant();
}

void AdManager::ShowBigBanner() {
    if (overlayShown()) {
        engine::Ref<AdManager> self(this);
        // The retry goes straight to the show without testing the overlay again. An overlay put up
        // by an ad request lasts 1 second and this wait is 2, so that one is down by then.
        StartCoroutine(After(kBannerRetry, [self] {
            if (auto* m = self.get()) m->ShowDelayBigBanner();
        }));
        return;
    }
    ShowDelayBigBanner();
}

void AdManager::ShowDelayBigBanner() {
    if (FirebaseManager::IsApplovin) {
        if (auto* a = ApplovinManager::Instance.get()) a->ShowAppLovinBigBanner();
    } else if (auto* a = NewAdmob::Instance.get()) {
        a->ShowBigBanner();
    }
}

void AdManager::HideBigBanner() {
    engine::Log::Log("Banner Hide");
    if (FirebaseManager::IsApplovin) {
        if (auto* a = ApplovinManager::Instance.get()) a->HideAppLovinBigBanner();
    } else if (auto* a = NewAdmob::Instance.get()) {
        a->HideBanner();
    }
}

void AdManager::ShowAdmobAd() {
    SetOverlay(false);
    if (auto* a = NewAdmob::Instance.get())
        if (a->ShowInterstitial()) NoteShown("interstitial");
}

// This is the first half and ShowAdmobAd the second, run after the overlay's second. Both use
// NewAdmob whatever IsApplovin says.
void AdManager::FinalAdmobAdShow() {
    SetOverlay(true);
    engine::Ref<AdManager> self(this);
    StartCoroutine(After(kOverlaySeconds, [self] {
        if (auto* m = self.get()) m->ShowAdmobAd();
    }));
}

void AdManager::OnApplicationFocus(bool focused) {
    // This must be worked out before focused_ is overwritten. Since focused_ starts as true, a
    // gain without an earlier loss shows nothing: lost then gained gives an app-open ad, gained
    // twice does not.
    const bool back = focused && !focused_;
    focused_ = focused;
    if (!back) return;
    if (FirebaseManager::IsApplovin) {
        if (ApplovinManager::isApplovinOpenAppAdLoaded)
            if (auto* a = ApplovinManager::Instance.get())
                if (a->ShowApllovinOpenAd()) NoteShown("app-open");
    } else if (NewAdmob::OpenAdLoad) {
        if (auto* a = NewAdmob::Instance.get())
            if (a->ShowAppOpenAd()) NoteShown("app-open");
    }
}
