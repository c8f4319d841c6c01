#pragma once
// Scriptable stand-ins for the platform services. Each records what the game asked for and
// answers when the test says so (or at once, where a field says so), always through
// Completions, as the real ones do.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/Services.h"

namespace engine::services {

class TestAdNetwork : public AdNetwork {
public:
    bool autoInitialize = true;  // Initialize completes at the next drain
    // When set, every load answers at the next drain with this fill.
    std::optional<bool> autoFill;
    int initializeCalls = 0;
    std::vector<std::pair<AdFormat, std::string>> loads;  // format, unit id
    std::vector<AdFormat> shows;
    std::vector<AdFormat> showing;  // full-screen ads on screen now

    void Initialize(std::function<void()> initialized) override;
    bool initialized() const override { return initialized_; }
    void Load(AdFormat format, const std::string& unitId) override;
    bool IsReady(AdFormat format) const override { return ready_[static_cast<int>(format)]; }
    bool Show(AdFormat format) override;
    void HideBanner() override { bannerShown_ = false; }
    void DestroyBanner() override {
        bannerShown_ = false;
        ready_[static_cast<int>(AdFormat::Banner)] = false;
    }
    bool bannerShown() const override { return bannerShown_; }
    void SetBannerAnchor(BannerAnchor anchor) override { anchor_ = anchor; }

    // Script: complete the pending initialisation; answer a load; close a shown ad.
    void FinishInitialize();
    void FinishLoad(AdFormat format, bool filled, const std::string& error = "NO_FILL");
    void Close(AdFormat format, bool completed);
    int LoadCount(AdFormat format) const;
    BannerAnchor anchor() const { return anchor_; }

private:
    std::function<void()> onInitialized_;
    bool initialized_ = false;
    std::array<bool, 4> ready_{};
    bool bannerShown_ = false;
    BannerAnchor anchor_ = BannerAnchor::Bottom;
};

class TestBackEnd : public BackEnd {
public:
    // When set, FetchConfig answers at the next drain with it; else the test calls Answer.
    std::optional<FetchResult> fetchAnswer;
    bool writeSucceeds = true;
    bool reachable = true;
    int fetches = 0;
    int probes = 0;
    struct Write {
        std::string node, key, value;
    };
    std::vector<Write> writes;
    std::vector<std::pair<std::string, Params>> events;

    void FetchConfig(std::function<void(FetchResult)> done) override;
    void Answer(FetchResult result);
    void WriteRecord(const std::string& node, const std::string& key, const std::string& value,
                     std::function<void(bool, const std::string&)> done) override;
    void LogEvent(const std::string& name, const Params& params) override { events.emplace_back(name, params); }
    bool Reachable() const override { return reachable; }
    void Probe() override { ++probes; }

private:
    std::vector<std::function<void(FetchResult)>> pending_;
};

class TestReferrer : public InstallReferrer {
public:
    std::optional<std::string> value;
    int calls = 0;
    void GetReferrer(std::function<void(std::optional<std::string>)> done) override;
};

class TestReview : public ReviewService {
public:
    std::string failWith;  // non-empty: the request fails with this
    int requests = 0;
    int launches = 0;
    void RequestReviewFlow(std::function<void(std::optional<int>, const std::string&)> done) override;
    void LaunchReviewFlow(int ticket, std::function<void()> finished) override;
};

class TestSocial : public SocialEvents {
public:
    bool initializedAtStart = false;
    bool initSucceeds = true;
    int activations = 0;
    std::vector<std::pair<std::string, Params>> events;
    bool IsInitialized() const override { return initialized_ || initializedAtStart; }
    void Init(std::function<void()> initialized, std::function<void(bool)> shownOrHidden) override;
    void ActivateApp() override { ++activations; }
    void LogAppEvent(const std::string& name, const Params& params) override { events.emplace_back(name, params); }
    std::function<void(bool)> shownOrHidden;

private:
    bool initialized_ = false;
};

}  // namespace engine::services
