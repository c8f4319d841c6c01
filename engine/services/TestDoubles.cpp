/*
 * Answers service requests from values the test sets beforehand, or holds them until the test
 * calls FinishInitialize, FinishLoad or Answer. Automatic answers are posted to Completions, so
 * they arrive at a later drain and not inside the request. The scripted value is copied when the
 * request is made, so changing it before the drain affects later requests only. The ad network and
 * social closures capture `this`, so those objects must outlive the drain.
 */
#include "engine/services/TestDoubles.h"

#include "engine/services/Completions.h"

namespace engine::services {

void TestAdNetwork::Initialize(std::function<void()> initialized) {
    ++initializeCalls;
    onInitialized_ = std::move(initialized);
    if (autoInitialize) Completions::Post([this] { FinishInitialize(); });
}

// The guard keeps the callback from running twice when the test calls this and a posted call
// drains later.
void TestAdNetwork::FinishInitialize() {
    if (initialized_) return;
    initialized_ = true;
    if (onInitialized_) onInitialized_();
}

void TestAdNetwork::Load(AdFormat format, const std::string& unitId) {
    loads.emplace_back(format, unitId);
    if (autoFill) {
        const bool fill = *autoFill;
        Completions::Post([this, format, fill] { FinishLoad(format, fill); });
    }
}

// The ready flag is set before the event, so a handler that calls IsReady or Show sees the new
// state. Called directly by a test, it runs the handler inside the call. An unfilled load also
// clears an ad that was ready.
void TestAdNetwork::FinishLoad(AdFormat format, bool filled, const std::string& error) {
    ready_[static_cast<int>(format)] = filled;
    if (filled) {
        if (events.loaded) events.loaded(format);
    } else if (events.loadFailed) {
        events.loadFailed(format, error);
    }
}

bool TestAdNetwork::Show(AdFormat format) {
    if (!ready_[static_cast<int>(format)]) return false;
    shows.push_back(format);
    // A banner stays ready, so it can be hidden and shown again without another load. It raises no
    // `shown` event and is not listed in `showing`.
    if (format == AdFormat::Banner) {
        bannerShown_ = true;
        return true;
    }
    // A full-screen ad is used up by showing it: a second Show returns false until another load
    // fills.
    ready_[static_cast<int>(format)] = false;
    showing.push_back(format);
    if (events.shown) events.shown(format);
    return true;
}

// The ad leaves `showing` at once, while the `closed` event waits for the next drain.
void TestAdNetwork::Close(AdFormat format, bool completed) {
    std::erase(showing, format);
    Completions::Post([this, format, completed] {
        if (events.closed) events.closed(format, completed);
    });
}

int TestAdNetwork::LoadCount(AdFormat format) const {
    int n = 0;
    for (const auto& l : loads)
        if (l.first == format) ++n;
    return n;
}

void TestBackEnd::FetchConfig(std::function<void(FetchResult)> done) {
    ++fetches;
    if (fetchAnswer) {
        FetchResult r = *fetchAnswer;
        Completions::Post([done, r] { done(r); });
        return;
    }
    pending_.push_back(std::move(done));
}

// Gives the same result to each waiting fetch and empties the list, so a fetch made later waits
// for the next Answer. With none waiting, nothing happens.
void TestBackEnd::Answer(FetchResult result) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& done : pending) Completions::Post([done, result] { done(result); });
}

void TestBackEnd::WriteRecord(const std::string& node, const std::string& key, const std::string& value,
                              std::function<void(bool, const std::string&)> done) {
    writes.push_back({node, key, value});
    const bool ok = writeSucceeds;
    Completions::Post([done, ok] { done(ok, ok ? "" : "the database refused the write"); });
}

void TestReferrer::GetReferrer(std::function<void(std::optional<std::string>)> done) {
    ++calls;
    auto v = value;
    Completions::Post([done, v] { done(v); });
}

// An empty failWith means success. The ticket is a fixed number, which LaunchReviewFlow ignores.
void TestReview::RequestReviewFlow(std::function<void(std::optional<int>, const std::string&)> done) {
    ++requests;
    const std::string error = failWith;
    Completions::Post([done, error] {
        if (error.empty())
            done(7, "");
        else
            done(std::nullopt, error);
    });
}

void TestReview::LaunchReviewFlow(int, std::function<void()> finished) {
    ++launches;
    Completions::Post(finished);
}

// The callback runs even when initSucceeds is false, so the caller has to ask IsInitialized, which
// is already up to date by then.
void TestSocial::Init(std::function<void()> initialized, std::function<void(bool)> hidden) {
    shownOrHidden = std::move(hidden);
    const bool ok = initSucceeds;
    Completions::Post([this, ok, initialized] {
        initialized_ = ok;
        if (initialized) initialized();
    });
}

}  // namespace engine::services
