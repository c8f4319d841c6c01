#pragma once
// The intermission before a bonus level: a bar fills, the letters of "BONUS" pop up one after
// another, a title flies in from below, and after LoadingTime the race screen takes over.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/AnimationCurve.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class RectTransform;
}

class TLX_BonusLoadingUi : public TLX_UiPanelBase {
public:
    static constexpr float LoadingTime = 2.0f;
    static constexpr float kLetterDelay = 0.2f;
    static constexpr float kLetterStep = 0.5f;
    static constexpr float kTitleDelay = 4.0f;

    engine::Ref<engine::RectTransform> loadingBar;  // its width grows from 0 to _fullWidth
    float _fullWidth = 0;
    float _height = 0;
    std::vector<engine::Ref<engine::GameObject>> bonusLetters;
    engine::AnimationCurve bonusAnimCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Ref<engine::RectTransform> levelText;  // flies in from below the screen
    float animationSpeed = 2.0f;
    engine::Event<> onBonusLevelLoaded;

    void Show(bool value) override;
    void Awake() override;

private:
    engine::Routine Loading();
    void AnimateLetters();
    void AnimateTitle();
    engine::Coroutine loading_;
};

namespace GameUI {
TLX_BonusLoadingUi* BuildBonusLoadingUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
