#pragma once
// The platform services the game talks to, each an interface with a desktop implementation
// (Desktop.h) and a scriptable test double (TestDoubles.h). Every callback runs on the main
// thread, from Completions. The game finds the live ones in `Services`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::services {

using Params = std::vector<std::pair<std::string, std::string>>;

// ---- advertisements ---------------------------------------------------------------------

enum class AdFormat : int { Interstitial = 0, Rewarded = 1, Banner = 2, AppOpen = 3 };
const char* ToString(AdFormat format);

enum class BannerAnchor : int { BottomRight = 0, Bottom = 1 };

struct AdEvents {
    std::function<void(AdFormat)> loaded;
    std::function<void(AdFormat, const std::string& error)> loadFailed;
    std::function<void(AdFormat)> shown;
    // The full-screen ad went away; `completed`: it ran to its end (a rewarded one earned).
    std::function<void(AdFormat, bool completed)> closed;
    std::function<void(AdFormat, const std::string& error)> showFailed;
};

// One ad network's SDK: one ad of each format at a time.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual void Initialize(std::function<void()> initialized) = 0;
    virtual bool initialized() const = 0;
    // Loads an ad of the format for the unit id; the result comes through `events`.
    virtual void Load(AdFormat format, const std::string& unitId) = 0;
    virtual bool IsReady(AdFormat format) const = 0;
    // Shows the loaded ad; false when none is loaded (nothing happens then).
    virtual bool Show(AdFormat format) = 0;
    // The banner stays loaded while hidden.
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;
    virtual bool bannerShown() const = 0;
    virtual void SetBannerAnchor(BannerAnchor anchor) = 0;
    AdEvents events;
};

// Where the desktop network draws: the game supplies the in-game card and banner.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // A full-screen ad; `closed(completed)` when the player closes it.
    virtual void PresentFullScreen(const std::string& network, AdFormat format, std::function<void(bool completed)> closed) = 0;
    virtual void SetBanner(const std::string& network, BannerAnchor anchor, bool shown) = 0;
};

// ---- back end ---------------------------------------------------------------------------

struct FetchResult {
    enum class Status { Success, Failure, Throttled };
    Status status = Status::Failure;
    std::string document;  // the configuration's JSON text on success
    std::string error;     // the cause on failure; never an address or key
    double throttledFor = 0;  // seconds, when throttled
};

class BackEnd {
public:
    virtual ~BackEnd() = default;
    virtual void FetchConfig(std::function<void(FetchResult)> done) = 0;
    // Sets `node/key` to a string value in the realtime database.
    virtual void WriteRecord(const std::string& node, const std::string& key, const std::string& value,
                             std::function<void(bool ok, const std::string& error)> done) = 0;
    virtual void LogEvent(const std::string& name, const Params& params) = 0;
    // Whether the last contact with the network worked; Probe checks again.
    virtual bool Reachable() const = 0;
    virtual void Probe() = 0;
};

// ---- the store's install referrer, review flow, social events ---------------------------

class InstallReferrer {
public:
    virtual ~InstallReferrer() = default;
    // No value: the store had no referrer for this installation.
    virtual void GetReferrer(std::function<void(std::optional<std::string>)> done) = 0;
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    // A ticket for one prompt, or an error text.
    virtual void RequestReviewFlow(std::function<void(std::optional<int> ticket, const std::string& error)> done) = 0;
    virtual void LaunchReviewFlow(int ticket, std::function<void()> finished) = 0;
};

class SocialEvents {
public:
    virtual ~SocialEvents() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> initialized, std::function<void(bool gameShown)> shownOrHidden) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, const Params& params) = 0;
};

// The live services. The game installs the desktop ones at start; tests swap in doubles
// before the first frame. Reset at every boot.
struct Services {
    static inline std::unique_ptr<AdNetwork> firstAds;   // the mediation network
    static inline std::unique_ptr<AdNetwork> secondAds;  // the mobile-ads network
    static inline std::unique_ptr<BackEnd> backEnd;
    static inline std::unique_ptr<InstallReferrer> referrer;
    static inline std::unique_ptr<ReviewService> review;
    static inline std::unique_ptr<SocialEvents> social;
    // Set by the game's screens while they exist: where the desktop services draw.
    static inline AdPresenter* presenter = nullptr;
    static inline std::function<void(std::function<void()> closed)> ratingCard;
    static void Reset();
};

}  // namespace engine::services
