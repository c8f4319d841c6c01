#pragma once
// The race screen's progress display: one slider per racer with a face tinted in its colour.
#include "engine/core/Engine.h"

namespace engine {
class Image;
class Slider;
}  // namespace engine

class LeaderBarManager : public engine::Component {
public:
    engine::Ref<engine::Slider> playerSlider, aiSlider1, aiSlider2;
    engine::Ref<engine::Image> playerFaceImage, aiFaceImage1, aiFaceImage2;

    static inline engine::Ref<LeaderBarManager> Instance;

    void SetSlidersForStart(bool isThreePlaer, engine::Color playerColor, engine::Color aiColor1, engine::Color aiColor2);
    // Each value clamped to 0..1.
    void UpdatePlayersProgres(float playerProgres, float aiProgres1, float aiProgres2);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

namespace GameUI {
// Three rows, a face and a progress track each, on a soft panel under `parent` (the race HUD,
// which shows and hides it); none of it takes the pointer.
LeaderBarManager* BuildLeaderBar(engine::Transform& parent);
}  // namespace GameUI
