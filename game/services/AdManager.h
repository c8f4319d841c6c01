#pragma once
// The one entry point for advertisements: interstitials between screens, rewarded videos that
// grant something, the large banner and the app-open ad. It hides which of the two networks
// serves (the remote switch IsApplovin) and maps a rewarded placement to what it grants.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

class AdManager : public engine::Component {
public:
    static constexpr float kOverlaySeconds = 1.0f;   // the "ad coming" overlay before a video
    static constexpr float kBannerRetry = 2.0f;
    static constexpr float kBackupNetworkDelay = 12.0f;

    static inline engine::Ref<AdManager> instance;
    static inline bool loaded = false;  // an interstitial has loaded on either network
    engine::Ref<engine::GameObject> LoadingAds;
    std::string RewardType;

    // The rewarded placements the game knows, in the order of the table.
    static const std::vector<std::string>& Placements();
    static bool IsPlacement(const std::string& name);
    // The owner of a placement's reward registers what it grants; one receiver per placement.
    static void SetGrant(const std::string& placement, std::function<void()> grant);
    // The theme chooser's nine unlock placements, "Striker1" ... "Striker9", grant frame 0 ... 8.
    static void SetThemeUnlockGrant(std::function<void(int frame)> unlock);
    static bool HasGrant(const std::string& placement);

    void AllAdnetworkLoad();
    void AllAdnetworkLoadBack();
    void ShowInterstitial();
    void FinalInterstitialAdsShow();
    void ShowRewardAd(const std::string& rt);
    void FinalShowRewardAd();
    void HandleShowResult();
    void ShowBigBanner();
    void ShowDelayBigBanner();
    void HideBigBanner();
    void ShowAdmobAd();
    void FinalAdmobAdShow();
    static void LoadScene() { loaded = true; }
    // The app came back to (or left) the foreground.
    void OnApplicationFocus(bool focused);
    bool overlayShown() const;

    // What was shown and granted, for the autopilot's report; taken and cleared.
    static inline std::vector<std::string> shownLog;
    static inline std::vector<std::string> grantedLog;
    // Also an analytics event.
    static void NoteShown(const std::string& what);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetOverlay(bool on);
    engine::Routine After(float seconds, std::function<void()> then);
    bool focused_ = true;
};
