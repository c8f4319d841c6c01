#include "game/ui/PlayerMarker.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextPicture.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiParts.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"

engine::Vector3 PlayerMarker::HeadOf(const PlayerController& player) {
    // The model's inner object carries the lane offset; the racer's root keeps to the path.
    const TLX_CharacterBase* model = player.SelectedCharacter.get();
    const engine::GameObject* inner = model ? model->InnerObject.get() : nullptr;
    const engine::Vector3 feet = inner ? inner->transform().position()
                                 : model ? model->transform().position()
                                         : player.transform().position();
    return feet + engine::Vector3::up() * kHeight;
}

bool PlayerMarker::visible() const {
    const engine::GameObject* a = arrow.get();
    return a && a->activeSelf();
}

void PlayerMarker::LateUpdate() {
    engine::GameObject* a = arrow.get();
    if (!a) return;
    const PlayerController* player = PlayerController::Instance.get();
    // The race camera itself: looking the main camera up walks the scene every frame.
    const GamePlayManager* race = GamePlayManager::Instance.get();
    const engine::Camera* camera = race ? race->gameCamera.get() : nullptr;
    bool show = player && camera && player->_visible && !player->IsLevelCompleted;
    if (show) {
        const engine::Vector3 vp = camera->WorldToViewportPoint(HeadOf(*player));
        show = vp.z > 0 && vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1;
        if (show) {
            viewport_ = {vp.x, vp.y};
            if (auto* rt = engine::ui_parts::Rect(*a)) {
                rt->anchorMin = rt->anchorMax = viewport_;
                // A gentle bob on real time, so it reads as a marker and not scenery.
                rt->anchoredPosition = {0, 8.0f * std::sin(engine::Time::unscaledTime() * 5.0f)};
            }
        }
    }
    if (a->activeSelf() != show) a->SetActive(show);
}

namespace GameUI {

PlayerMarker* BuildPlayerMarker(engine::Transform& hudRoot) {
    // A rounded arrow pointing down, in the game's green, outlined like the rest of the HUD.
    constexpr int kSize = 64;
    engine::CoverageMask mask;
    mask.width = mask.height = kSize;
    mask.alpha.assign(kSize * kSize, 0.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int inside = 0;
            for (int s = 0; s < 16; ++s) {
                const float u = (static_cast<float>(x) + (static_cast<float>(s % 4) + 0.5f) / 4) / kSize;
                const float v = (static_cast<float>(y) + (static_cast<float>(s / 4) + 0.5f) / 4) / kSize;  // 0 top
                const float half = 0.42f * (1.0f - (v - 0.12f) / 0.76f);  // wide at the top, a point below
                if (v > 0.12f && v < 0.88f && std::fabs(u - 0.5f) < half) ++inside;
            }
            mask.alpha[static_cast<std::size_t>(y * kSize + x)] = static_cast<float>(inside) / 16.0f;
        }
    engine::PictureStyle style;
    style.fillTop = {0.55f, 0.95f, 0.40f, 1};
    style.fillBottom = engine::UiTheme::primary;
    style.outlineColor = engine::UiTheme::outline;
    style.outline = 5;

    engine::RectTransform* rt = engine::UiFactory::Object("PlayerMarker", hudRoot, {56, 56});
    rt->pivot = {0.5f, 0.0f};  // the point stands on the spot over the head
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->sprite = engine::PaintMask(mask, style);
    image->raycastTarget = false;
    rt->gameObject()->SetActive(false);
    // The arrow's own object hides; the component lives on the HUD's root to keep watching.
    auto* marker = hudRoot.gameObject()->AddComponent<PlayerMarker>();
    marker->arrow = rt->gameObject();
    return marker;
}

}  // namespace GameUI
