/*
 * Connects the game to the first ad network: it starts the SDK once, keeps an ad of each format
 * requested and reports shows and rewards to AdManager. InitAppLovin settles the ad ids, installs
 * the event handlers and then initialises, and the loads begin when that finishes. After that the
 * handlers keep things going: a closed ad asks for the next one, and failed loads, except banners,
 * are retried after growing delays. Callbacks reach the manager through a checked Ref, or through
 * a posted task cancelled on destruction.
 */
#include "game/services/ApplovinManager.h"

#include <algorithm>
#include <cmath>

#include "engine/services/Completions.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"

using engine::services::AdFormat;
using engine::services::Services;

namespace {
const bool kReset = engine::StaticResets::Register([] {
    ApplovinManager::Instance.reset();
    ApplovinManager::isApplovinOpenAppAdLoaded = false;
});
}

// Seconds to wait, doubling with each failure up to a cap: attempt 1 gives 2, attempt 3 gives 8,
// attempt 6 and later give 64.
float ApplovinManager::RetryDelay(int attempt) { return std::pow(2.0f, static_cast<float>(std::min(6, attempt))); }

void ApplovinManager::Awake() {
    // The first manager to wake keeps the slot; a later one stays in the scene but does not become
    // Instance.
    if (!Instance) Instance = this;
}

void ApplovinManager::OnDestroy() {
    // Waiting retries hold a plain pointer to this object, so they have to be cancelled before it
    // goes.
    engine::services::Completions::CancelFor(this);
    if (Instance.get() == this) Instance.reset();
}

engine::services::AdNetwork* ApplovinManager::Sdk() const { return Services::firstAds.get(); }

void ApplovinManager::InitAppLovin() {
    engine::services::AdNetwork* sdk = Sdk();
    if (!sdk) {
        engine::Log::Warning("ApplovinManager: no ad network to start; no ads from it");
        return;
    }
    if (initStarted_) return;
    // Set only after the network was found, so a call made without one can be repeated later. Once
    // set, further calls, such as AdManager's backup start, do nothing.
    initStarted_ = true;
    // A remote id replaces the local one only if it is not empty. The ids are read this one time,
    // so remote values must have arrived before the start.
    auto take = [](std::string& field, const std::string& remote) {
        if (!remote.empty()) field = remote;
    };
    take(interstialAppLovinId, FirebaseManager::interstialAppLovinId);
    take(bigbannerAppLovinId, FirebaseManager::bigbannerAppLovinId);
    take(rewardAppLovinId, FirebaseManager::rewardAppLovinId);
    take(AppOpenAdUnitId, FirebaseManager::appOpenAppLovinId);
    // The handlers have to be in place before Initialize, as the first loads are requested from
    // its callback and report through them.
    Subscribe();
    sdk->SetBannerAnchor(engine::services::BannerAnchor::BottomRight);
    engine::Ref<ApplovinManager> self(this);
    sdk->Initialize([self] {
        ApplovinManager* m = self.get();
        if (!m) return;
        m->IsAppLovinAdNetworkReady = true;
        m->Load(AdFormat::Interstitial);
        m->Load(AdFormat::Rewarded);
        m->Load(AdFormat::Banner);
        m->Load(AdFormat::AppOpen);
        engine::Log::Log("Ovrin AppLovin is InIt :- True");
    });
}

void ApplovinManager::Load(AdFormat format) {
    engine::services::AdNetwork* sdk = Sdk();
    if (!sdk) return;
    switch (format) {
        case AdFormat::Interstitial:
            sdk->Load(format, interstialAppLovinId);
            engine::Log::Log("AppLovinInterstialAdLoaded");
            break;
        case AdFormat::Rewarded:
            sdk->Load(format, rewardAppLovinId);
            engine::Log::Log("AppLovinRewardAdLoaded");
            break;
        case AdFormat::Banner:
            sdk->Load(format, bigbannerAppLovinId);
            engine::Log::Log("AppLovinBannerAdLoaded");
            break;
        case AdFormat::AppOpen:
            sdk->Load(format, AppOpenAdUnitId);
            // Raised when the load is requested, not when it completes. AdManager tests it before
            // trying an app-open ad, and ShowApllovinOpenAd then asks the SDK whether one is
            // ready.
            isApplovinOpenAppAdLoaded = true;
            engine::Log::Log("AppLovinOpenAppAdLoaded");
            break;
    }
}

void ApplovinManager::LoadLater(AdFormat format, int attempt) {
    // Owner-tagged, so the retry needs no heap and goes with this manager.
    engine::services::Completions::PostAfter(RetryDelay(attempt), this, [this, format] { Load(format); });
}

// The caller must have checked that the network exists, as InitAppLovin does; the pointer is used
// here without a test. Assigning the handlers replaces those set before.
void ApplovinManager::Subscribe() {
    engine::services::AdNetwork* sdk = Sdk();
    engine::Ref<ApplovinManager> self(this);
    sdk->events.loaded = [self](AdFormat format) {
        ApplovinManager* m = self.get();
        if (!m) return;
        switch (format) {
            case AdFormat::Interstitial:
                // A successful load ends the run of failures, so the next failure waits 2 seconds
                // again.
                m->retryAppLovinIniterstialAttempt = 0;
                AdManager::LoadScene();
                break;
            case AdFormat::Rewarded: m->retryAppLovinRewardAttempt = 0; break;
            case AdFormat::Banner:
                m->isApplovinBigBannerReady = true;
                // Loaded hidden: it shows on the next request only.
                if (auto* s = m->Sdk()) s->HideBanner();
                m->isApplovinBigBannerShowing = false;
                m->autoRefresh_ = false;
                engine::Log::Log("Applovin Banner Load");
                break;
            case AdFormat::AppOpen:
                engine::Log::Log("Applovin OpenApp Ad Loaded : app-open ad");
                m->retryApplovinOpenAttempt = 0;
                break;
        }
    };
    sdk->events.loadFailed = [self](AdFormat format, const std::string& error) {
        ApplovinManager* m = self.get();
        if (!m) return;
        switch (format) {
            // The counter goes up before the call, so the first failure passes 1 and waits 2
            // seconds, the second 4.
            case AdFormat::Interstitial: m->LoadLater(format, ++m->retryAppLovinIniterstialAttempt); break;
            case AdFormat::Rewarded: m->LoadLater(format, ++m->retryAppLovinRewardAttempt); break;
            case AdFormat::Banner:
                // Banners get no timed retry. With the flag down, the next ShowAppLovinBigBanner
                // requests a new load.
                m->isApplovinBigBannerReady = false;
                engine::Log::Log("Applovin Banner ad failed to load with error code: " + error);
                break;
            case AdFormat::AppOpen:
                m->LoadLater(format, ++m->retryApplovinOpenAttempt);
                engine::Log::Error("Applovin OpenApp Ad Filed To Load : " + error);
                break;
        }
    };
    sdk->events.closed = [self](AdFormat format, bool completed) {
        ApplovinManager* m = self.get();
        if (!m) return;
        // The reward arrives before the video is hidden.
        if (format == AdFormat::Rewarded && completed)
            if (AdManager* ads = AdManager::instance.get()) ads->HandleShowResult();
        if (format == AdFormat::AppOpen) engine::Log::Log("AppLovinOpenAppAdHide");
        // Every format is requested again on closing, including a rewarded video that was left
        // early and paid nothing.
        m->Load(format);
    };
    sdk->events.showFailed = [self](AdFormat format, const std::string&) {
        if (auto* m = self.get())
            if (format == AdFormat::Interstitial || format == AdFormat::Rewarded) m->Load(format);
    };
}

bool ApplovinManager::ShowAppLovinInterstial() {
    engine::services::AdNetwork* sdk = Sdk();
    // Show is tried only if the SDK reports the ad ready. If either step fails, a fresh load is
    // requested for next time and false tells AdManager not to log a show.
    if (sdk && sdk->IsReady(AdFormat::Interstitial) && sdk->Show(AdFormat::Interstitial)) {
        engine::Log::Log("AppLovinInterstialAdShow");
        return true;
    }
    engine::Log::Error("AppLovinInterstialAdFailed");
    Load(AdFormat::Interstitial);
    return false;
}

bool ApplovinManager::ShowAppLovinRewardAd() {
    engine::services::AdNetwork* sdk = Sdk();
    if (sdk && sdk->IsReady(AdFormat::Rewarded) && sdk->Show(AdFormat::Rewarded)) {
        engine::Log::Log("AppLovinRewardAdShow");
        return true;
    }
    Load(AdFormat::Rewarded);
    engine::Log::Error("AppLovinRewardAdFailed");
    return false;
}

bool ApplovinManager::ShowApllovinOpenAd() {
    engine::services::AdNetwork* sdk = Sdk();
    if (sdk && sdk->IsReady(AdFormat::AppOpen) && sdk->Show(AdFormat::AppOpen)) {
        engine::Log::Log("AppLovinOpenAppAdShow");
        return true;
    }
    engine::Log::Error("AppLovinOpenAppAdFailed");
    Load(AdFormat::AppOpen);
    return false;
}

void ApplovinManager::ShowAppLovinBigBanner() {
    engine::services::AdNetwork* sdk = Sdk();
    // The banner relies on the flag kept by the load events, where the other formats ask IsReady.
    if (sdk && isApplovinBigBannerReady && sdk->Show(AdFormat::Banner)) {
        isApplovinBigBannerShowing = true;
        engine::Log::Log("AppLovinBannerAdShow");
        return;
    }
    engine::Log::Error("AppLovinBannerAdFailed");
    // This request does not bring the banner up by itself: a loaded banner is hidden at once, so
    // another show call is needed.
    Load(AdFormat::Banner);
}

void ApplovinManager::HideAppLovinBigBanner() {
    if (!isApplovinBigBannerShowing) return;
    if (auto* sdk = Sdk()) sdk->HideBanner();
    isApplovinBigBannerShowing = false;
    engine::Log::Log("AppLovinBannerAdHide");
}

void ApplovinManager::DestroyApplovinBigBanner() {
    if (auto* sdk = Sdk()) sdk->DestroyBanner();
    // Both flags go down with the banner, so the next show request loads a new one instead of
    // showing what was destroyed.
    isApplovinBigBannerShowing = false;
    isApplovinBigBannerReady = false;
    engine::Log::Log("AppLovinBannerAdDestroy");
}

void ApplovinManager::RefreshApplovinBigBanner() {
    autoRefresh_ = true;
    engine::Log::Log("AppLovinBannerAdRefresh");
}

void ApplovinManager::StopApplovinBigBanner() {
    autoRefresh_ = false;
    engine::Log::Log("AppLovinBannerAdStop");
}
