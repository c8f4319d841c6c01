#include "game/ui/LeaderBarManager.h"

#include "engine/ui/Ui.h"

namespace {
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

LeaderBarManager* BuildLeaderBar(engine::Scene& scene) {
    using namespace engine;
    Canvas* canvas = UiFactory::CreateCanvas(scene, "LeaderBarCanvas", 5);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;  // the touch area below must get every press
    group->interactable = false;
    RectTransform* bar = UiFactory::Object("LeaderBar", canvas->transform(), {860, 300});
    bar->SetPoint({0.5f, 1}, {0, -60}, {860, 300});
    auto* leader = bar->gameObject()->AddComponent<LeaderBarManager>();
    Ref<Slider>* sliders[3] = {&leader->playerSlider, &leader->aiSlider1, &leader->aiSlider2};
    Ref<Image>* faces[3] = {&leader->playerFaceImage, &leader->aiFaceImage1, &leader->aiFaceImage2};
    for (int i = 0; i < 3; ++i) {
        Slider* s = UiFactory::SliderBar(bar->transform(), 680);
        s->interactable = false;
        auto* rt = s->gameObject()->GetComponent<RectTransform>();
        rt->SetPoint({0.5f, 1}, {60, -50.0f - 100.0f * static_cast<float>(i)}, {680, 90});
        Image* face = UiFactory::Panel(s->transform(), {84, 84}, Color::white(), 42, true);
        face->shape = ImageShape::Circle;
        face->raycastTarget = false;
        face->gameObject()->GetComponent<RectTransform>()->SetPoint({0, 0.5f}, {-70, 0}, {84, 84});
        *sliders[i] = s;
        *faces[i] = face;
    }
    return leader;
}

}  // namespace GameUI
