/*
 * Holds two scene singletons: one sends app events to the social SDK, the other asks the player
 * once for a store review. fbmanager starts the SDK and sends its opening event when the SDK's
 * callback arrives. MyReviewManager runs the request as a coroutine that checks a shared record
 * each frame, and keeps in PlayerPrefs that it has asked.
 */
#include "game/services/SocialAndReview.h"

#include <memory>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/services/Completions.h"
#include "engine/services/Services.h"
#include "game/progression/PrefKeys.h"
#include "game/ui/TLX_UiManager.h"

using engine::services::Services;
namespace Keys = DataScripts::PrefKeys;

namespace {
// Statics outlive the scene's objects, so they are put back by hand; Start reads rateCount from
// the prefs again.
const bool kReset = engine::StaticResets::Register([] {
    fbmanager::instance.reset();
    MyReviewManager::instance.reset();
    MyReviewManager::rateCount = 0;
});

}  // namespace

// ---- social events ------------------------------------------------------------------------

void fbmanager::Awake() {
    // The first instance wins, and a later one removes its whole game object, not just this
    // component.
    if (instance && instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void fbmanager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void fbmanager::Start() {
    // A duplicate that still gets this far must not start the SDK a second time.
    if (instance.get() != this) return;
    engine::services::SocialEvents* sdk = Services::social.get();
    if (!sdk) return;
    // An SDK that is already running is only activated; the opening event belongs to a first
    // initialisation.
    if (sdk->IsInitialized()) {
        sdk->ActivateApp();
        return;
    }
    engine::Ref<fbmanager> self(this);
    sdk->Init(
        [self] {
            if (auto* m = self.get()) m->InitCallback();
        },
        [self](bool shown) {
            if (auto* m = self.get()) m->OnHideUnity(shown);
        });
}

void fbmanager::InitCallback() {
    engine::services::SocialEvents* sdk = Services::social.get();
    // The callback does not itself say that Init worked, so the state is asked for again.
    if (!sdk || !sdk->IsInitialized()) {
        engine::Log::Warning("fbmanager: the social SDK failed to initialise");
        return;
    }
    sdk->ActivateApp();
    PassEvent("Start App", "Frist Open My Game", "1");
}

void fbmanager::PassEvent(const std::string& ContentID, const std::string& Description, const std::string& Success) {
    if (auto* sdk = Services::social.get())
        sdk->LogAppEvent("tutorial_completion", {{"content_id", ContentID}, {"description", Description}, {"success", Success}});
}

void fbmanager::OnHideUnity(bool isGameShown) { engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }

// ---- store review ---------------------------------------------------------------------------

void MyReviewManager::Start() {
    rateCount = engine::PlayerPrefs::GetInt(Keys::RateCount, 0);
    if (!instance) instance = this;
}

void MyReviewManager::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

// The mark is saved before the outcome is known, so a failed request is not repeated, even in a
// later run.
void MyReviewManager::SetReview() {
    if (rateCount == 1) return;
    StartCoroutine(ReviewRoutine());
    rateCount = 1;
    engine::PlayerPrefs::SetInt(Keys::RateCount, 1);
}

engine::Routine MyReviewManager::ReviewRoutine() {
    // Real time, so a game paused at time scale 0 does not hold the prompt back.
    co_await engine::WaitSecondsRealtime(kPromptDelay);
    engine::services::ReviewService* review = Services::review.get();
    if (!review) co_return;
    // Shared with the callbacks: they may arrive after this routine is gone.
    struct Flow {
        bool answered = false, finished = false;
        std::optional<int> ticket;
        std::string error;
    };
    auto flow = std::make_shared<Flow>();
    review->RequestReviewFlow([flow](std::optional<int> ticket, const std::string& why) {
        flow->ticket = ticket;
        flow->error = ticket ? std::string() : why;
        flow->answered = true;
    });
    while (!flow->answered) co_await engine::NextFrame{};
    _playReviewInfo = flow->ticket;
    if (!_playReviewInfo) {
        engine::Log::Warning("MyReviewManager: the review request failed (" + flow->error + "); it is not asked again");
        co_return;
    }
    // Fetched again because the service may have been removed or replaced during the frames spent
    // waiting.
    review = Services::review.get();
    if (!review) co_return;
    review->LaunchReviewFlow(*_playReviewInfo, [flow] { flow->finished = true; });
    while (!flow->finished) co_await engine::NextFrame{};
    _playReviewInfo.reset();
}

void MyReviewManager::RateUs() {
    if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->GoToStorePage();
}
