#pragma once
// The desktop side of the platform services: a built-in test-ads network, the back end over
// HTTP(S) or a file with a local analytics log, and settings in place of the store's services.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "engine/services/Http.h"
#include "engine/services/Services.h"

namespace engine::services {

struct DesktopAdSettings {
    std::string name;          // shown on the card
    float latency = 1.0f;      // seconds from a load request to its result
    float fillRate = 1.0f;     // chance a load fills, 0 to 1
    bool noFill = false;       // every load fails
    std::uint64_t seed = 1;
};

class DesktopAdNetwork : public AdNetwork {
public:
    explicit DesktopAdNetwork(DesktopAdSettings settings);
    ~DesktopAdNetwork() override;
    void Initialize(std::function<void()> initialized) override;
    bool initialized() const override { return initialized_; }
    void Load(AdFormat format, const std::string& unitId) override;
    bool IsReady(AdFormat format) const override { return ready_[static_cast<int>(format)]; }
    bool Show(AdFormat format) override;
    void HideBanner() override;
    void DestroyBanner() override;
    bool bannerShown() const override { return bannerShown_; }
    void SetBannerAnchor(BannerAnchor anchor) override { anchor_ = anchor; }
    const DesktopAdSettings& settings() const { return settings_; }

private:
    DesktopAdSettings settings_;
    RandomGenerator random_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialized_ = false;
    bool initializing_ = false;
    std::array<bool, 4> ready_{};
    std::array<bool, 4> loading_{};
    bool bannerShown_ = false;
    BannerAnchor anchor_ = BannerAnchor::Bottom;
};

struct DesktopBackEndSettings {
    std::string configSource;   // a file path or an http(s) address; empty: none
    std::string databaseUrl;    // the realtime database's base address; empty: none
    std::string analyticsLog;   // file the events are appended to; empty: none
    float connectTimeout = 3.0f;
    float readTimeout = 5.0f;
};

class DesktopBackEnd : public BackEnd {
public:
    explicit DesktopBackEnd(DesktopBackEndSettings settings);
    void FetchConfig(std::function<void(FetchResult)> done) override;
    void WriteRecord(const std::string& node, const std::string& key, const std::string& value,
                     std::function<void(bool ok, const std::string& error)> done) override;
    void LogEvent(const std::string& name, const Params& params) override;
    bool Reachable() const override { return *reachable_; }
    void Probe() override;

private:
    DesktopBackEndSettings settings_;
    HttpClient http_;
    std::shared_ptr<bool> reachable_ = std::make_shared<bool>(true);
    bool probing_ = false;
};

// One JSON line per event: {"t": seconds, "event": name, params...}.
void AppendEventLine(const std::string& file, const std::string& source, const std::string& name, const Params& params);

class DesktopReferrer : public InstallReferrer {
public:
    explicit DesktopReferrer(std::string value) : value_(std::move(value)) {}
    void GetReferrer(std::function<void(std::optional<std::string>)> done) override;

private:
    std::string value_;
};

class DesktopReview : public ReviewService {
public:
    // Without the card (scripted runs) a launched flow ends at once.
    explicit DesktopReview(bool showCard = true) : showCard_(showCard) {}
    void RequestReviewFlow(std::function<void(std::optional<int>, const std::string&)> done) override;
    void LaunchReviewFlow(int ticket, std::function<void()> finished) override;

private:
    bool showCard_ = true;
    int next_ = 1;
};

class DesktopSocial : public SocialEvents {
public:
    explicit DesktopSocial(std::string analyticsLog) : log_(std::move(analyticsLog)) {}
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> initialized, std::function<void(bool)> shownOrHidden) override;
    void ActivateApp() override;
    void LogAppEvent(const std::string& name, const Params& params) override;

private:
    std::string log_;
    bool initialized_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine::services
