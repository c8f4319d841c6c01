/*
 * Stands in for the platform services on a desktop: simulated ads, configuration from a file or
 * over HTTP, records sent by PUT, and events appended to a log file. Answers made locally go
 * through Completions, so callers get them at a later drain and not inside their own call; HTTP
 * answers come from the client's callback. An ad format goes through Load, then Show, with ready_
 * linking the two. Callbacks that can outlive their object hold a weak token and check it before
 * touching members.
 */
#include "engine/services/Desktop.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Time.h"
#include "engine/services/Completions.h"

namespace engine::services {

namespace {
const bool kReset = StaticResets::Register([] { Services::Reset(); });

// Tests only the start of the string, and case matters; a configuration source that fails this is
// opened as a file path.
bool IsHttpAddress(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }
}  // namespace

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::Banner: return "banner";
        case AdFormat::AppOpen: return "app-open";
    }
    // Reached only by a value outside the enumerators, such as a bad cast from int.
    return "?";
}

void Services::Reset() {
    firstAds.reset();
    secondAds.reset();
    backEnd.reset();
    referrer.reset();
    review.reset();
    social.reset();
    // Cleared after the ad networks, because a DesktopAdNetwork destroyed with its banner up still
    // uses the presenter to take it down.
    presenter = nullptr;
    ratingCard = nullptr;
}

// ---- the test-ads network -----------------------------------------------------------------

DesktopAdNetwork::DesktopAdNetwork(DesktopAdSettings settings) : settings_(std::move(settings)), random_(settings_.seed) {}

DesktopAdNetwork::~DesktopAdNetwork() {
    *alive_ = false;
    // Pending Load timers capture this without a weak token, so they must be dropped here before
    // the object goes away.
    Completions::CancelFor(this);
    if (bannerShown_ && Services::presenter) Services::presenter->SetBanner(settings_.name, anchor_, false);
}

void DesktopAdNetwork::Initialize(std::function<void()> initialized) {
    // A call during or after initialization returns at once, and its callback is not kept.
    if (initialized_ || initializing_) return;
    initializing_ = true;
    std::weak_ptr<bool> alive = alive_;
    // Posted without an owner, so CancelFor cannot remove it; the expired token stops it if the
    // network is destroyed within the 0.1 seconds.
    Completions::PostAfter(0.1, [this, alive, initialized = std::move(initialized)] {
        if (alive.expired()) return;
        initialized_ = true;
        initializing_ = false;
        if (initialized) initialized();
    });
}

void DesktopAdNetwork::Load(AdFormat format, const std::string& /*unitId*/) {
    const int f = static_cast<int>(format);
    if (loading_[f]) return;  // one request per format in flight
    loading_[f] = true;
    // Tagged with this, so the destructor's CancelFor covers it. Only a pointer and an int are
    // captured, which keeps the callable small.
    Completions::PostAfter(settings_.latency, this, [this, f] {
        const AdFormat format = static_cast<AdFormat>(f);
        // Cleared before the events fire, so a loadFailed handler can call Load again straight
        // away.
        loading_[f] = false;
        // With fillRate 0.25, an ad loads when the drawn number is below 0.25. At 1.0 or more, or
        // with noFill set, no number is drawn and the random sequence does not advance.
        const bool fill = !settings_.noFill && (settings_.fillRate >= 1.0f || random_.Value() < settings_.fillRate);
        if (!fill) {
            ready_[f] = false;
            if (events.loadFailed) events.loadFailed(format, "NO_FILL");
            return;
        }
        // Set before the event so that a loaded handler may call Show at once.
        ready_[f] = true;
        if (events.loaded) events.loaded(format);
    });
}

bool DesktopAdNetwork::Show(AdFormat format) {
    const int f = static_cast<int>(format);
    if (!ready_[f]) return false;
    // A banner stays ready after showing, so it can be hidden and shown again without another
    // Load. The full-screen formats below use up their ad.
    if (format == AdFormat::Banner) {
        bannerShown_ = true;
        if (Services::presenter) Services::presenter->SetBanner(settings_.name, anchor_, true);
        return true;
    }
    ready_[f] = false;
    std::weak_ptr<bool> alive = alive_;
    // Still returns true with no presenter: the ad is used up and the failure arrives as
    // showFailed at a later drain.
    if (!Services::presenter) {
        Completions::Post([this, alive, format] {
            if (!alive.expired() && events.showFailed) events.showFailed(format, "no screen to show the ad on");
        });
        return true;
    }
    if (events.shown) events.shown(format);
    // The presenter may call back after this network is gone, so the outer lambda only passes on
    // its captures. Going through Post also keeps closed after shown, even if the presenter
    // finishes immediately.
    Services::presenter->PresentFullScreen(settings_.name, format, [this, alive, format](bool completed) {
        Completions::Post([this, alive, format, completed] {
            if (!alive.expired() && events.closed) events.closed(format, completed);
        });
    });
    return true;
}

void DesktopAdNetwork::HideBanner() {
    if (!bannerShown_) return;
    bannerShown_ = false;
    if (Services::presenter) Services::presenter->SetBanner(settings_.name, anchor_, false);
}

void DesktopAdNetwork::DestroyBanner() {
    HideBanner();
    // Unlike HideBanner alone, this makes the next Show of a banner return false until another
    // Load succeeds.
    ready_[static_cast<int>(AdFormat::Banner)] = false;
}

// ---- the back end ---------------------------------------------------------------------------

DesktopBackEnd::DesktopBackEnd(DesktopBackEndSettings settings) : settings_(std::move(settings)) {}

// Chooses by source: none set reports failure, a path is read right here, and an HTTP address is
// sent as a request. The first two still answer through Post, so done never runs inside this call
// for them.
void DesktopBackEnd::FetchConfig(std::function<void(FetchResult)> done) {
    const std::string& source = settings_.configSource;
    if (source.empty()) {
        Completions::Post([done] { done({FetchResult::Status::Failure, "", "no remote configuration source is set", 0}); });
        return;
    }
    if (!IsHttpAddress(source)) {
        FetchResult r;
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            r.error = "the remote configuration file cannot be read";
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            r.document = text.str();
            // The limit is 262144 bytes, and a file of exactly that size passes. A larger one is
            // cleared so that no partial document goes out with the error.
            if (r.document.size() > 256 * 1024) {
                r.document.clear();
                r.error = "the remote configuration file is larger than 256 KiB";
            } else {
                r.status = FetchResult::Status::Success;
            }
        }
        Completions::Post([done, r] { done(r); });
        return;
    }
    HttpRequest request;
    request.url = source;
    request.connectTimeout = settings_.connectTimeout;
    request.readTimeout = settings_.readTimeout;
    // The answer may come after this object is destroyed; a weak pointer lets the callback skip
    // the flag and still call done.
    std::weak_ptr<bool> reachable = reachable_;
    http_.Send(request, [done, reachable](HttpResult result) {
        if (auto r = reachable.lock()) *r = result.connected;
        FetchResult f;
        if (result.ok()) {
            f.status = FetchResult::Status::Success;
            f.document = std::move(result.body);
        } else if (result.status == 429 || result.status == 503) {
            f.status = FetchResult::Status::Throttled;
            f.throttledFor = result.retryAfter;
            f.error = result.error;
        } else {
            f.error = result.error;
        }
        done(f);
    });
}

void DesktopBackEnd::WriteRecord(const std::string& node, const std::string& key, const std::string& value,
                                 std::function<void(bool, const std::string&)> done) {
    if (settings_.databaseUrl.empty()) {
        Completions::Post([done] { done(false, "no database address is set"); });
        return;
    }
    // Trailing slashes go so that the joined address has single separators: a base ending in "/"
    // with node a and key b ends in "/a/b.json".
    std::string base = settings_.databaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    HttpRequest request;
    request.method = "PUT";
    request.url = base + "/" + node + "/" + key + ".json";
    // Encodes the value as a JSON string, with quotes and escapes, so text that is itself JSON is
    // stored as text. The library throws on invalid UTF-8.
    request.body = nlohmann::json(value).dump();
    request.connectTimeout = settings_.connectTimeout;
    request.readTimeout = settings_.readTimeout;
    std::weak_ptr<bool> reachable = reachable_;
    http_.Send(request, [done, reachable](HttpResult result) {
        if (auto r = reachable.lock()) *r = result.connected;
        done(result.ok(), result.error);
    });
}

void DesktopBackEnd::LogEvent(const std::string& name, const Params& params) {
    AppendEventLine(settings_.analyticsLog, "analytics", name, params);
}

void DesktopBackEnd::Probe() {
    // One probe at a time, and only for HTTP sources; a local file says nothing about the network.
    if (probing_ || !IsHttpAddress(settings_.configSource)) return;
    probing_ = true;
    HttpRequest request;
    request.url = settings_.configSource;
    request.connectTimeout = settings_.connectTimeout;
    request.readTimeout = settings_.readTimeout;
    std::weak_ptr<bool> reachable = reachable_;
    // A plain pointer into this object, followed only when the weak token locks, which shows the
    // object still exists.
    bool* probing = &probing_;
    http_.Send(request, [reachable, probing](HttpResult result) {
        if (auto r = reachable.lock()) {
            *r = result.connected;
            *probing = false;
        }
    });
}

void AppendEventLine(const std::string& file, const std::string& source, const std::string& name, const Params& params) {
    // An empty file name switches the log off.
    if (file.empty()) return;
    nlohmann::json line;
    line["t"] = Time::realtimeSinceStartup();
    line["source"] = source;
    line["event"] = name;
    // The params key is created by the first assignment, so an event without parameters has none.
    // ActivateApp therefore writes only t, source and event.
    for (const auto& [k, v] : params) line["params"][k] = v;
    // Opened and closed for each event, so a line is flushed when the function returns.
    std::ofstream out(file, std::ios::app);
    if (!out) {
        // Shared by every caller and log file, so a failing log warns once per process, not once
        // per event.
        static bool warned = false;
        if (!warned) Log::Warning("analytics: the event log cannot be written; events are dropped");
        warned = true;
        return;
    }
    out << line.dump() << '\n';
}

// ---- referrer, review, social ----------------------------------------------------------------

void DesktopReferrer::GetReferrer(std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> value;
    // An empty setting is reported as no referrer rather than as an empty string.
    if (!value_.empty()) value = value_;
    Completions::Post([done, value] { done(value); });
}

void DesktopReview::RequestReviewFlow(std::function<void(std::optional<int>, const std::string&)> done) {
    // Each request takes a fresh number, and the flow always succeeds here with an empty error.
    const int ticket = next_++;
    Completions::Post([done, ticket] { done(ticket, ""); });
}

void DesktopReview::LaunchReviewFlow(int /*ticket*/, std::function<void()> finished) {
    if (showCard_ && Services::ratingCard) {
        // finished waits until the card calls back, and then for a drain; without a card it simply
        // runs at the next drain.
        Services::ratingCard([finished] { Completions::Post(finished); });
        return;
    }
    Completions::Post(finished);
}

void DesktopSocial::Init(std::function<void()> initialized, std::function<void(bool)> /*shownOrHidden*/) {
    std::weak_ptr<bool> alive = alive_;
    // Post takes no owner and cannot be cancelled, so the token check must come before
    // initialized_ is written.
    Completions::Post([this, alive, initialized] {
        if (alive.expired()) return;
        initialized_ = true;
        if (initialized) initialized();
    });
}

void DesktopSocial::ActivateApp() { AppendEventLine(log_, "social", "activate_app", {}); }

void DesktopSocial::LogAppEvent(const std::string& name, const Params& params) { AppendEventLine(log_, "social", name, params); }

}  // namespace engine::services
