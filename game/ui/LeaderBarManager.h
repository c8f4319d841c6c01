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
    // Each row's fill, tinted with its face so bar, marker and shirt agree.
    engine::Ref<engine::Image> fillImages[3];

    static inline engine::Ref<LeaderBarManager> Instance;

    void SetSlidersForStart(bool isThreePlaer, engine::Color playerColor, engine::Color aiColor1, engine::Color aiColor2);
    // Each value clamped to 0..1.
    void UpdatePlayersProgres(float playerProgres, float aiProgres1, float aiProgres2);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

struct PlayerData;

namespace GameUI {
// Three thin rows on a soft panel under `parent` (the race HUD, which shows and hides it and
// places it in its top band, clear of the road ahead): a track each whose tip is the racer's
// face in its shirt colour; the player's face is larger and ringed in white. None of it takes
// the pointer.
LeaderBarManager* BuildLeaderBar(engine::Transform& parent);
// The colour a racer's shirt reads as from afar: its texture's mean colour, made a little
// brighter; the racer's own colour without a texture.
engine::Color ShirtColor(const PlayerData& data);
}  // namespace GameUI
