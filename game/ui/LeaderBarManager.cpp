/*
 * Builds the race progress bar and drives it, with one slider per racer whose fill and face share
 * that racer's colour. BuildLeaderBar makes the objects and stores references to them in the
 * component. SetSlidersForStart then colours the rows, hides the third one for two racers and sets
 * the bars to zero, and UpdatePlayersProgres moves them from there. Both skip references that are
 * not set. ShirtColor works out a racer's colour from its texture.
 */
#include "game/ui/LeaderBarManager.h"

#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/race/TLX_ActorControllerBase.h"

namespace {
// Small enough to sit between the hearts and the score in the HUD's top band.
constexpr float kRow = 36, kPad = 8, kWidth = 266, kSide = 24, kTrack = 220;
// Room for three rows: 3 * 36 + 2 * 8 = 124. SetSlidersForStart cuts it to 88 when only two race.
constexpr float kHeight = 3 * kRow + 2 * kPad;
constexpr float kPlayerFace = 40, kBotFace = 28;
// The flag exists only so that its initializer registers the reset, which clears the static
// Instance.
const bool kReset = engine::StaticResets::Register([] { LeaderBarManager::Instance.reset(); });
}

void LeaderBarManager::Awake() { Instance = this; }

void LeaderBarManager::OnDestroy() {
    // Only the current instance clears the pointer, so a bar destroyed after its replacement woke
    // leaves the replacement in place.
    if (Instance.get() == this) Instance.reset();
}

void LeaderBarManager::Start() { UpdatePlayersProgres(0.78f, 0.45f, 0.33f); }

void LeaderBarManager::SetSlidersForStart(bool isThreePlaer, engine::Color playerColor, engine::Color aiColor1,
                                          engine::Color aiColor2) {
    if (auto* s = aiSlider2.get()) s->gameObject()->SetActive(isThreePlaer);
    // The panel behind the rows ends under the last one shown.
    if (auto* rt = GetComponent<engine::RectTransform>()) rt->sizeDelta.y = 2 * kPad + kRow * (isThreePlaer ? 3.0f : 2.0f);
    if (auto* i = playerFaceImage.get()) i->color = playerColor;
    if (auto* i = aiFaceImage1.get()) i->color = aiColor1;
    if (auto* i = aiFaceImage2.get()) i->color = aiColor2;
    const engine::Color colors[3] = {playerColor, aiColor1, aiColor2};
    for (int k = 0; k < 3; ++k)
        if (auto* i = fillImages[k].get()) i->color = colors[k];
    UpdatePlayersProgres(0, 0, 0);
}

void LeaderBarManager::UpdatePlayersProgres(float playerProgres, float aiProgres1, float aiProgres2) {
    // Clamping happens here for all three bars, so a progress of 1.04 shows as a full one.
    auto set = [](engine::Slider* s, float v) {
        if (s) s->SetValue(engine::Mathf::Clamp01(v), false);
    };
    set(playerSlider.get(), playerProgres);
    set(aiSlider1.get(), aiProgres1);
    set(aiSlider2.get(), aiProgres2);
}

namespace GameUI {

engine::Color ShirtColor(const PlayerData& data) {
    const engine::Texture* t = data.skinTexture.get();
    // The empty check also keeps the divisor below from being zero.
    if (!t || t->pixels().empty()) return data.skinColor;
    double r = 0, g = 0, b = 0;
    for (const engine::Color32& p : t->pixels()) {
        r += p.r;
        g += p.g;
        b += p.b;
    }
    // Sums run to 255 a pixel, so red values of 255 and 51 over two pixels give 306 / 510 = 0.6.
    const double n = 255.0 * static_cast<double>(t->pixels().size());
    const engine::Color mean{static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
    // Goes 12% of the way to white: 0.6 becomes 0.6 + 0.4 * 0.12 = 0.648.
    return engine::Color::Lerp(mean, engine::Color::white(), 0.12f);
}

LeaderBarManager* BuildLeaderBar(engine::Transform& parent) {
    using namespace engine;
    Image* back = UiFactory::Panel(parent, {kWidth, kHeight}, {0.09f, 0.12f, 0.3f, 0.55f}, 30, false);
    back->raycastTarget = false;
    RectTransform* bar = back->rectTransform();
    bar->gameObject()->name = "LeaderBar";
    bar->SetPoint({0.5f, 1}, {0, -60}, {kWidth, kHeight});
    auto* leader = bar->gameObject()->AddComponent<LeaderBarManager>();
    // These arrays and fillImages share one index: 0 is the player, 1 and 2 the bots.
    Ref<Slider>* sliders[3] = {&leader->playerSlider, &leader->aiSlider1, &leader->aiSlider2};
    Ref<Image>* faces[3] = {&leader->playerFaceImage, &leader->aiFaceImage1, &leader->aiFaceImage2};
    for (int i = 0; i < 3; ++i) {
        const bool player = i == 0;
        // Row centres, measured down from the panel's top: -26, -62 and -98.
        const float y = -kPad - kRow * (static_cast<float>(i) + 0.5f);
        Slider* s = UiFactory::SliderBar(bar->transform(), kTrack);
        s->interactable = false;
        s->gameObject()->name = player ? "PlayerRow" : "BotRow" + std::to_string(i);
        auto* rt = s->gameObject()->GetComponent<RectTransform>();
        rt->SetPoint({0, 1}, {kSide, y}, {kTrack, kRow});
        rt->pivot = {0, 0.5f};
        if (RectTransform* fill = s->fillRect.get())
            if (auto* img = fill->gameObject()->GetComponent<Image>()) leader->fillImages[i] = img;
        // The racer's face rides the track's tip in place of a control's knob.
        const float face = player ? kPlayerFace : kBotFace;
        if (RectTransform* handle = s->handleRect.get()) {
            handle->sizeDelta = {face, face};
            // Must run before the ring and disc are added under the handle, or it would switch
            // them off too.
            for (Image* img : handle->gameObject()->GetComponentsInChildren<Image>(true)) img->SetEnabled(false);
            Image* ring = UiFactory::Panel(handle->transform(), {face, face}, player ? Color::white() : UiTheme::outline, face / 2, player);
            ring->shape = ImageShape::Circle;
            ring->rectTransform()->Stretch();
            const float inner = face - (player ? 12.0f : 6.0f);
            Image* disc = UiFactory::Panel(ring->transform(), {inner, inner}, Color::white(), inner / 2, false);
            disc->shape = ImageShape::Circle;
            disc->gameObject()->name = "Face";
            *faces[i] = disc;
        }
        // Runs after the face is built, so that its ring and disc also let the pointer through.
        for (Graphic* g : s->gameObject()->GetComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
        *sliders[i] = s;
    }
    return leader;
}

}  // namespace GameUI
