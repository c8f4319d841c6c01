/*
 * Plays the intermission before a bonus level and reports when it is over. Showing the panel
 * empties the bar, starts the Loading coroutine and adds one animator for the letters and another
 * for the title. Loading alone decides the end: it counts frame time down from LoadingTime and
 * then raises onBonusLevelLoaded, without waiting for the animators. The bar's full size has to be
 * captured in Awake before the first Show, which overwrites it.
 */
#include "game/ui/TLX_BonusLoadingUi.h"

#include <algorithm>

#include "engine/ui/Ui.h"
#include "game/traversal/AnimationScript.h"

using engine::Vector2;
using engine::Vector3;

// Remembers the bar's laid-out size, which Show and Loading use from then on. loadingBar must be
// assigned before this runs; without it both sizes stay 0.
void TLX_BonusLoadingUi::Awake() {
    if (engine::RectTransform* bar = loadingBar.get()) {
        _fullWidth = bar->sizeDelta.x;
        _height = bar->sizeDelta.y;
    }
}

void TLX_BonusLoadingUi::Show(bool value) {
    TLX_UiPanelBase::Show(value);
    if (!value) return;
    if (engine::RectTransform* bar = loadingBar.get()) bar->sizeDelta = {0, _height};
    // Showing the panel again during a run replaces that run, so two coroutines do not both write
    // the bar and raise the event.
    if (loading_) StopCoroutine(loading_);
    loading_ = StartCoroutine(Loading());
    AnimateLetters();
    AnimateTitle();
}

engine::Routine TLX_BonusLoadingUi::Loading() {
    float left = LoadingTime;
    float elapsed = 0;
    while (true) {
        co_await engine::NextFrame{};
        const float dt = engine::Time::deltaTime();
        left -= dt;
        elapsed += dt;
        // The elapsed seconds serve directly as the filled share: after 0.5 s a 760 wide bar
        // stands at 380, after 1 s it is full, and it stays full for the rest of LoadingTime.
        if (engine::RectTransform* bar = loadingBar.get()) bar->sizeDelta = {_fullWidth * std::clamp(elapsed, 0.0f, 1.0f), _height};
        if (left <= 0) break;
    }
    // Cleared before the event, so a handler that shows the panel again does not stop the very
    // coroutine that is calling it.
    loading_ = {};
    onBonusLevelLoaded.Raise();
}

void TLX_BonusLoadingUi::AnimateLetters() {
    auto* animator = gameObject()->AddComponent<ToolScripts::AnimationScript>();
    animator->loopType = ToolScripts::LoopType::Once;
    animator->animationCurve = bonusAnimCurve;
    animator->speedFactor = animationSpeed;
    animator->animatePhysics = false;
    for (std::size_t i = 0; i < bonusLetters.size(); ++i) {
        ToolScripts::AnimationData d;
        d.transform = bonusLetters[i];
        d.animationType = ToolScripts::AnimationType::Scale;
        d.localSpace = true;
        d.startValue = Vector3::zero();
        d.destValue = Vector3::one();
        // Staggers the letters: the five get delays of 0.2, 0.7, 1.2, 1.7 and 2.2.
        d.delayOnStart = kLetterDelay + kLetterStep * static_cast<float>(i);
        animator->animations.push_back(d);
        // Hidden until its turn comes, not only once the animator starts next frame.
        if (engine::GameObject* letter = bonusLetters[i].get()) letter->transform().SetLocalScale(Vector3::zero());
    }
}

void TLX_BonusLoadingUi::AnimateTitle() {
    engine::RectTransform* title = levelText.get();
    if (!title) return;
    // The screen's rectangles are not its transforms: an invisible stand-in carries the move and
    // the title follows it.
    engine::GameObject* proxy = scene().CreateGameObject("LevelTextMotion", &transform());
    // The position set in the layout is where the title lands, so it must be read before the title
    // is moved to its start.
    const Vector2 destination = title->anchoredPosition;
    // 1.1 times 960 is 1056, so a title laid out at y = 90 starts at y = -966.
    const float below = 1.1f * 960.0f;  // half the reference height, times 1.1: under the screen
    const Vector3 from(destination.x, destination.y - below, 0);
    title->anchoredPosition = {from.x, from.y};
    // The stand-in starts where the title does, so every step it takes is the title's.
    proxy->transform().SetLocalPosition(from);
    auto* animator = gameObject()->AddComponent<ToolScripts::AnimationScript>();
    animator->loopType = ToolScripts::LoopType::Once;
    animator->animationCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    animator->speedFactor = animationSpeed * 1.5f;
    animator->animatePhysics = false;
    ToolScripts::AnimationData d;
    d.transform = proxy;
    d.animationType = ToolScripts::AnimationType::Move;
    d.localSpace = true;
    d.startValue = from;
    d.destValue = Vector3(destination.x, destination.y, 0);
    d.delayOnStart = kTitleDelay;
    d.currentValue = from;  // the steps reported are from here on
    animator->animations.push_back(d);
    engine::Ref<engine::RectTransform> ref(title);
    // Index 0 goes with the single animation pushed above. The title adds up the steps, so steps
    // totalling the whole way, 1056 upward, bring it back to its layout position. The Ref lets the
    // callback skip a title that is gone.
    animator->_animationDeltaCallback[0] += [ref](const Vector3& delta) {
        if (engine::RectTransform* t = ref.get()) t->anchoredPosition = t->anchoredPosition + Vector2(delta.x, delta.y);
    };
}

namespace GameUI {

TLX_BonusLoadingUi* BuildBonusLoadingUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    using engine::RectTransform;
    using engine::UiFactory::Label;
    using engine::UiFactory::Object;
    engine::GameObject* panelObject = CreatePanelObject(canvas, "BonusLoading");
    engine::Transform& panel = panelObject->transform();

    RectTransform* back = Object("Backdrop", panel);
    back->Stretch();
    auto* shade = back->gameObject()->AddComponent<engine::Image>();
    shade->color = {0.24f, 0.13f, 0.45f, 0.94f};

    // The letters of the title, each its own object so each can pop up alone.
    RectTransform* word = Object("BonusWord", panel);
    word->SetPoint({0.5f, 0.5f}, {0, 330}, {900, 260});
    const char* letters[] = {"B", "O", "N", "U", "S"};
    std::vector<engine::Ref<engine::GameObject>> letterObjects;
    for (int i = 0; i < 5; ++i) {
        RectTransform* cell = Object(std::string("Letter") + letters[i], word->transform());
        // Centres the word on the middle letter: i from 0 to 4 gives x = -340, -170, 0, 170 and
        // 340.
        cell->SetPoint({0.5f, 0.5f}, {(static_cast<float>(i) - 2.0f) * 170.0f, 0}, {170, 260});
        engine::Text* t = Label(cell->transform(), letters[i], 230);
        // Even positions are gold and odd ones white, so B, N and S are gold, O and U white.
        t->color = i % 2 == 0 ? engine::Color(1.0f, 0.84f, 0.25f, 1) : engine::Color(1, 1, 1, 1);
        t->outlineThickness = 10;
        t->shadowOffset = {0, -14};
        letterObjects.emplace_back(cell->gameObject());
    }

    RectTransform* title = Object("LevelText", panel);
    title->SetPoint({0.5f, 0.5f}, {0, 90}, {1000, 160});
    engine::Text* titleText = Label(title->transform(), "LEAD THE CROWD!", 96);
    titleText->outlineThickness = 8;

    RectTransform* track = Object("LoadingTrack", panel);
    track->SetPoint({0.5f, 0.5f}, {0, -260}, {760, 64});
    auto* trackImage = track->gameObject()->AddComponent<engine::Image>();
    trackImage->color = {0.10f, 0.06f, 0.22f, 0.85f};
    trackImage->cornerRadius = 32;
    RectTransform* bar = Object("LoadingBar", track->transform());
    // Hangs on the track's left edge at the track's own size. This is the size Awake takes as
    // full, so changing the track means changing it here too.
    bar->SetPoint({0, 0.5f}, {0, 0}, {760, 64});
    auto* fill = bar->gameObject()->AddComponent<engine::Image>();
    fill->color = {0.31f, 0.82f, 0.65f, 1};
    fill->cornerRadius = 32;
    engine::Text* hint = Label(panel, "Hold to run the crowd, lift to stop it", 46);
    hint->bestFit = true;
    hint->minFontSize = 30;
    hint->rectTransform()->SetPoint({0.5f, 0.5f}, {0, -400}, {960, 90});

    auto* ui = panelObject->AddComponent<TLX_BonusLoadingUi>();
    ui->loadingBar = bar;
    ui->bonusLetters = letterObjects;
    ui->levelText = title;
    // A pop that overshoots a little before it settles.
    ui->bonusAnimCurve = engine::AnimationCurve({{0, 0, 0, 3}, {0.7f, 1.15f, 0, 0}, {1, 1, 0, 0}});
    return ui;
}

}  // namespace GameUI
