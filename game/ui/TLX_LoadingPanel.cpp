/*
 * Builds the splash screen in code and runs it: a bar and a dotted label advance for a fixed time,
 * then the game is started and the splash fades away. BuildLoadingPanel assembles the canvas and
 * hands its pieces to the panel, Start sets two timed jobs on the shared scheduler, and
 * FinishLoading notifies the game manager before it removes the canvas. The bar follows elapsed
 * time, not real loading work. If the scheduler is absent, both the wait and the fade are skipped.
 */
#include "game/ui/TLX_LoadingPanel.h"

#include <cmath>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace GameUI {

namespace Keys = DataScripts::PrefKeys;

// Repeats every two seconds with a new dot each half second: t = 3.2 gives phase 1.2, hence
// "Loading..". Each upper bound is exclusive, so t = 2.0 wraps back to the bare word.
std::string TLX_LoadingPanel::LoadingTextAt(float t) {
    const float phase = std::fmod(t, 2.0f);
    if (phase < 0.5f) return "Loading";
    if (phase < 1.0f) return "Loading.";
    if (phase < 1.5f) return "Loading..";
    return "Loading...";
}

void TLX_LoadingPanel::Start() {
    engine::Log::Log("Start");
    // HasKey is evaluated before SetInt writes, so the run that finds no key stores 1 and later
    // runs store 10. Calling SetInt first would make the key always present and lose that
    // difference.
    engine::PlayerPrefs::SetInt(Keys::FirstTime, engine::PlayerPrefs::HasKey(Keys::FirstTime) ? 10 : 1);
    // The group may already have been assigned by the builder; the lookup covers a panel that was
    // set up without it.
    if (!_canvasGroup) _canvasGroup = GetComponent<engine::CanvasGroup>();
    if (engine::CanvasGroup* group = _canvasGroup.get()) group->alpha = 1;
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    if (!scheduler) {
        engine::Log::Error("TLX_LoadingPanel: no scheduler; starting the game at once");
        FinishLoading();
        return;
    }
    // The callbacks capture a Ref instead of the raw this, and test it on each call, because the
    // panel can be destroyed while the scheduler still holds them.
    engine::Ref<TLX_LoadingPanel> self(this);
    scheduler->UpdateForSeconds(kLoadingSeconds, [self](float t) {
        TLX_LoadingPanel* panel = self.get();
        if (!panel) return;
        if (engine::Text* text = panel->loadingText.get()) text->text = LoadingTextAt(t);
        // Elapsed share of the wait, so kLoadingSeconds must stay above zero. The same fraction is
        // stored under FillBar on each tick, even when there is no bar image.
        const float fill = t / kLoadingSeconds;
        if (engine::Image* bar = panel->loadingBarImage.get()) bar->fillAmount = fill;
        engine::PlayerPrefs::SetFloat(Keys::FillBar, fill);
    });
    // A separate wait of the same length ends the loading; the update job above only refreshes the
    // display.
    scheduler->WaitForSeconds(kLoadingSeconds, [self] {
        if (TLX_LoadingPanel* panel = self.get()) panel->FinishLoading();
    });
}

// Ends the splash in a fixed order: mascots hidden, game manager told, then the fade, so the game
// has already been notified while the panel is still turning transparent.
void TLX_LoadingPanel::FinishLoading() {
    engine::Log::Log("call");
    for (auto* go : {charachter.get(), ch2.get()})
        if (go) go->SetActive(false);
    if (GameManager* gm = GameManager::Instance.get()) gm->LoadingFinished();
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    engine::Ref<TLX_LoadingPanel> self(this);
    // Shared by both ways out: called directly without a scheduler, or handed over as the fade's
    // last argument.
    auto gone = [self] {
        if (TLX_LoadingPanel* panel = self.get()) engine::Destroy(panel->gameObject());
    };
    if (!scheduler) {
        gone();
        return;
    }
    scheduler->UpdateForSeconds(
        kFadeSeconds,
        [self](float t) {
            // Alpha falls in a straight line from 1: halfway through kFadeSeconds it is 0.5. A
            // missing group skips the dimming but not the removal.
            if (TLX_LoadingPanel* panel = self.get())
                if (engine::CanvasGroup* group = panel->_canvasGroup.get()) group->alpha = 1.0f - t / kFadeSeconds;
        },
        gone);
}

}  // namespace GameUI

namespace GameUI {
namespace {

using engine::Color;
using engine::Vector2;

// Adds one flat rounded image under the parent. A radius of half the shorter side gives a pill (56
// wide, radius 28), and on a square a circle (136 by 136, radius 68). Raycasts are off so that
// decoration does not take pointer input.
engine::Image* Shape(engine::Transform& parent, const char* name, Vector2 position, Vector2 size, Color color,
                     float radius) {
    engine::RectTransform* rt = engine::UiFactory::Object(name, parent, size);
    rt->anchoredPosition = position;
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->color = color;
    image->cornerRadius = radius;
    image->raycastTarget = false;
    return image;
}

// A little runner in mid-stride, drawn from rounded shapes: the splash's mascots. The stride is
// drawn by offsets (the UI does not rotate): one leg reaching ahead, the other pushing off,
// arms swinging the other way.
engine::GameObject* Runner(engine::Transform& parent, const char* name, Vector2 at, Color shirt, bool mirror) {
    engine::RectTransform* root = engine::UiFactory::Object(name, parent, {300, 440});
    root->anchoredPosition = at;
    // Multiplies the horizontal offsets, so a mirrored runner faces the other way: the front leg
    // at 52 moves to -52. Body and stripe sit at 0 and need no flip.
    const float m = mirror ? -1.0f : 1.0f;
    const Color skin{1.0f, 0.86f, 0.74f, 1};
    const Color shorts{0.2f, 0.25f, 0.5f, 1};
    const Color shoe{0.98f, 0.98f, 1.0f, 1};
    // Creation order sets the layering, so the rear limbs come before the body, and the cap and
    // eye after the head they lie on.
    Shape(root->transform(), "LegBack", {-46 * m, -110}, {56, 150}, shorts, 28);
    Shape(root->transform(), "ShoeBack", {-62 * m, -182}, {84, 40}, shoe, 20);
    Shape(root->transform(), "LegFront", {52 * m, -90}, {56, 120}, shorts, 28);
    Shape(root->transform(), "ShoeFront", {70 * m, -148}, {84, 40}, shoe, 20);
    Shape(root->transform(), "ArmBack", {-92 * m, 40}, {48, 120}, skin, 24);
    Shape(root->transform(), "Body", {0, 10}, {160, 200}, shirt, 76);
    Shape(root->transform(), "Stripe", {0, 30}, {160, 34}, {1, 1, 1, 0.85f}, 17);
    Shape(root->transform(), "ArmFront", {92 * m, 70}, {48, 120}, skin, 24);
    Shape(root->transform(), "Head", {8 * m, 170}, {136, 136}, skin, 68);
    Shape(root->transform(), "Cap", {8 * m, 222}, {140, 50}, shirt, 25);
    Shape(root->transform(), "Eye", {44 * m, 178}, {18, 26}, {0.15f, 0.15f, 0.25f, 1}, 9);
    return root->gameObject();
}

}  // namespace

// Creates the whole splash between BeginBuild and EndBuild and returns the panel with its
// references already set. The background comes first so that everything else is drawn over it.
TLX_LoadingPanel* BuildLoadingPanel(engine::Scene& scene) {
    scene.BeginBuild();
    engine::Canvas* canvas = engine::UiFactory::CreateCanvas(scene, "LoadingCanvas", 1000);
    engine::Transform& root = canvas->transform();
    auto* group = canvas->gameObject()->AddComponent<engine::CanvasGroup>();

    engine::RectTransform* bgRect = engine::UiFactory::Object("Background", root);
    bgRect->Stretch();
    auto* bg = bgRect->gameObject()->AddComponent<engine::Image>();
    bg->color = {0.36f, 0.64f, 0.96f, 1};  // blocks the pointer while loading

    // Soft bands of colour behind the mascots.
    Shape(root, "GlowLow", {0, -260}, {1400, 700}, {0.47f, 0.74f, 1.0f, 1}, 350);
    Shape(root, "GlowHigh", {0, 520}, {900, 900}, {0.55f, 0.80f, 1.0f, 0.7f}, 450);

    engine::Text* title = engine::UiFactory::Label(root, "DASH", 210, {1.0f, 0.86f, 0.25f, 1});
    title->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 640}, {1000, 240});
    title->outline = true;
    title->outlineThickness = 12;
    title->shadow = true;
    engine::Text* title2 = engine::UiFactory::Label(root, "DERBY", 210, engine::Color::white());
    title2->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 440}, {1000, 240});
    title2->outline = true;
    title2->outlineThickness = 12;
    title2->shadow = true;

    engine::GameObject* runnerA = Runner(root, "Runner", {-200, -20}, {0.95f, 0.35f, 0.40f, 1}, false);
    engine::GameObject* runnerB = Runner(root, "Runner2", {210, -70}, {0.35f, 0.85f, 0.55f, 1}, true);

    engine::Image* track = Shape(root, "BarTrack", {0, -560}, {760, 70}, {0.09f, 0.12f, 0.28f, 0.85f}, 35);
    // Child of the track and centred on it, leaving a margin of 12 units at each end, (760 - 736)
    // / 2, and 11 above and below.
    engine::Image* fill = Shape(track->transform(), "BarFill", {0, 0}, {736, 48}, engine::UiTheme::coin, 24);
    // Filled mode lets fillAmount reveal the bar from the left without resizing it: 0.25 shows 184
    // of its 736 units.
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillOrigin = engine::FillOrigin::Left;
    fill->fillAmount = 0;

    // Left-aligned from a fixed edge so the word stays put while the dots come and go.
    engine::Text* text = engine::UiFactory::Label(root, "Loading", 72, engine::Color::white(), engine::TextAnchor::MiddleLeft);
    text->rectTransform()->SetPoint({0.5f, 0.5f}, {30, -670}, {420, 100});
    text->outline = true;

    // The panel sits on the canvas object itself, beside the CanvasGroup, so fading that group
    // dims the entire splash and destroying the panel's object removes all of it.
    auto* panel = canvas->gameObject()->AddComponent<TLX_LoadingPanel>();
    panel->charachter = runnerA;
    panel->ch2 = runnerB;
    panel->loadingText = text;
    panel->loadingBarImage = fill;
    panel->bgColor = bg;
    panel->_canvasGroup = group;
    scene.EndBuild();
    return panel;
}

}  // namespace GameUI
