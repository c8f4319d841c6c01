#pragma once
// The first ad network's adapter (the mediation SDK behind engine/services): keeps one
// interstitial, rewarded video, large banner (bottom right) and app-open ad loaded, retries
// failed loads with exponential back-off and reports earned rewards to the facade.
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/Services.h"

class ApplovinManager : public engine::Component {
public:
    static inline engine::Ref<ApplovinManager> Instance;
    static inline bool isApplovinOpenAppAdLoaded = false;

    std::string SdkKey;  // a setting; never logged
    bool IsAppLovinAdNetworkReady = false;
    bool isApplovinBigBannerShowing = false;
    bool isApplovinBigBannerReady = false;
    int retryAppLovinIniterstialAttempt = 0, retryAppLovinRewardAttempt = 0, retryApplovinOpenAttempt = 0;
    std::string interstialAppLovinId, bigbannerAppLovinId, rewardAppLovinId, AppOpenAdUnitId;

    // Seconds before the next load after `attempt` failures in a row: 2, 4, ... 64.
    static float RetryDelay(int attempt);

    void InitAppLovin();
    bool ShowAppLovinInterstial();
    bool ShowAppLovinRewardAd();
    bool ShowApllovinOpenAd();
    void ShowAppLovinBigBanner();
    void HideAppLovinBigBanner();
    void DestroyApplovinBigBanner();
    void RefreshApplovinBigBanner();
    void StopApplovinBigBanner();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::services::AdNetwork* Sdk() const;
    void Load(engine::services::AdFormat format);
    void Subscribe();
    void LoadLater(engine::services::AdFormat format, int attempt);
    bool initStarted_ = false;
    bool autoRefresh_ = false;
};
