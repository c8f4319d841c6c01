#pragma once
// Connects the game to the back end: fetches the remote configuration (cached in saved data,
// so the last good values hold offline), classifies the installation into an ad cohort from
// the install referrer once, records the referrer in the realtime database once, reads the
// cohort's ad-unit ids and the network switch, and starts the ad networks. It also holds the
// game behind the "no network" notice while offline, when the configuration asks for it.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/services/Services.h"

class FirebaseManager : public engine::Component {
public:
    static inline std::string bigbannerAdmobId, interstialAdmobId, rewardAdmobId, appOpenAdmobId;
    static inline std::string bigbannerAppLovinId, interstialAppLovinId, rewardAppLovinId, appOpenAppLovinId;
    static inline bool isRemoteDataGet = false;
    static inline bool IsApplovin = false;
    // The game owns the clock. Follows the connection while the offline notice is enabled;
    // without it nothing takes the clock from the game.
    static inline bool GameTime = true;
    static inline engine::Ref<FirebaseManager> Instance;

    static constexpr const char* characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr int kKeyLength = 15;
    static constexpr std::size_t kMaxValueLength = 512;
    static constexpr float kProbeEvery = 3.0f;  // seconds between checks while offline

    // Settings of the deployment; never logged.
    std::string AppId, ApiKey, ProjectId, uri;
    std::string applicationIdentifier = "com.dashderby.game";
    engine::Ref<engine::GameObject> NetworkPanel;
    bool networkPanelReadyToOpen = false;
    bool isFirebaseStart = false;
    bool isFirebaseInitialized = false;
    std::string User1, User2, User3;
    std::string key;
    std::string ParentNode;
    bool ISDB = false;

    // The remote values now active (fetched, else cached), by key.
    const std::map<std::string, nlohmann::json>& values() const { return values_; }
    // Checks a configuration document: the known keys of the right kind, each problem one
    // warning. False when it is no JSON object at all.
    static bool ParseDocument(const std::string& text, std::map<std::string, nlohmann::json>& out,
                              std::vector<std::string>& warnings);
    static std::string NodeFor(const std::string& identifier);
    // 1 to 3: the first match string the referrer contains; 4: none.
    static int CohortFor(const std::string& referrer, const std::string& c1, const std::string& c2, const std::string& c3);

    void InitializeFirebase();
    void FetchComplete(const engine::services::FetchResult& result);
    void FindUser();
    void NewGetData();
    void AdNetworkInit();
    // The offline notice's retry button.
    void RetryConnection();
    bool adsStarted() const { return adsStarted_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool Bool(const std::string& k) const;
    std::string String(const std::string& k) const;
    void UseCache();
    void WriteRecord(const std::string& referrer);
    void RetryPendingRecord();
    void CheckNetwork();

    std::map<std::string, nlohmann::json> values_;
    bool adsStarted_ = false;
    float nextProbe_ = 0;
};
