/*
 * Drives the second ad network: it loads app-open, banner, interstitial and rewarded ads, shows
 * them on request and reloads them after use. InitAdmobNetwork must come first, since it takes
 * over the remote ids, installs the event handlers and starts the first loads once the SDK reports
 * back. After that the flags carry the state: the loaded handler sets them, and starting a load or
 * showing a full-screen ad clears them. A full-screen ad is used once, and its closed or
 * showFailed event requests the next.
 */
#include "game/services/NewAdmob.h"

#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"

using engine::services::AdFormat;
using engine::services::Services;

namespace {
// Clears the statics so a new run does not see an ad reported as loaded by an earlier one.
const bool kReset = engine::StaticResets::Register([] {
    NewAdmob::Instance.reset();
    NewAdmob::OpenAdLoad = false;
});
}

void NewAdmob::Awake() {
    if (!Instance) Instance = this;
}

void NewAdmob::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

engine::services::AdNetwork* NewAdmob::Sdk() const { return Services::secondAds.get(); }

void NewAdmob::InitAdmobNetwork() {
    engine::services::AdNetwork* sdk = Sdk();
    // Tested before initStarted_ is set, so a call made without a network does not block a later
    // one.
    if (!sdk) {
        engine::Log::Warning("NewAdmob: no ad network to start; no ads from it");
        return;
    }
    if (initStarted_) return;
    initStarted_ = true;
    // An empty remote id leaves the field's present value in place, so missing configuration does
    // not erase it.
    auto take = [](std::string& field, const std::string& remote) {
        if (!remote.empty()) field = remote;
    };
    take(appOpenAdmobId, FirebaseManager::appOpenAdmobId);
    take(bigbannerAdmobId, FirebaseManager::bigbannerAdmobId);
    take(interstialAdmobId, FirebaseManager::interstialAdmobId);
    take(rewardAdmobId, FirebaseManager::rewardAdmobId);
    // The handlers go in before Initialize, so no load result can arrive unheard.
    Subscribe();
    sdk->SetBannerAnchor(engine::services::BannerAnchor::Bottom);
    engine::Ref<NewAdmob> self(this);
    sdk->Initialize([self] {
        NewAdmob* m = self.get();
        if (!m) return;
        m->LoadAppOpenAd();
        m->LoadAdBigBanner();
        m->LoadInterstitialAd();
        m->LoadRewardedAd();
    });
}

// Uses the SDK pointer without a test, so it may only be called once Sdk() is known to be
// non-null, as InitAdmobNetwork ensures.
void NewAdmob::Subscribe() {
    engine::Ref<NewAdmob> self(this);
    engine::services::AdNetwork* sdk = Sdk();
    sdk->events.loaded = [self](AdFormat format) {
        NewAdmob* m = self.get();
        if (!m) return;
        switch (format) {
            case AdFormat::AppOpen:
                engine::Log::Log("Admob App open ad loaded with response : filled");
                m->appOpenAd = true;
                // Loading or showing an app-open ad clears appOpenAd but leaves this static set.
                OpenAdLoad = true;
                break;
            case AdFormat::Banner:
                // A freshly loaded banner is hidden at once, so it appears only when ShowBigBanner
                // asks for it.
                if (auto* s = m->Sdk()) s->HideBanner();
                m->IsBigBannerLoaded = true;
                m->bannerFailures_ = 0;
                engine::Log::Log("Admob Banner view loaded an ad with response : filled");
                break;
            case AdFormat::Interstitial:
                engine::Log::Log("Admob Interstitial ad loaded with response : filled");
                m->interstitialAd = true;
                // Runs after each interstitial load, including the reloads that follow a closed
                // ad.
                AdManager::LoadScene();
                break;
            case AdFormat::Rewarded:
                engine::Log::Log("Admob Rewarded ad loaded with response : filled");
                m->rewardedAd = true;
                break;
        }
    };
    sdk->events.loadFailed = [self](AdFormat format, const std::string& error) {
        NewAdmob* m = self.get();
        if (!m) return;
        // The ad-unit id is a setting: the line names the cause only.
        switch (format) {
            // Only the banner is retried from this handler. The full-screen formats wait for the
            // next Show call, which finds no ad and requests a load.
            case AdFormat::AppOpen: engine::Log::Error("app open ad failed to load an ad with error : " + error); break;
            case AdFormat::Banner:
                m->IsBigBannerLoaded = false;
                engine::Log::Error("Banner view failed to load an ad with error : " + error);
                // The count includes the first failure, so a limit of 3 would mean one load and
                // two retries. A successful load or a failed ShowBigBanner sets it back to 0.
                if (++m->bannerFailures_ < kBannerRetryLimit) m->LoadAdBigBanner();
                break;
            case AdFormat::Interstitial:
                engine::Log::Error("interstitial ad failed to load an ad with error : " + error);
                break;
            case AdFormat::Rewarded: engine::Log::Error("Rewarded ad failed to load an ad with error : " + error); break;
        }
    };
    sdk->events.closed = [self](AdFormat format, bool completed) {
        NewAdmob* m = self.get();
        if (!m) return;
        switch (format) {
            case AdFormat::AppOpen:
                engine::Log::Log("App open ad full screen content closed.");
                m->LoadAppOpenAd();
                break;
            case AdFormat::Interstitial:
                engine::Log::Log("Interstitial Ad full screen content closed.");
                m->LoadInterstitialAd();
                break;
            case AdFormat::Rewarded:
                engine::Log::Log("Rewarded Ad full screen content closed.");
                // Only a video watched to its end pays.
                if (completed) {
                    engine::Log::Log("AdmobRewardAdShow");
                    // The grant goes through the facade, which knows what the video was shown for;
                    // a video closed early skips this.
                    if (AdManager* ads = AdManager::instance.get()) ads->HandleShowResult();
                }
                // Reloads whether or not the video was completed, because the ad is used up either
                // way.
                m->LoadRewardedAd();
                break;
            case AdFormat::Banner: engine::Log::Log("Banner view full screen content closed."); break;
        }
    };
    // The Show methods have already cleared the flag, so a reload is needed before that format can
    // be offered again.
    sdk->events.showFailed = [self](AdFormat format, const std::string& error) {
        NewAdmob* m = self.get();
        if (!m) return;
        switch (format) {
            case AdFormat::AppOpen:
                engine::Log::Error("App open ad failed to open full screen content with error : " + error);
                m->LoadAppOpenAd();
                break;
            case AdFormat::Interstitial:
                engine::Log::Error("Interstitial ad failed to open full screen content with error : " + error);
                m->LoadInterstitialAd();
                break;
            case AdFormat::Rewarded:
                engine::Log::Error("Rewarded ad failed to open full screen content with error : " + error);
                m->LoadRewardedAd();
                break;
            // Nothing to do here: ShowBigBanner reloads by itself when Show returns false.
            case AdFormat::Banner: break;
        }
    };
}

void NewAdmob::LoadAppOpenAd() {
    // Cleared before the request, so the old ad is not offered while a new one loads; the loaded
    // handler sets it again.
    appOpenAd = false;
    engine::Log::Log("Loading the app open ad.");
    if (auto* sdk = Sdk()) sdk->Load(AdFormat::AppOpen, appOpenAdmobId);
}

bool NewAdmob::ShowAppOpenAd() {
    engine::services::AdNetwork* sdk = Sdk();
    // Both this object's flag and the SDK must agree that an ad is ready.
    if (appOpenAd && sdk && sdk->IsReady(AdFormat::AppOpen)) {
        engine::Log::Log("AdmobAppOpenAdShow");
        // Cleared before Show, so a reload triggered from inside that call cannot have its result
        // overwritten afterwards.
        appOpenAd = false;
        return sdk->Show(AdFormat::AppOpen);
    }
    engine::Log::Error("AdmobAppOpenAdFailed");
    // Too late for this request, which returns false, but it prepares an ad for the next one.
    LoadAppOpenAd();
    return false;
}

void NewAdmob::LoadAdBigBanner() {
    // Removes the earlier banner first. DestroyAd clears _bannerView, so the flag is set only
    // afterwards.
    DestroyAd();
    _bannerView = true;
    engine::Log::Log("Loading banner ad.");
    if (auto* sdk = Sdk()) sdk->Load(AdFormat::Banner, bigbannerAdmobId);
    engine::Log::Log("admob banner response requested");
}

void NewAdmob::DestroyAd() {
    // _bannerView marks that a banner was requested, loaded or not; without one there is nothing
    // to destroy.
    if (!_bannerView) return;
    engine::Log::Log("Destroying banner ad.");
    if (auto* sdk = Sdk()) sdk->DestroyBanner();
    _bannerView = false;
    IsBigBannerLoaded = false;
}

void NewAdmob::ShowBigBanner() {
    engine::services::AdNetwork* sdk = Sdk();
    if (IsBigBannerLoaded && sdk && sdk->Show(AdFormat::Banner)) {
        engine::Log::Log("AdmobBannerAdShow");
        return;
    }
    engine::Log::Error("AdmobBannerAdFailed");
    // Gives the reload a fresh set of retries, even if earlier failures had reached the limit.
    bannerFailures_ = 0;
    LoadAdBigBanner();
}

// Leaves IsBigBannerLoaded set, so ShowBigBanner can bring the same banner back without loading
// again.
void NewAdmob::HideBanner() {
    engine::Log::Log("Hide callback");
    if (_bannerView) {
        if (auto* sdk = Sdk()) sdk->HideBanner();
        engine::Log::Log("Hide callback in if");
    }
}

void NewAdmob::LoadInterstitialAd() {
    interstitialAd = false;
    engine::Log::Log("Loading the interstitial ad.");
    if (auto* sdk = Sdk()) sdk->Load(AdFormat::Interstitial, interstialAdmobId);
}

// Returns the SDK's own answer when an ad is ready. Otherwise it requests a load and returns
// false, so the caller can go on without waiting.
bool NewAdmob::ShowInterstitial() {
    engine::services::AdNetwork* sdk = Sdk();
    if (interstitialAd && sdk && sdk->IsReady(AdFormat::Interstitial)) {
        engine::Log::Log("AdmobInterstialAdShow");
        interstitialAd = false;
        return sdk->Show(AdFormat::Interstitial);
    }
    LoadInterstitialAd();
    engine::Log::Error("AdmobInterstialAdFailed");
    return false;
}

void NewAdmob::LoadRewardedAd() {
    rewardedAd = false;
    engine::Log::Log("Loading the rewarded ad.");
    if (auto* sdk = Sdk()) sdk->Load(AdFormat::Rewarded, rewardAdmobId);
}

// True means only that the video was started; the reward is paid later by the closed handler, if
// the video was watched to its end.
bool NewAdmob::ShowRewardedAd() {
    engine::services::AdNetwork* sdk = Sdk();
    if (rewardedAd && sdk && sdk->IsReady(AdFormat::Rewarded)) {
        rewardedAd = false;
        return sdk->Show(AdFormat::Rewarded);
    }
    engine::Log::Error("AdmobRewradAdFailed");
    LoadRewardedAd();
    return false;
}
