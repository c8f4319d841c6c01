#pragma once
// What the desktop services put on screen, above every other canvas: the full-screen ad card
// (title, countdown, close button; it holds the game's clock while up), the large banner, the
// "ad coming" overlay, the "no network" notice and the rating card.
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/Services.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class AdCard : public engine::Component, public engine::services::AdPresenter {
public:
    static constexpr float kRewardedSeconds = 5.0f;
    static constexpr float kInterstitialSeconds = 3.0f;
    static constexpr int kSortingOrder = 2000;

    engine::Ref<engine::GameObject> card, banner;
    engine::Ref<engine::Text> title, countdown, bannerLabel;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::RectTransform> bannerRect;

    void PresentFullScreen(const std::string& network, engine::services::AdFormat format,
                           std::function<void(bool completed)> closed) override;
    void SetBanner(const std::string& network, engine::services::BannerAnchor anchor, bool shown) override;
    bool cardShown() const { return card && card->activeSelf(); }
    float remaining() const { return remaining_; }
    void Close();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::function<void(bool)> closed_;
    float remaining_ = 0;
    float savedTimeScale_ = 1;
};

class RatingCard : public engine::Component {
public:
    engine::Ref<engine::GameObject> card;
    void Open(std::function<void()> closed);
    void Choose(int stars);
    void Awake() override;
    void OnDestroy() override;

private:
    std::function<void()> closed_;
};

namespace GameServices {
struct ServicesUiObjects {
    AdCard* adCard = nullptr;
    engine::GameObject* loadingAds = nullptr;
    engine::GameObject* networkPanel = nullptr;
    RatingCard* ratingCard = nullptr;
};
ServicesUiObjects BuildServicesUi(engine::Scene& scene);
}  // namespace GameServices
