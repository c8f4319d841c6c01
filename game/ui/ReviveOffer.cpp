#include "game/ui/ReviveOffer.h"

#include "engine/ui/Ui.h"
#include "game/race/PlayerController.h"

namespace GameUI {

void BuildReviveOffer(engine::Scene& scene, PlayerController& player) {
    using namespace engine;
    Canvas* canvas = UiFactory::CreateCanvas(scene, "LevelCompletedCanvas", 20);
    GameObject* root = canvas->gameObject();
    auto* group = root->AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;

    Image* revive = UiFactory::Panel(canvas->transform(), {860, 900});
    revive->gameObject()->name = "RevivePanel";
    UiFactory::Label(revive->transform(), "Continue?", 96)->gameObject()->GetComponent<RectTransform>()->SetPoint(
        {0.5f, 1}, {0, -110}, {760, 140});
    Image* ring = UiFactory::Panel(revive->transform(), {320, 320}, UiTheme::primary, 0, false);
    ring->gameObject()->name = "Ring";
    ring->shape = ImageShape::Ring;
    ring->type = ImageType::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillOrigin = FillOrigin::Top;
    ring->fillAmount = 0;
    ring->raycastTarget = false;
    Button* go = UiFactory::PrimaryButton(revive->transform(), "Continue");
    go->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0}, {0, 260}, {520, UiTheme::buttonHeight});
    Button* close = UiFactory::SecondaryButton(revive->transform(), "No thanks");
    close->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0}, {0, 90}, {520, UiTheme::buttonHeight});
    Ref<PlayerController> who(&player);
    go->onClick += [who] {
        if (auto* p = who.get()) p->Oncontinue();
    };
    close->onClick += [who] {
        if (auto* p = who.get()) p->closeBtnRevivePanel();
    };

    Image* win = UiFactory::Panel(canvas->transform(), {860, 600});
    win->gameObject()->name = "WinPanel";
    UiFactory::Label(win->transform(), "Finished!", 96);
    Image* lose = UiFactory::Panel(canvas->transform(), {860, 600});
    lose->gameObject()->name = "LosePanel";
    RectTransform* layout = UiFactory::Object("LAyout", lose->transform(), {760, 400});
    UiFactory::Label(layout->transform(), "Out of the race", 80);

    revive->gameObject()->SetActive(false);
    win->gameObject()->SetActive(false);
    lose->gameObject()->SetActive(false);
    root->SetActive(false);

    player.levelCom = root;
    player.revivePanel = revive->gameObject();
    player.winPanel = win->gameObject();
    player.losePanel = lose->gameObject();
    player.LAyout = layout->gameObject();
    player.h = ring;
}

}  // namespace GameUI
