/*
 * Turns a remote configuration document into the settings that decide ads, cohort and offline
 * behaviour. CheckNetwork, run on each update, starts the fetch the first time the back end is
 * reachable; FetchComplete then takes the fresh values or falls back to the saved ones in values_.
 * After a good fetch FindUser classifies an installation that has no cohort yet, and NewGetData
 * copies the cohort's ids into the statics before AdNetworkInit starts the ads. The cohort, record
 * key, referrer and pending flag live in PlayerPrefs, so an unfinished database write can be
 * repeated on a later run.
 */
#include "game/services/FirebaseManager.h"

#include <cstdio>
#include <random>

#include "engine/prefs/PlayerPrefs.h"
#include "game/progression/PrefKeys.h"
#include "game/services/AdManager.h"

using engine::services::FetchResult;
using engine::services::Services;
namespace Keys = DataScripts::PrefKeys;

namespace {

// Restores the statics to their declared starting values, so ids and flags from one run do not
// leak into the next.
const bool kReset = engine::StaticResets::Register([] {
    for (std::string* s : {&FirebaseManager::bigbannerAdmobId, &FirebaseManager::interstialAdmobId, &FirebaseManager::rewardAdmobId,
                           &FirebaseManager::appOpenAdmobId, &FirebaseManager::bigbannerAppLovinId, &FirebaseManager::interstialAppLovinId,
                           &FirebaseManager::rewardAppLovinId, &FirebaseManager::appOpenAppLovinId})
        s->clear();
    FirebaseManager::isRemoteDataGet = false;
    FirebaseManager::IsApplovin = false;
    FirebaseManager::GameTime = true;
    FirebaseManager::Instance.reset();
});

const char* const kBoolKeys[] = {"Zenpa_networkpanel", "Zenpa_IsApplovin", "Zenpa_IsDB"};

// The eight ids of each cohort, in the order of the statics they fill.
const char* const kCohortKeys[5][8] = {
    {},
    {"C1_Zenpa_bigbanner_admobid", "C1_Zenpa_interstial_admobid", "C1_Zenpa_reward_admobid", "C1_Zenpa_appopen_admobid",
     "C1_Zenpa_applovin_bigbanner_id", "C1_Zenpa_applovin_interstial_id", "C1_Zenpa_applovin_reward_id", "C1_Zenpa_applovin_appopen_id"},
    {"C2_Zenpa_bigbanner_admobid", "C2_Zenpa_interstial_admobid", "C2_Zenpa_reward_admobid", "C2_Zenpa_appopen_admobid",
     "C2Zenpa_applovin_bigbanner_id", "C2_Zenpa_applovin_interstial_id", "C2_Zenpa_applovin_reward_id", "C2_Zenpa_applovin_appopen_id"},
    {"C3_Zenpa_bigbanner_admobid", "C3_Zenpa_interstial_admobid", "C3_Zenpa_reward_admobid", "C3_Zenpa_appopen_admobid",
     "C3_Zenpa_applovin_bigbanner_id", "C3_Zenpa_applovin_interstial_id", "C3_Zenpa_applovin_reward_id", "C3_Zenpa_applovin_appopen_id"},
    {"Zenpa_bigbanner_admobid", "Zenpa_interstial_admobid", "Zenpa_reward_admobid", "Zenpa_appopen_admobid",
     "Zenpa_applovin_bigbanner_id", "Zenpa_applovin_interstial_id", "Zenpa_applovin_reward_id", "Zenpa_applovin_appopen_id"},
};

bool IsBoolKey(const std::string& k) {
    for (const char* b : kBoolKeys)
        if (k == b) return true;
    return false;
}

bool IsStringKey(const std::string& k) {
    if (k == "Zenpa_C1" || k == "Zenpa_C2" || k == "Zenpa_C3") return true;
    // Starts at 1 because row 0 holds only null pointers, which must not be compared with a
    // std::string. The row number is the cohort number saved under AdUser.
    for (int c = 1; c <= 4; ++c)
        for (const char* s : kCohortKeys[c])
            if (k == s) return true;
    return false;
}

// Keeps a warning short: seven names print as the first six followed by ", ...".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < 6; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > 6) out += ", ...";
    return out;
}

}  // namespace

bool FirebaseManager::ParseDocument(const std::string& text, std::map<std::string, nlohmann::json>& out,
                                    std::vector<std::string>& warnings) {
    // Emptied first, so a false return leaves no old values behind in the caller's map.
    out.clear();
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // catches together with valid JSON that is not an object.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        warnings.push_back("remote configuration: the document is not a JSON object; it is ignored");
        return false;
    }
    std::vector<std::string> unknown, wrongType, tooLong;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const nlohmann::json& v = it.value();
        if (IsBoolKey(k)) {
            // Switches may arrive as true, "true" or 1, and the same for false. Each is stored as
            // a real boolean, because Bool() reads any other type as false.
            if (v.is_boolean()) {
                out[k] = v;
            } else if (v.is_string() && (v == "true" || v == "false")) {
                out[k] = v == "true";
            } else if (v.is_number_integer() && (v == 0 || v == 1)) {
                out[k] = v == 1;
            } else {
                wrongType.push_back(k);
            }
        } else if (IsStringKey(k)) {
            if (!v.is_string()) {
                wrongType.push_back(k);
            } else if (v.get_ref<const std::string&>().size() > kMaxValueLength) {
                tooLong.push_back(k);
            } else {
                out[k] = v;
            }
        } else {
            unknown.push_back(k);
        }
    }
    // Unknown keys are only counted, while known keys with bad values are named so the entry can
    // be found.
    if (!unknown.empty()) warnings.push_back("remote configuration: " + std::to_string(unknown.size()) + " unknown key(s) ignored");
    if (!wrongType.empty())
        warnings.push_back("remote configuration: value(s) of the wrong kind ignored: " + JoinNames(wrongType));
    if (!tooLong.empty())
        warnings.push_back("remote configuration: value(s) longer than " + std::to_string(kMaxValueLength) +
                           " characters ignored: " + JoinNames(tooLong));
    // True means the document was readable, not that anything was accepted; out may be empty.
    return true;
}

// "com.dashderby.game" becomes "comdashderbygame", usable as a node name where dots are not
// allowed.
std::string FirebaseManager::NodeFor(const std::string& identifier) {
    std::string node;
    for (char c : identifier)
        if (c != '.') node += c;
    return node;
}

int FirebaseManager::CohortFor(const std::string& referrer, const std::string& c1, const std::string& c2, const std::string& c3) {
    // An empty match string is contained in every referrer.
    if (referrer.find(c1) != std::string::npos) return 1;
    // The order settles overlaps: a referrer that contains both c1 and c2 belongs to cohort 1.
    if (referrer.find(c2) != std::string::npos) return 2;
    if (referrer.find(c3) != std::string::npos) return 3;
    return 4;
}

void FirebaseManager::Awake() {
    if (!Instance) Instance = this;
}

void FirebaseManager::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

void FirebaseManager::Start() {
    // 0 stands for "not classified yet". FindUser replaces it with 1 to 4, and from then on the
    // stored cohort is kept.
    if (!engine::PlayerPrefs::HasKey(Keys::AdUser)) {
        engine::PlayerPrefs::SetInt(Keys::AdUser, 0);
        engine::Log::Log("Aduser = 0");
    }
}

// A missing key or a value of another type reads as false, so each switch is off by default.
bool FirebaseManager::Bool(const std::string& k) const {
    auto it = values_.find(k);
    return it != values_.end() && it->second.is_boolean() && it->second.get<bool>();
}

// A missing key or a value of another type reads as an empty string, which NewAdmob takes as "keep
// the id already set".
std::string FirebaseManager::String(const std::string& k) const {
    auto it = values_.find(k);
    return it != values_.end() && it->second.is_string() ? it->second.get<std::string>() : std::string();
}

void FirebaseManager::InitializeFirebase() {
    // Set before anything else, because CheckNetwork tests it on each update and would otherwise
    // start another fetch.
    isFirebaseStart = true;
    engine::services::BackEnd* backEnd = Services::backEnd.get();
    if (!backEnd) {
        engine::Log::Warning("FirebaseManager: no back end; the game plays on the cached or default values");
        // Without a back end the ordinary failure path runs, so the cached values and the ads are
        // still handled.
        FetchComplete({FetchResult::Status::Failure, "", "no back end", 0});
        return;
    }
    engine::Log::Log("Ovrin Fetching data...");
    // The answer may come after this component is destroyed; the Ref lets the callback notice and
    // do nothing.
    engine::Ref<FirebaseManager> self(this);
    backEnd->FetchConfig([self](FetchResult result) {
        if (auto* m = self.get()) m->FetchComplete(result);
    });
    engine::Log::Log("Ovrin RemoteConfig configured and ready!");
    // Set without waiting for the fetch result; isRemoteDataGet tells when NewGetData has read the
    // values.
    isFirebaseInitialized = true;
    engine::Log::Log("SetAnalyticsCollectionEnabled");
}

// Loads the last accepted document straight into values_. If nothing usable is saved the map ends
// up empty, so switches read false and ids read empty.
void FirebaseManager::UseCache() {
    const std::string cached = engine::PlayerPrefs::GetString(Keys::RemoteConfigCache, "");
    std::vector<std::string> ignored;
    if (cached.empty() || !ParseDocument(cached, values_, ignored)) {
        values_.clear();
        engine::Log::Warning("remote configuration: no saved values; playing on the defaults");
        return;
    }
    engine::Log::Warning("remote configuration: playing on the values saved from the last good fetch");
}

// Only a successful fetch with a readable document leads to FindUser. Every other outcome uses the
// cache and goes on to NewGetData with whatever cohort is already stored, so a new installation is
// not classified from old match strings.
void FirebaseManager::FetchComplete(const FetchResult& result) {
    if (result.status == FetchResult::Status::Success) {
        engine::Log::Log("Ovrin Fetch completed successfully!");
        // Parsed apart from values_, so the active values are replaced only once the document
        // proves readable.
        std::map<std::string, nlohmann::json> fresh;
        std::vector<std::string> warnings;
        const bool ok = ParseDocument(result.document, fresh, warnings);
        for (const auto& w : warnings) engine::Log::Warning(w);
        if (ok) {
            values_ = std::move(fresh);
            // Only what was understood is kept, so a later start reads the same values.
            nlohmann::json cache = nlohmann::json::object();
            for (const auto& [k, v] : values_) cache[k] = v;
            engine::PlayerPrefs::SetString(Keys::RemoteConfigCache, cache.dump());
            char line[96];
            std::snprintf(line, sizeof line, "Ovrin Remote data loaded and ready (last fetch time %.1f).",
                          engine::Time::realtimeSinceStartup());
            FindUser();
            engine::Log::Log(line);
            return;
        }
        UseCache();
        // Must follow UseCache, since the retry looks up "Zenpa_IsDB" in the values just loaded.
        RetryPendingRecord();
        NewGetData();
        return;
    }
    engine::Log::Log("Ovrin Fetch encountered an error.");
    if (result.status == FetchResult::Status::Throttled) {
        char line[96];
        std::snprintf(line, sizeof line, "Ovrin Fetch throttled until %.1f",
                      engine::Time::realtimeSinceStartup() + result.throttledFor);
        engine::Log::Log(line);
    } else {
        engine::Log::Log("Ovrin Fetch failed for unknown reason");
    }
    engine::Log::Warning("remote configuration: the fetch failed (" + result.error + ")");
    UseCache();
    RetryPendingRecord();
    NewGetData();
}

// Needs fresh values_, because the match strings and the database switch come from there. The
// cohort is decided once per installation; with one stored, only a pending record and the ids are
// left to handle.
void FirebaseManager::FindUser() {
    if (engine::PlayerPrefs::GetInt(Keys::AdUser, 0) != 0) {
        RetryPendingRecord();
        NewGetData();
        return;
    }
    ISDB = Bool("Zenpa_IsDB");
    User1 = String("Zenpa_C1");
    User2 = String("Zenpa_C2");
    User3 = String("Zenpa_C3");
    // The same record key on every try of this installation, so a retry updates one child.
    key = engine::PlayerPrefs::GetString(Keys::InstallRecordKey, "");
    // A missing or wrongly sized key is replaced by a new one of kKeyLength characters and saved
    // before the referrer is requested.
    if (key.size() != kKeyLength) {
        key.clear();
        std::random_device seed;
        // Joins two draws from the random device, one in the upper 32 bits, so the generator gets
        // a 64-bit seed.
        engine::RandomGenerator draw((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        const std::string alphabet = characters;
        for (int i = 0; i < kKeyLength; ++i)
            key += alphabet[static_cast<std::size_t>(draw.Range(0, static_cast<int>(alphabet.size())))];
        engine::PlayerPrefs::SetString(Keys::InstallRecordKey, key);
    }
    ParentNode = NodeFor(applicationIdentifier);
    engine::Log::Log("ParentNode: " + ParentNode);
    engine::services::InstallReferrer* source = Services::referrer.get();
    if (!source) {
        engine::Log::Warning("FirebaseManager: no install referrer service; the installation stays unclassified");
        // Returns without NewGetData, so this path starts no ads, and AdUser stays 0 for another
        // try on the next start.
        return;
    }
    engine::Ref<FirebaseManager> self(this);
    source->GetReferrer([self](std::optional<std::string> referrer) {
        FirebaseManager* m = self.get();
        if (!m) return;
        if (!referrer || referrer->empty()) {
            // Nothing more this run; the next start asks again.
            engine::Log::Warning("install referrer: none for this installation; no cohort and no ads this run");
            return;
        }
        engine::Log::Log("Install referrer: " + *referrer);
        const int cohort = CohortFor(*referrer, m->User1, m->User2, m->User3);
        // Stored before NewGetData runs, because that method reads the cohort back from
        // PlayerPrefs to choose the ids.
        engine::PlayerPrefs::SetInt(Keys::AdUser, cohort);
        engine::Log::Log("Aduser = " + std::to_string(cohort));
        if (cohort == 4) engine::Log::Log("name: " + m->key);
        if (m->ISDB) m->WriteRecord(*referrer);
        m->NewGetData();
    });
}

void FirebaseManager::WriteRecord(const std::string& referrer) {
    engine::services::BackEnd* backEnd = Services::backEnd.get();
    engine::PlayerPrefs::SetString(Keys::InstallReferrer, referrer);
    // Marked pending before the write is sent, so closing the game midway leaves it to be
    // repeated. Only a confirmed write clears the mark.
    engine::PlayerPrefs::SetInt(Keys::InstallRecordPending, 1);
    if (!backEnd) return;
    // On a retry FindUser has returned before setting the node, or was not called, so it is
    // derived here.
    if (ParentNode.empty()) ParentNode = NodeFor(applicationIdentifier);
    // Captures nothing from this object and touches only PlayerPrefs and the log, so it may finish
    // after the component is gone.
    backEnd->WriteRecord(ParentNode, key, referrer, [](bool ok, const std::string& error) {
        if (ok) {
            engine::PlayerPrefs::SetInt(Keys::InstallRecordPending, 0);
            engine::Log::Log("Data added to the database successfully!");
        } else {
            engine::Log::Error("Error adding data to the database: " + error + " (tried again at the next start)");
        }
    });
}

void FirebaseManager::RetryPendingRecord() {
    // Both the pending mark and the current configuration must allow the write; with the switch
    // off, the record simply stays pending.
    if (engine::PlayerPrefs::GetInt(Keys::InstallRecordPending, 0) != 1 || !Bool("Zenpa_IsDB")) return;
    const std::string referrer = engine::PlayerPrefs::GetString(Keys::InstallReferrer, "");
    // Reloads the key saved at classification, so the repeated write goes to the same child
    // instead of adding a second one.
    key = engine::PlayerPrefs::GetString(Keys::InstallRecordKey, "");
    if (referrer.empty() || key.empty()) return;
    WriteRecord(referrer);
}

void FirebaseManager::NewGetData() {
    networkPanelReadyToOpen = Bool("Zenpa_networkpanel");
    IsApplovin = Bool("Zenpa_IsApplovin");
    const int cohort = engine::PlayerPrefs::GetInt(Keys::AdUser, 0);
    // Without a cohort the ids are left as they are, but the ads are still started below.
    if (cohort >= 1 && cohort <= 4) {
        std::string* targets[8] = {&bigbannerAdmobId,    &interstialAdmobId,    &rewardAdmobId,    &appOpenAdmobId,
                                   &bigbannerAppLovinId, &interstialAppLovinId, &rewardAppLovinId, &appOpenAppLovinId};
        // Targets and key columns must keep the same order. For cohort 2, index 2 copies
        // "C2_Zenpa_reward_admobid" into rewardAdmobId.
        for (int i = 0; i < 8; ++i) *targets[i] = String(kCohortKeys[cohort][i]);
    }
    isRemoteDataGet = true;
    engine::Log::Error("Get Data");
    // Comes after the ids are filled, because NewAdmob takes them over once, when it is first
    // initialised.
    AdNetworkInit();
}

void FirebaseManager::AdNetworkInit() {
    // The ads start at most once per component. The flag is set only when a facade exists, so a
    // later call can still succeed after a missing one.
    if (adsStarted_) return;
    AdManager* ads = AdManager::instance.get();
    if (!ads) {
        engine::Log::Warning("FirebaseManager: no ad facade; no ads this run");
        return;
    }
    adsStarted_ = true;
    ads->AllAdnetworkLoad();
    ads->AllAdnetworkLoadBack();
}

// Probes at once instead of waiting for the kProbeEvery interval, then applies the reachability
// known at that moment.
void FirebaseManager::RetryConnection() {
    if (auto* backEnd = Services::backEnd.get()) backEnd->Probe();
    CheckNetwork();
}

void FirebaseManager::CheckNetwork() {
    engine::services::BackEnd* backEnd = Services::backEnd.get();
    // No back end counts as reachable, so a build without one is not held behind the notice.
    const bool reachable = !backEnd || backEnd->Reachable();
    if (reachable && !isFirebaseStart) InitializeFirebase();
    // False until NewGetData reads the switch from the configuration; until then a lost connection
    // does not stop the clock.
    if (!networkPanelReadyToOpen) return;
    if (reachable) {
        if (auto* panel = NetworkPanel.get(); panel && panel->activeSelf()) panel->SetActive(false);
        // Hands the clock back through the flag only; the time scale is not changed here.
        GameTime = true;
        return;
    }
    if (auto* panel = NetworkPanel.get(); panel && !panel->activeSelf()) panel->SetActive(true);
    engine::Time::SetTimeScale(0);
    GameTime = false;
    // Offline: look again now and then, on real time (the game's clock stands).
    const float now = engine::Time::unscaledTime();
    // nextProbe_ starts at 0, so the first offline check probes at once. A probe at 10.0 s puts
    // the next one at 13.0 s.
    if (backEnd && now >= nextProbe_) {
        nextProbe_ = now + kProbeEvery;
        backEnd->Probe();
    }
}

void FirebaseManager::Update() { CheckNetwork(); }
