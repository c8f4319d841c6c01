#pragma once
// Hammers slamming the road: at 0.09 of a hammer's run its shock wave spreads (and the race
// camera shakes when the player is on this stage), at 0.2 a crack shows under it and fades.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class SpriteRenderer;
}
class qo_stage;

namespace ToolScripts {

class AnimationScript;

class TLX_HammerEffectScript : public engine::Component {
public:
    static constexpr float kWaveTime = 0.09f;
    static constexpr float kCrackTime = 0.2f;
    static constexpr float kShakeIntensity = 0.2f;
    static constexpr float kShakeTime = 0.1f;

    std::vector<engine::Ref<engine::SpriteRenderer>> waveSprites;   // one ring per hammer
    std::vector<engine::Ref<engine::SpriteRenderer>> crackSprites;  // one crack per hammer
    std::vector<float> _waveSpritesAnimSteps;
    std::vector<float> _crackSpritesAnimSteps;
    float _defaultScale = 1;
    float _destScale = 2;
    engine::Ref<AnimationScript> _animationScript;  // on this object, one entry per hammer
    engine::Ref<qo_stage> _stageScript;

    void TriggerWave(int index);
    void TriggerCrack(int index);

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace ToolScripts
