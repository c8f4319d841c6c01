/*
 * Turns the state of the ad, daily reward, rating and network screens into answers for the
 * autopilot: whether one is in the way, which button to tap, what to call its picture. Nothing
 * here taps or waits; the answers are read afresh on each call, and only TakeReport changes state,
 * by emptying AdManager's two logs. Busy and NextTap test the same screens in the same order, so a
 * screen added to one belongs in the other too.
 */
#include "game/race/AutopilotAds.h"

#include "engine/services/Services.h"
#include "game/services/AdManager.h"
#include "game/services/ApplovinManager.h"
#include "game/services/DailyRewardPopup.h"
#include "game/services/FirebaseManager.h"
#include "game/services/NewAdmob.h"
#include "game/services/ServicesUi.h"

namespace AutopilotAds {
namespace {

using engine::services::AdFormat;
using engine::services::Services;

bool Shown(engine::Scene& scene, const char* name) {
    engine::GameObject* go = scene.Find(name);
    return go && go->activeInHierarchy();
}

// Null when no presenter is set or it is of another type; callers then act as if no card were up.
const AdCard* Card() { return dynamic_cast<const AdCard*>(Services::presenter); }

std::string List(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ",\"" : "\"") + items[i] + "\"";
    return out + "]";
}

}  // namespace

bool RewardedReady() {
    // The flag alone picks the network to ask; a video ready on the other one does not count.
    if (FirebaseManager::IsApplovin) {
        const auto* sdk = Services::firstAds.get();
        return ApplovinManager::Instance && sdk && sdk->IsReady(AdFormat::Rewarded);
    }
    const auto* sdk = Services::secondAds.get();
    const NewAdmob* admob = NewAdmob::Instance.get();
    return admob && admob->rewardedAd && sdk && sdk->IsReady(AdFormat::Rewarded);
}

bool Busy(engine::Scene& scene) {
    const AdManager* ads = AdManager::instance.get();
    if (ads && ads->overlayShown()) return true;
    if (const AdCard* card = Card(); card && card->cardShown()) return true;
    if (const DailyRewardPopup* daily = DailyRewardPopup::Instance.get(); daily && daily->shown()) return true;
    return Shown(scene, "ReviewCard") || Shown(scene, "NetworkPanel");
}

std::string NextTap(engine::Scene& scene) {
    const AdManager* ads = AdManager::instance.get();
    // Busy is true here, yet there is nothing to tap: the empty name makes the caller wait.
    if (ads && ads->overlayShown()) return "";
    // To the end: the close button only comes when the countdown has run.
    if (const AdCard* card = Card(); card && card->cardShown()) return "AdCloseButton";
    if (const DailyRewardPopup* daily = DailyRewardPopup::Instance.get(); daily && daily->shown())
        return RewardedReady() ? "DailyDoubleButton" : "DailyClaimButton";
    if (Shown(scene, "ReviewCard")) return "RateStar5";
    if (Shown(scene, "NetworkPanel")) return "NetworkRetryButton";
    return "";
}

// A card still too fresh falls through, so a screen below may be named instead.
std::string ScreenName(engine::Scene& scene) {
    // The card once its countdown shows a second or two, the popup once it has popped in.
    if (const AdCard* card = Card(); card && card->cardShown() && card->remaining() < AdCard::kInterstitialSeconds - 1) return "ad-card";
    if (Shown(scene, "DailyRewardPopup")) return "daily-reward";
    if (Shown(scene, "ReviewCard")) return "review-card";
    if (Shown(scene, "NetworkPanel")) return "offline";
    return "";
}

std::string TakeReport() {
    // Both lists are copied into the text before the clears; a second call straight after gives
    // two empty arrays.
    std::string out = ",\"ads_shown\":" + List(AdManager::shownLog) + ",\"rewards\":" + List(AdManager::grantedLog);
    AdManager::shownLog.clear();
    AdManager::grantedLog.clear();
    return out;
}

}  // namespace AutopilotAds
