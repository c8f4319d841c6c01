/*
 * Shows on a desktop what ad and store SDKs would show on a phone. AdCard registers itself as the
 * presenter when it wakes; a full-screen request stores a callback and stops the clock, Update
 * counts down, and Close restores the clock and reports whether the countdown ran out. RatingCard
 * offers itself through a function hook and likewise answers through a stored callback.
 * BuildServicesUi creates the objects hidden under one canvas and connects the buttons through Ref
 * handles that are tested at each tap.
 */
#include "game/services/ServicesUi.h"

#include <cmath>

#include "engine/services/Services.h"
#include "engine/ui/Ui.h"
#include "game/services/FirebaseManager.h"

using engine::services::AdFormat;
using engine::services::BannerAnchor;
using engine::services::Services;

// ---- the ad card --------------------------------------------------------------------------

void AdCard::Awake() { Services::presenter = this; }

void AdCard::OnDestroy() {
    // Unhooks only its own registration, so a card destroyed late does not remove a newer one that
    // has taken its place.
    if (Services::presenter == this) Services::presenter = nullptr;
}

void AdCard::PresentFullScreen(const std::string& network, AdFormat format, std::function<void(bool)> closed) {
    // One card at a time: a card still up closes unfinished first.
    if (cardShown()) Close();
    // Stored only after an earlier card has closed, since Close uses this same field. That Close
    // also puts the time scale back; without it the scale saved below would be 0 and the game
    // would stay frozen afterwards.
    closed_ = std::move(closed);
    // Rewarded ads run 5 seconds; interstitial and app-open ads share the 3 seconds.
    remaining_ = format == AdFormat::Rewarded ? kRewardedSeconds : kInterstitialSeconds;
    const char* kind = format == AdFormat::Rewarded ? "REWARDED VIDEO" : format == AdFormat::AppOpen ? "WELCOME BACK" : "ADVERTISEMENT";
    if (auto* t = title.get()) t->text = std::string(kind) + "\n" + network;
    if (auto* b = closeButton.get()) {
        // The button stays hidden and dead until Update finds the countdown at zero, so the player
        // cannot tap the ad away early.
        b->interactable = false;
        b->gameObject()->SetActive(false);
    }
    // The ad takes the screen as an ad activity takes a phone: the game stands until it closes.
    savedTimeScale_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    if (auto* c = card.get()) c->SetActive(true);
    // Fills in the countdown at once, so the card does not come up with the text left by the last
    // ad.
    Update();
}

void AdCard::Update() {
    if (!cardShown()) return;
    // Unscaled time is needed because the card itself holds the time scale at 0; scaled time would
    // stand still and the countdown would not end.
    if (remaining_ > 0) remaining_ = std::max(0.0f, remaining_ - engine::Time::unscaledDeltaTime());
    // Rounded up, so 2.1 seconds left reads 3 and the 1 stays until the time is really over; then
    // a symbol takes its place.
    if (auto* t = countdown.get())
        t->text = remaining_ > 0 ? std::to_string(static_cast<int>(std::ceil(remaining_))) : std::string("\xE2\x9C\x93");
    // The test on interactable makes this happen once per card instead of on every later frame.
    if (remaining_ <= 0)
        if (auto* b = closeButton.get(); b && !b->interactable) {
            b->gameObject()->SetActive(true);
            b->interactable = true;
        }
}

// Does nothing while the card is hidden, so a second call cannot report the same ad twice. Code
// may call it before the button appears: with 1.2 seconds left the callback gets false.
void AdCard::Close() {
    if (!cardShown()) return;
    const bool completed = remaining_ <= 0;
    if (auto* c = card.get()) c->SetActive(false);
    engine::Time::SetTimeScale(savedTimeScale_);
    // The callback goes last and from a local copy, because it may present the next ad. By then
    // the card is hidden, the game's own time scale is back, and the new callback in closed_ is
    // not overwritten. The explicit null is there because a moved-from function has no defined
    // content.
    auto closed = std::move(closed_);
    closed_ = nullptr;
    if (closed) closed(completed);
}

// One banner object serves all callers, so the latest call decides its label, place and
// visibility. Label and place are updated even when the banner is being hidden.
void AdCard::SetBanner(const std::string& network, BannerAnchor anchor, bool shown) {
    if (auto* label = bannerLabel.get()) label->text = "AD  " + network;
    if (auto* rt = bannerRect.get()) {
        // A medium rectangle: bottom right for the first network, bottom middle for the second.
        if (anchor == BannerAnchor::BottomRight)
            rt->SetPoint({1, 0}, {-24, 24}, {600, 500});
        else
            rt->SetPoint({0.5f, 0}, {0, 24}, {600, 500});
    }
    if (auto* b = banner.get()) b->SetActive(shown);
}

// ---- the rating card ------------------------------------------------------------------------

void RatingCard::Awake() {
    // The hook holds a Ref, not this. If the card is gone when the hook is called, closed runs at
    // once, so a caller waiting for the answer is not left hanging.
    engine::Ref<RatingCard> self(this);
    Services::ratingCard = [self](std::function<void()> closed) {
        if (auto* c = self.get()) c->Open(std::move(closed));
        else if (closed) closed();
    };
}

void RatingCard::OnDestroy() { Services::ratingCard = nullptr; }

void RatingCard::Open(std::function<void()> closed) {
    closed_ = std::move(closed);
    if (auto* c = card.get()) c->SetActive(true);
}

// Stars from 1 to 5 are logged as an event; 0 means the player declined and logs nothing. The
// callback runs in both cases, since the caller waits for the card to close, not for a rating.
void RatingCard::Choose(int stars) {
    if (auto* c = card.get()) c->SetActive(false);
    if (stars > 0)
        if (auto* backEnd = Services::backEnd.get()) backEnd->LogEvent("review_rating", {{"stars", std::to_string(stars)}});
    // Moved out before the call, so a callback that opens the card again keeps its new closed_.
    auto closed = std::move(closed_);
    closed_ = nullptr;
    if (closed) closed();
}

// ---- building ---------------------------------------------------------------------------------

namespace GameServices {
namespace {

using namespace engine;

// The layer is returned active; callers fill it and then hide it.
GameObject* Shade(Transform& parent, const char* name, Color color) {
    RectTransform* rt = UiFactory::Object(name, parent);
    rt->Stretch();
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->color = color;  // a raycast target: nothing below takes a tap
    return rt->gameObject();
}

// The position is an offset from the parent's centre, with positive y upwards.
Text* LabelAt(Transform& parent, const std::string& text, float size, Vector2 at, Vector2 box, Color color = UiTheme::text) {
    Text* t = UiFactory::Label(parent, text, size, color);
    t->rectTransform()->SetPoint({0.5f, 0.5f}, at, box);
    return t;
}

Button* Named(Button* b, const char* name, Vector2 at) {
    b->gameObject()->name = name;
    auto* rt = b->GetComponent<RectTransform>();
    // Passes the button's present size back in, because SetPoint sets position and size together.
    rt->SetPoint({0.5f, 0.5f}, at, rt->sizeDelta);
    return b;
}

}  // namespace

// The returned pointers are plain and own nothing. Each layer starts inactive and is switched on
// by the component or manager that holds it.
ServicesUiObjects BuildServicesUi(Scene& scene) {
    ServicesUiObjects out;
    Canvas* canvas = UiFactory::CreateCanvas(scene, "ServicesCanvas", AdCard::kSortingOrder);
    Transform& root = canvas->transform();

    // The banner sits under the full-screen layers.
    RectTransform* bannerRt = UiFactory::Object("AdBanner", root, {600, 500});
    auto* bannerFace = bannerRt->gameObject()->AddComponent<Image>();
    bannerFace->color = {0.96f, 0.96f, 1.0f, 1.0f};
    bannerFace->cornerRadius = 16;
    Text* bannerLabel = LabelAt(bannerRt->transform(), "AD", 44, {0, 150}, {560, 80}, UiTheme::fieldText);
    LabelAt(bannerRt->transform(), "Test banner\n300 x 250", 40, {0, -30}, {560, 200}, UiTheme::placeholder);
    bannerRt->gameObject()->SetActive(false);

    // "An ad is coming" for the second before a video.
    GameObject* loading = Shade(root, "LoadingAds", {0.02f, 0.03f, 0.10f, 0.7f});
    LabelAt(loading->transform(), "AD COMING UP...", 80, {0, 0}, {900, 140});
    loading->SetActive(false);

    // The full-screen card.
    GameObject* cardRoot = Shade(root, "AdCard", {0.02f, 0.03f, 0.10f, 0.92f});
    Image* face = UiFactory::Panel(cardRoot->transform(), {900, 1300});
    face->gameObject()->name = "AdCardFace";
    Text* title = LabelAt(face->transform(), "ADVERTISEMENT", 76, {0, 420}, {840, 260});
    LabelAt(face->transform(), "This is a test ad of the desktop network.", 40, {0, 180}, {800, 120}, {0.85f, 0.9f, 1, 1});
    Image* ring = UiFactory::Panel(face->transform(), {300, 300}, UiTheme::track, 150, false);
    ring->rectTransform()->SetPoint({0.5f, 0.5f}, {0, -60}, {300, 300});
    // Decoration only, so it takes no taps.
    ring->raycastTarget = false;
    // The 5 is a placeholder; Update writes the real number as soon as a card is presented.
    Text* count = LabelAt(ring->transform(), "5", 150, {0, 0}, {300, 300}, UiTheme::coin);
    Button* close = Named(UiFactory::PrimaryButton(face->transform(), "CLOSE  \xE2\x9C\x95", {560, 160}), "AdCloseButton", {0, -470});
    cardRoot->SetActive(false);

    // On the always-active canvas: the card's own object starts hidden.
    auto* adCard = canvas->gameObject()->AddComponent<AdCard>();
    adCard->card = Ref<GameObject>(cardRoot);
    adCard->title = Ref<Text>(title);
    adCard->countdown = Ref<Text>(count);
    adCard->closeButton = Ref<Button>(close);
    adCard->banner = Ref<GameObject>(bannerRt->gameObject());
    adCard->bannerLabel = Ref<Text>(bannerLabel);
    adCard->bannerRect = Ref<RectTransform>(bannerRt);
    Ref<AdCard> cardRef(adCard);
    close->onClick += [cardRef] {
        if (auto* c = cardRef.get()) c->Close();
    };

    // The offline notice.
    GameObject* offline = Shade(root, "NetworkPanel", {0.02f, 0.03f, 0.10f, 0.85f});
    Image* notice = UiFactory::Panel(offline->transform(), {860, 700});
    LabelAt(notice->transform(), "NO NETWORK", 92, {0, 200}, {800, 130});
    LabelAt(notice->transform(), "Connect to the internet\nto keep racing", 48, {0, 40}, {800, 160}, {0.85f, 0.9f, 1, 1});
    Button* retry = Named(UiFactory::PrimaryButton(notice->transform(), "RETRY", {520, 160}), "NetworkRetryButton", {0, -200});
    // Looks the manager up at tap time, because BuildServices creates it after this screen.
    retry->onClick += [] {
        if (auto* m = FirebaseManager::Instance.get()) m->RetryConnection();
    };
    offline->SetActive(false);

    // The rating card (the store's review prompt on a desktop).
    GameObject* rate = Shade(root, "ReviewCard", {0.02f, 0.03f, 0.10f, 0.6f});
    Image* rateFace = UiFactory::Panel(rate->transform(), {900, 720});
    LabelAt(rateFace->transform(), "ENJOYING DASH DERBY?", 56, {0, 230}, {860, 110});
    LabelAt(rateFace->transform(), "Tap a star to rate it", 44, {0, 140}, {800, 70}, {0.85f, 0.9f, 1, 1});
    auto* rating = canvas->gameObject()->AddComponent<RatingCard>();
    rating->card = Ref<GameObject>(rate);
    Ref<RatingCard> ratingRef(rating);
    static const char* const kStars[] = {"RateStar1", "RateStar2", "RateStar3", "RateStar4", "RateStar5"};
    // The stars are centred on the middle one: i - 2 runs from -2 to 2, giving x = -330, -165, 0,
    // 165 and 330. At 150 wide they leave gaps of 15 and span 810 of the panel's 900.
    for (int i = 0; i < 5; ++i) {
        Button* star = Named(UiFactory::ColoredButton(rateFace->transform(), "\xE2\x98\x85", {150, 150}, UiTheme::coin, UiTheme::coinShade),
                             kStars[i], {static_cast<float>(i - 2) * 165.0f, -20});
        // The index is captured by value, so each star keeps its own number; i + 1 turns 0 to 4
        // into a rating of 1 to 5.
        star->onClick += [ratingRef, i] {
            if (auto* r = ratingRef.get()) r->Choose(i + 1);
        };
    }
    Button* notNow = Named(UiFactory::SecondaryButton(rateFace->transform(), "NOT NOW", {420, 130}), "ReviewCloseButton", {0, -230});
    notNow->onClick += [ratingRef] {
        if (auto* r = ratingRef.get()) r->Choose(0);
    };
    rate->SetActive(false);

    out.adCard = adCard;
    out.loadingAds = loading;
    out.networkPanel = offline;
    out.ratingCard = rating;
    return out;
}

}  // namespace GameServices
