/*
 * Turns a JSON file and command-line flags into one ServiceSettings value, then installs the
 * desktop services and builds the managers that use them. A reader leaves its target alone when a
 * key is absent or unfit, so the struct's defaults survive a partial file. LoadSettings lays the
 * flags over the file, while QuietSettings reads a file and then switches off ads, popups and
 * remote sources. BuildServices takes the result and works in a fixed order: services first, then
 * the screens, then the managers, which are handed parts of those screens.
 */
#include "game/services/ServiceSetup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/core/Assets.h"
#include "engine/services/Desktop.h"
#include "game/services/AdManager.h"
#include "game/services/ApplovinManager.h"
#include "game/services/DailyRewardPopup.h"
#include "game/services/FirebaseManager.h"
#include "game/services/NewAdmob.h"
#include "game/services/ServicesUi.h"
#include "game/services/SocialAndReview.h"
#include "game/ui/TLX_UiManager.h"

namespace GameServices {
namespace {

// A missing key is silent and a wrong type, null included, gets a warning; out keeps its value
// both times. An empty string counts as text and does replace the default.
void Read(const nlohmann::json& j, const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (j[key].is_string()) out = j[key].get<std::string>();
    else engine::Log::Warning(std::string("services settings: \"") + key + "\" is not text; it is ignored");
}

// An out-of-range number is dropped, not clamped: an adLatency of 61 against 0 to 60 leaves the
// default 1.0 in place. The range is tested in double, before the value is narrowed to float.
void Read(const nlohmann::json& j, const char* key, float& out, float lo, float hi) {
    if (!j.contains(key)) return;
    if (j[key].is_number() && j[key].get<double>() >= lo && j[key].get<double>() <= hi) out = j[key].get<float>();
    else engine::Log::Warning(std::string("services settings: \"") + key + "\" must be a number from " + std::to_string(lo) +
                              " to " + std::to_string(hi) + "; it is ignored");
}

// Fixes the slot order that BuildServices relies on: 0 interstitial, 1 rewarded, 2 banner, 3
// app-open. A change here must be made there too. Ids are read one by one, so a bad entry does not
// cost the others.
void ReadIds(const nlohmann::json& j, const char* key, std::string (&ids)[4]) {
    if (!j.contains(key)) return;
    if (!j[key].is_object()) {
        engine::Log::Warning(std::string("services settings: \"") + key + "\" is not an object; it is ignored");
        return;
    }
    Read(j[key], "interstitial", ids[0]);
    Read(j[key], "rewarded", ids[1]);
    Read(j[key], "banner", ids[2]);
    Read(j[key], "appOpen", ids[3]);
}

bool ParseFloatFlag(const std::string& text, float lo, float hi, float& out) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "1.5s" stops the parse at the s and fails. Empty text needs
    // its own test because end then points at the terminator, just as after a full parse. The
    // negated range test also turns away NaN, which fails both comparisons.
    if (text.empty() || *end || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

// A file that cannot be opened is no error: s simply stays as it came in.
void ReadFile(const std::string& file, ServiceSettings& s) {
    if (std::ifstream in(file); in) {
        // The false turns parse exceptions off; broken text comes back as a discarded value, which
        // the next test catches together with valid JSON that is not an object.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            engine::Log::Warning("services settings: " + std::filesystem::path(file).filename().string() +
                                 " is not a JSON object; the built-in settings stand");
        } else {
            Read(j, "remoteConfig", s.remoteConfig);
            Read(j, "databaseUrl", s.databaseUrl);
            Read(j, "referrer", s.referrer);
            Read(j, "storeWebAddress", s.storeWebAddress);
            Read(j, "appId", s.appId);
            Read(j, "apiKey", s.apiKey);
            Read(j, "projectId", s.projectId);
            Read(j, "sdkKey", s.sdkKey);
            Read(j, "analyticsLog", s.analyticsLog);
            ReadIds(j, "firstNetworkIds", s.firstIds);
            ReadIds(j, "secondNetworkIds", s.secondIds);
            Read(j, "adLatency", s.adLatency, 0.0f, 60.0f);
            Read(j, "adFillRate", s.adFillRate, 0.0f, 1.0f);
            Read(j, "connectTimeout", s.connectTimeout, 0.1f, 60.0f);
            Read(j, "readTimeout", s.readTimeout, 0.1f, 60.0f);
        }
    }
}

}  // namespace

// Reads just the game's own asset file, so neither the data dir nor flags affect a scripted run.
// The overrides come after the read, otherwise the file could bring the sources back. Ids, keys
// and timings from the file stay.
ServiceSettings QuietSettings() {
    ServiceSettings s;
    ReadFile(engine::Assets::Path("services.json"), s);
    s.remoteConfig.clear();
    s.databaseUrl.clear();
    s.analyticsLog.clear();
    s.adsNoFill = true;
    s.dailyReward = false;
    s.reviewCard = false;
    return s;
}

// A services.json in the data dir replaces the asset file as a whole. A key it lacks falls back to
// the struct's default, not to the asset file's value.
ServiceSettings LoadSettings(const engine::AppOptions& options) {
    ServiceSettings s;
    const std::string dataDir = options.dataDir.empty() ? engine::Application::DefaultDataDir() : options.dataDir;
    std::error_code ec;
    std::string file = (std::filesystem::path(dataDir) / "services.json").string();
    // With the error code the check does not throw; a path that cannot be examined counts as
    // absent and the asset file is used.
    if (!std::filesystem::exists(file, ec)) file = engine::Assets::Path("services.json");
    ReadFile(file, s);
    // A relative log path is tied to the data dir, so the log's place does not depend on the
    // working directory.
    if (!s.analyticsLog.empty() && std::filesystem::path(s.analyticsLog).is_relative())
        s.analyticsLog = (std::filesystem::path(dataDir) / s.analyticsLog).string();
    if (options.Has("--remote-config")) s.remoteConfig = options.Get("--remote-config");
    if (options.Has("--referrer")) s.referrer = options.Get("--referrer");
    if (options.Has("--ads-no-fill")) s.adsNoFill = true;
    if (options.Has("--no-daily-reward")) s.dailyReward = false;
    // A bad value leaves adLatency as the file or default set it, and the app is asked to quit
    // with code 2.
    if (options.Has("--ads-latency") && !ParseFloatFlag(options.Get("--ads-latency"), 0, 60, s.adLatency)) {
        engine::Log::Error("--ads-latency needs seconds from 0 to 60, not '" + options.Get("--ads-latency") + "'");
        engine::AppSettings::RequestQuit(2);
    }
    if (options.Has("--ads-fill-rate") && !ParseFloatFlag(options.Get("--ads-fill-rate"), 0, 1, s.adFillRate)) {
        engine::Log::Error("--ads-fill-rate needs a number from 0 to 1, not '" + options.Get("--ads-fill-rate") + "'");
        engine::AppSettings::RequestQuit(2);
    }
    if (options.seed) s.seed = *options.seed;
    return s;
}

void BuildServices(engine::Scene& scene, engine::Transform& managers, const ServiceSettings& settings) {
    using namespace engine::services;
    // The two networks get different seeds, one odd and one even: seed 1 gives 3 and 4, seed 2
    // gives 5 and 6. The same seed setting gives each network the same number again.
    Services::firstAds = std::make_unique<DesktopAdNetwork>(
        DesktopAdSettings{"Test network A", settings.adLatency, settings.adFillRate, settings.adsNoFill, settings.seed * 2 + 1});
    Services::secondAds = std::make_unique<DesktopAdNetwork>(
        DesktopAdSettings{"Test network B", settings.adLatency, settings.adFillRate, settings.adsNoFill, settings.seed * 2 + 2});
    Services::backEnd = std::make_unique<DesktopBackEnd>(DesktopBackEndSettings{
        settings.remoteConfig, settings.databaseUrl, settings.analyticsLog, settings.connectTimeout, settings.readTimeout});
    Services::referrer = std::make_unique<DesktopReferrer>(settings.referrer);
    Services::review = std::make_unique<DesktopReview>(settings.reviewCard);
    Services::social = std::make_unique<DesktopSocial>(settings.analyticsLog);

    // Built before the managers because AdManager and FirebaseManager are given its overlay and
    // its offline notice below.
    ServicesUiObjects ui = BuildServicesUi(scene);
    DailyRewardPopup::enabled = settings.dailyReward;
    BuildDailyRewardPopup(scene);

    auto* ads = scene.CreateGameObject("AdManager", &managers)->AddComponent<AdManager>();
    ads->LoadingAds = engine::Ref<engine::GameObject>(ui.loadingAds);
    auto* first = scene.CreateGameObject("ApplovinManager", &managers)->AddComponent<ApplovinManager>();
    first->SdkKey = settings.sdkKey;
    // Slots follow the order set in ReadIds. The ids are assigned once AddComponent has returned,
    // so code running inside that call would not see them yet.
    first->interstialAppLovinId = settings.firstIds[0];
    first->rewardAppLovinId = settings.firstIds[1];
    first->bigbannerAppLovinId = settings.firstIds[2];
    first->AppOpenAdUnitId = settings.firstIds[3];
    auto* second = scene.CreateGameObject("NewAdmob", &managers)->AddComponent<NewAdmob>();
    second->interstialAdmobId = settings.secondIds[0];
    second->rewardAdmobId = settings.secondIds[1];
    second->bigbannerAdmobId = settings.secondIds[2];
    second->appOpenAdmobId = settings.secondIds[3];
    auto* backEnd = scene.CreateGameObject("FirebaseManager", &managers)->AddComponent<FirebaseManager>();
    backEnd->AppId = settings.appId;
    backEnd->ApiKey = settings.apiKey;
    backEnd->ProjectId = settings.projectId;
    backEnd->uri = settings.databaseUrl;
    backEnd->applicationIdentifier = settings.packageIdentifier;
    backEnd->NetworkPanel = engine::Ref<engine::GameObject>(ui.networkPanel);
    scene.CreateGameObject("fbmanager", &managers)->AddComponent<fbmanager>();
    scene.CreateGameObject("MyReviewManager", &managers)->AddComponent<MyReviewManager>();
    // These are static fields, so they can be set here without a screen manager object at hand.
    TLX_UiManager::storeWebAddress = settings.storeWebAddress;
    TLX_UiManager::packageIdentifier = settings.packageIdentifier;
}

}  // namespace GameServices
