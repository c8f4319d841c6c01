/*
 * Runs the result screen after a race: sets up a won or a lost view, pays coins by where a
 * swinging arrow stops, fills a bar towards a free skin and hands the player's choice to the game
 * manager. BuildLevelCompletedUi creates the objects and fills the panel's fields; UpdateFinishUi
 * then starts a pass, UpdateProcessButton sets up the view, and a choice ends in Finish. Waits and
 * callbacks carry the pass number they began with and give up once pass_ has moved on. The skin
 * bar's count and fill live in PlayerPrefs and have to be reset together.
 */
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/lab/ReplaySaveButton.h"

#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SavedRanges.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/scene/Characters.h"
#include "game/store/CoinEffects.h"
#include "game/store/RandomClickScript.h"
#include "game/store/RewardPAnelSpeed.h"
#include "game/store/StoreCatalogue.h"
#include "game/store/TLX_StoreManager.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/ui/ReviveOffer.h"
#include "game/ui/TLX_ProgressBarScript.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_UiManager.h"

using engine::Color;
using engine::PlayerPrefs;

namespace {

// Start takes Instance only while it is empty, so a static reset has to clear it before a new
// panel can claim it.
const bool kReset = engine::StaticResets::Register([] { TLX_LevelCompletedUi::Instance.reset(); });

namespace Keys = DataScripts::PrefKeys;
constexpr const char* kCntKey = Keys::CNT;
constexpr const char* kLoadingBarKey = Keys::LoadingBar;
constexpr const char* kRandomKey = Keys::Random;
// This prefix and the next get a skin's index appended; in Start the mere presence of such a key
// marks the skin as taken, whatever its value.
constexpr const char* kRandomSkinKey = Keys::RandomSkinPrefix;
constexpr const char* kPurchaseSkinKey = Keys::PurchaseSkinPrefix;

// Whether the game holds the clock: offline, the no-network notice does.
bool GameControlsClock() { return FirebaseManager::GameTime; }

// Without an ad manager this quietly does nothing, so callers go on the same way with or without
// an advertisement.
void ShowInterstitial() {
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInterstitial();
}

// The placement name ties a video to its reward: it has to match a name given to
// AdManager::SetGrant in Start. Without an ad manager only the warning is logged and no reward
// runs, so the button that asked has no effect.
void ShowRewardAd(const char* placement) {
    if (AdManager* ads = AdManager::instance.get()) {
        ads->ShowRewardAd(placement);
        return;
    }
    engine::Log::Warning(std::string("TLX_LevelCompletedUi: no advertisement available for \"") + placement + "\"");
}
// Both clock helpers leave the time scale alone while GameTime is false, so this screen does not
// override whoever holds the clock then.
void RestoreTimeScale() {
    if (GameControlsClock()) engine::Time::SetTimeScale(1);
}
void PauseGame() {
    if (GameControlsClock()) engine::Time::SetTimeScale(0);
}

// ---- pictures painted in code -------------------------------------------------------------

using GameUI::kPictureInk;
using GameUI::PaintShape;

// Tests a point against the heart curve (u² + v² - 1)³ - u²v³ <= 0, with the picture's 0 to 1
// coordinates shifted and scaled first. At (0.5, 0.46) both u and v are 0, k is -1 and the result
// is -1, inside; at the corner (0, 0) it is about 12, outside.
bool InHeart(float x, float y) {
    const float u = (x - 0.5f) * 2.6f, v = (y - 0.46f) * 2.6f;
    const float k = u * u + v * v - 1;
    return k * k * k - u * u * v * v * v <= 0;
}

// The two pictures are painted on first use and then shared by every heart of the same kind, so
// changing one texture would change each heart that shows it.
std::shared_ptr<engine::Texture> HeartPicture(bool full) {
    static std::shared_ptr<engine::Texture> pictures[2];
    auto& slot = pictures[full ? 1 : 0];
    if (slot) return slot;
    const Color fill = full ? Color{0.96f, 0.24f, 0.34f, 1} : Color{0.42f, 0.47f, 0.64f, 1};
    slot = PaintShape(96, 96, InHeart, [fill](float x, float y) {
        return std::hypot(x - 0.35f, y - 0.62f) < 0.09f ? Color::Lerp(fill, Color::white(), 0.55f) : fill;  // a shine
    }, 0.06f);
    return slot;
}

std::shared_ptr<engine::Texture> MarkerPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    // The half width grows from 0 at y = 0.12 to 0.39 at y = 0.9, which makes a triangle pointing
    // down at the bar.
    auto inside = [](float x, float y) { return y > 0.12f && y < 0.9f && std::fabs(x - 0.5f) < (y - 0.12f) * 0.5f; };
    picture = PaintShape(64, 64, inside, [](float, float) { return Color{1.0f, 0.86f, 0.2f, 1}; }, 0.08f);
    return picture;
}

// Points up; the pivot sits in the round foot.
std::shared_ptr<engine::Texture> NeedlePicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    auto inside = [](float x, float y) {
        // The picture is four times as tall as wide (64 by 256), so x is scaled by 0.25 before
        // measuring; without it the foot would come out as a flat ellipse.
        if (std::hypot((x - 0.5f) * 0.25f, y - 0.08f) < 0.06f) return true;
        if (y < 0.08f || y > 0.96f) return false;
        // The blade narrows from a half width of 0.40 at the foot to 0.04 at y = 0.96; the added
        // 0.04 keeps the tip from thinning to nothing.
        const float half = 0.36f * (1.0f - (y - 0.08f) / 0.88f) + 0.04f;
        return std::fabs(x - 0.5f) < half;
    };
    picture = PaintShape(64, 256, inside, [](float, float y) { return y > 0.7f ? Color{0.96f, 0.24f, 0.34f, 1} : Color::white(); },
                         0.09f);
    return picture;
}

std::shared_ptr<engine::Texture> StarPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    auto inside = [](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.47f;
        const float r = std::hypot(dx, dy);
        const float a = std::atan2(dx, dy);  // 0 points up
        // Folds the angle into one of five 72 degree slices (1.2566 radians), leaving t between
        // -0.6283 and 0.6283. Straight up gives t = 0 and an edge of 0.46, a point; 36 degrees
        // further on gives |t| = 0.6283 and an edge of 0.20, a notch.
        const float t = std::fmod(std::fabs(a) + 0.6283f, 1.2566f) - 0.6283f;  // distance to a point
        const float edge = 0.46f - 0.26f * std::fabs(t) / 0.6283f;
        return r < edge;
    };
    picture = PaintShape(96, 96, inside, [](float, float) { return Color{1.0f, 0.82f, 0.18f, 1}; }, 0.05f);
    return picture;
}

using GameUI::ShirtThumbnail;

// Reads the component's object straight away, so c must not be null; the result has to be checked
// where the object may lack a RectTransform.
engine::RectTransform* RT(const engine::Component* c) { return c->gameObject()->GetComponent<engine::RectTransform>(); }

engine::Image* Picture(engine::Transform& parent, const char* name, std::shared_ptr<engine::Texture> sprite, engine::Vector2 at,
                       engine::Vector2 size) {
    engine::RectTransform* rt = engine::UiFactory::Object(name, parent, size);
    rt->anchoredPosition = at;
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->sprite = std::move(sprite);
    // Pictures are decoration: with the raycast target off, a press on one reaches the control
    // beneath it.
    image->raycastTarget = false;
    return image;
}

engine::Text* LabelAt(engine::Transform& parent, const std::string& text, float size, engine::Vector2 at, engine::Vector2 box,
                      Color color = engine::UiTheme::text) {
    engine::Text* t = engine::UiFactory::Label(parent, text, size, color);
    t->rectTransform()->SetPoint({0.5f, 0.5f}, at, box);
    return t;
}

engine::Button* ButtonAt(engine::Button* b, const char* name, engine::Vector2 at) {
    b->gameObject()->name = name;
    b->gameObject()->AddComponent<engine::UiScaleInAnimation>();  // pops in whenever it appears
    engine::RectTransform* rt = RT(b);
    // Passing the button's own sizeDelta back keeps the size its factory gave it; only the anchor
    // and the position change.
    rt->SetPoint({0.5f, 0.5f}, at, rt->sizeDelta);
    return b;
}

// A filled view object stretched over the panel.
engine::GameObject* View(engine::Transform& parent, const char* name) {
    engine::RectTransform* rt = engine::UiFactory::Object(name, parent);
    rt->Stretch();
    return rt->gameObject();
}

// A bright ribbon with a title.
engine::Text* Ribbon(engine::Transform& parent, const std::string& title, float y, Color face, Color lip) {
    using namespace engine;
    Image* back = UiFactory::Panel(parent, {920, 200}, lip, 60);
    back->gameObject()->name = "Ribbon";
    back->rectTransform()->anchoredPosition = {0, y};
    back->raycastTarget = false;
    RectTransform* faceRt = UiFactory::Object("Face", back->transform());
    // The face is inset by 16 on one edge only, and the strip of the back panel left showing there
    // forms the ribbon's lip.
    faceRt->Stretch(0, 0, 16, 0);
    Image* faceImage = faceRt->gameObject()->AddComponent<Image>();
    faceImage->color = face;
    faceImage->cornerRadius = 60;
    faceImage->raycastTarget = false;
    back->gameObject()->AddComponent<UiScaleInAnimation>();
    Text* t = UiFactory::Label(faceRt->transform(), title, 100);
    t->rectTransform()->Stretch(30, 30, 0, 0);
    // The title can be replaced after building, as UpdateProcessButton does with the longer season
    // text, so the size may shrink down to 40 to fit the ribbon.
    t->bestFit = true;
    t->minFontSize = 40;
    return t;
}

}  // namespace

// ---- CoinBurst ----------------------------------------------------------------------------

void CoinBurst::Awake() {
    using namespace engine;
    // Builds the whole pool of coins up front and hides them. An age of -1 marks a coin as idle;
    // Emit sets it to 0 and Update puts it back to -1 when its time is up, so no objects are
    // created during a burst.
    for (int i = 0; i < kCoins; ++i) {
        RectTransform* rt = UiFactory::Object("Coin" + std::to_string(i), transform(), {64, 64});
        auto* disc = rt->gameObject()->AddComponent<Image>();
        disc->shape = ImageShape::Circle;
        disc->color = UiTheme::coin;
        disc->raycastTarget = false;
        RectTransform* rim = UiFactory::Object("Rim", rt->transform());
        rim->Stretch(9, 9, 9, 9);
        auto* ring = rim->gameObject()->AddComponent<Image>();
        ring->shape = ImageShape::Ring;
        ring->color = UiTheme::coinShade;
        ring->raycastTarget = false;
        rt->gameObject()->SetActive(false);
        coins_.push_back({Ref<RectTransform>(rt), Ref<Image>(disc), {}, -1});
    }
}

void CoinBurst::Play() {
    playing_ = true;
    // Starting with a full interval makes the next Update emit a coin at once instead of after a
    // first wait.
    sinceEmit_ = kEmitEvery;
}

// Ends the burst at once: coins still in the air are hidden rather than left to fade, and their
// age of -1 keeps Update from moving them.
void CoinBurst::Stop() {
    playing_ = false;
    for (Coin& c : coins_) {
        c.age = -1;
        if (auto* rt = c.rect.get()) rt->gameObject()->SetActive(false);
    }
}

void CoinBurst::Emit() {
    // The pool is used as a ring: the slot that has waited longest comes next, and a coin still
    // flying there is simply restarted.
    Coin& c = coins_[static_cast<std::size_t>(next_)];
    next_ = (next_ + 1) % kCoins;
    // Its own little generator: a cosmetic spray must not move the game's random draws.
    auto draw = [this] {
        // These xor shifts turn a zero seed into zero again, so seed_ has to start at some other
        // value or each draw would be the same. The result lies between 0 and 0.9999.
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return static_cast<float>(seed_ % 10000) / 10000.0f;
    };
    // Sideways speed lies between -550 and 550 and upward speed between 1000 and 1700. A first
    // draw of 0.25 gives -275 sideways, and a second of 0.5 gives 1350 upwards.
    c.velocity = {(draw() - 0.5f) * 1100.0f, 1000.0f + draw() * 700.0f};
    c.age = 0;
    if (auto* rt = c.rect.get()) {
        rt->anchoredPosition = origin;
        rt->gameObject()->SetActive(true);
    }
}

void CoinBurst::Update() {
    // Unscaled time keeps the coins moving even while the time scale is 0, as PauseGame can leave
    // it.
    const float dt = engine::Time::unscaledDeltaTime();
    if (playing_) {
        sinceEmit_ += dt;
        // The loop catches up after a long frame by emitting one coin per interval that passed,
        // and the remainder carries over, so the rate does not depend on the frame rate.
        while (sinceEmit_ >= kEmitEvery) {
            sinceEmit_ -= kEmitEvery;
            Emit();
        }
    }
    for (Coin& c : coins_) {
        if (c.age < 0) continue;
        c.age += dt;
        engine::RectTransform* rt = c.rect.get();
        if (!rt) continue;
        if (c.age >= kLifetime) {
            c.age = -1;
            rt->gameObject()->SetActive(false);
            continue;
        }
        // Gravity is added before the move. A coin launched upwards at 1400 stops rising after
        // half a second, about 350 units above its origin.
        c.velocity.y -= 2800.0f * dt;
        rt->anchoredPosition = rt->anchoredPosition + c.velocity * dt;
        const float t = c.age / kLifetime;
        // The fade is slow at first and fast at the end: halfway through its life a coin still has
        // an alpha of 0.75.
        if (auto* image = c.image.get()) image->color.a = 1.0f - t * t;
        const float s = 0.7f + 0.5f * std::fabs(std::sin(c.age * 9.0f));  // a spinning coin's width
        rt->transform().SetLocalScale({s, 1, 1});
    }
}

// ---- the panel ----------------------------------------------------------------------------

void TLX_LevelCompletedUi::Start() {
    SetPLayers();
    if (auto* pic = NewMan.get())
        if (n >= 0 && n < static_cast<int>(PlayerSkin.size())) pic->sprite = PlayerSkin[static_cast<std::size_t>(n)];
    if (auto* effect = CoinEffect.get()) effect->Stop();
    // The first panel to start keeps Instance; OnDestroy gives it up only if it is the one holding
    // it.
    if (!Instance) Instance = engine::Ref<TLX_LevelCompletedUi>(this);
    {
        engine::Ref<TLX_LevelCompletedUi> me(this);
        // Wraps a method in a callback that holds a Ref instead of a bare pointer, because the ad
        // manager keeps these callbacks and a reward may arrive after the panel is gone. In that
        // case nothing happens.
        auto grant = [me](void (TLX_LevelCompletedUi::*action)()) {
            return [me, action] {
                if (auto* p = me.get()) (p->*action)();
            };
        };
        AdManager::SetGrant("NextLevel_AD", grant(&TLX_LevelCompletedUi::Collect2XCoin));
        AdManager::SetGrant("ContinuePlayButton_ADS", grant(&TLX_LevelCompletedUi::Shop_ContinueBtnClick));
        AdManager::SetGrant("ExitButton_AD", grant(&TLX_LevelCompletedUi::Shop_exitBtn));
        AdManager::SetGrant("SeasonLevel_AD", grant(&TLX_LevelCompletedUi::Shop_SeasonLevel));
    }
    // SwingArrow treats -90 as the starting signal, so this value alone sets the arrow going.
    move = -90;
    // The first five skins are listed as taken without any saved key; indices found in the saved
    // keys are added behind them.
    TakeListArray = {0, 1, 2, 3, 4};
    // The store's items share these indices once the store exists.
    for (int i = 0; i < static_cast<int>(PlayerSkin.size()); ++i) {
        if (PlayerPrefs::HasKey(kRandomSkinKey + std::to_string(i))) TakeListArray.push_back(i);
        if (PlayerPrefs::HasKey(kPurchaseSkinKey + std::to_string(i))) TakeListArray.push_back(i);
    }
    // The number of thirds earned and the bar's fill are stored under separate keys. Both are
    // clamped on loading, so a damaged saved value cannot push the bar outside its range.
    cnt = PlayerPrefs::GetIntClamped(kCntKey, 0, 0, DataScripts::SavedRanges::kMaxUnlockThirds);
    SetSkinFill(PlayerPrefs::GetFloatClamped(kLoadingBarKey, 0, 0, 1));

    engine::Ref<TLX_LevelCompletedUi> self(this);
    // The token is kept so that OnDestroy can unsubscribe. The callback reaches the panel through
    // a Ref and updates the balance label each time the event reports a new amount.
    goldToken_ = GameManager::GoldCountChanged.Add([self](int coins) {
        auto* p = self.get();
        if (!p || !p->rewardCoins) return;
        if (auto* label = p->rewardCoins->GetComponentInChildren<engine::Text>(true)) label->text = std::to_string(coins);
    });
    if (GamePlayManager* race = GamePlayManager::Instance.get())
        levelToken_ = race->onLevelInitialized.Add([self](LevelRef) {
            // A new level: the last race's ranking has no place on the next lose view, and that
            // view (the revive offer's, mid-race) needs its controls back after a try again.
            auto* p = self.get();
            if (!p) return;
            if (auto* board = p->leaderboardPanel.leaderBoard.get()) board->gameObject()->SetActive(false);
            SetShown(p->LAyout.get(), true);
        });
}

void TLX_LevelCompletedUi::OnDestroy() {
    // The subscriptions are dropped here because their events do not belong to the panel;
    // otherwise each rebuilt panel would leave dead callbacks behind.
    GameManager::GoldCountChanged -= goldToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onLevelInitialized -= levelToken_;
    if (Instance.get() == this) Instance.reset();
}

void TLX_LevelCompletedUi::Init() {
    // Handlers are attached through the panel's fields, so these must be filled before Init runs:
    // a button that is still missing is passed over and would stay without an action.
    if (auto* b = nextLevelButton.get()) b->onClick += [this] { Shop_NextLevel(); };
    if (auto* b = completeSeasonButton.get()) b->onClick += [this] { Shop_SeasonLevel(); };
    if (auto* b = tryAgainButton.get()) b->onClick += [this] { TryAgain(false); };
    if (auto* b = tryAgainWithVideoButton.get()) b->onClick += [this] { TryAgain(true); };
    if (auto* b = exitButton.get())
        // Until the first result is set up the exit waits for this video's reward (Shop_exitBtn).
        b->onClick += [] { ShowRewardAd("ExitButton_AD"); };
}

// ---- per frame ------------------------------------------------------------------------------

void TLX_LevelCompletedUi::Update() {
    // The arrow moves a fixed step per Update rather than by elapsed time, so it keeps swinging at
    // a time scale of 0, whereas the skin bar below runs on scaled time and stops.
    SwingArrow();
    AnimateSkinBar();
    // With every skin taken the spinner's buttons go non-interactive.
    if (static_cast<int>(TakeListArray.size()) == kSkinCount)
        if (GameUI::RandomClickScript* spinner = GameUI::RandomClickScript::Instances.get()) {
            if (auto* b = spinner->rand.get()) b->interactable = false;
            if (auto* b = spinner->BuyBTn.get()) b->interactable = false;
        }
}

void TLX_LevelCompletedUi::LateUpdate() {
    // After the frame's routines, so the offer's own switches land in the same frame.
    if (auto* frame = resultFrame.get()) {
        // The result frame and the revive offer exclude each other, so the frame's state is
        // derived from the offer each frame; code that opens or closes the offer need not touch
        // the frame.
        const bool offer = RevivePanel && RevivePanel->activeSelf();
        if (frame->activeSelf() == offer) frame->SetActive(!offer);
    }
}

// move is in degrees, counter-clockwise from straight up: -90 is the right end of the dial and 90
// the left.
void TLX_LevelCompletedUi::ApplyArrow() {
    if (auto* arrow = Arrow.get()) arrow->rotation = static_cast<float>(move);
}

void TLX_LevelCompletedUi::SwingArrow() {
    // The ends are found by equality, so kArrowStep has to divide 180 exactly. A step of 3 goes
    // from -90 to 90 in 60 updates; a step of 7 would pass from 85 to 92 and never turn back.
    if (move == -90) {
        isspintrue = true;
        isspinfalse = false;
        move += kArrowStep;
        ApplyArrow();
    } else if (move == 90) {
        isspintrue = false;
        isspinfalse = true;
    } else if (isspintrue) {
        move += kArrowStep;
        ApplyArrow();
    }
    // Tested separately from the chain above so that the update that reaches 90 and flips the
    // direction also takes the first step back.
    if (isspinfalse) {
        move -= kArrowStep;
        ApplyArrow();
    }
}

// Between the two ends the arrow now stays where it is, and the payout is read from that angle. It
// swings again when ChoiceWait puts move back to -90.
void TLX_LevelCompletedUi::StopArrow() {
    isspintrue = false;
    isspinfalse = false;
}

// The image's fillAmount is the only running copy of the progress; without the image the bar
// counts as empty.
float TLX_LevelCompletedUi::SkinFill() const {
    const engine::Image* bar = fillbg.get();
    return bar ? bar->fillAmount : 0.0f;
}

void TLX_LevelCompletedUi::SetSkinFill(float value) {
    if (auto* bar = fillbg.get()) bar->fillAmount = value;
    // Rounding down keeps the label honest: a fill of 0.999 shows 99, and 100 appears only when
    // the bar is really full.
    if (auto* text = txtprogress.get()) text->text = std::to_string(static_cast<int>(std::floor(value * 100.0f)));
}

void TLX_LevelCompletedUi::AnimateSkinBar() {
    // isyou is set by LoadingPanel on a win, so a bar restored at start stays still until then.
    if (!isyou) return;
    const float dt = engine::Time::deltaTime();
    const float fill = SkinFill();
    // Each win raises the target by a third. From empty, the first runs at a sixth of the bar per
    // second and takes about 2 seconds; the second starts at one third, moves at a third per
    // second and takes about 1. At the target the fill is saved and the method leaves early.
    if (cnt == 1) {
        if (fill >= 1.0f / 3.0f) {
            PlayerPrefs::SetFloat(kLoadingBarKey, fill);
            return;
        }
        SetSkinFill(fill + dt * (1.0f / 3.0f) * 0.5f);
    }
    if (cnt == 2) {
        if (fill >= 2.0f / 3.0f) {
            PlayerPrefs::SetFloat(kLoadingBarKey, fill);
            return;
        }
        SetSkinFill(fill + dt * (2.0f / 3.0f) * 0.5f);
    }
    if (cnt == 3) {
        if (fill < 1.0f) {
            // Capping at exactly 1 matters: ContinueRoutine, ChoiceWait and TakeSkin recognise a
            // full bar by comparing with 1.0f, which an overshoot would fail.
            SetSkinFill(std::min(1.0f, fill + dt * 0.5f));
            // Runs once per filling, since the branch is entered only with the fill still below 1.
            // It offers the skin for immediate use, starts the delayed second offer and opens the
            // reward panel.
            if (SkinFill() == 1.0f) {
                SetShown(usenow.get(), true);
                StartCoroutine(ContinueRoutine());
                SetShown(nextLevelButton.get(), false);
                SetShown(completeSeasonButton.get(), false);
                // The full bar's own reward comes first, over the screen's offer.
                if (auto* reward = GameUI::RewardPAnelSpeed::Instance.get()) reward->Open();
            }
        }
        // Repeated each frame while the count is 3, so the dial and the ways on stay hidden even
        // if other code shows them, until the count returns to 0.
        SetShown(screenspin.get(), false);
        if (auto* arrow = Arrow.get()) arrow->gameObject()->SetActive(false);
        SetShown(excoin.get(), false);
        SetShown(nextLevelButton.get(), false);
        SetShown(completeSeasonButton.get(), false);
    }
    PlayerPrefs::SetFloat(kLoadingBarKey, SkinFill());
}

engine::Routine TLX_LevelCompletedUi::ContinueRoutine() {
    co_await engine::WaitSeconds(kContinueDelay);
    // Taken meanwhile (use now, the reward panel): the bar is empty and there is nothing to claim.
    if (SkinFill() == 1.0f) SetShown(continuenow.get(), true);
}

// ---- one level's pass -------------------------------------------------------------------------

void TLX_LevelCompletedUi::UpdateFinishUi(LevelRef, int rank) {
    // Raising pass_ makes leftover routines and callbacks of the previous result recognise
    // themselves as outdated; the new number is captured by setUp below.
    const int pass = ++pass_;
    SetShown(win.get(), false);
    SetShown(lose.get(), false);
    // The race is over: an offer still open goes with it.
    SetShown(RevivePanel.get(), false);
    ResetReviveState();
    if (auto* t = triangle.get()) t->gameObject()->SetActive(false);
    if (auto* board = leaderboardPanel.leaderBoard.get()) board->gameObject()->SetActive(false);
    // The ways on appear 2 seconds into the result, on every pass, not just the first.
    SetShown(nextLevelButton.get(), false);
    SetShown(completeSeasonButton.get(), false);

    const GamePlayManager* race = GamePlayManager::Instance.get();
    // Without a race manager the player count falls back to 0.
    const int earned = GameManager::GetEarnedGoldCountForRank(rank, race ? race->GetActivePlayerCount() : 0);
    if (auto* t = earnedGoldText.get()) t->text = std::to_string(earned);
    // Kept because the coins are already in the balance by the time the view is set up: the
    // count-up has to start at the balance minus this amount. With a balance of 1250 and 50 earned
    // it runs from 1200 to 1250.
    earned_ = earned;
    SetShown(earnedGoldPanel.get(), earned > 0 && !TLX_FirebaseController::BonusLevelOn);

    engine::Ref<TLX_LevelCompletedUi> self(this);
    engine::Ref<TLX_ProgressBarScript> bar = progressBarScript;
    // May run much later, so it holds a Ref and the pass number by value and checks both, as well
    // as whether the panel is still shown, before touching the view.
    auto setUp = [self, pass] {
        auto* p = self.get();
        // Left already (another choice was made meanwhile): nothing to set up.
        if (p && p->pass_ == pass && p->IsShown()) p->UpdateProcessButton();
    };
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    if (!scheduler) {
        engine::Log::Error("TLX_LevelCompletedUi: no scheduler; the result is set up without waiting for the season bar");
        setUp();
        return;
    }
    scheduler->WaitUntil([bar] { return bar && bar->FillAnimRunning(); }, setUp);
}

void TLX_LevelCompletedUi::UpdateProcessButton() {
    if (auto* t = triangle.get()) t->gameObject()->SetActive(true);
    if (auto* b = exitButton.get()) {
        // Replaces the video handler from Init with a direct exit. Clearing first also keeps
        // handlers from piling up, since this runs on each pass and one press would otherwise exit
        // several times.
        b->onClick.Clear();
        b->onClick += [this] { ExitNow(); };
    }
    const GameFinishState state = SeasonManager::Instance().GameFinishState;
    if (state == GameFinishState::Failed) {
        // A lost race stops the clock here; TryAgain and ExitNow start it again, so another way
        // out of this view would have to do the same.
        PauseGame();
        SetShown(LAyout.get(), true);
        // The ranking is brought up to date before the board is shown.
        leaderboardPanel.LevelFinished();
        if (auto* board = leaderboardPanel.leaderBoard.get()) board->gameObject()->SetActive(true);
        SetShown(lose.get(), true);
        SetShown(win.get(), false);
        SetShown(ContinuePanel.get(), false);
    } else {
        const bool season = state == GameFinishState::SeasonCompleted;
        if (auto* t = winTitle.get()) t->text = season ? "SEASON COMPLETE!" : "LEVEL COMPLETE!";
        ShowLives();
        SetShown(win.get(), true);
        // The pass number goes along so that a choice made during the wait cancels the late
        // appearance of the buttons.
        StartCoroutine(ButtonRoutine(season, pass_));
        // The rank's coins, booked at the finish, go into the balance in view.
        if (earnedGoldPanel && earnedGoldPanel->activeSelf())
            if (const GameManager* gm = GameManager::Instance.get()) 
                FlyCoins(earnedGoldPanel->GetComponent<engine::RectTransform>(), gm->GoldCount() - earned_);
        // Only a win reaches this call, so lost races do not move the skin bar on.
        LoadingPanel();
        RatePenalOpen();
    }
    if (auto* t = triangle.get()) {
        if (auto* bar = progressBarScript.get()) {
            const float x = bar->GetCurrentBarPosition().x;
            const engine::Transform* parent = t->transform().parent();
            const auto* parentRect = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
            const engine::Rect pr = parentRect ? parentRect->canvasRect() : engine::Rect{};
            // Turns the bar's canvas position into an offset from the marker's anchor. With a
            // parent from -540 to 540, an anchor at 0 and the bar's end at x = -100, the offset is
            // -100 - (-540) = 440.
            t->anchoredPosition.x = x - (pr.x + pr.width * t->anchorMin.x);
        }
    }
}

void TLX_LevelCompletedUi::ShowLives() {
    const int health = GameManager::health;
    // Health outside 1 to 3 has no row of hearts, and the rows then stay as they were.
    if (health < 1 || health > 3) return;
    SetShown(one.get(), health == 1);
    SetShown(two.get(), health == 2);
    SetShown(three.get(), health == 3);
}

engine::Routine TLX_LevelCompletedUi::ButtonRoutine(bool season, int pass) {
    co_await engine::WaitSeconds(kChoiceWait);
    if (pass != pass_) co_return;
    if (season) {
        // With three thirds earned the button stays hidden, because the skin offer takes over the
        // screen and AnimateSkinBar hides the ways on.
        if (cnt != 3) SetShown(completeSeasonButton.get(), true);
        SetShown(nextLevelButton.get(), false);
    } else {
        if (cnt != 3) SetShown(nextLevelButton.get(), true);
        SetShown(completeSeasonButton.get(), false);
    }
    SetShown(lose.get(), false);
    SetShown(ContinuePanel.get(), false);
}

void TLX_LevelCompletedUi::LoadingPanel() {
    isyou = true;
    // The count is saved at once, the fill only as it moves. If the game closes with a count of 1
    // and the bar at 0.1, the next win makes the count 2 and the bar runs on from 0.1 to two
    // thirds.
    ++cnt;
    PlayerPrefs::SetInt(kCntKey, cnt);
}

// Resets count and fill in memory and in the saved data together, then swaps the two skin buttons
// for the dial, its arrow and the bonus button. The next and season buttons are left to
// ButtonRoutine.
void TLX_LevelCompletedUi::EmptySkinBar() {
    cnt = 0;
    SetSkinFill(0);
    PlayerPrefs::SetInt(kCntKey, cnt);
    PlayerPrefs::SetFloat(kLoadingBarKey, 0);
    SetShown(screenspin.get(), true);
    if (auto* arrow = Arrow.get()) arrow->gameObject()->SetActive(true);
    SetShown(excoin.get(), true);
    SetShown(rewardCoins.get(), true);
    SetShown(usenow.get(), false);
    SetShown(continuenow.get(), false);
}

// Sends coins from a component to the balance while the label counts up from before. It has to be
// called after the payment: an unchanged balance, as after a payout of 0, shows nothing. 250 coins
// send 25 images and 50 send the minimum of 12, provided maxCoins is at least 12, which std::clamp
// requires.
void TLX_LevelCompletedUi::FlyCoins(const engine::Component* from, int before) {
    GameUI::AnimatedCoin* flight = coinFlight.get();
    const GameManager* gm = GameManager::Instance.get();
    if (!flight || !from || !gm || gm->GoldCount() <= before) return;
    const engine::RectTransform* source = RT(from);
    if (!source) return;
    flight->countFrom = before;
    flight->countTo = gm->GoldCount();
    // About a coin image per ten coins paid, within what the flight holds.
    flight->AnimateFrom(*source, std::clamp((flight->countTo - before) / 10, 12, flight->maxCoins));
}

void TLX_LevelCompletedUi::RatePenalOpen() {
    // The card appears on a win at exactly this stage, not at later ones.
    if (SeasonManager::CurrentStage() == kRateStage) SetShown(RatePenal.get(), true);
}

// ---- the skin on offer ------------------------------------------------------------------------

void TLX_LevelCompletedUi::SetPLayers() {
    // Limits how often one panel draws a new offer; past the limit n and the picture stay as they
    // are.
    if (count >= kDrawLimit) return;
    auto taken = [this](int index) {
        for (std::size_t i = kFirstDrawableSkin; i < TakeListArray.size(); ++i)
            if (TakeListArray[i] == index) return true;
        return false;
    };
    bool anyFree = false;
    // Looks for a free skin first, because the redraw loop below ends only when it finds one and
    // would run forever with none left.
    for (int i = kFirstDrawableSkin; i < kSkinCount && !anyFree; ++i) anyFree = !taken(i);
    if (!anyFree) {
        engine::Log::Log("TLX_LevelCompletedUi: every skin is taken; the offer stays as it is");
        return;
    }
    n = engine::Random::Range(kFirstDrawableSkin, kSkinCount);
    if (TakeListArray.size() > kFirstDrawableSkin)
        for (std::size_t i = kFirstDrawableSkin; i < TakeListArray.size(); ++i)
            if (TakeListArray[i] == n) {
                // A taken number is drawn again and the whole list checked anew, as the new number
                // may match an entry already passed. If 7 and 9 are taken, a draw of 9 followed by
                // 7 is rejected twice, and an 8 then gets through.
                n = engine::Random::Range(kFirstDrawableSkin, kSkinCount);
                i = kFirstDrawableSkin - 1;  // scan again from the start
            }
    PlayerPrefs::SetInt(kRandomKey, n);
    ++count;
}

// Draws the next offer and shows its picture. The index is checked because PlayerSkin may hold
// fewer pictures than there are skins to draw.
void TLX_LevelCompletedUi::Hit() {
    SetPLayers();
    if (auto* pic = NewMan.get())
        if (n >= 0 && n < static_cast<int>(PlayerSkin.size())) pic->sprite = PlayerSkin[static_cast<std::size_t>(n)];
}

// ---- the dial -------------------------------------------------------------------------------

int TLX_LevelCompletedUi::DoubleCoinPayout(int angle) {
    // Both ends of each range count, and the gaps between them pay nothing: 30 pays 750, while 0
    // and -50 pay 0. The amounts are highest at the right end, where the swing starts.
    if (angle >= -90 && angle <= -60) return 1250;
    if (angle >= -45 && angle <= -7) return 1000;
    if (angle >= 7 && angle <= 45) return 750;
    if (angle >= 60 && angle <= 90) return 500;
    return 0;
}

// Reuses the ranges above only to tell a hit from a miss: 30 and -80 both pay 250, and 0 pays
// nothing.
int TLX_LevelCompletedUi::NextLevelPayout(int angle) { return DoubleCoinPayout(angle) > 0 ? 250 : 0; }

// ---- the choices ----------------------------------------------------------------------------

void TLX_LevelCompletedUi::SetInteractable(engine::Button* button, bool on) {
    if (button) button->interactable = on;
}

void TLX_LevelCompletedUi::SetShown(engine::GameObject* go, bool on) {
    // Accepts null and skips the call when the state already matches, so the per-frame callers do
    // not switch the object again and again.
    if (go && go->activeSelf() != on) go->SetActive(on);
}

void TLX_LevelCompletedUi::SetShown(engine::Button* button, bool on) {
    if (button) SetShown(button->gameObject(), on);
}

// Clears the player's revive count, its offer flag and the ring, so that the next race does not
// begin with the remains of an earlier offer.
void TLX_LevelCompletedUi::ResetReviveState() {
    PlayerController* player = PlayerController::Instance.get();
    if (!player) return;
    player->cntyou = 0;
    player->IsRevivePanelTrue = false;
    if (auto* ring = player->h.get()) ring->fillAmount = 0;
}

void TLX_LevelCompletedUi::Finish(qo_U_Action action) {
    // Outdates the waits still under way, so a delayed choice or a late button cannot act on a
    // screen that has been left.
    ++pass_;
    // The screen is left: a reward offer over it goes with it.
    if (auto* reward = GameUI::RewardPAnelSpeed::Instance.get(); reward && reward->IsOpen()) reward->close();
    // Three hearts are restored whichever action was chosen.
    GameManager::health = 3;
    ResetReviveState();
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Warning("TLX_LevelCompletedUi: no game manager to take the choice");
        return;
    }
    // The action is handed over last, once the reward panel, the hearts and the revive state have
    // been put in order.
    gm->SetUserActionOnFinish(action);
}

void TLX_LevelCompletedUi::Shop_NextLevel() {
    // The arrow stops before the payout reads move, so what the player sees is what is paid.
    StopArrow();
    RestoreTimeScale();
    if (auto* effect = CoinEffect.get()) {
        if (auto* b = nextLevelButton.get()) effect->origin = RT(b)->anchoredPosition;
        effect->Play();
    }
    if (GameManager* gm = GameManager::Instance.get()) {
        // The old balance has to be read before the payment, since FlyCoins counts up from it.
        const int before = gm->GoldCount();
        gm->AddGoldCount(NextLevelPayout(move));
        FlyCoins(nextLevelButton.get(), before);
    }
    // The coins are paid at once but the move to the next level waits, so both buttons are locked
    // to keep a second press from paying again. ChoiceWait unlocks them.
    SetInteractable(nextLevelButton.get(), false);
    SetInteractable(excoin.get(), false);
    StartCoroutine(ChoiceWait(qo_U_Action::NextLevel, pass_));
}

// Pays like Shop_NextLevel but finishes with CompleteSeason. It is called by the season button and
// is also registered as the reward for SeasonLevel_AD.
void TLX_LevelCompletedUi::Shop_SeasonLevel() {
    StopArrow();
    if (auto* effect = CoinEffect.get()) {
        if (auto* b = completeSeasonButton.get()) effect->origin = RT(b)->anchoredPosition;
        effect->Play();
    }
    if (GameManager* gm = GameManager::Instance.get()) {
        const int before = gm->GoldCount();
        gm->AddGoldCount(NextLevelPayout(move));
        FlyCoins(completeSeasonButton.get(), before);
    }
    SetInteractable(completeSeasonButton.get(), false);
    SetInteractable(excoin.get(), false);
    StartCoroutine(ChoiceWait(qo_U_Action::CompleteSeason, pass_));
}

// Runs as the reward of the bonus video, so the payout depends on where the arrow stands when the
// reward arrives, not when the button was pressed.
void TLX_LevelCompletedUi::Collect2XCoin() {
    if (auto* effect = CoinEffect.get()) {
        if (auto* b = excoin.get()) effect->origin = RT(b)->anchoredPosition;
        effect->Play();
    }
    StopArrow();
    SetInteractable(excoin.get(), false);
    SetInteractable(nextLevelButton.get(), false);
    // Locks the season button as well as the other two, so no other paying button can be pressed
    // while this choice waits.
    SetInteractable(completeSeasonButton.get(), false);
    if (GameManager* gm = GameManager::Instance.get()) {
        const int before = gm->GoldCount();
        gm->AddGoldCount(DoubleCoinPayout(move));
        FlyCoins(excoin.get(), before);
    }
    StartCoroutine(ChoiceWait(qo_U_Action::Exit, pass_));
}

// Common ending of the three paying choices: gives the coins time to fly, restores the controls,
// then moves the game on if nobody else has.
engine::Routine TLX_LevelCompletedUi::ChoiceWait(qo_U_Action action, int pass) {
    co_await engine::WaitSeconds(kChoiceWait);
    move = -90;  // swings again
    if (auto* effect = CoinEffect.get()) effect->Stop();
    // The buttons are unlocked before the pass is checked; a choice overtaken by another would
    // otherwise leave them locked for the next result.
    SetInteractable(excoin.get(), true);
    SetInteractable(action == qo_U_Action::CompleteSeason ? completeSeasonButton.get() : nextLevelButton.get(), true);
    // Exit comes from Collect2XCoin, which locked both ways on. The line above has unlocked the
    // next button, so the season button is still due.
    if (action == qo_U_Action::Exit) SetInteractable(completeSeasonButton.get(), true);
    // The skin went untaken: the bar empties (saved with its count, or a restart would bring back
    // a count with an empty bar) and the dial comes back, or it would stay hidden for good.
    if (SkinFill() == 1.0f) EmptySkinBar();
    // Another choice taken during the wait (exit) has already moved the game on.
    if (pass != pass_ || !IsShown()) co_return;
    Finish(action);
    // After the bonus video's exit neither the views are hidden here nor an interstitial shown.
    if (action != qo_U_Action::Exit) {
        SetShown(win.get(), false);
        SetShown(lose.get(), false);
        ShowInterstitial();
    }
}

void TLX_LevelCompletedUi::TryAgain(bool withVideo) {
    // The retry never waits for the interstitial.
    if (withVideo) ShowInterstitial();
    // Hides the retry controls; the level-initialized callback from Start brings them back for the
    // next race.
    SetShown(LAyout.get(), false);
    // UpdateProcessButton stopped the clock for the lost view, so it is started again before the
    // retry is handed over.
    RestoreTimeScale();
    Finish(qo_U_Action::TryAgain);
    SetShown(win.get(), false);
    SetShown(lose.get(), false);
}

void TLX_LevelCompletedUi::ExitNow() {
    RestoreTimeScale();
    Finish(qo_U_Action::Exit);
}

void TLX_LevelCompletedUi::Shop_exitBtn() {
    RestoreTimeScale();
    Finish(qo_U_Action::Exit);
}

// Their rewards run Collect2XCoin and Shop_ContinueBtnClick (registered in Start).
void TLX_LevelCompletedUi::ClaimBtnClick() { ShowRewardAd("NextLevel_AD"); }

void TLX_LevelCompletedUi::ContinueNowBtn() { ShowRewardAd("ContinuePlayButton_ADS"); }

// Takes the skin and puts it on straight away. ContinueNowBtn's video reward takes it through the
// same method but leaves the current outfit on.
void TLX_LevelCompletedUi::UseNowBtn() {
    ShowInterstitial();
    TakeSkin(true);
}

void TLX_LevelCompletedUi::Shop_ContinueBtnClick() {
    engine::Log::Log("ContinueNowBtn = " + std::to_string(n));
    TakeSkin(false);
}

void TLX_LevelCompletedUi::TakeSkin(bool equip) {
    GameUI::TLX_StoreManager* store = GameUI::TLX_StoreManager::Instance.get();
    // The offer's index n serves as the shirt's id in the store, so PlayerSkin and the store's
    // shirts have to keep the same order.
    GameUI::TLX_StoreItemScript* skin = store ? store->GetItemWithData(GameUI::TLX_StoreItemType::Shirt, n) : nullptr;
    // Left before anything is changed: with no such shirt the screen, the bar and the offer stay
    // as they are, and the player can still choose.
    if (!skin) {
        engine::Log::Warning("TLX_LevelCompletedUi: the store sells no shirt " + std::to_string(n) + "; the skin stays on offer");
        return;
    }
    // Finish raises pass_, so a paying choice still in its wait will not hand over a second
    // action.
    Finish(qo_U_Action::CompleteSeason);
    GameUI::TLX_StoreManager::AddOwned(skin->itemType, skin->itemId);
    if (equip) {
        store->SelectItem(*skin);
        store->UseItem(*skin);
    }
    store->UpdateUi();
    skin->price = 0;
    ResetReviveState();
    // Draws a new n, so whatever concerns the skin just taken has to be done before this line.
    Hit();
    if (SkinFill() == 1.0f) {
        cnt = 0;
        SetSkinFill(0);
        PlayerPrefs::SetInt(kCntKey, cnt);
        PlayerPrefs::SetFloat(kLoadingBarKey, 0);
    }
    GameManager::health = 3;
    SetShown(screenspin.get(), true);
    if (auto* arrow = Arrow.get()) arrow->gameObject()->SetActive(true);
    SetShown(excoin.get(), true);
    // Both ways on are switched on while the win view is about to be hidden; UpdateFinishUi hides
    // them again and ButtonRoutine picks the right one next time.
    SetShown(nextLevelButton.get(), true);
    SetShown(completeSeasonButton.get(), true);
    SetShown(rewardCoins.get(), true);
    SetShown(usenow.get(), false);
    SetShown(continuenow.get(), false);
    SetShown(win.get(), false);
    SetShown(lose.get(), false);
}

// ---- building ---------------------------------------------------------------------------------

namespace GameUI {
namespace {

using namespace engine;

// Describes only what is drawn. The coins come from DoubleCoinPayout, so a change to an amount or
// an angle has to be made in both places.
struct Sector {
    int lo, hi;  // arrow angles it covers
    const char* label;
    Color color;
};
// Counter-clockwise angles: the right end of the dial is -90.
constexpr Sector kSectors[] = {
    {-90, -55, "1250", {0.93f, 0.28f, 0.56f, 1}},
    {-45, -5, "1000", {1.0f, 0.57f, 0.14f, 1}},
    {5, 45, "750", {0.30f, 0.78f, 0.34f, 1}},
    {55, 90, "500", {0.24f, 0.60f, 0.98f, 1}},
};

// A slice of a disc: angles as the arrow's, counter-clockwise from straight up.
Image* Wedge(Transform& parent, const char* name, float radius, float lo, float hi, Color color) {
    RectTransform* rt = UiFactory::Object(name, parent, {radius * 2, radius * 2});
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->shape = ImageShape::Circle;
    image->color = color;
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Radial360;
    image->fillOrigin = FillOrigin::Top;
    // The share of a full circle the slice covers: from -90 to -55 it is 35 / 360, about 0.097.
    // Turned to -55, the fill then runs clockwise down to -90.
    image->fillAmount = (hi - lo) / 360.0f;
    image->rotation = hi;  // the clockwise fill from the top turned to end at `lo`
    image->raycastTarget = false;
    return image;
}

// Builds the half disc with its base centre at baseY and stores the arrow in the panel. The pieces
// are added from back to front: rim, missed area, colours, inner shade, note.
GameObject* BuildDial(Transform& parent, float baseY, TLX_LevelCompletedUi& ui) {
    constexpr float kRadius = 330;
    RectTransform* dial = UiFactory::Object("screenspin", parent, {kRadius * 2 + 60, kRadius + 60});
    dial->SetPoint({0.5f, 0.5f}, {0, baseY}, {kRadius * 2 + 60, kRadius + 60});
    // The pivot sits on the bottom edge, so baseY marks the centre of the half disc's base, the
    // point the arrow also turns about.
    dial->pivot = {0.5f, 0.0f};
    // Children sit relative to the dial's middle: the base centre is half its height down.
    const float base = -(kRadius + 60) * 0.5f;
    Image* rim = Wedge(dial->transform(), "Rim", kRadius + 26, -90, 90, UiTheme::outline);
    RT(rim)->anchoredPosition = {0, base};
    rim->shadow = true;
    rim->shadowOffset = {0, -10};
    rim->shadowSoftness = 20;
    // Lies beneath the colours and shows through the gaps between them, where a stop pays nothing.
    Image* gap = Wedge(dial->transform(), "Miss", kRadius + 6, -90, 90, {0.20f, 0.24f, 0.42f, 1});
    RT(gap)->anchoredPosition = {0, base};
    for (const Sector& s : kSectors) {
        Image* w = Wedge(dial->transform(), "Sector", kRadius, static_cast<float>(s.lo), static_cast<float>(s.hi), s.color);
        RT(w)->anchoredPosition = {0, base};
        const float mid = static_cast<float>(s.lo + s.hi) * 0.5f * Mathf::Deg2Rad;
        const float r = kRadius * 0.7f;
        // Angles grow counter-clockwise, hence the minus on the sine. The slice from 5 to 45 has
        // its middle at 25 degrees; with r = 231 its label sits about 98 to the left and 209 above
        // the base.
        LabelAt(dial->transform(), s.label, 50, {-std::sin(mid) * r, base + std::cos(mid) * r}, {170, 70});
    }
    // The inner shade keeps the labels on a calm band.
    Image* inner = Wedge(dial->transform(), "Inner", kRadius * 0.42f, -90, 90, {0.16f, 0.22f, 0.45f, 1});
    RT(inner)->anchoredPosition = {0, base};

    // The next and season buttons pay a flat 250 on any colour.
    Image* note = UiFactory::Panel(dial->transform(), {520, 84}, {0.07f, 0.09f, 0.24f, 0.85f}, 42, false);
    note->gameObject()->name = "NextLevelNote";
    note->raycastTarget = false;
    RT(note)->anchoredPosition = {0, base - 56};
    Text* noteText = UiFactory::Label(note->transform(), "NEXT ON A COLOUR: +250", 44, UiTheme::coin);
    noteText->rectTransform()->Stretch(20, 20, 0, 0);
    noteText->bestFit = true;

    // The arrow is a child of the view, not of the dial, which is why code that hides or shows
    // screenspin has to switch the arrow as well.
    Image* arrow = Picture(parent, "Arrow", NeedlePicture(), {0, baseY}, {64, 256 * 1.15f});
    RT(arrow)->pivot = {0.5f, 0.08f};
    RT(arrow)->SetPoint({0.5f, 0.5f}, {0, baseY}, {64, 256 * 1.15f});
    // The height of 0.08 is the centre of the round foot in NeedlePicture, so the needle turns
    // about its foot rather than its middle.
    RT(arrow)->pivot = {0.5f, 0.08f};
    ui.Arrow = Ref<Image>(arrow);
    Image* hub = Picture(parent, "Hub", nullptr, {0, baseY}, {70, 70});
    hub->shape = ImageShape::Circle;
    hub->color = UiTheme::outline;
    // As a child of the arrow the hub is hidden and shown with it; its anchor at 0.08 puts it on
    // the point the arrow turns about.
    hub->transform().SetParent(&arrow->transform(), false);
    RT(hub)->SetPoint({0.5f, 0.08f}, {0, 0}, {70, 70});
    return dial->gameObject();
}

// Builds one row of three hearts, the first `full` of them red and the rest grey. The row starts
// hidden, and ShowLives picks the one that matches the player's health.
GameObject* Lives(Transform& parent, const char* name, int full, float y) {
    RectTransform* row = UiFactory::Object(name, parent, {420, 120});
    row->anchoredPosition = {0, y};
    for (int i = 0; i < 3; ++i) {
        Image* heart = Picture(row->transform(), "Heart", HeartPicture(i < full), {static_cast<float>(i - 1) * 130.0f, 0}, {116, 116});
        (void)heart;
    }
    row->gameObject()->SetActive(false);
    return row->gameObject();
}

Button* DarkButton(Transform& parent, const std::string& label, Vector2 size) {
    return UiFactory::ColoredButton(parent, label, size, {0.36f, 0.43f, 0.66f, 1}, {0.20f, 0.25f, 0.45f, 1});
}

}  // namespace

// Creates the screen from back to front, so later children cover earlier ones, and fills the
// fields that Init, Start and the handlers rely on. The win and lose views start hidden until a
// result is set up.
TLX_LevelCompletedUi* BuildLevelCompletedUi(Scene& scene, Transform& canvas, const ScreenContext&) {
    GameObject* root = CreatePanelObject(canvas, "LevelCompleted");
    auto* ui = root->AddComponent<TLX_LevelCompletedUi>();
    Transform& panel = root->transform();

    RectTransform* shadeRt = UiFactory::Object("Backdrop", panel);
    shadeRt->Stretch();
    auto* shade = shadeRt->gameObject()->AddComponent<Image>();
    shade->color = {0.03f, 0.05f, 0.16f, 0.55f};  // the world stays in view; taps stop here

    // Shown whenever the revive offer is not.
    GameObject* frame = View(panel, "ResultFrame");
    ui->resultFrame = Ref<GameObject>(frame);
    Transform& top = frame->transform();
    TLX_ProgressBarScript* bar = BuildProgressBar(top, {0, 730}, 500);
    ui->progressBarScript = Ref<TLX_ProgressBarScript>(bar);
    Image* marker = Picture(top, "Marker", MarkerPicture(), {0, 782}, {60, 60});
    // Anchored to the frame's left edge; UpdateProcessButton reads anchorMin when it places the
    // marker, so moving the anchor does not break its sum.
    marker->rectTransform()->anchorMin = marker->rectTransform()->anchorMax = {0, 0.5f};
    marker->gameObject()->SetActive(false);
    ui->triangle = Ref<RectTransform>(marker->rectTransform());

    Text* balance = UiFactory::CoinCounter(top, GameManager::Instance ? GameManager::Instance->GoldCount() : 0);
    // CoinCounter returns the text, but the whole pill has to be placed and hidden, hence the step
    // up to its parent.
    RectTransform* balanceRt = balance->transform().parent()->gameObject()->GetComponent<RectTransform>();
    balanceRt->SetPoint({1, 1}, {-30, -40}, {320, 116});
    balanceRt->gameObject()->name = "rewardCoins";
    ui->rewardCoins = Ref<GameObject>(balanceRt->gameObject());

    Button* exit = DarkButton(top, "EXIT", {260, 124});
    exit->gameObject()->name = "ExitButton";
    RT(exit)->SetPoint({0, 1}, {30, -36}, {260, 124});
    ui->exitButton = Ref<Button>(exit);
    GameLab::AddReplaySaveButton(top);

    // ---- won
    GameObject* winView = View(panel, "win");
    ui->win = Ref<GameObject>(winView);
    Transform& w = winView->transform();
    ui->winTitle = Ref<Text>(Ribbon(w, "LEVEL COMPLETE!", 575, {1.0f, 0.76f, 0.18f, 1}, {0.88f, 0.50f, 0.06f, 1}));
    ui->one = Ref<GameObject>(Lives(w, "one", 1, 410));
    ui->two = Ref<GameObject>(Lives(w, "two", 2, 410));
    ui->three = Ref<GameObject>(Lives(w, "three", 3, 410));

    Image* goldPill = UiFactory::Panel(w, {330, 104}, {0.07f, 0.09f, 0.24f, 0.8f}, 52, false);
    goldPill->gameObject()->name = "EarnedGold";
    goldPill->raycastTarget = false;
    goldPill->rectTransform()->anchoredPosition = {0, 285};
    Image* coin = Picture(goldPill->transform(), "Coin", nullptr, {-108, 0}, {84, 84});
    coin->shape = ImageShape::Circle;
    coin->color = UiTheme::coin;
    Image* coinRim = Picture(coin->transform(), "Rim", nullptr, {0, 0}, {60, 60});
    coinRim->shape = ImageShape::Ring;
    coinRim->color = UiTheme::coinShade;
    // The sign is its own label: the amount's text is the plain number.
    Text* plus = UiFactory::Label(goldPill->transform(), "+", 64, UiTheme::coin, TextAnchor::MiddleLeft);
    plus->raycastTarget = false;
    plus->rectTransform()->Stretch(120, 170, 0, 0);
    Text* earned = UiFactory::Label(goldPill->transform(), "0", 64, UiTheme::coin, TextAnchor::MiddleLeft);
    earned->rectTransform()->Stretch(160, 20, 0, 0);
    ui->earnedGoldPanel = Ref<GameObject>(goldPill->gameObject());
    ui->earnedGoldText = Ref<Text>(earned);

    // The free-skin bar with the skin on offer.
    RectTransform* offer = UiFactory::Object("SkinOffer", w, {820, 190});
    offer->anchoredPosition = {0, 135};
    Image* frameImage = UiFactory::Panel(offer->transform(), {180, 180}, {0.72f, 0.82f, 1.0f, 1}, 40);
    frameImage->raycastTarget = false;
    frameImage->rectTransform()->anchoredPosition = {-320, 0};
    // Has no picture yet: Start puts in the skin that was drawn, and Hit replaces it after each
    // skin taken.
    Image* skin = Picture(frameImage->transform(), "NewMan", nullptr, {0, 0}, {150, 150});
    ui->NewMan = Ref<Image>(skin);
    LabelAt(offer->transform(), "NEW SKIN", 50, {90, 58}, {560, 70});
    Image* track = UiFactory::Panel(offer->transform(), {560, 70}, UiTheme::track, 35, false);
    track->raycastTarget = false;
    track->rectTransform()->anchoredPosition = {90, -30};
    Image* fill = UiFactory::Panel(track->transform(), {548, 58}, UiTheme::primary, 29, false);
    fill->gameObject()->name = "fillbg";
    fill->raycastTarget = false;
    // A horizontal fill from the left lets fillAmount serve as the progress itself, which SkinFill
    // reads back.
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillOrigin = FillOrigin::Left;
    fill->fillAmount = 0;
    ui->fillbg = Ref<Image>(fill);
    Text* percent = UiFactory::Label(track->transform(), "0", 46, UiTheme::text, TextAnchor::MiddleRight);
    percent->gameObject()->name = "txtprogress";
    percent->rectTransform()->SetPoint({0.5f, 0.5f}, {-14, 0}, {110, 70});
    ui->txtprogress = Ref<Text>(percent);
    Text* sign = UiFactory::Label(track->transform(), "%", 46, UiTheme::text, TextAnchor::MiddleLeft);
    sign->rectTransform()->SetPoint({0.5f, 0.5f}, {74, 0}, {60, 70});

    ui->screenspin = Ref<GameObject>(BuildDial(w, -330, *ui));

    // The skin's two ways in, where the dial stood.
    Button* useNow = ButtonAt(UiFactory::PrimaryButton(w, "USE NOW", {640, 170}), "UseNowButton", {0, -150});
    useNow->onClick += [ui] { ui->UseNowBtn(); };
    useNow->gameObject()->SetActive(false);
    ui->usenow = Ref<Button>(useNow);
    Button* continueNow = ButtonAt(UiFactory::SecondaryButton(w, "\xE2\x96\xB6 CLAIM SKIN", {640, 150}), "ContinueNowButton", {0, -340});
    continueNow->onClick += [ui] { ui->ContinueNowBtn(); };
    continueNow->gameObject()->SetActive(false);
    ui->continuenow = Ref<Button>(continueNow);

    Button* doubleCoins = ButtonAt(UiFactory::SecondaryButton(w, "\xE2\x96\xB6 CLAIM BONUS", {640, 150}), "DoubleCoinsButton", {0, -520});
    doubleCoins->onClick += [ui] { ui->ClaimBtnClick(); };
    ui->excoin = Ref<Button>(doubleCoins);
    Button* next = ButtonAt(UiFactory::PrimaryButton(w, "NEXT LEVEL", {700, 170}), "NextLevelButton", {0, -720});
    next->gameObject()->SetActive(false);
    ui->nextLevelButton = Ref<Button>(next);
    // Shares its place with the next-level button; ButtonRoutine shows one of the two and hides
    // the other.
    Button* season = ButtonAt(UiFactory::PrimaryButton(w, "COMPLETE SEASON", {700, 170}), "CompleteSeasonButton", {0, -720});
    season->gameObject()->SetActive(false);
    ui->completeSeasonButton = Ref<Button>(season);
    winView->SetActive(false);

    // ---- lost
    GameObject* loseView = View(panel, "lose");
    ui->lose = Ref<GameObject>(loseView);
    Transform& l = loseView->transform();
    Ribbon(l, "OUT OF THE RACE", 575, {0.92f, 0.30f, 0.36f, 1}, {0.66f, 0.14f, 0.22f, 1});
    ui->leaderboardPanel = BuildLeaderboard(l, 440, 840, 4);
    if (auto* board = ui->leaderboardPanel.leaderBoard.get()) board->gameObject()->SetActive(false);
    // The retry buttons have a parent of their own, so they can be hidden without hiding the lose
    // view around them.
    GameObject* controls = View(l, "LAyout");
    ui->LAyout = Ref<GameObject>(controls);
    ui->tryAgainButton = Ref<Button>(ButtonAt(UiFactory::PrimaryButton(controls->transform(), "TRY AGAIN", {700, 170}), "TryAgainButton", {0, -330}));
    ui->tryAgainWithVideoButton = Ref<Button>(ButtonAt(
        UiFactory::SecondaryButton(controls->transform(), "\xE2\x96\xB6 WATCH & RETRY", {640, 150}), "TryAgainWithVideoButton", {0, -530}));
    loseView->SetActive(false);

    // ---- the revive offer over the race
    PlayerController* player = nullptr;
    // Takes the first player found. There may be none, and the pointer then stays null; the
    // link-up at the end tests for that.
    for (PlayerController* p : scene.FindObjectsOfType<PlayerController>(true)) {
        player = p;
        break;
    }
    ReviveOfferObjects revive = BuildReviveOffer(panel, player);
    ui->RevivePanel = Ref<GameObject>(revive.panel);
    ui->ContinuePanel = ui->RevivePanel;  // the offer's continue: hidden whenever a result is set up

    // ---- coins and the rate card on top
    RectTransform* burst = UiFactory::Object("CoinEffect", panel, {10, 10});
    ui->CoinEffect = Ref<CoinBurst>(burst->gameObject()->AddComponent<CoinBurst>());

    GameObject* rate = View(panel, "RatePanel");
    auto* rateShade = rate->AddComponent<Image>();
    rateShade->color = {0.03f, 0.05f, 0.16f, 0.6f};
    Image* card = UiFactory::Panel(rate->transform(), {860, 760});
    card->gameObject()->AddComponent<UiScaleInAnimation>();
    LabelAt(card->transform(), "ENJOYING THE RACE?", 72, {0, 250}, {800, 110});
    LabelAt(card->transform(), "Tell others with a rating", 46, {0, 160}, {800, 70}, {0.85f, 0.9f, 1, 1});
    for (int i = 0; i < 5; ++i) Picture(card->transform(), "Star", StarPicture(), {static_cast<float>(i - 2) * 140.0f, 30}, {124, 124});
    Button* rateButton = ButtonAt(UiFactory::PrimaryButton(card->transform(), "RATE US", {560, 160}), "RateButton", {0, -150});
    Button* later = ButtonAt(DarkButton(card->transform(), "LATER", {400, 124}), "RateCloseButton", {0, -300});
    // The handlers capture a Ref by value, because the local pointer ends with this function while
    // the buttons live on.
    Ref<GameObject> rateRef(rate);
    rateButton->onClick += [rateRef] {
        if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->GoToStorePage();
        if (auto* r = rateRef.get()) r->SetActive(false);
    };
    later->onClick += [rateRef] {
        if (auto* r = rateRef.get()) r->SetActive(false);
    };
    rate->SetActive(false);
    ui->RatePenal = Ref<GameObject>(rate);

    // Paid coins fly to the balance; the full bar's reward opens over everything.
    RectTransform* flight = UiFactory::Object("CoinFlight", panel, {10, 10});
    auto* coins = flight->gameObject()->AddComponent<AnimatedCoin>();
    // The flight's target and the glow both depend on a child called Coin in the balance; without
    // one neither is set.
    if (auto* counterCoin = balanceRt->transform().Find("Coin")) {
        coins->target = Ref<RectTransform>(counterCoin->gameObject()->GetComponent<RectTransform>());
        // A glow behind the balance's coin while coins come in.
        RectTransform* glowRt = UiFactory::Object("CoinGlow", balanceRt->transform(), {190, 190});
        glowRt->SetPoint({0, 0.5f}, {-37, 0}, {190, 190});
        // Moved to the front of the child list so that it is drawn first, behind the coin.
        glowRt->transform().SetAsFirstSibling();
        auto* glow = glowRt->gameObject()->AddComponent<Image>();
        glow->shape = ImageShape::Circle;
        glow->color = {1.0f, 0.86f, 0.3f, 0.45f};
        glow->raycastTarget = false;
        glowRt->gameObject()->AddComponent<TLX_PulseScale>()->amplitude = 0.12f;
        glowRt->gameObject()->SetActive(false);
        coins->particle = Ref<GameObject>(glowRt->gameObject());
    }
    coins->counter = Ref<Text>(balance);
    ui->coinFlight = Ref<AnimatedCoin>(coins);
    BuildRewardPanel(panel);

    // Every skin's picture: the shirts the game paints, plain ones first.
    const auto& colors = Characters::ShirtColors();
    const auto& patterns = Characters::ShirtPatterns();
    for (int i = 0; i < TLX_LevelCompletedUi::kSkinCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Plain shirts come first and patterns follow, starting over when they run out. With 10
        // colours and 4 patterns, index 12 takes pattern 2 and index 14 pattern 0. At least one
        // pattern is needed if the colours do not cover kSkinCount, as the remainder would divide
        // by zero.
        const auto& shirt = index < colors.size() ? colors[index] : patterns[(index - colors.size()) % patterns.size()];
        ui->PlayerSkin.push_back(ShirtThumbnail(shirt.texture));
    }

    // The player gets references to the panels it works with during the race, and the revive ring,
    // which ResetReviveState empties through it.
    if (player) {
        player->levelCom = Ref<GameObject>(root);
        player->revivePanel = ui->RevivePanel;
        player->winPanel = ui->win;
        player->losePanel = ui->lose;
        player->LAyout = ui->LAyout;
        player->h = Ref<Image>(revive.ring);
    } else {
        Log::Warning("BuildLevelCompletedUi: no player racer in the scene; the revive offer has no one to serve");
    }
    return ui;
}

}  // namespace GameUI
