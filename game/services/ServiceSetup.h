#pragma once
// The services' settings (addresses, keys, ids: a settings file and flags, never constants
// in code) and the scene objects that use them.
#include <string>

#include "engine/core/Engine.h"

namespace engine {
struct AppOptions;
}

namespace GameServices {

struct ServiceSettings {
    std::string remoteConfig;     // file or http(s) address of the configuration document
    std::string databaseUrl;      // the realtime database's base address
    std::string referrer;         // the install referrer the desktop "store" reports
    std::string storeWebAddress;  // the store's web endpoint for an app's details page
    std::string packageIdentifier = "com.dashderby.game";
    std::string analyticsLog;     // events file; empty: none
    std::string appId, apiKey, projectId, sdkKey;
    // The scene's ad-unit ids of both networks (the remote ids replace them when set).
    std::string firstIds[4], secondIds[4];  // interstitial, rewarded, banner, app-open
    float adLatency = 1.0f;
    float adFillRate = 1.0f;
    bool adsNoFill = false;
    bool dailyReward = true;
    bool reviewCard = true;  // the in-game rating card stands for the store's review prompt
    float connectTimeout = 3.0f, readTimeout = 5.0f;
    std::uint64_t seed = 1;
};

// The settings file (the data dir's services.json, else the game's assets/services.json),
// then the flags over it. Bad entries are warned about and keep their defaults.
ServiceSettings LoadSettings(const engine::AppOptions& options);
// No ads fill, no popup, no configuration source: scripted runs without flags (tests, tools).
ServiceSettings QuietSettings();
// Installs the desktop services and builds the managers and their screens.
void BuildServices(engine::Scene& scene, engine::Transform& managers, const ServiceSettings& settings);

}  // namespace GameServices
