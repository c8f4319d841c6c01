#pragma once
// The second ad network's adapter (the mobile-ads SDK behind engine/services): loads one
// app-open ad, large banner (bottom), interstitial and rewarded video, replaces each after it
// is shown, and reports a rewarded video that ran to its end to the facade. Failed loads of
// the full-screen formats wait for the next show request; a failed banner loads again at once.
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/Services.h"

class NewAdmob : public engine::Component {
public:
    static inline engine::Ref<NewAdmob> Instance;
    static inline bool OpenAdLoad = false;

    std::string appOpenAdmobId, bigbannerAdmobId, interstialAdmobId, rewardAdmobId;
    bool IsBigBannerLoaded = false;
    // Whether an ad of each format is held.
    bool appOpenAd = false, _bannerView = false, interstitialAd = false, rewardedAd = false;
    // A banner load that fails in a row this often waits for the next show request, so a
    // network without fill is not asked in a tight loop.
    static constexpr int kBannerRetryLimit = 3;

    void InitAdmobNetwork();
    void LoadAppOpenAd();
    bool ShowAppOpenAd();
    void LoadAdBigBanner();
    void DestroyAd();
    void ShowBigBanner();
    void HideBanner();
    void LoadInterstitialAd();
    bool ShowInterstitial();
    void LoadRewardedAd();
    bool ShowRewardedAd();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::services::AdNetwork* Sdk() const;
    void Subscribe();
    bool initStarted_ = false;
    int bannerFailures_ = 0;
};
