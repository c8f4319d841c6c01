#include "game/ui/LeaderBarManager.h"

#include "engine/ui/Ui.h"

namespace {
constexpr float kRow = 76, kPad = 22;
const bool kReset = engine::StaticResets::Register([] { LeaderBarManager::Instance.reset(); });
}

void LeaderBarManager::Awake() { Instance = this; }

void LeaderBarManager::OnDestroy() {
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
    UpdatePlayersProgres(0, 0, 0);
}

void LeaderBarManager::UpdatePlayersProgres(float playerProgres, float aiProgres1, float aiProgres2) {
    auto set = [](engine::Slider* s, float v) {
        if (s) s->SetValue(engine::Mathf::Clamp01(v), false);
    };
    set(playerSlider.get(), playerProgres);
    set(aiSlider1.get(), aiProgres1);
    set(aiSlider2.get(), aiProgres2);
}

namespace GameUI {

LeaderBarManager* BuildLeaderBar(engine::Transform& parent) {
    using namespace engine;
    constexpr float kWidth = 900;
    constexpr float kHeight = 3 * kRow + 2 * kPad;
    Image* back = UiFactory::Panel(parent, {kWidth, kHeight}, {0.09f, 0.12f, 0.3f, 0.45f}, 40, false);
    back->raycastTarget = false;
    RectTransform* bar = back->rectTransform();
    bar->gameObject()->name = "LeaderBar";
    bar->SetPoint({0.5f, 1}, {0, -60}, {kWidth, kHeight});
    auto* leader = bar->gameObject()->AddComponent<LeaderBarManager>();
    Ref<Slider>* sliders[3] = {&leader->playerSlider, &leader->aiSlider1, &leader->aiSlider2};
    Ref<Image>* faces[3] = {&leader->playerFaceImage, &leader->aiFaceImage1, &leader->aiFaceImage2};
    // The player's row in the game's green, the bots' in a calm blue.
    const Color fills[3] = {UiTheme::primary, {0.4f, 0.7f, 1.0f, 1}, {0.4f, 0.7f, 1.0f, 1}};
    constexpr float kTrack = 700;
    for (int i = 0; i < 3; ++i) {
        const float y = -kPad - kRow * (static_cast<float>(i) + 0.5f);
        Slider* s = UiFactory::SliderBar(bar->transform(), kTrack);
        s->interactable = false;
        auto* rt = s->gameObject()->GetComponent<RectTransform>();
        rt->SetPoint({0, 1}, {150, y}, {kTrack, 120});
        rt->pivot = {0, 0.5f};
        if (RectTransform* fill = s->fillRect.get())
            if (auto* img = fill->gameObject()->GetComponent<Image>()) img->color = fills[i];
        // A small marker in the row's colour rides the track's tip instead of a control's big knob.
        if (RectTransform* handle = s->handleRect.get()) {
            handle->sizeDelta = {52, 52};
            for (Image* img : handle->gameObject()->GetComponentsInChildren<Image>(true))
                if (img->gameObject() != handle->gameObject()) img->color = Color::Lerp(fills[i], Color::black(), 0.3f);
        }
        for (Graphic* g : s->gameObject()->GetComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
        // The face belongs to its row, so a hidden row hides its face too.
        Image* ring = UiFactory::Panel(s->transform(), {72, 72}, Color::white(), 36, true);
        ring->shape = ImageShape::Circle;
        ring->raycastTarget = false;
        ring->rectTransform()->SetPoint({0, 0.5f}, {-110, 0}, {72, 72});
        Image* face = UiFactory::Panel(ring->transform(), {56, 56}, Color::white(), 28, false);
        face->shape = ImageShape::Circle;
        face->raycastTarget = false;
        *sliders[i] = s;
        *faces[i] = face;
    }
    return leader;
}

}  // namespace GameUI
